/*
 * Lets the user choose where the current picture is copied and whether it is inserted or
 * overwrites. proposeCopyTarget supplies the starting number, mode and enabled radios. Each edit
 * of the number goes through filterCopyTarget, which may rewrite the text and change the mode and
 * enabled states, and showState mirrors those fields onto the radios. On 确定, copyCurrentPicture
 * makes the copy from mode_ and the typed number, and the result is kept for edit().
 */
#include "gui/CCopyPicDlg.h"

#include "core/model/PictureCopy.h"
#include "gui/CGRIXDoc.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace grix::gui {

CCopyPicDlg::CCopyPicDlg(CGRIXDoc &doc, QWidget *parent) : QDialog(parent), doc_(doc) {
    setObjectName(QStringLiteral("CCopyPicDlg"));
    setWindowTitle(QStringLiteral("画面复制"));
    setFixedSize(245, 140);
    auto *group = new QGroupBox(this);
    group->setObjectName(QStringLiteral("copyGroup"));
    group->setGeometry(20, 2, 205, 92);
    auto *label = new QLabel(QStringLiteral("拟将此画面复制到"), this);
    label->setObjectName(QStringLiteral("targetLabel"));
    label->setGeometry(30, 19, 100, 14);
    targetEdit_ = new QLineEdit(this);
    targetEdit_->setObjectName(QStringLiteral("targetEdit"));
    targetEdit_->setGeometry(135, 16, 30, 18);
    insertRadio_ = new QRadioButton(QStringLiteral("不覆盖此画面,顺次后移"), this);
    insertRadio_->setObjectName(QStringLiteral("insertRadio"));
    insertRadio_->setGeometry(32, 40, 150, 25);
    overwriteRadio_ = new QRadioButton(QStringLiteral("覆盖此画面"), this);
    overwriteRadio_->setObjectName(QStringLiteral("overwriteRadio"));
    overwriteRadio_->setGeometry(32, 65, 82, 25);
    auto *radios = new QButtonGroup(this);
    // The button ids 0 and 1 are the values mode_ takes, and showState checks the radios by the
    // same numbers.
    radios->addButton(insertRadio_, 0);
    radios->addButton(overwriteRadio_, 1);
    connect(radios, &QButtonGroup::idClicked, this, [this](int id) { mode_ = id; });
    auto *ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setObjectName(QStringLiteral("okButton"));
    ok->setGeometry(45, 105, 65, 25);
    ok->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setGeometry(135, 105, 65, 25);
    connect(ok, &QPushButton::clicked, this, &CCopyPicDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    const CopyTargetState state = proposeCopyTarget(doc_.project());
    previous_ = state.targetText;
    mode_ = state.mode;
    insertEnabled_ = state.insertEnabled;
    overwriteEnabled_ = state.overwriteEnabled;
    targetEdit_->setText(QString::fromStdString(previous_));
    showState();
    // textEdited fires only for user typing, not for the setText calls here or in onTargetEdited,
    // so corrections do not re-enter the filter.
    connect(targetEdit_, &QLineEdit::textEdited, this, &CCopyPicDlg::onTargetEdited);
}

void CCopyPicDlg::showState() {
    insertRadio_->setChecked(mode_ == 0);
    overwriteRadio_->setChecked(mode_ == 1);
    insertRadio_->setEnabled(insertEnabled_);
    overwriteRadio_->setEnabled(overwriteEnabled_);
}

void CCopyPicDlg::onTargetEdited(const QString &typed) {
    CopyTargetState state{previous_, mode_, insertEnabled_, overwriteEnabled_};
    state = filterCopyTarget(doc_.project(), state, previous_, typed.toStdString());
    if (QString::fromStdString(state.targetText) != typed) {
        targetEdit_->setText(QString::fromStdString(state.targetText));
        // A corrected text puts the caret at its end.
        targetEdit_->setCursorPosition(static_cast<int>(targetEdit_->text().size()));
    }
    previous_ = state.targetText;
    mode_ = state.mode;
    insertEnabled_ = state.insertEnabled;
    overwriteEnabled_ = state.overwriteEnabled;
    showState();
}

void CCopyPicDlg::accept() {
    // Text that is not a number reads as 0 through toInt; when the copy is not done the dialog
    // stays open.
    edit_ = copyCurrentPicture(doc_.project(), mode_, targetEdit_->text().toInt());
    if (!edit_.done())
        return;
    QDialog::accept();
}

} // namespace grix::gui
