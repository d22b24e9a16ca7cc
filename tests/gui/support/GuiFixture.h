#pragma once
// Helpers of the GUI tests: a program directory with small libraries, a
// prompter that answers from a script, and a way to act on the next modal
// dialog while the code under test waits in it.
#include "gui/CGRIXApp.h"
#include "gui/CPrompter.h"

#include <QStringList>
#include <QTemporaryDir>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <string>

namespace grix::test {

class ScriptedPrompter : public gui::CPrompter {
public:
    // Answers in order; a question without a scripted answer fails the test
    // and returns Cancel (or an empty file name).
    std::deque<QMessageBox::StandardButton> buttons;
    std::deque<QString> fileNames;
    QStringList messages;     // every message box text, in order
    QStringList fileTitles;   // every file dialog title, in order
    QStringList fileFilters;  // and its filter
    QStringList fileInitials; // and the file name it was opened with
    QStringList boxTitles;    // the title of every real message box shown
    // When set, every question is shown as the program's real message box and
    // the scripted answer is clicked on its button; the buttons the box
    // offered are kept in `offered`.
    bool realBoxes = false;
    QList<QMessageBox::StandardButtons> offered;

    QMessageBox::StandardButton ask(QWidget *parent, const QString &text, QMessageBox::Icon icon,
                                    QMessageBox::StandardButtons allowed) override;
    QString openFileName(QWidget *parent, const QString &title, const QString &initialName,
                         const QString &filter) override;
    QString saveFileName(QWidget *parent, const QString &title, const QString &initialName,
                         const QString &filter) override;
};

// A temporary program directory: screen.lib with "S192" (192x64, 0.41:1)
// and "S128" (128x64, 1:1); device.lib with "一体化机" (integrated),
// "ZUNTE" and "西门子S7" (serial, own protocol) and "OTHER" (serial,
// MODBUS); empty style libraries; GRIX.INI with the tip hidden.
class ProgramDir {
public:
    ProgramDir();
    std::string dir() const; // ends with '/'
    QString path(const QString &name) const { return tmp_.filePath(name); }
    std::string file(const char *name) const { return dir() + name; }

private:
    QTemporaryDir tmp_;
};

// A started program in its own directory, answering from a script.
struct Program {
    ProgramDir dir;
    ScriptedPrompter prompter;
    gui::CGRIXApp app{&prompter};
    Program();
    gui::CGRIXDoc &doc() { return *app.document(); }
    gui::CMainFrame &frame() { return *app.frame(); }
    QString path(const QString &name) const { return dir.path(name); }
    // A new project confirmed in the character-screen dialog on the given
    // device (-1 keeps the dialog's choice).
    void newProject(int device = -1);
    // A new project with `pictures` pictures saved as `name`; returns its path.
    QString writeProjectFile(const QString &name, int pictures = 1);
};

// Triggers the command's item in the menus of the menu bar (the test fails
// when no menu holds it).
void triggerFromMenuBar(Program &p, int command);

// The child of `w` with this object name; the test ends when there is none.
template <typename T> T *child(QWidget *w, const char *name) {
    T *c = w->findChild<T *>(QString::fromLatin1(name));
    if (!c)
        qFatal("no child %s", name);
    return c;
}

template <typename T> T *child(QWidget *w, const QString &name) {
    T *c = w->findChild<T *>(name);
    if (!c)
        qFatal("no child %s", qPrintable(name));
    return c;
}

// Runs `action` on the next modal dialog that opens (polling the event loop).
// The watcher ends when it has acted or when the returned object is destroyed.
class ModalWatcher;
std::shared_ptr<ModalWatcher> onNextModal(std::function<void(QWidget *)> action);
// What the next message box offered: whether one came, its buttons' texts.
struct BoxSeen {
    bool asked = false;
    QStringList offered;
};
// Presses the button reading `answer` on the next message box, noting in
// `seen` what the box offered.
std::shared_ptr<ModalWatcher> answerNextBox(const QString &answer, BoxSeen &seen);
// Clicks the button with this object name inside `w`.
void clickButton(QWidget *w, const char *objectName);
// Runs the event loop as the program's message loop does (QTRY_* sleeps
// between its passes, which a byte-by-byte hand-over cannot live with) until
// `done` holds or the time is up.
bool runUntil(const std::function<bool()> &done, std::chrono::milliseconds limit = std::chrono::seconds(20));

} // namespace grix::test
