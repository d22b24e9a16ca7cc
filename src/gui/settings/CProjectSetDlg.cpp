/*
 * Shows the project settings record in two groups: the project parameters (initial picture,
 * passphrase, screen saver delay, mode and picture) and the passphrase and picture control
 * registers. The fields start from the parsed record, or from proposed settings when the project
 * holds none yet. Each typed field passes through a core filter and then showFiltered, which keeps
 * a per-field last accepted text so that a refused edit can restore it. settingsShown starts from
 * stored_ and overwrites only the shown fields. accept hands the result to storeProjectSettings
 * and marks the document edited only when that call reports a change.
 */
#include "gui/settings/CProjectSetDlg.h"

#include "core/insight/References.h"
#include "gui/CGRIXDoc.h"
#include "gui/settings/SettingsWidgets.h"

#include <QAction>
#include <QButtonGroup>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <tuple>

namespace grix::gui {

namespace {
// The combo shows these names in order, so a combo position is the saverDelay value itself, which
// settingsShown writes back from currentIndex.
QStringList delayNames() {
    QStringList names;
    for (const std::string &name : saverDelayNames())
        names << QString::fromStdString(name);
    return names;
}
} // namespace

CProjectSetDlg::CProjectSetDlg(CGRIXDoc &doc, QWidget *parent) : QDialog(parent), doc_(doc) {
    setObjectName(QStringLiteral("CProjectSetDlg"));
    setWindowTitle(QStringLiteral("工程设置"));
    const CProject &project = doc_.project();
    // The same name list fills both register combos, and a combo position indexes
    // associationVariables(project), which connectRegister resolves again with variableAt.
    const QStringList associations = variableNames(project, associationVariables(project));

    auto *params = new QGroupBox(QStringLiteral("工程参数"), this);
    params->setObjectName(QStringLiteral("paramsGroup"));
    initialPicture_ = numberEdit(params, "initialPictureEdit");
    passphrase_ = numberEdit(params, "passphraseEdit");
    // Masked, but edited like any field (a key never clears it); the eye
    // button shows the digits.
    passphrase_->setEchoMode(QLineEdit::Password);
    // The action is checkable, so its checked state is the bool the toggled handler receives and
    // uses to switch the echo mode and the tooltip.
    QAction *reveal =
        passphrase_->addAction(style()->standardIcon(QStyle::SP_FileDialogContentsView), QLineEdit::TrailingPosition);
    reveal->setObjectName(QStringLiteral("passphraseReveal"));
    reveal->setCheckable(true);
    reveal->setToolTip(QStringLiteral("显示口令"));
    connect(reveal, &QAction::toggled, passphrase_, [this, reveal](bool shown) {
        passphrase_->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
        reveal->setToolTip(shown ? QStringLiteral("隐藏口令") : QStringLiteral("显示口令"));
    });
    saverDelay_ = listBox(params, "saverDelayCombo", delayNames());
    showPicture_ = new QRadioButton(QStringLiteral("显示画面"), params);
    showPicture_->setObjectName(QStringLiteral("showPictureRadio"));
    showPicture_->setEnabled(false); // the panel only switches the backlight off
    saverPicture_ = numberEdit(params, "saverPictureEdit");
    backlightOff_ = new QRadioButton(QStringLiteral("关闭背景光"), params);
    backlightOff_->setObjectName(QStringLiteral("backlightOffRadio"));
    // The button ids 0 and 1 are the saverMode values, and idClicked passes the id straight to
    // chooseMode; the group also keeps the two radios exclusive.
    auto *modes = new QButtonGroup(this);
    modes->addButton(showPicture_, 0);
    modes->addButton(backlightOff_, 1);
    auto *showRow = new QHBoxLayout;
    showRow->addWidget(showPicture_);
    showRow->addWidget(saverPicture_);
    showRow->addStretch();
    auto *paramsForm = new QFormLayout(params);
    paramsForm->addRow(QStringLiteral("初始画面号:"), initialPicture_);
    paramsForm->addRow(QStringLiteral("口令:"), passphrase_);
    paramsForm->addRow(QStringLiteral("屏保时间:"), saverDelay_);
    paramsForm->addRow(showRow);
    paramsForm->addRow(backlightOff_);

    auto *control = new QGroupBox(QStringLiteral("工程控制"), this);
    control->setObjectName(QStringLiteral("controlGroup"));
    pass_.list = listBox(control, "passAssocCombo", associations);
    pass_.address = numberEdit(control, "passAddressEdit");
    pic_.list = listBox(control, "picAssocCombo", associations);
    pic_.address = numberEdit(control, "picAddressEdit");
    auto *controlForm = new QFormLayout(control);
    controlForm->addRow(QStringLiteral("口令控制关联:"), pass_.list);
    controlForm->addRow(QStringLiteral("资源地址:"), pass_.address);
    controlForm->addRow(QStringLiteral("画面控制关联:"), pic_.list);
    controlForm->addRow(QStringLiteral("资源地址:"), pic_.address);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(params);
    layout->addWidget(control);
    layout->addLayout(okCancelRow(this));

    // stored_ is kept as the base of settingsShown, so any field this dialog does not show is
    // written back unchanged.
    const bool stored = !project.projectSettings.empty();
    stored_ = stored ? parseProjectSettings(project.projectSettings) : proposedProjectSettings(project);
    showSettings(stored_);

    // These handlers are connected only after showSettings, so filling the fields runs none of
    // them.
    connect(modes, &QButtonGroup::idClicked, this, &CProjectSetDlg::chooseMode);
    connect(initialPicture_, &QLineEdit::textEdited, this, [this](const QString &typed) {
        showFiltered(initialPicture_, previousInitial_,
                     filterPictureNumber(previousInitial_.toStdString(), typed.toStdString()));
    });
    connect(saverPicture_, &QLineEdit::textEdited, this, [this](const QString &typed) {
        showFiltered(saverPicture_, previousSaver_,
                     filterPictureNumber(previousSaver_.toStdString(), typed.toStdString()));
    });
    // filterPassphrase sees only the typed text, so the previous string is a throwaway local and
    // no text is remembered between edits.
    connect(passphrase_, &QLineEdit::textEdited, this, [this](const QString &typed) {
        QString previous;
        showFiltered(passphrase_, previous, filterPassphrase(typed.toStdString()));
    });
    // If these were connected before showSettings, setting the combo there would replace the
    // stored address with the chosen variable's start.
    connectRegister(pass_);
    connectRegister(pic_);
}

void CProjectSetDlg::showSettings(const ProjectSettings &s) {
    previousInitial_ = QString::number(s.initialPicture);
    initialPicture_->setText(previousInitial_);
    passphrase_->setText(QString::fromStdString(passphraseText(s.panelPassphrase)));
    // A stored delay outside the list gives -1, an empty combo; settingsShown then keeps the
    // stored value.
    saverDelay_->setCurrentIndex(listPosition(s.saverDelay, saverDelay_->count()));
    previousSaver_ = QString::number(s.saverPicture);
    saverPicture_->setText(previousSaver_);
    // saverMode 0 means show a picture; any other stored value selects the backlight mode.
    chooseMode(s.saverMode == 0 ? 0 : 1);
    // r is a pointer into pass_ or pic_, so the writes below reach the members even though the
    // tuple is unpacked by copy.
    for (auto [r, assoc, address] :
         {std::tuple{&pass_, s.passAssoc, s.passAddress}, std::tuple{&pic_, s.picAssoc, s.picAddress}}) {
        r->list->setCurrentIndex(listPosition(assoc, r->list->count()));
        r->previous = QString::number(address);
        r->address->setText(r->previous);
    }
}

// Both radios are set explicitly because showSettings calls this too, not only a click, and the
// saver picture field is shown only in picture mode.
void CProjectSetDlg::chooseMode(int mode) {
    showPicture_->setChecked(mode == 0);
    backlightOff_->setChecked(mode != 0);
    saverPicture_->setVisible(mode == 0);
}

// The lambdas keep a pointer to pass_ or pic_, which live as long as the dialog.
void CProjectSetDlg::connectRegister(Register &r) {
    Register *reg = &r;
    // Choosing an association puts that variable's start into the address field and makes it the
    // new previous text; a position with no variable leaves the field alone.
    connect(r.list, &QComboBox::currentIndexChanged, this, [this, reg](int position) {
        const CProject &project = doc_.project();
        if (const Variable *v = variableAt(project, associationVariables(project), position)) {
            reg->previous = QString::number(v->start);
            reg->address->setText(reg->previous);
        }
    });
    connect(r.address, &QLineEdit::textEdited, this, [this, reg](const QString &typed) {
        showFiltered(reg->address, reg->previous,
                     filterRegisterAddress(doc_.project(), reg->list->currentIndex(), reg->previous.toStdString(),
                                           typed.toStdString()));
    });
}

ProjectSettings CProjectSetDlg::settingsShown() const {
    ProjectSettings s = stored_;
    s.initialPicture = initialPicture_->text().toInt();
    s.panelPassphrase = passphraseValue(passphrase_->text().toStdString());
    // With no delay selected (-1), the delay from stored_ stays.
    if (saverDelay_->currentIndex() >= 0)
        s.saverDelay = saverDelay_->currentIndex();
    s.saverMode = showPicture_->isChecked() ? 0 : 1;
    s.saverPicture = saverPicture_->text().toInt();
    // No selection (-1) is stored as position 0.
    s.passAssoc = std::max(0, pass_.list->currentIndex());
    s.passAddress = pass_.address->text().toInt();
    s.picAssoc = std::max(0, pic_.list->currentIndex());
    s.picAddress = pic_.address->text().toInt();
    return s;
}

void CProjectSetDlg::accept() {
    // The document is marked edited only when storeProjectSettings reports that it wrote the
    // record.
    if (storeProjectSettings(doc_.project(), settingsShown()))
        doc_.edited("工程设置", kSettingsChanged);
    // The dialog closes whether or not anything was stored.
    QDialog::accept();
}

} // namespace grix::gui
