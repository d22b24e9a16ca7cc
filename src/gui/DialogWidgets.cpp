/*
 * Helpers shared by dialogs: reading and setting the selected top-level row of a tree list, and
 * building a dialog's accept and reject button row. They keep no state and may be called in any
 * order.
 */
#include "gui/DialogWidgets.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTreeWidget>

namespace grix::gui {

int selectedRow(const QTreeWidget *list) {
    const QList<QTreeWidgetItem *> items = list->selectedItems();
    // Only the first selected item counts; a selected item that is not top-level gives -1 from
    // indexOfTopLevelItem, like an empty selection.
    return items.isEmpty() ? -1 : list->indexOfTopLevelItem(items.front());
}

void selectRow(QTreeWidget *list, int row) {
    QTreeWidgetItem *item = list->topLevelItem(row);
    // A row out of range, negative or past the end, yields no item, and the list is left
    // unchanged.
    if (!item)
        return;
    list->setCurrentItem(item);
    item->setSelected(true);
    list->scrollToItem(item);
}

// The box is parented to the dialog, so the dialog deletes it; the caller still has to place it in
// a layout.
QDialogButtonBox *okCancelButtons(QDialog *dialog, bool okIsDefault) {
    auto *buttons = new QDialogButtonBox(dialog);
    auto *ok = buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("okButton"));
    ok->setDefault(okIsDefault);
    buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole)
        ->setObjectName(QStringLiteral("cancelButton"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

} // namespace grix::gui
