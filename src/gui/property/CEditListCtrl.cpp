#include "gui/property/CEditListCtrl.h"

#include <QHeaderView>
#include <QLineEdit>

namespace grix::gui {

CEditListCtrl::CEditListCtrl(const QStringList &captions, const QList<int> &widths, int editableColumn, QWidget *parent)
    : QTableWidget(0, static_cast<int>(captions.size()), parent), editableColumn_(editableColumn) {
    setHorizontalHeaderLabels(captions);
    for (int c = 0; c < static_cast<int>(widths.size()); ++c)
        setColumnWidth(c, widths[c]);
    verticalHeader()->hide();
    horizontalHeader()->setStretchLastSection(false);
    setShowGrid(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // A double click, a click on the chosen cell, F2 or any typed key open the
    // edit box; the typed key is its first character.
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                    QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
}

void CEditListCtrl::editCell(int row) {
    QTableWidgetItem *cell = item(row, editableColumn_);
    if (!cell)
        return;
    setCurrentItem(cell);
    editItem(cell);
}

void CEditListCtrl::commitData(QWidget *editor) {
    auto *line = qobject_cast<QLineEdit *>(editor);
    const QModelIndex index = currentIndex();
    if (!line || !index.isValid() || index.column() != editableColumn_)
        return;
    emit cellEdited(index.row(), line->text());
}

} // namespace grix::gui
