/*
 * Implements the prompter with real Qt message boxes and file dialogs. Each call runs a modal
 * dialog and turns its outcome into a standard button, a button index, or a path that is empty on
 * cancel.
 */
#include "gui/CPrompter.h"

#include "gui/Texts.h"

#include <QAbstractButton>
#include <QFileDialog>

namespace grix::gui {

QMessageBox::StandardButton CDialogPrompter::ask(QWidget *parent, const QString &text, QMessageBox::Icon icon,
                                                 QMessageBox::StandardButtons buttons) {
    QMessageBox box(icon, messageCaption(), text, buttons, parent);
    // For a box built from standard buttons, exec returns the StandardButton that was pressed.
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

int CPrompter::choose(QWidget *parent, const QString &text, const QStringList &buttons) {
    QMessageBox box(QMessageBox::Warning, messageCaption(), text, QMessageBox::NoButton, parent);
    QList<QAbstractButton *> added;
    for (qsizetype i = 0; i < buttons.size(); ++i)
        added << box.addButton(buttons[i], i + 1 == buttons.size() ? QMessageBox::RejectRole : QMessageBox::AcceptRole);
    if (!added.isEmpty())
        box.setEscapeButton(added.constLast());
    box.exec();
    // With buttons {"保存", "放弃", "取消"}, pressing the second returns 1. A clicked button not among
    // those added gives -1.
    return static_cast<int>(added.indexOf(box.clickedButton()));
}

namespace {
QString chooseFile(QWidget *parent, const QString &title, const QString &initialName, const QString &filter,
                   QFileDialog::AcceptMode mode) {
    QFileDialog dialog(parent, title, QString(), filter);
    // Opening demands a file that exists; saving also accepts a new name.
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setAcceptMode(mode);
    dialog.selectFile(initialName);
    // A rejected dialog, or one with no selection, returns an empty string, which callers take as
    // a cancel.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}
} // namespace

QString CDialogPrompter::openFileName(QWidget *parent, const QString &title, const QString &initialName,
                                      const QString &filter) {
    return chooseFile(parent, title, initialName, filter, QFileDialog::AcceptOpen);
}

QString CDialogPrompter::saveFileName(QWidget *parent, const QString &title, const QString &initialName,
                                      const QString &filter) {
    return chooseFile(parent, title, initialName, filter, QFileDialog::AcceptSave);
}

} // namespace grix::gui
