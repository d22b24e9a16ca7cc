/*
 * Builds and fills the three-column style list. makeStyleList sets up an uneditable tree with
 * single-row selection, no root decoration and fixed column widths. fillStyleList then replaces
 * every row in one batch, and showStyleRow rewrites one existing row in place. Both go through
 * setCells, which takes the cells from styleRowCells and converts each with gbkDisplay, so a row
 * reads the same whether it was filled in bulk or updated later.
 */
#include "gui/styles/StyleList.h"

#include "core/styles/StyleBrowsing.h"
#include "gui/Texts.h"

#include <QHeaderView>
#include <QTreeWidget>

#include <algorithm>

namespace grix::gui {

QTreeWidget *makeStyleList(QWidget *parent) {
    auto *list = new QTreeWidget(parent);
    list->setObjectName(QStringLiteral("styleList"));
    list->setColumnCount(3);
    list->setHeaderLabels({QStringLiteral("样式"), QStringLiteral("尺寸"), QStringLiteral("描述")});
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Without this the last column would stretch to the widget's width and its 80-pixel size would
    // not hold.
    list->header()->setStretchLastSection(false);
    // 40 pixels hold " L0000" in a small 9-point face; a wider
    // face gets the room it needs so the reference is never elided.
    const int referenceWidth = list->fontMetrics().horizontalAdvance(QStringLiteral(" L0000")) + 12;
    list->header()->resizeSection(0, std::max(40, referenceWidth));
    list->header()->resizeSection(1, 60);
    list->header()->resizeSection(2, 80);
    return list;
}

namespace {

// Only the first three cells that styleRowCells returns are shown, one per column.
void setCells(QTreeWidgetItem *item, StyleKind kind, int row, const std::string &record,
              const std::string &description) {
    const auto cells = styleRowCells(kind, row, record, description);
    for (int column = 0; column < 3; ++column)
        item->setText(column, gbkDisplay(cells[static_cast<std::size_t>(column)]));
}

} // namespace

void fillStyleList(QTreeWidget *list, StyleKind kind, const std::vector<std::string> &records,
                   const std::vector<std::string> &descriptions) {
    list->clear();
    QList<QTreeWidgetItem *> items;
    // Items are built first and added with a single addTopLevelItems call rather than one
    // insertion per row.
    items.reserve(static_cast<qsizetype>(records.size()));
    for (std::size_t row = 0; row < records.size(); ++row) {
        auto *item = new QTreeWidgetItem;
        // A record without a matching description (descriptions shorter than records) gets an
        // empty description cell.
        setCells(item, kind, static_cast<int>(row), records[row],
                 row < descriptions.size() ? descriptions[row] : std::string());
        items.append(item);
    }
    list->addTopLevelItems(items);
}

void showStyleRow(QTreeWidget *list, StyleKind kind, int row, const std::string &record,
                  const std::string &description) {
    // topLevelItem returns null for a row outside the list, so an out-of-range row is ignored.
    if (QTreeWidgetItem *item = list->topLevelItem(row))
        setCells(item, kind, row, record, description);
}

} // namespace grix::gui
