/*
 * Shows a SystemLibraryChoice and writes it back on confirm. The radio pair decides whether the
 * system library is used and enables the item list to match; the list is filled from the library
 * file at path_, and the stored index picks the row shown as selected. On accept the lowest
 * selected row becomes the index, and a copy of the glyph sets is cleared and, when in use with a
 * row selected, loaded from that item before it replaces the shared sets.
 */
#include "gui/download/CSysLibDlg.h"

#include "gui/DialogWidgets.h"
#include "gui/Texts.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace grix::gui {

CSysLibDlg::CSysLibDlg(std::string systemLibPath, SystemLibraryChoice &choice, QWidget *parent)
    : QDialog(parent), path_(std::move(systemLibPath)), choice_(choice) {
    setObjectName(QStringLiteral("CSysLibDlg"));
    setWindowTitle(QStringLiteral("内部专用库设置"));

    offRadio_ = new QRadioButton(QStringLiteral("不使用内部库"), this);
    offRadio_->setObjectName(QStringLiteral("systemLibraryOff"));
    onRadio_ = new QRadioButton(QStringLiteral("使用内部库"), this);
    onRadio_->setObjectName(QStringLiteral("systemLibraryOn"));
    auto *radios = new QButtonGroup(this);
    radios->addButton(offRadio_, 0);
    radios->addButton(onRadio_, 1);
    // Only clicks reach this, so the opening state of the list is set by showUse instead.
    connect(radios, &QButtonGroup::idClicked, this, [this](int id) { list_->setEnabled(id == 1); });

    list_ = new QTableWidget(0, 2, this);
    list_->setObjectName(QStringLiteral("systemLibraryList"));
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setShowGrid(true);
    list_->verticalHeader()->hide();
    list_->setHorizontalHeaderLabels({QStringLiteral("版本号"), QStringLiteral("名称")});
    list_->setColumnWidth(0, 50);
    list_->setColumnWidth(1, 200);
    list_->horizontalHeader()->setStretchLastSection(true);

    auto *note = new QLabel(QStringLiteral("注：在没有指导的情况下慎用内部库！"), this);
    note->setObjectName(QStringLiteral("systemLibraryNote"));

    QDialogButtonBox *buttons = okCancelButtons(this);

    auto *radioRow = new QHBoxLayout;
    radioRow->addWidget(offRadio_);
    radioRow->addWidget(onRadio_);
    radioRow->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(radioRow);
    layout->addWidget(list_);
    layout->addWidget(note);
    layout->addWidget(buttons);
    resize(300, 240);

    showUse(choice_.inUse);
    fillList();
}

void CSysLibDlg::showUse(bool use) {
    offRadio_->setChecked(!use);
    onRadio_->setChecked(use);
    list_->setEnabled(use);
}

void CSysLibDlg::fillList() {
    // A missing, foreign or damaged file shows an empty list.
    auto library = readSystemLibrary(path_);
    if (!library)
        return;
    int row = 0;
    list_->setRowCount(static_cast<int>(library->items.size()));
    for (const SystemLibraryItem &item : library->items) {
        auto *version = new QTableWidgetItem(QStringLiteral(" %1").arg(item.version));
        // The rows carry check boxes, as the list always did; the choice is the selection.
        version->setFlags(version->flags() | Qt::ItemIsUserCheckable);
        version->setCheckState(Qt::Unchecked);
        list_->setItem(row, 0, version);
        list_->setItem(row, 1, new QTableWidgetItem(QStringLiteral(" ") + gbkDisplay(item.name)));
        ++row;
    }
    // A stored index outside the list falls back to the first row: index 5 with 3 rows selects row
    // 0, and an empty list selects nothing.
    const int current = choice_.index >= 0 && choice_.index < row ? choice_.index : (row > 0 ? 0 : -1);
    if (current >= 0) {
        list_->selectRow(current);
        // NoUpdate moves the current cell without touching the row selection made just above.
        list_->setCurrentCell(current, 0, QItemSelectionModel::NoUpdate);
    }
}

void CSysLibDlg::accept() {
    const bool use = onRadio_->isChecked();
    int first = -1;
    // With several rows selected the lowest wins: rows 4 and 2 give index 2.
    for (const QModelIndex &index : list_->selectionModel()->selectedRows())
        first = first < 0 ? index.row() : std::min(first, index.row());
    // A fresh set of slots: a compile still running keeps the ones it began with.
    auto sets = std::make_shared<SystemGlyphSets>(*choice_.sets);
    sets->clearCounts();
    // With nothing selected the index becomes 0, yet no item is loaded, even when use is on.
    choice_.index = first >= 0 ? first : 0;
    choice_.inUse = use;
    if (use && first >= 0)
        (void)loadSystemItem(path_, choice_.index, *sets); // a vanished file leaves the sets empty
    choice_.sets = std::move(sets);
    QDialog::accept();
}

} // namespace grix::gui
