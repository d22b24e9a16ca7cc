/*
 * Edits one comm-device record: its name, whether it is integrated or serial, up to
 * kMaxDeviceVariables variables, and a convention text. The constructor parses the record into a
 * CommDevice once. After that the variables live in variables_, each shown as one list row by
 * showRow, and the byte or bit variable dialogs edit them as records. Only accept turns the fields
 * back into a record, after validateCommDevice, so cancelling leaves record_ as it was given.
 */
#include "gui/manage/CCommDeviceDlg.h"

#include "core/libraries/ManageFields.h"
#include "core/libraries/Validation.h"
#include "core/text/Gbk.h"
#include "gui/CGRIXDoc.h"
#include "gui/CPrompter.h"
#include "gui/Texts.h"
#include "gui/manage/CAddBitVariableDlg.h"
#include "gui/manage/CAddByteVariableDlg.h"
#include "gui/manage/ManageWidgets.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace grix::gui {

CCommDeviceDlg::CCommDeviceDlg(CGRIXDoc &doc, const std::string &record, QWidget *parent)
    : QDialog(parent), doc_(doc), record_(record) {
    setObjectName(QStringLiteral("CCommDeviceDlg"));
    setWindowTitle(QStringLiteral("通讯设备参数"));

    auto *deviceGroup = new QGroupBox(QStringLiteral("设备属性"), this);
    auto *deviceGrid = new QGridLayout(deviceGroup);
    nameEdit_ = addField(deviceGrid, QStringLiteral("设备名称:"), "nameEdit");
    integratedRadio_ = new QRadioButton(QStringLiteral("一体化"), deviceGroup);
    integratedRadio_->setObjectName(QStringLiteral("integratedRadio"));
    serialRadio_ = new QRadioButton(QStringLiteral("串口通讯"), deviceGroup);
    serialRadio_->setObjectName(QStringLiteral("serialRadio"));
    auto *kind = new QButtonGroup(this);
    kind->addButton(integratedRadio_);
    kind->addButton(serialRadio_);
    const int radioRow = deviceGrid->rowCount();
    deviceGrid->addWidget(integratedRadio_, radioRow, 0);
    deviceGrid->addWidget(serialRadio_, radioRow, 1);

    auto *variableGroup = new QGroupBox(QStringLiteral("设备变量"), this);
    variableList_ = new QTreeWidget(variableGroup);
    variableList_->setObjectName(QStringLiteral("variableList"));
    // showRow writes the cells from variableCells into these columns by position.
    setupReportList(variableList_, QStringLiteral("序号,40;类别,40;名称,40;多选,40;读写,40;单个字节数,76;进制,40;"
                                                  "起始地址,64;终止地址,64;编码地址,64;取值下限,64;取值上限,64"));
    variableList_->setMinimumSize(680, 200);
    const auto button = [variableGroup](const QString &text, const char *name) {
        auto *b = new QPushButton(text, variableGroup);
        b->setObjectName(QString::fromLatin1(name));
        // Kept from becoming the default button, so Enter does not trigger an add, change or
        // delete.
        b->setAutoDefault(false);
        return b;
    };
    addByteButton_ = button(QStringLiteral("添加字节变量"), "addByteButton");
    addBitButton_ = button(QStringLiteral("添加位变量"), "addBitButton");
    changeButton_ = button(QStringLiteral("修改当前变量"), "changeButton");
    deleteButton_ = button(QStringLiteral("删除当前变量"), "deleteButton");
    auto *variableButtons = new QHBoxLayout;
    for (QPushButton *b : {addByteButton_, addBitButton_, changeButton_, deleteButton_})
        variableButtons->addWidget(b);
    auto *variableLayout = new QVBoxLayout(variableGroup);
    variableLayout->addWidget(variableList_);
    variableLayout->addLayout(variableButtons);

    auto *conventionGroup = new QGroupBox(QStringLiteral("设备通讯约定"), this);
    conventionEdit_ = new QPlainTextEdit(conventionGroup);
    conventionEdit_->setObjectName(QStringLiteral("conventionEdit"));
    auto *conventionLayout = new QVBoxLayout(conventionGroup);
    conventionLayout->addWidget(conventionEdit_);

    auto *buttons = okCancelButtons(this, false);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(deviceGroup);
    layout->addWidget(variableGroup);
    layout->addWidget(conventionGroup);
    layout->addWidget(buttons);

    // A new device starts as integrated. A record that fails to parse is also shown as this empty
    // integrated device.
    CommDevice device;
    device.integrated = true;
    if (!record.empty())
        if (auto parsed = parseCommDevice(record))
            device = std::move(*parsed);
    nameEdit_->setText(gbkDisplay(device.name));
    integratedRadio_->setChecked(device.integrated);
    serialRadio_->setChecked(!device.integrated);
    variables_ = std::move(device.variables);
    // Rows are added in order, so row i of the list is always variables_[i] and shows the number
    // i+1.
    for (int row = 0; row < static_cast<int>(variables_.size()); ++row)
        showRow(row);
    // previousConvention_ holds the last text that passed the filter below, so a rejected edit can
    // be undone.
    previousConvention_ = gbkDisplay(conventionForDisplay(device.convention));
    conventionEdit_->setPlainText(previousConvention_);

    attachNameFilter(nameEdit_, kDeviceNameBytes);
    // The convention text must stay storable: GBK, and short enough for its
    // four-digit length.
    connect(conventionEdit_, &QPlainTextEdit::textChanged, this, [this] {
        const QString shown = conventionEdit_->toPlainText();
        const auto bytes = utf8ToGbk(conventionForRecord(shown.toStdString()));
        // The text is accepted when it converts to GBK and its record form has at most
        // kConventionBytes bytes. Otherwise the last good text is restored, with signals blocked
        // so the restore does not run this check again, and the cursor is put at the end.
        if (bytes && bytes->size() <= kConventionBytes) {
            previousConvention_ = shown;
            return;
        }
        const QSignalBlocker quiet(conventionEdit_);
        conventionEdit_->setPlainText(previousConvention_);
        conventionEdit_->moveCursor(QTextCursor::End);
    });

    changeButton_->setEnabled(false);
    deleteButton_->setEnabled(false);
    // When kMaxDeviceVariables variables are already present, both add buttons start disabled.
    const bool room = variables_.size() < static_cast<std::size_t>(kMaxDeviceVariables);
    addByteButton_->setEnabled(room);
    addBitButton_->setEnabled(room);

    connect(variableList_, &QTreeWidget::itemSelectionChanged, this, &CCommDeviceDlg::followSelection);
    connect(addByteButton_, &QPushButton::clicked, this, [this] { onAdd(true); });
    connect(addBitButton_, &QPushButton::clicked, this, [this] { onAdd(false); });
    connect(changeButton_, &QPushButton::clicked, this, &CCommDeviceDlg::onChange);
    connect(deleteButton_, &QPushButton::clicked, this, &CCommDeviceDlg::onDelete);
    nameEdit_->setFocus();
}

// Reuses the item at row when it exists and otherwise appends one, so callers pass either an
// existing row or the row one past the last.
void CCommDeviceDlg::showRow(int row) {
    QTreeWidgetItem *item = variableList_->topLevelItem(row);
    if (!item)
        item = new QTreeWidgetItem(variableList_);
    const std::vector<std::string> cells = variableCells(variables_[static_cast<std::size_t>(row)], row + 1);
    for (int column = 0; column < static_cast<int>(cells.size()); ++column)
        item->setText(column, QString::fromStdString(cells[static_cast<std::size_t>(column)]));
}

void CCommDeviceDlg::followSelection() {
    const bool selected = selectedRow(variableList_) >= 0;
    changeButton_->setEnabled(selected);
    deleteButton_->setEnabled(selected);
}

// The dialog is held through the common CVariableDlg base, so one exec path serves both kinds. An
// empty record opens it for a new variable.
std::optional<std::string> CCommDeviceDlg::editVariable(bool isByte, const std::string &record) {
    std::unique_ptr<CVariableDlg> dlg;
    if (isByte)
        dlg = std::make_unique<CAddByteVariableDlg>(doc_, record, this);
    else
        dlg = std::make_unique<CAddBitVariableDlg>(doc_, record, this);
    if (dlg->exec() != QDialog::Accepted)
        return std::nullopt;
    return dlg->record();
}

// A record that the variable dialog returns but parseDeviceVariable refuses is dropped without a
// message. A new variable becomes the last row and is selected, and change and delete are enabled
// for it.
void CCommDeviceDlg::onAdd(bool isByte) {
    if (variables_.size() >= static_cast<std::size_t>(kMaxDeviceVariables))
        return;
    const auto record = editVariable(isByte, std::string());
    if (!record)
        return;
    auto variable = parseDeviceVariable(*record);
    if (!variable)
        return;
    variables_.push_back(std::move(*variable));
    const int row = static_cast<int>(variables_.size()) - 1;
    showRow(row);
    selectRow(variableList_, row);
    changeButton_->setEnabled(true);
    deleteButton_->setEnabled(true);
    const bool room = variables_.size() < static_cast<std::size_t>(kMaxDeviceVariables);
    addByteButton_->setEnabled(room);
    addBitButton_->setEnabled(room);
}

// The variable keeps its kind, because the byte or bit dialog is chosen from stored.isByte. An
// unchanged or unparsable result leaves both the variable and its row as they were.
void CCommDeviceDlg::onChange() {
    const int row = selectedRow(variableList_);
    if (row < 0)
        return;
    DeviceVariable &stored = variables_[static_cast<std::size_t>(row)];
    const std::string before = formatDeviceVariable(stored);
    const auto record = editVariable(stored.isByte, before);
    if (!record || *record == before)
        return;
    if (auto variable = parseDeviceVariable(*record)) {
        stored = std::move(*variable);
        showRow(row);
    }
}

// The list item is removed together with the variable, so rows stay aligned with variables_, and
// then renumberRows rewrites the shown numbers. One fewer variable always leaves room, so both add
// buttons are enabled.
void CCommDeviceDlg::onDelete() {
    const int row = selectedRow(variableList_);
    if (row < 0)
        return;
    variables_.erase(variables_.begin() + row);
    delete variableList_->takeTopLevelItem(row);
    variableList_->clearSelection();
    renumberRows(variableList_);
    addByteButton_->setEnabled(true);
    addBitButton_->setEnabled(true);
    changeButton_->setEnabled(false);
    deleteButton_->setEnabled(false);
}

// The convention text is converted with utf8ToGbkLossy; the filter in the constructor has kept it
// convertible and within kConventionBytes. On a validation fault the focus goes to the name field
// for a name fault and to the variable list for any other fault.
void CCommDeviceDlg::accept() {
    CommDevice device;
    device.integrated = integratedRadio_->isChecked();
    device.name = gbkText(nameEdit_);
    device.variables = variables_;
    device.convention = utf8ToGbkLossy(conventionForRecord(conventionEdit_->toPlainText().toStdString()));
    const Validation check = validateCommDevice(device);
    if (!check) {
        doc_.prompter().tell(this, QString::fromStdString(check.message()));
        if (check.field() == ValidationField::Name)
            nameEdit_->setFocus();
        else
            variableList_->setFocus();
        return;
    }
    record_ = formatCommDevice(device);
    QDialog::accept();
}

} // namespace grix::gui
