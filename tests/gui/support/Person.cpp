/*
 * Drives the editor the way a user would: a Person starts a CGRIXApp in a program directory, with
 * its own scripted prompter, and then acts only through mouse and key events and menu actions on
 * the real widgets. Commands are looked up by object name in the menu bar's menus. When a command
 * opens a modal dialog, a watcher is set up first, so that the answer runs inside the dialog's own
 * event loop while the triggering call is blocked; afterwards the main window gets its activation
 * back. Canvas helpers turn canvas pixels into widget coordinates and scroll the canvas area
 * before they click.
 */
#include "support/Person.h"

#include "core/text/Gbk.h"
#include "gui/CGRIXDoc.h"
#include "gui/CGRIXView.h"
#include "gui/CMainFrame.h"
#include "gui/Commands.h"
#include "gui/download/CProjectDownloadDlg.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>

namespace grix::test {

// A descendant of any button type counts. qFatal ends the whole run, so callers never see a null
// button. The click goes through QTest, so the button emits clicked() just as it would for a user.
void pressButton(QWidget *dialog, const char *objectName) {
    auto *button = dialog->findChild<QAbstractButton *>(QString::fromLatin1(objectName));
    if (!button)
        qFatal("no button %s", objectName);
    QTest::mouseClick(button, Qt::LeftButton);
}

namespace {
// Depth-first search into submenus, returning the first action whose object name matches, or
// nullptr when there is none.
QAction *findIn(QMenu *menu, const QString &name) {
    for (QAction *a : menu->actions()) {
        if (a->objectName() == name)
            return a;
        if (a->menu())
            if (QAction *found = findIn(a->menu(), name))
                return found;
    }
    return nullptr;
}
} // namespace

// Members are built in declaration order (prompter, dir, then app_), so the prompter exists before
// the app takes its address. It is also destroyed after app_. A shared directory lets several
// Persons start on the same files.
Person::Person(std::shared_ptr<ProgramDir> programDir)
    : dir(programDir ? std::move(programDir) : std::make_shared<ProgramDir>()),
      app_(std::make_unique<gui::CGRIXApp>(&prompter)) {
    if (app_->initInstance({QStringLiteral("--home"), QString::fromStdString(dir->dir())}) != 0)
        qFatal("start-up failed");
    activate();
}

// Each click on the view's new-picture button adds one picture, so count 0 adds none.
void Person::newPictures(int count) {
    auto *add = view().findChild<QPushButton *>(QStringLiteral("newPictureButton"));
    for (int i = 0; i < count; ++i)
        QTest::mouseClick(add, Qt::LeftButton);
}

Person::~Person() {
    // Whatever a person did reached the project through the editor, so every
    // change is in the undo history: nothing changed behind its back.
    if (app_ && app_->document() && doc().projectOpen && !doc().session().inStep())
        QTest::qFail("the project changed without an undo step", __FILE__, __LINE__);
}

gui::CGRIXDoc &Person::doc() { return *app_->document(); }
gui::CMainFrame &Person::frame() { return *app_->frame(); }
gui::CGRIXView &Person::view() { return *app_->frame()->view(); }

// Only items reachable from the menu bar count, matched on the object name that commandName gives.
// qFatal does not return.
QAction *Person::menuCommand(int command) {
    const QString name = gui::commandName(command);
    for (QAction *top : frame().menuBar()->actions())
        if (top->menu())
            if (QAction *a = findIn(top->menu(), name))
                return a;
    qFatal("no menu item for %d", command);
}

// Emitting aboutToShow lets the owning menu's handler refresh enabled states before they are
// checked. A disabled item marks the test failed.
void Person::choose(int command) {
    QAction *a = menuCommand(command);
    // A menu shows its items' states as it opens.
    if (auto *menu = qobject_cast<QMenu *>(a->associatedObjects().value(0)))
        emit menu->aboutToShow();
    if (!a->isEnabled())
        QTest::qFail(qPrintable(QStringLiteral("disabled: ") + a->text()), __FILE__, __LINE__);
    a->trigger();
}

// The watcher must exist before choose(), because trigger() blocks in the dialog's exec() until it
// closes. The answer then runs from the watcher's polling inside that loop. answered is read only
// after the dialog has closed; destroying the watcher at return stops it when no dialog came.
void Person::chooseWithDialog(int command, const std::function<void(QWidget *)> &answer) {
    bool answered = false;
    auto watcher = onNextModal([&](QWidget *modal) {
        answered = true;
        answer(modal);
    });
    choose(command);
    if (!answered)
        QTest::qFail("no dialog opened", __FILE__, __LINE__);
    activate();
}

void Person::activate() {
    // A window manager gives the main window back its activation when a
    // dialog closes; the offscreen platform leaves that to the program.
    frame().activateWindow();
    QApplication::setActiveWindow(&frame());
    // A timeout only warns, so later steps still run and fail on their own checks.
    if (!QTest::qWaitForWindowActive(&frame()))
        qWarning("main window not active");
}

// The click opens the combo's popup, and Escape closes it, so the Down keys reach the combo
// itself. Each key moves one entry: deviceSteps 2 selects the third entry, counting from the
// first.
void Person::newProject(int deviceSteps) {
    chooseWithDialog(gui::ID_FILE_NEW, [deviceSteps](QWidget *modal) {
        auto *combo = child<QComboBox>(modal, "deviceCombo");
        QTest::mouseClick(combo, Qt::LeftButton);
        if (QWidget *popup = QApplication::activePopupWidget())
            QTest::keyClick(popup, Qt::Key_Escape);
        for (int i = 0; i < deviceSteps; ++i)
            QTest::keyClick(combo, Qt::Key_Down);
        pressButton(modal, "okButton");
    });
}

QPoint Person::onCanvas(QPoint pixel) { return view().canvasToWidget(pixel); }

void Person::reveal(QPoint pixel) {
    // As a person scrolls the canvas until the point shows.
    auto *area = view().findChild<QScrollArea *>(QStringLiteral("canvasFrame"));
    const QPoint at = onCanvas(pixel);
    const QSize visible = area->viewport()->size();
    QScrollBar *h = area->horizontalScrollBar();
    QScrollBar *v = area->verticalScrollBar();
    // A point outside the window [value, value + size) is centred. For example, with a width of
    // 400 and x 900 the value becomes 700, showing 700..1099. QScrollBar clamps values outside its
    // range.
    if (at.x() < h->value() || at.x() >= h->value() + visible.width())
        h->setValue(at.x() - visible.width() / 2);
    if (at.y() < v->value() || at.y() >= v->value() + visible.height())
        v->setValue(at.y() - visible.height() / 2);
}

// The move comes before the click so the canvas sees the pointer arrive, as with a real mouse.
void Person::clickCanvas(QPoint pixel, Qt::MouseButton button) {
    reveal(pixel);
    const QPoint at = onCanvas(pixel);
    QTest::mouseMove(view().canvas(), at);
    QTest::mouseClick(view().canvas(), button, {}, at);
}

// Steps 0..4 give five moves that include both ends. From (10,10) to (50,30) they are (10,10),
// (20,15), (30,20), (40,25), (50,30). With release false the button stays held for checks
// mid-drag. The canvas is not scrolled here.
void Person::dragCanvas(QPoint from, QPoint to, bool release) {
    QWidget *canvas = view().canvas();
    QTest::mousePress(canvas, Qt::LeftButton, {}, onCanvas(from));
    // A real mouse reports small steps on its way; the first anchors the drag.
    for (int step = 0; step <= 4; ++step)
        QTest::mouseMove(canvas, onCanvas(from + (to - from) * step / 4));
    if (release)
        QTest::mouseRelease(canvas, Qt::LeftButton, {}, onCanvas(to));
}

// Tool indices count only non-separator actions. An index out of range gives a null action and
// then no widget, which ends the run.
void Person::place(int tool, QPoint pixel) {
    QList<QAction *> buttons;
    for (QAction *a : frame().organToolBar()->actions())
        if (!a->isSeparator())
            buttons << a;
    QWidget *button = frame().organToolBar()->widgetForAction(buttons.value(tool));
    if (!button)
        qFatal("no tool button %d", tool);
    QTest::mouseClick(button, Qt::LeftButton);
    QTest::mouseMove(view().canvas(), onCanvas(pixel));
    clickCanvas(pixel);
}

// The row is scrolled into view first, because visualItemRect is in viewport coordinates and a
// hidden row would give a point outside the viewport.
void Person::clickRow(QTreeWidget *list, int row, Qt::MouseButton button) {
    QTreeWidgetItem *item = list->topLevelItem(row);
    if (!item)
        qFatal("no row %d", row);
    list->scrollToItem(item);
    const QPoint at = list->visualItemRect(item).center();
    QTest::mouseClick(list->viewport(), button, {}, at);
}

// The right click selects the row. The context-menu event is then sent synchronously, so the
// single-shot timer fires inside the pop-up's own loop. The timer picks the item by object name
// with Return; otherwise it closes the menu, so that sendEvent returns and chosen is false.
void Person::pictureMenu(int row, int command) {
    QTreeWidget *list = view().pictureList();
    clickRow(list, row, Qt::RightButton);
    const QPoint at = list->visualItemRect(list->topLevelItem(row)).center();
    bool chosen = false;
    QTimer::singleShot(50, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        for (QAction *a : menu->actions())
            if (a->objectName() == gui::commandName(command)) {
                menu->setActiveAction(a);
                QTest::keyClick(menu, Qt::Key_Return);
                chosen = true;
                return;
            }
        menu->close();
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, list->viewport()->mapToGlobal(at));
    QApplication::sendEvent(list->viewport(), &event);
    if (!chosen)
        QTest::qFail("picture menu item not chosen", __FILE__, __LINE__);
}

// The edit must be visible, because edits of other organ types may exist but be hidden.
QLineEdit *Person::typeInto(gui::Control id, const QString &text) {
    const QString name = gui::controlName(id);
    auto *edit = view().findChild<QLineEdit *>(name);
    if (!edit || !edit->isVisible())
        qFatal("no visible edit %s", qPrintable(name));
    retype(edit, text);
    return edit;
}

// End and then Shift+Home selects the whole line, so the typed text replaces it instead of being
// inserted.
void retype(QLineEdit *edit, const QString &text) {
    QTest::mouseClick(edit, Qt::LeftButton);
    QTest::keyClick(edit, Qt::Key_End);
    QTest::keyClick(edit, Qt::Key_Home, Qt::ShiftModifier);
    QTest::keyClicks(edit, text);
}

// The empty libraries are removed first, because QFile::copy does not overwrite an existing file.
// The shipped files are taken from the test executable's folder.
std::shared_ptr<ProgramDir> withShippedStyles() {
    auto dir = std::make_shared<ProgramDir>();
    for (const char *lib : {"style.lib", "lamp.lib", "funckey.lib", "user.lib"}) {
        const QString name = QString::fromLatin1(lib);
        QFile::remove(dir->path(name));
        if (!QFile::copy(QCoreApplication::applicationDirPath() + QLatin1Char('/') + name, dir->path(name)))
            qFatal("no shipped %s beside the test", lib);
    }
    return dir;
}

// runUntil polls for up to 20 seconds by default. The log is decoded from GBK with loss allowed,
// and the button named "2" then closes the dialog.
QString compileLog(Person &u) {
    QString log;
    u.chooseWithDialog(gui::ID_DOWNLOAD, [&](QWidget *dialog) {
        auto *dlg = qobject_cast<gui::CProjectDownloadDlg *>(dialog);
        if (!dlg)
            qFatal("not the download dialog");
        pressButton(dialog, "compileButton");
        if (!runUntil([&] { return !dlg->compiling(); }))
            qWarning("the compile did not end");
        log = QString::fromStdString(gbkToUtf8Lossy(dlg->logGbk()));
        pressButton(dialog, "2");
    });
    return log;
}

// When nothing has focus, the key goes to the main window.
void Person::key(int key, Qt::KeyboardModifiers modifiers) {
    QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : &frame();
    QTest::keyClick(target, static_cast<Qt::Key>(key), modifiers);
}

// 110 ms per tick, so the default of 2 waits 220 ms.
void Person::waitTicks(int ticks) { QTest::qWait(110 * ticks); }

} // namespace grix::test
