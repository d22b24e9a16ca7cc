/*
 * Builds the add-key dialog: a name field limited by attachNameFilter to kKeyNameBytes, and a
 * system-key check box that only administrators can use. On acceptance newKeyRecord turns the GBK
 * name and the flag into a key record, which CScreenParameterDlg then parses.
 */
#include "gui/manage/CAddKeyDlg.h"

#include "core/libraries/ManageFields.h"
#include "gui/CGRIXDoc.h"
#include "gui/CPrompter.h"
#include "gui/manage/ManageWidgets.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace grix::gui {

CAddKeyDlg::CAddKeyDlg(CGRIXDoc &doc, QWidget *parent) : QDialog(parent), doc_(doc) {
    setObjectName(QStringLiteral("CAddKeyDlg"));
    setWindowTitle(QStringLiteral("添加显示器按键"));
    auto *group = new QGroupBox(QStringLiteral("按键参数"), this);
    auto *grid = new QGridLayout(group);
    nameEdit_ = addField(grid, QStringLiteral("按键名称:"), "nameEdit");
    systemCheck_ = new QCheckBox(QStringLiteral("系统按键"), group);
    systemCheck_->setObjectName(QStringLiteral("systemCheck"));
    grid->addWidget(systemCheck_, grid->rowCount(), 1);
    // The display manager may add ordinary keys only.
    systemCheck_->setEnabled(doc.accessLevel == AccessLevel::Administrator);
    attachNameFilter(nameEdit_, kKeyNameBytes);

    auto *buttons = okCancelButtons(this);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(buttons);
    nameEdit_->setFocus();
}

void CAddKeyDlg::accept() {
    const std::string name = gbkText(nameEdit_);
    // An empty name keeps the dialog open, with the focus back on the name field.
    if (name.empty()) {
        doc_.prompter().tell(this, QStringLiteral("按键名称为空!"));
        nameEdit_->setFocus();
        return;
    }
    // The flag counts only when the box is both checked and enabled, so a key made below
    // administrator level is always ordinary.
    record_ = newKeyRecord(name, systemCheck_->isChecked() && systemCheck_->isEnabled());
    QDialog::accept();
}

} // namespace grix::gui
