#pragma once
// The report-style list of styles used by the toolbox and the selection
// dialog: columns "样式", "尺寸", "描述" of 40, 60 and 80 pixels.
#include "core/styles/StyleLibrary.h"
#include "gui/DialogWidgets.h"

#include <string>
#include <vector>

class QTreeWidget;
class QWidget;

namespace grix::gui {

QTreeWidget *makeStyleList(QWidget *parent);
// Refills the list with one row per record; missing descriptions show empty.
void fillStyleList(QTreeWidget *list, StyleKind kind, const std::vector<std::string> &records,
                   const std::vector<std::string> &descriptions);
// Rewrites the cells of one row.
void showStyleRow(QTreeWidget *list, StyleKind kind, int row, const std::string &record,
                  const std::string &description);

} // namespace grix::gui
