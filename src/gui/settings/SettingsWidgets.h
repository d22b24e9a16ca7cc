#pragma once
// Pieces shared by the project settings, ration and alarm list dialogs: the
// filtered number fields, the variable lists and the button row.
#include "core/model/Project.h"
#include "core/text/Filters.h"

#include <QString>
#include <QStringList>

#include <vector>

class QComboBox;
class QDialog;
class QLayout;
class QLineEdit;
class QWidget;

namespace grix::gui {

// Shows a filter's verdict in `edit`: a corrected text replaces what was
// typed and the caret goes where the filter says (the end when it names no
// place). `previous` follows the field, so the next forbidden character
// restores it.
void showFiltered(QLineEdit *edit, QString &previous, const FilterResult &result);

// A line edit with this object name and text.
QLineEdit *numberEdit(QWidget *parent, const char *objectName, const QString &text = {});
// A combo box with this object name.
QComboBox *listBox(QWidget *parent, const char *objectName, const QStringList &items = {});

// The names of `list` (indexes into project.variables), in order.
QStringList variableNames(const CProject &project, const std::vector<int> &list);
// The variable at `position` of `list`, or nullptr.
const Variable *variableAt(const CProject &project, const std::vector<int> &list, int position);
// The list position to show: none (-1) when the stored one is not in the list.
int listPosition(int position, int count);

// "确定" and "取消" (okButton, cancelButton) wired to accept and reject.
QLayout *okCancelRow(QDialog *dialog);

} // namespace grix::gui
