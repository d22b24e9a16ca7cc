#pragma once
// Pieces shared by the library management dialogs: report-style lists laid
// out from a column text, and line edits filtered on every change.
#include "core/text/Filters.h"
#include "gui/DialogWidgets.h"

#include <QList>
#include <QString>

#include <functional>
#include <string>

class QDialog;
class QDialogButtonBox;
class QGridLayout;
class QLineEdit;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace grix::gui {

// Columns given as "caption,width;caption,width" (width in pixels).
void setupReportList(QTreeWidget *list, const QString &columns);
// Writes " %d" (the 1-based position) into the first column of every row.
void renumberRows(QTreeWidget *list);

// Runs `filter` (previous text, typed text) on every change of an ASCII
// field; a corrected text replaces what was typed at once.
using TextFilter = std::function<FilterResult(const std::string &previous, const std::string &typed)>;
void attachFilter(QLineEdit *edit, TextFilter filter);
// A name field held in GBK: a character without a GBK form restores the
// previous text, and a longer name is cut back to `limitBytes`.
void attachNameFilter(QLineEdit *edit, std::size_t limitBytes);

// The GBK bytes of a filtered name field.
std::string gbkText(const QLineEdit *edit);
std::string asciiText(const QLineEdit *edit);

// Adds a row "label  field" to a grid whose parent widget owns both; the two
// are also added to `group` (when given) so they can be enabled together.
QLineEdit *addField(QGridLayout *grid, const QString &label, const char *objectName, QList<QWidget *> *group = nullptr);

} // namespace grix::gui
