#pragma once
// Small pieces every dialog of the program builds the same way.
class QDialog;
class QDialogButtonBox;
class QTreeWidget;

namespace grix::gui {

// Selected row of a single-selection list, or -1.
int selectedRow(const QTreeWidget *list);
// Selects a row and scrolls it into view.
void selectRow(QTreeWidget *list, int row);

// The "确定" / "取消" row of a dialog ("okButton", "cancelButton"), wired to
// the dialog's accept() and reject().
QDialogButtonBox *okCancelButtons(QDialog *dialog, bool okIsDefault = true);

} // namespace grix::gui
