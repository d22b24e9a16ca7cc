/*
 * Runs one library management dialog. The constructor reads the whole record-list file into
 * records_, and the list shows one row per record. Add, change and delete edit records_ through
 * the subclass's editRecord and set changed_. Leaving through reject writes records_ back only
 * when the file was read and something changed. activeRow_ follows the open project's record
 * through deletions, so the caller can tell whether that record was deleted or changed.
 */
#include "gui/manage/CRecordManageDlg.h"

#include "core/io/RecordList.h"
#include "gui/CGRIXDoc.h"
#include "gui/CPrompter.h"
#include "gui/Texts.h"
#include "gui/manage/ManageWidgets.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace grix::gui {

CRecordManageDlg::CRecordManageDlg(CGRIXDoc &doc, const ManageDlgTexts &texts, std::string libraryPath,
                                   std::function<std::string(const std::string &)> nameOf, bool restricted,
                                   int activeRow, const std::string &activeName, QWidget *parent)
    : QDialog(parent), doc_(doc), libraryPath_(std::move(libraryPath)), nameOf_(std::move(nameOf)),
      restricted_(restricted), emptyMessage_(texts.emptyMessage) {
    setObjectName(texts.objectName);
    setWindowTitle(texts.caption);

    auto *group = new QGroupBox(texts.listCaption, this);
    list_ = new QTreeWidget(group);
    list_->setObjectName(QStringLiteral("recordList"));
    setupReportList(list_, texts.columns);
    list_->setMinimumSize(175, 240);
    auto *groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(list_);

    const auto button = [this](const QString &text, const char *name) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        return b;
    };
    addButton_ = button(texts.addText, "addButton");
    changeButton_ = button(texts.changeText, "changeButton");
    deleteButton_ = button(texts.deleteText, "deleteButton");
    auto *exitButton = button(texts.exitText, "exitButton");
    auto *buttons = new QVBoxLayout;
    for (QPushButton *b : {addButton_, changeButton_, deleteButton_, exitButton})
        buttons->addWidget(b);
    buttons->addStretch();
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(buttons);

    connect(addButton_, &QPushButton::clicked, this, &CRecordManageDlg::onAdd);
    connect(changeButton_, &QPushButton::clicked, this, &CRecordManageDlg::onChange);
    connect(deleteButton_, &QPushButton::clicked, this, &CRecordManageDlg::onDelete);
    connect(exitButton, &QPushButton::clicked, this, &CRecordManageDlg::reject);

    // A library that cannot be read whole is never managed: leaving would
    // replace it with what the list holds, and every unread record is lost.
    auto read = readRecordListForRewrite(libraryPath_);
    if (read) {
        records_ = std::move(*read);
        loaded_ = true;
    } else {
        // The failure is told over the parent window, since a dialog that did not load is not
        // shown; records_ stays empty.
        doc_.prompter().tell(parent, texts.caption + QStringLiteral("无法打开, 库文件未作任何修改:\n") +
                                         QString::fromStdString(read.message()));
    }
    // The project's record: at its remembered place, or (when the file was
    // changed meanwhile) the first with its name.
    if (activeRow >= 0) {
        const auto named = [&](int row) { return nameOf_(records_[static_cast<std::size_t>(row)]) == activeName; };
        const int count = static_cast<int>(records_.size());
        // Example: with activeRow 3 and four records, row 3 is used if its name matches. With only
        // two records, or another name at row 3, the search takes the first row whose name
        // matches, and activeRow_ stays -1 when no row does.
        activeRow_ = activeRow < count && named(activeRow) ? activeRow : -1;
        for (int row = 0; row < count && activeRow_ < 0; ++row)
            if (named(row))
                activeRow_ = row;
        // activeRecord_ keeps the text as it was read, for activeChanged to compare against later.
        if (activeRow_ >= 0)
            activeRecord_ = records_[static_cast<std::size_t>(activeRow_)];
    }
    for (const std::string &record : records_)
        addRow(record);

    changeButton_->setEnabled(false);
    deleteButton_->setEnabled(false);
    // Adding needs an unrestricted dialog and fewer than kMaxLibraryRecords records.
    addButton_->setEnabled(!restricted_ && records_.size() < static_cast<std::size_t>(kMaxLibraryRecords));
    connect(list_, &QTreeWidget::itemSelectionChanged, this, &CRecordManageDlg::followSelection);
}

void CRecordManageDlg::refuse(const std::string &message) {
    doc_.prompter().tell(this, QString::fromStdString(message));
}

// Numbers the row by the item count after appending, so the first row shows 1; the leading space
// pads both cells.
void CRecordManageDlg::addRow(const std::string &record) {
    auto *item = new QTreeWidgetItem(list_);
    item->setText(0, QStringLiteral(" %1").arg(list_->topLevelItemCount()));
    item->setText(1, QStringLiteral(" ") + gbkDisplay(nameOf_(record)));
}

void CRecordManageDlg::followSelection() {
    int row = selectedRow(list_);
    // A click beside the rows keeps the last selected row selected.
    if (row < 0 && lastRow_ >= 0 && lastRow_ < list_->topLevelItemCount()) {
        selectRow(list_, lastRow_);
        return;
    }
    // Delete stays off in a restricted dialog even when a row is selected.
    lastRow_ = row;
    changeButton_->setEnabled(row >= 0);
    deleteButton_->setEnabled(row >= 0 && !restricted_);
}

// A new record is appended at the end, so activeRow_ needs no adjustment.
void CRecordManageDlg::onAdd() {
    if (records_.size() >= static_cast<std::size_t>(kMaxLibraryRecords))
        return;
    const std::optional<std::string> record = editRecord(std::string());
    if (!record)
        return;
    records_.push_back(*record);
    addRow(*record);
    selectRow(list_, list_->topLevelItemCount() - 1);
    changeButton_->setEnabled(true);
    deleteButton_->setEnabled(!restricted_);
    addButton_->setEnabled(records_.size() < static_cast<std::size_t>(kMaxLibraryRecords));
    changed_ = true;
}

void CRecordManageDlg::onChange() {
    const int row = selectedRow(list_);
    if (row < 0)
        return;
    std::string &stored = records_[static_cast<std::size_t>(row)];
    const std::optional<std::string> record = editRecord(stored);
    // An unchanged record is not counted as a change, so leaving does not rewrite the file because
    // of it.
    if (!record || *record == stored)
        return;
    stored = *record;
    list_->topLevelItem(row)->setText(1, QStringLiteral(" ") + gbkDisplay(nameOf_(stored)));
    changed_ = true;
}

void CRecordManageDlg::onDelete() {
    const int row = selectedRow(list_);
    if (row < 0 || restricted_)
        return;
    // lastRow_ is cleared before the removal, so the selection signals that follow do not reselect
    // a row by its old position.
    lastRow_ = -1;
    // Keeps activeRow_ on the same record. Deleting that record gives -1, and deleting a row above
    // it moves it up by one; for example, active row 4 with row 1 deleted gives 3.
    if (row == activeRow_)
        activeRow_ = -1;
    else if (row < activeRow_)
        --activeRow_;
    records_.erase(records_.begin() + row);
    delete list_->takeTopLevelItem(row);
    list_->clearSelection();
    renumberRows(list_);
    lastRow_ = -1;
    addButton_->setEnabled(!restricted_);
    changeButton_->setEnabled(false);
    deleteButton_->setEnabled(false);
    changed_ = true;
}

// Without a loaded file the dialog closes without writing anything. An empty list is refused and
// keeps the dialog open. Otherwise a changed list is written, and the user is told that a restart
// is needed.
void CRecordManageDlg::reject() {
    if (!loaded_) {
        QDialog::reject();
        return;
    }
    if (records_.empty()) {
        doc_.prompter().tell(this, emptyMessage_);
        return;
    }
    if (changed_) {
        // A library that cannot be written keeps the dialog open with the
        // edits, so that nothing is lost.
        const Status st = writeRecordList(libraryPath_, records_);
        if (!st) {
            doc_.prompter().tell(this, QString::fromStdString(st.message()));
            return;
        }
        written_ = true;
        changed_ = false;
        doc_.prompter().tell(this, QStringLiteral("修改后请重启软件使设置生效!"));
    }
    QDialog::reject();
}

} // namespace grix::gui
