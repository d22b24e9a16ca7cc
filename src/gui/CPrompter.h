#pragma once
// Every question, message and file dialog of the document goes through one
// prompter, so that the lifecycle can be driven without a person at the screen.
#include <QMessageBox>
#include <QString>
#include <QStringList>

class QWidget;

namespace grix::gui {

class CPrompter {
public:
    virtual ~CPrompter() = default;
    // A message box with the caption "GRIX"; returns the button pressed.
    virtual QMessageBox::StandardButton ask(QWidget *parent, const QString &text, QMessageBox::Icon icon,
                                            QMessageBox::StandardButtons buttons) = 0;
    // Empty when cancelled.
    virtual QString openFileName(QWidget *parent, const QString &title, const QString &initialName,
                                 const QString &filter) = 0;
    // Asks before overwriting; empty when cancelled.
    virtual QString saveFileName(QWidget *parent, const QString &title, const QString &initialName,
                                 const QString &filter) = 0;

    // A message box with these buttons (the last one is Escape's); returns
    // the index of the button pressed, -1 when the box was closed.
    virtual int choose(QWidget *parent, const QString &text, const QStringList &buttons);

    void tell(QWidget *parent, const QString &text) { ask(parent, text, QMessageBox::Warning, QMessageBox::Ok); }
};

// The real dialogs.
class CDialogPrompter : public CPrompter {
public:
    QMessageBox::StandardButton ask(QWidget *parent, const QString &text, QMessageBox::Icon icon,
                                    QMessageBox::StandardButtons buttons) override;
    QString openFileName(QWidget *parent, const QString &title, const QString &initialName,
                         const QString &filter) override;
    QString saveFileName(QWidget *parent, const QString &title, const QString &initialName,
                         const QString &filter) override;
};

} // namespace grix::gui
