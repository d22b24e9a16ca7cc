#pragma once
// A person at the editor: reaches the program only through input events on
// its real widgets (mouse and keys on the canvas and the lists, tool bar
// buttons, menu commands found in the menu bar, dialogs answered through
// their buttons).
#include "gui/property/PropertyControls.h"
#include "support/GuiFixture.h"

#include <QPoint>
#include <QString>

#include <functional>
#include <memory>

class QAction;
class QLineEdit;
class QTreeWidget;
class QWidget;

namespace grix::gui {
class CGRIXView;
class CMainFrame;
class CGRIXDoc;
} // namespace grix::gui

namespace grix::test {

// A mouse click on the button with this object name inside a dialog.
void pressButton(QWidget *dialog, const char *objectName);
// Clicks into an edit and replaces its text by typing.
void retype(QLineEdit *edit, const QString &text);
// A program directory with the shipped style libraries (a key or lamp then
// has its bitmaps, and the compile gets past them).
std::shared_ptr<ProgramDir> withShippedStyles();

class Person {
public:
    // Starts the program in `dir` (a fresh program directory when null).
    explicit Person(std::shared_ptr<ProgramDir> dir = nullptr);
    ~Person();

    ScriptedPrompter prompter;
    std::shared_ptr<ProgramDir> dir;
    gui::CGRIXDoc &doc();
    gui::CMainFrame &frame();
    gui::CGRIXView &view();

    // The menu bar's action of a command (the test fails when the menu bar
    // does not reach it), and choosing it (it must be enabled).
    QAction *menuCommand(int command);
    void choose(int command);
    // Chooses a command that opens a modal dialog and runs `answer` on it.
    void chooseWithDialog(int command, const std::function<void(QWidget *)> &answer);
    // "新建工程", answering the character-screen dialog with the device
    // `deviceSteps` entries below the first (keyboard on its combo box).
    void newProject(int deviceSteps);
    // "新建画面" pressed `count` times.
    void newPictures(int count);

    // Canvas pixels (at 100 %) to the canvas widget's coordinates. Pixel
    // (0, 0) is not used: QTest takes a null point for the widget's middle.
    QPoint onCanvas(QPoint pixel);
    // Scrolls the canvas area (its scroll bars) until the pixel shows.
    void reveal(QPoint pixel);
    void clickCanvas(QPoint pixel, Qt::MouseButton button = Qt::LeftButton);
    void dragCanvas(QPoint from, QPoint to, bool release = true);
    // The organ tool bar's button of tool 0..6, then a click on the canvas.
    void place(int tool, QPoint pixel);
    void clickRow(QTreeWidget *list, int row, Qt::MouseButton button = Qt::LeftButton);
    // A right click on a row of the picture list and the pop-up's item.
    void pictureMenu(int row, int command);
    // Clicks into a property edit, replaces its text by typing.
    QLineEdit *typeInto(gui::Control edit, const QString &text);
    // A key to whatever has the keyboard focus.
    void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // Gives the main window the activation back, as after a dialog.
    void activate();
    // Lets the event loop run a while (queued redraws, dialogs closing, timers).
    void waitTicks(int ticks = 2);

private:
    std::unique_ptr<gui::CGRIXApp> app_;
};

// "编译下载" in 工程下载 (no port answers, so only the compile counts); the
// compile log, then 关闭.
QString compileLog(Person &u);

} // namespace grix::test
