/*
 * Puts the library management dialogs behind a passphrase and then opens them. The dialog checks
 * the typed passphrase against the installation's passphrase file, records the granted level on
 * the document and accepts. openManagement then runs either the screen-model or the comm-device
 * management dialog. When that dialog wrote its records, the open project is made to follow its
 * active record. A document-supplied opener, when set, takes the place of both built-in dialogs.
 */
#include "gui/CSystemManageDlg.h"

#include "core/app/Passphrase.h"
#include "core/io/RecordList.h"
#include "core/libraries/Records.h"
#include "core/settings/DeviceFollow.h"
#include "gui/CGRIXDoc.h"
#include "gui/CPrompter.h"
#include "gui/manage/CCommDeviceManageDlg.h"
#include "gui/manage/CScreenManageDlg.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace grix::gui {

QString noPassphraseMessage() {
    return QStringLiteral("本机尚未设置管理口令,系统管理不可用。\n请由管理员用 \"grix-cli passwd --admin\" 或 "
                          "\"grix-cli passwd --display\" 设置口令。");
}

// The screen radio starts checked, so managesScreens() is true until the user picks the device
// radio. Focus goes to the passphrase field so typing can start at once; the exit button rejects.
CSystemManageDlg::CSystemManageDlg(CGRIXDoc &doc, QWidget *parent) : QDialog(parent), doc_(doc) {
    setObjectName(QStringLiteral("CSystemManageDlg"));
    setWindowTitle(QStringLiteral("系统管理"));

    auto *group = new QGroupBox(QStringLiteral("管理类型"), this);
    screenRadio_ = new QRadioButton(QStringLiteral("显示器"), group);
    screenRadio_->setObjectName(QStringLiteral("screenRadio"));
    deviceRadio_ = new QRadioButton(QStringLiteral("通讯设备"), group);
    deviceRadio_->setObjectName(QStringLiteral("deviceRadio"));
    screenRadio_->setChecked(true);
    auto *radios = new QHBoxLayout(group);
    radios->addWidget(screenRadio_);
    radios->addWidget(deviceRadio_);

    passphraseEdit_ = new QLineEdit(this);
    passphraseEdit_->setObjectName(QStringLiteral("passphraseEdit"));
    passphraseEdit_->setEchoMode(QLineEdit::Password);
    auto *field = new QHBoxLayout;
    field->addWidget(new QLabel(QStringLiteral("管理口令:"), this));
    field->addWidget(passphraseEdit_);

    auto *manage = new QPushButton(QStringLiteral("管理"), this);
    manage->setObjectName(QStringLiteral("manageButton"));
    manage->setDefault(true);
    auto *exit = new QPushButton(QStringLiteral("退出"), this);
    exit->setObjectName(QStringLiteral("exitButton"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(manage);
    buttons->addWidget(exit);
    connect(manage, &QPushButton::clicked, this, &CSystemManageDlg::onManage);
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(field);
    layout->addLayout(buttons);
    passphraseEdit_->setFocus();
}

bool CSystemManageDlg::managesScreens() const { return screenRadio_->isChecked(); }

// Selecting the whole field after the message lets the next attempt overwrite the rejected
// passphrase instead of appending to it.
void CSystemManageDlg::refuse(const QString &message) {
    doc_.prompter().tell(this, message);
    passphraseEdit_->setFocus();
    passphraseEdit_->selectAll();
}

void CSystemManageDlg::onManage() {
    // The wait cursor covers only the file check and is restored before any refusal message is
    // shown.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const AccessLevel level =
        checkPassphrase(passphrasePath(doc_.paths().programDir), passphraseEdit_->text().toStdString());
    QApplication::restoreOverrideCursor();
    // The level is written to the document only on acceptance, so a refused attempt keeps the
    // earlier level. Administrator opens either type. Display opens screens only. Damaged names
    // the passphrase file. Every other result asks for the passphrase again.
    switch (level) {
    case AccessLevel::Administrator:
        doc_.accessLevel = level;
        accept();
        return;
    case AccessLevel::Display:
        if (!managesScreens()) {
            refuse(QStringLiteral("此口令权限不够!"));
            return;
        }
        doc_.accessLevel = level;
        accept();
        return;
    case AccessLevel::Damaged:
        refuse(QStringLiteral("口令文件 %1 已损坏, 请用 grix-cli passwd 重新设置管理口令。")
                   .arg(QString::fromStdString(passphrasePath(doc_.paths().programDir))));
        return;
    default:
        refuse(QStringLiteral("请输入正确的管理口令!"));
        return;
    }
}

namespace {
// Records may have moved, been renamed or gone. The project keeps to its own
// record: the remembered position follows it (-1 when it was deleted, so the
// character-screen dialog treats any choice as a change), and a renamed model
// lends the project its new name. The rest of a changed model takes effect
// when the project is opened again.
void followScreenModel(CGRIXDoc &doc, const CScreenManageDlg &dialog) {
    // A project without a remembered screen position stays at -1 and does not follow the dialog.
    if (doc.screenIndex == -1)
        return;
    doc.screenIndex = dialog.activeRow();
    // When the active record is unchanged, only its position is updated.
    if (!dialog.activeChanged())
        return;
    const std::string name = screenModelName(dialog.records()[static_cast<std::size_t>(dialog.activeRow())]);
    // Same name: there is nothing to show and the project is not marked modified.
    if (name == doc.project().screen.name)
        return;
    doc.project().screen.name = name;
    doc.showScreenModel();
    doc.setModified();
}

// A changed device record is the same device: the project takes its name and
// variables and keeps its ration and alarm settings where they still fit.
void followCommDevice(CGRIXDoc &doc, const CCommDeviceManageDlg &dialog) {
    // As with screens, -1 means there is no device position to follow.
    if (doc.deviceIndex == -1)
        return;
    doc.deviceIndex = dialog.activeRow();
    if (!dialog.activeChanged())
        return;
    auto device = parseCommDevice(dialog.records()[static_cast<std::size_t>(dialog.activeRow())]);
    // A record that fails to parse leaves the project untouched, although the remembered position
    // has already moved.
    if (!device)
        return;
    const FollowResult result = grix::followCommDevice(doc.project(), *device);
    doc.showDevice();
    // History restarts only when following actually changed the project. Notices are then told one
    // by one against the main window.
    if (result.modified)
        doc.restartHistory(false);
    for (const std::string &notice : result.notices)
        doc.prompter().tell(doc.window(), QString::fromStdString(notice));
}
} // namespace

// An installed opener replaces both built-in dialogs entirely.
void openManagement(CGRIXDoc &doc, bool screens, QWidget *parent) {
    if (doc.managementOpener) {
        doc.managementOpener(screens);
        return;
    }
    if (screens) {
        CScreenManageDlg dialog(doc, parent);
        // A dialog that could not load its records is never shown.
        if (!dialog.loaded())
            return;
        dialog.exec();
        // Following happens only when the dialog wrote its records.
        if (dialog.written())
            followScreenModel(doc, dialog);
    } else {
        CCommDeviceManageDlg dialog(doc, parent);
        if (!dialog.loaded())
            return;
        dialog.exec();
        if (dialog.written())
            followCommDevice(doc, dialog);
    }
}

} // namespace grix::gui
