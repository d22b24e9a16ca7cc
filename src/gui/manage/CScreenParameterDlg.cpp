/*
 * Edits one screen model: its name, resolution, pixel ratio, minimum spacing, download address
 * range, and a key list with a style for each key. The constructor parses the record into a
 * ScreenModel once. After that the keys live in keys_, and rebuildKeys redraws the whole key list
 * from them after each add or delete. accept turns the field texts back into a ScreenModel,
 * validates it and formats the record. Below administrator level only the keys can be edited, and
 * system keys cannot be deleted.
 */
#include "gui/manage/CScreenParameterDlg.h"

#include "core/libraries/ManageFields.h"
#include "core/libraries/Validation.h"
#include "core/text/Gbk.h"
#include "gui/CGRIXDoc.h"
#include "gui/CPrompter.h"
#include "gui/Texts.h"
#include "gui/manage/CAddKeyDlg.h"
#include "gui/manage/ManageWidgets.h"
#include "gui/styles/CSelectStyleDlg.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace grix::gui {

namespace {
constexpr int kFunctionKeyStyles = 1;

// Wraps filterNumber for attachFilter, with only hi varying between fields: 256 for the two
// resolutions and 10 for the spacing.
TextFilter numberFilter(int hi) {
    return [hi](const std::string &previous, const std::string &typed) {
        return filterNumber(previous, typed, 1, 1, hi, -1);
    };
}

// Filters the two download address fields through filterCharacters with kHexDigits.
TextFilter hexAddressFilter() {
    return [](const std::string &previous, const std::string &typed) {
        return filterCharacters(previous, typed, kHexDigits, 4);
    };
}
} // namespace

CScreenParameterDlg::CScreenParameterDlg(CGRIXDoc &doc, const std::string &record, QWidget *parent)
    : QDialog(parent), doc_(doc), restricted_(doc.accessLevel != AccessLevel::Administrator), record_(record) {
    setObjectName(QStringLiteral("CScreenParameterDlg"));
    setWindowTitle(QStringLiteral("显示器参数"));
    // styleChooser is a member callable, checked before use in onChooseStyle. This default runs
    // CSelectStyleDlg over the program directory and returns the chosen reference, or an empty
    // string when the dialog is cancelled.
    styleChooser = [this](QWidget *owner) {
        CSelectStyleDlg dlg(doc_.paths().programDir, kFunctionKeyStyles, owner);
        return dlg.exec() == QDialog::Accepted ? dlg.reference() : std::string();
    };

    auto *modelGroup = new QGroupBox(QStringLiteral("显示器参数"), this);
    auto *modelGrid = new QGridLayout(modelGroup);
    QList<QWidget *> nameWidgets;
    // addField also collects the widgets of the name row in nameWidgets, so a restricted dialog
    // can disable that row alone.
    nameEdit_ = addField(modelGrid, QStringLiteral("显示器型号:"), "nameEdit", &nameWidgets);

    auto *displayGroup = new QGroupBox(QStringLiteral("显示设置"), modelGroup);
    displayGroup->setObjectName(QStringLiteral("displayGroup"));
    auto *displayGrid = new QGridLayout(displayGroup);
    widthEdit_ = addField(displayGrid, QStringLiteral("横向分辨率:"), "widthEdit");
    heightEdit_ = addField(displayGrid, QStringLiteral("纵向分辨率:"), "heightEdit");
    ratioCombo_ = new QComboBox(displayGroup);
    ratioCombo_->setObjectName(QStringLiteral("ratioCombo"));
    ratioCombo_->addItems({QStringLiteral("0.41:1"), QStringLiteral("1:1")});
    const int ratioRow = displayGrid->rowCount();
    displayGrid->addWidget(new QLabel(QStringLiteral("像素率:"), displayGroup), ratioRow, 0);
    displayGrid->addWidget(ratioCombo_, ratioRow, 1);
    spacingEdit_ = addField(displayGrid, QStringLiteral("最小间距:"), "spacingEdit");

    auto *downloadGroup = new QGroupBox(QStringLiteral("下载设置"), modelGroup);
    downloadGroup->setObjectName(QStringLiteral("downloadGroup"));
    auto *downloadGrid = new QGridLayout(downloadGroup);
    startEdit_ = addField(downloadGrid, QStringLiteral("下载起始地址:"), "startEdit");
    endEdit_ = addField(downloadGrid, QStringLiteral("下载终止地址:"), "endEdit");
    modelGrid->addWidget(displayGroup, modelGrid->rowCount(), 0, 1, 2);
    modelGrid->addWidget(downloadGroup, modelGrid->rowCount(), 0, 1, 2);

    auto *keyGroup = new QGroupBox(QStringLiteral("系统按键"), this);
    keyList_ = new QTreeWidget(keyGroup);
    keyList_->setObjectName(QStringLiteral("keyList"));
    setupReportList(keyList_, QStringLiteral("序号,40;按键名,58;键样式,77"));
    keyList_->setMinimumSize(180, 220);
    addKeyButton_ = new QPushButton(QStringLiteral("添加按键"), keyGroup);
    addKeyButton_->setObjectName(QStringLiteral("addKeyButton"));
    deleteKeyButton_ = new QPushButton(QStringLiteral("删除按键"), keyGroup);
    deleteKeyButton_->setObjectName(QStringLiteral("deleteKeyButton"));
    for (QPushButton *b : {addKeyButton_, deleteKeyButton_})
        b->setAutoDefault(false);
    auto *keyButtons = new QHBoxLayout;
    keyButtons->addWidget(addKeyButton_);
    keyButtons->addWidget(deleteKeyButton_);
    auto *keyLayout = new QVBoxLayout(keyGroup);
    keyLayout->addWidget(keyList_);
    keyLayout->addLayout(keyButtons);

    auto *buttons = okCancelButtons(this);

    auto *columns = new QHBoxLayout;
    columns->addWidget(modelGroup);
    columns->addWidget(keyGroup);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(columns);
    layout->addWidget(buttons);

    // A new model starts with defaultScreenKeys and blank fields. A record that fails to parse
    // shows the default keys, with fields taken from screenModelTexts of a default model.
    ScreenModel model;
    model.keys = defaultScreenKeys();
    if (!record.empty())
        if (auto parsed = parseScreenModel(record))
            model = std::move(*parsed);
    const ScreenModelTexts texts = record.empty() ? ScreenModelTexts{} : screenModelTexts(model);
    nameEdit_->setText(gbkDisplay(texts.name));
    widthEdit_->setText(QString::fromStdString(texts.width));
    heightEdit_->setText(QString::fromStdString(texts.height));
    spacingEdit_->setText(QString::fromStdString(texts.minSpacing));
    startEdit_->setText(QString::fromStdString(texts.downloadStart));
    endEdit_->setText(QString::fromStdString(texts.downloadEnd));
    // Index 0 is the 0.41:1 ratio and index 1 is 1:1. Any pixelRatio other than 1 shows as 0.41:1,
    // and accept stores the index back as the ratio.
    ratioCombo_->setCurrentIndex(texts.pixelRatio == 1 ? 1 : 0);
    keys_ = std::move(model.keys);
    rebuildKeys();

    attachNameFilter(nameEdit_, kScreenNameBytes);
    attachFilter(widthEdit_, numberFilter(256));
    attachFilter(heightEdit_, numberFilter(256));
    attachFilter(spacingEdit_, numberFilter(10));
    attachFilter(startEdit_, hexAddressFilter());
    attachFilter(endEdit_, hexAddressFilter());

    // When restricted, the name row and the display and download groups are disabled, leaving only
    // the key list editable.
    if (restricted_) {
        for (QWidget *w : nameWidgets)
            w->setEnabled(false);
        displayGroup->setEnabled(false);
        downloadGroup->setEnabled(false);
    }
    deleteKeyButton_->setEnabled(false);
    addKeyButton_->setEnabled(keys_.size() < static_cast<std::size_t>(kMaxScreenKeys));

    connect(keyList_, &QTreeWidget::itemSelectionChanged, this, &CScreenParameterDlg::followSelection);
    // A double-click on a row chooses the style of that row's key.
    connect(keyList_, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem *item) { onChooseStyle(keyList_->indexOfTopLevelItem(item)); });
    connect(addKeyButton_, &QPushButton::clicked, this, &CScreenParameterDlg::onAddKey);
    connect(deleteKeyButton_, &QPushButton::clicked, this, &CScreenParameterDlg::onDeleteKey);
}

// Signals are blocked while the list is cleared and refilled, so followSelection does not run on a
// half-built list. The selection is lost; onAddKey restores it by selecting the new row.
void CScreenParameterDlg::rebuildKeys() {
    const QSignalBlocker quiet(keyList_);
    keyList_->clear();
    for (const ScreenKey &key : keys_) {
        auto *item = new QTreeWidgetItem(keyList_);
        item->setText(0, QStringLiteral(" %1").arg(keyList_->topLevelItemCount()));
        item->setText(1, QString::fromStdString(keyNameCell(key)));
        item->setText(2, QString::fromStdString(keyStyleCell(key)));
    }
    // Room for the scroll bar once the keys no longer fit.
    keyList_->setColumnWidth(2, keys_.size() > 11 ? 60 : 77);
}

void CScreenParameterDlg::followSelection() {
    const int row = selectedRow(keyList_);
    // Example: when restricted, a selected system key gives false and an ordinary key gives true;
    // when unrestricted, any selected row gives true.
    const bool deletable = row >= 0 && (!restricted_ || !keys_[static_cast<std::size_t>(row)].systemKey);
    deleteKeyButton_->setEnabled(deletable);
}

// A record that parseScreenKey refuses is dropped without a message. A new key goes last and is
// selected, and the delete button then follows the rules of followSelection.
void CScreenParameterDlg::onAddKey() {
    if (keys_.size() >= static_cast<std::size_t>(kMaxScreenKeys))
        return;
    CAddKeyDlg dlg(doc_, this);
    if (dlg.exec() != QDialog::Accepted)
        return;
    auto key = parseScreenKey(dlg.record());
    if (!key)
        return;
    keys_.push_back(std::move(*key));
    rebuildKeys();
    selectRow(keyList_, static_cast<int>(keys_.size()) - 1);
    followSelection();
    addKeyButton_->setEnabled(keys_.size() < static_cast<std::size_t>(kMaxScreenKeys));
}

void CScreenParameterDlg::onDeleteKey() {
    const int row = selectedRow(keyList_);
    // Deleting needs the button to be enabled, which followSelection allows only where deletion is
    // permitted, and a Yes to the warning.
    if (row < 0 || !deleteKeyButton_->isEnabled())
        return;
    const auto answer =
        doc_.prompter().ask(this, QStringLiteral("按键删除可能造成工程按键无法寻址!\n是否确定删除当前按键?"),
                            QMessageBox::Warning, QMessageBox::Yes | QMessageBox::No);
    if (answer != QMessageBox::Yes)
        return;
    keys_.erase(keys_.begin() + row);
    keyList_->clearSelection();
    addKeyButton_->setEnabled(true);
    deleteKeyButton_->setEnabled(false);
    rebuildKeys();
}

// The row comes from the double-clicked item and is checked against keys_. Whatever the chooser
// returns, including an empty reference after a cancel, goes to applyKeyStyle, and the style cell
// is redrawn only when that returns true.
void CScreenParameterDlg::onChooseStyle(int row) {
    if (row < 0 || row >= static_cast<int>(keys_.size()) || !styleChooser)
        return;
    const std::string reference = styleChooser(this);
    ScreenKey &key = keys_[static_cast<std::size_t>(row)];
    if (!applyKeyStyle(key, reference))
        return;
    keyList_->topLevelItem(row)->setText(2, QString::fromStdString(keyStyleCell(key)));
}

// Collects the field texts, with pixelRatio taken as the combo index, and builds the model with
// keys_ through screenModelFromTexts. On a validation fault the focus goes to the name for a Name
// fault, to the end address for an End fault, and to the key list for any other fault.
void CScreenParameterDlg::accept() {
    ScreenModelTexts texts;
    texts.name = gbkText(nameEdit_);
    texts.pixelRatio = ratioCombo_->currentIndex();
    texts.width = asciiText(widthEdit_);
    texts.height = asciiText(heightEdit_);
    texts.minSpacing = asciiText(spacingEdit_);
    texts.downloadStart = asciiText(startEdit_);
    texts.downloadEnd = asciiText(endEdit_);
    const ScreenModel model = screenModelFromTexts(texts, keys_);
    const Validation check = validateScreenModel(model);
    if (!check) {
        doc_.prompter().tell(this, QString::fromStdString(check.message()));
        switch (check.field()) {
        case ValidationField::Name:
            nameEdit_->setFocus();
            break;
        case ValidationField::End:
            endEdit_->setFocus();
            break;
        default:
            keyList_->setFocus();
            break;
        }
        return;
    }
    record_ = formatScreenModel(model);
    QDialog::accept();
}

} // namespace grix::gui
