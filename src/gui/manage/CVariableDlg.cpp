/*
 * Builds the byte or bit variable dialog, fills it from a record, and turns it back into a record
 * on "确定". The constructor lays out the basic and address groups, plus the value group for byte
 * variables. It fills the edits from the parsed record or from fresh fields, then attaches
 * per-keystroke filters and connects the unit and access combos. accept() gathers the edits into
 * VariableFields and validates them. On failure it tells the message and focuses the edit at
 * fault. On success it formats record_ and closes the dialog.
 */
#include "gui/manage/CVariableDlg.h"

#include "core/libraries/ManageFields.h"
#include "core/libraries/Records.h"
#include "core/libraries/Validation.h"
#include "gui/CGRIXDoc.h"
#include "gui/CPrompter.h"
#include "gui/Texts.h"
#include "gui/manage/ManageWidgets.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace grix::gui {

namespace {
// Bytes per unit by combo index, in the order of the "1", "2", "4" items of unitCombo_.
constexpr int kUnitSizes[] = {1, 2, 4};

// Inverse of kUnitSizes: 4 gives index 2 and 2 gives index 1. Every other value, 1 included, gives
// index 0, so an unexpected size shows as "1".
int unitIndex(int unitBytes) { return unitBytes == 4 ? 2 : unitBytes == 2 ? 1 : 0; }

// Appends a "label  combo" row below the grid's last row, like addField, but sets no buddy. Both
// widgets belong to the grid's parent widget.
QComboBox *addChoice(QGridLayout *grid, const QString &label, const char *objectName, const QStringList &items) {
    QWidget *parent = grid->parentWidget();
    auto *combo = new QComboBox(parent);
    combo->setObjectName(QString::fromLatin1(objectName));
    combo->addItems(items);
    const int row = grid->rowCount();
    grid->addWidget(new QLabel(label, parent), row, 0);
    grid->addWidget(combo, row, 1);
    return combo;
}
} // namespace

CVariableDlg::CVariableDlg(CGRIXDoc &doc, const std::string &record, bool isByte, QWidget *parent)
    : QDialog(parent), doc_(doc), isByte_(isByte), record_(record) {
    // isNew picks the title and decides whether the address edits are filled from the record.
    const bool isNew = record.empty();
    setObjectName(isByte ? QStringLiteral("CAddByteVariableDlg") : QStringLiteral("CAddBitVariableDlg"));
    setWindowTitle(isByte ? (isNew ? QStringLiteral("添加字节变量") : QStringLiteral("修改字节变量"))
                          : (isNew ? QStringLiteral("添加位变量") : QStringLiteral("修改位变量")));

    auto *basicGroup = new QGroupBox(QStringLiteral("变量基本参数"), this);
    auto *basicGrid = new QGridLayout(basicGroup);
    nameEdit_ = addField(basicGrid, QStringLiteral("变量名称:"), "nameEdit");
    accessCombo_ = addChoice(basicGrid, QStringLiteral("变量读写特性:"), "accessCombo",
                             {QStringLiteral("读写"), QStringLiteral("只读")});
    // The unit combo and multi-select box exist only for byte variables. In a bit dialog these
    // pointers stay null, so each later use sits behind isByte or isByte_.
    if (isByte) {
        unitCombo_ = addChoice(basicGrid, QStringLiteral("单个资源所占字节数:"), "unitCombo",
                               {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("4")});
        multiCheck_ = new QCheckBox(QStringLiteral("变量是否允许多选"), basicGroup);
        multiCheck_->setObjectName(QStringLiteral("multiCheck"));
        basicGrid->addWidget(multiCheck_, basicGrid->rowCount(), 0, 1, 2);
    }
    decimalRadio_ = new QRadioButton(QStringLiteral("十进制"), basicGroup);
    decimalRadio_->setObjectName(QStringLiteral("decimalRadio"));
    octalRadio_ = new QRadioButton(QStringLiteral("八进制"), basicGroup);
    octalRadio_->setObjectName(QStringLiteral("octalRadio"));
    // The button group, owned by the dialog, makes the two radix radios exclusive.
    auto *radix = new QButtonGroup(this);
    radix->addButton(decimalRadio_);
    radix->addButton(octalRadio_);
    auto *radios = new QHBoxLayout;
    radios->addWidget(decimalRadio_);
    radios->addWidget(octalRadio_);
    // The radix row goes after the optional byte rows, so its row number is read from the grid at
    // this point.
    const int radixRow = basicGrid->rowCount();
    basicGrid->addWidget(new QLabel(QStringLiteral("进制表现形式:"), basicGroup), radixRow, 0);
    basicGrid->addLayout(radios, radixRow, 1);

    auto *addressGroup = new QGroupBox(QStringLiteral("变量地址设定"), this);
    auto *addressGrid = new QGridLayout(addressGroup);
    startEdit_ = addField(addressGrid, QStringLiteral("变量起始地址:"), "startEdit");
    endEdit_ = addField(addressGrid, QStringLiteral("变量终止地址:"), "endEdit");
    encodingEdit_ = addField(addressGrid, QStringLiteral("变量编码地址:"), "encodingEdit");

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(basicGroup);
    layout->addWidget(addressGroup);
    // valueGroup_, upperEdit_ and lowerEdit_ stay null in a bit dialog; showValueGroup and accept
    // check for that.
    if (isByte) {
        valueGroup_ = new QGroupBox(QStringLiteral("变量取值设定"), this);
        valueGroup_->setObjectName(QStringLiteral("valueGroup"));
        auto *valueGrid = new QGridLayout(valueGroup_);
        upperEdit_ = addField(valueGrid, QStringLiteral("变量取值上限:"), "upperEdit");
        lowerEdit_ = addField(valueGrid, QStringLiteral("变量取值下限:"), "lowerEdit");
        layout->addWidget(valueGroup_);
    }

    auto *buttons = okCancelButtons(this);
    layout->addWidget(buttons);

    // The fields of the given record, or those of a fresh variable.
    VariableFields fields = newVariableFields(isByte);
    bool readOnly = false;
    int radixValue = 10;
    // A record that fails to parse keeps the fresh fields, read-write access and decimal radix.
    // Its address edits are still filled from those fresh fields.
    if (!isNew)
        if (auto parsed = parseDeviceVariable(record)) {
            fields = variableFields(*parsed);
            // The dialog's own kind overrides whatever kind the parsed record carried.
            fields.isByte = isByte;
            readOnly = parsed->readOnly;
            radixValue = parsed->radix;
        }
    nameEdit_->setText(gbkDisplay(fields.name));
    accessCombo_->setCurrentIndex(readOnly ? 1 : 0);
    // Any radix other than 8 shows as decimal.
    decimalRadio_->setChecked(radixValue != 8);
    octalRadio_->setChecked(radixValue == 8);
    // A new variable leaves the three address edits empty rather than showing the fresh fields'
    // values.
    if (!isNew) {
        startEdit_->setText(QString::fromStdString(fields.start));
        endEdit_->setText(QString::fromStdString(fields.end));
        encodingEdit_->setText(QString::fromStdString(fields.encoding));
    }
    // Filters are attached after the texts are set. Each filter takes the edit's current text as
    // its starting previous text, so the loaded values are never filtered away.
    attachNameFilter(nameEdit_, kVariableNameBytes);
    // The inner lambda keeps only a string_view of `allowed`, so the viewed text must outlive the
    // edits. Here it views kDecimalDigits or kHexDigits. The upper-limit filter below passes
    // std::string::npos where this one passes 4.
    const auto digits = [](std::string_view allowed) -> TextFilter {
        return [allowed](const std::string &previous, const std::string &typed) {
            return filterCharacters(previous, typed, allowed, 4);
        };
    };
    attachFilter(startEdit_, digits(kDecimalDigits));
    attachFilter(endEdit_, digits(kDecimalDigits));
    // The encoding address accepts hex digits; the start and end addresses accept decimal ones.
    attachFilter(encodingEdit_, digits(kHexDigits));

    if (isByte) {
        // The unit index and both limits are set before the currentIndexChanged connection below.
        // Otherwise loading the unit would overwrite the record's range with the full range.
        unitCombo_->setCurrentIndex(unitIndex(fields.unitBytes));
        multiCheck_->setChecked(fields.multiSelect);
        upperEdit_->setText(QString::fromStdString(fields.upper));
        lowerEdit_->setText(QString::fromStdString(fields.lower));
        attachFilter(upperEdit_, [](const std::string &previous, const std::string &typed) {
            return filterCharacters(previous, typed, kDecimalDigits, std::string::npos);
        });
        attachFilter(lowerEdit_, filterLowerValue);
        // Choosing a unit size resets both limits to that size's full range. For example, index 1
        // means 2 bytes, which gives fullRangeTexts(2). An index of -1, from a cleared combo,
        // counts as index 0.
        connect(unitCombo_, &QComboBox::currentIndexChanged, this, [this](int index) {
            const ValueRangeTexts range = fullRangeTexts(kUnitSizes[index < 0 ? 0 : index]);
            lowerEdit_->setText(QString::fromStdString(range.lower));
            upperEdit_->setText(QString::fromStdString(range.upper));
        });
        // Switching the access combo re-runs showValueGroup. The direct call afterwards applies
        // the access that was loaded.
        connect(accessCombo_, &QComboBox::currentIndexChanged, this, &CVariableDlg::showValueGroup);
        showValueGroup();
    }
    nameEdit_->setFocus();
}

// The value group is enabled only for access index 0 ("读写"). The null check covers the bit dialog,
// which has no value group.
void CVariableDlg::showValueGroup() {
    if (valueGroup_)
        valueGroup_->setEnabled(accessCombo_->currentIndex() == 0);
}

void CVariableDlg::accept() {
    // For a bit variable, the byte-only fields keep VariableFields' defaults.
    VariableFields fields;
    fields.isByte = isByte_;
    // The name filter has already refused characters with no GBK form, so this lossy conversion
    // normally loses nothing.
    fields.name = gbkText(nameEdit_);
    fields.start = asciiText(startEdit_);
    fields.end = asciiText(endEdit_);
    fields.encoding = asciiText(encodingEdit_);
    if (isByte_) {
        fields.multiSelect = multiCheck_->isChecked();
        // std::max guards against index -1 before it is used to index kUnitSizes.
        fields.unitBytes = kUnitSizes[std::max(0, unitCombo_->currentIndex())];
        fields.lower = asciiText(lowerEdit_);
        fields.upper = asciiText(upperEdit_);
    }
    // A failed Validation converts to false; its message is told to the user and its field picks
    // the edit to focus.
    const Validation check = validateVariableFields(fields);
    if (!check) {
        doc_.prompter().tell(this, QString::fromStdString(check.message()));
        // The name edit takes focus for every field not listed below, the name included.
        QLineEdit *focus = nameEdit_;
        switch (check.field()) {
        case ValidationField::Start:
            focus = startEdit_;
            break;
        case ValidationField::End:
            focus = endEdit_;
            break;
        case ValidationField::Encoding:
            focus = encodingEdit_;
            break;
        case ValidationField::Lower:
            focus = lowerEdit_;
            break;
        case ValidationField::Upper:
            focus = upperEdit_;
            break;
        default:
            break;
        }
        // In a bit dialog the limit edits are null, so a Lower or Upper failure focuses nothing.
        if (focus)
            focus->setFocus();
        // The dialog stays open and record_ keeps its earlier value.
        return;
    }
    // Access index 1 ("只读") means read-only; a checked octal radio gives radix 8, anything else
    // radix 10.
    record_ = formatDeviceVariable(
        variableFromFields(fields, accessCombo_->currentIndex() == 1, octalRadio_->isChecked() ? 8 : 10));
    QDialog::accept();
}

} // namespace grix::gui
