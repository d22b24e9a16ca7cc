/*
 * Stands in for the program's dialogs and surroundings in GUI tests: ScriptedPrompter answers
 * questions and file dialogs from queued answers and records what was asked, ProgramDir writes a
 * minimal set of library files, and Program starts the application on that directory. Modal
 * dialogs opened by the code under test are handled by onNextModal, which polls for the active
 * modal widget and runs a callback on it. A watcher must be created before the call that opens the
 * dialog, because that call blocks in the dialog's own event loop while the watcher's timer fires.
 */
#include "support/GuiFixture.h"

#include "core/io/Files.h"
#include "core/io/RecordList.h"
#include "core/libraries/Records.h"
#include "core/text/Gbk.h"
#include "gui/CGRIXDoc.h"
#include "gui/CMainFrame.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QEventLoop>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace grix::test {

// Every question text is recorded first. With realBoxes and a queued answer, the real dialog is
// shown and the watcher clicks the queued button; if the box has no such button it is rejected and
// the test fails.
QMessageBox::StandardButton ScriptedPrompter::ask(QWidget *parent, const QString &text, QMessageBox::Icon icon,
                                                  QMessageBox::StandardButtons allowed) {
    messages << text;
    if (realBoxes && !buttons.empty()) {
        const auto answer = buttons.front();
        buttons.pop_front();
        bool clicked = false;
        // The watcher stays alive until the return, so its timer can fire while the real prompter
        // below is blocking.
        auto watcher = onNextModal([this, answer, &clicked](QWidget *modal) {
            auto *box = qobject_cast<QMessageBox *>(modal);
            if (!box)
                return;
            QMessageBox::StandardButtons shown;
            for (QAbstractButton *b : box->buttons())
                shown |= box->standardButton(b);
            offered << shown;
            boxTitles << box->windowTitle();
            if (QAbstractButton *b = box->button(answer)) {
                clicked = true;
                QTest::mouseClick(b, Qt::LeftButton);
            } else {
                box->reject();
            }
        });
        const auto pressed = gui::CDialogPrompter().ask(parent, text, icon, allowed);
        // A false flag means either that no box appeared or that the queued answer was not among
        // its buttons.
        if (!clicked)
            QTest::qFail(qPrintable(QStringLiteral("answer not offered for: ") + text), __FILE__, __LINE__);
        return pressed;
    }
    // With nothing queued, a plain Ok-only notice is accepted silently; any real question fails
    // the test and gets Cancel.
    if (buttons.empty()) {
        if (allowed == QMessageBox::Ok)
            return QMessageBox::Ok;
        QTest::qFail(qPrintable(QStringLiteral("unexpected question: ") + text), __FILE__, __LINE__);
        return QMessageBox::Cancel;
    }
    const auto answer = buttons.front();
    buttons.pop_front();
    // A queued answer outside the allowed buttons fails the test but is still returned.
    if (!(allowed & answer))
        QTest::qFail(qPrintable(QStringLiteral("answer not offered for: ") + text), __FILE__, __LINE__);
    return answer;
}

// Title, filter and initial path are recorded on every call; an empty queue yields an empty
// string.
QString ScriptedPrompter::openFileName(QWidget *, const QString &title, const QString &initial, const QString &filter) {
    fileTitles << title;
    fileFilters << filter;
    fileInitials << initial;
    if (fileNames.empty())
        return {};
    QString name = fileNames.front();
    fileNames.pop_front();
    return name;
}

// Save dialogs draw from the same queue and records as open dialogs.
QString ScriptedPrompter::saveFileName(QWidget *parent, const QString &title, const QString &initial,
                                       const QString &filter) {
    return openFileName(parent, title, initial, filter);
}

namespace {
// Byte variables get 2 unit bytes and the signed 16-bit range; the others get 1 unit byte and a
// zero range.
DeviceVariable variable(bool isByte, const char *name) {
    DeviceVariable v;
    v.isByte = isByte;
    v.name = name;
    v.unitBytes = isByte ? 2 : 1;
    v.end = 255;
    v.encoding = 0x84;
    v.upper = isByte ? 32767 : 0;
    v.lower = isByte ? -32768 : 0;
    return v;
}

std::string device(bool integrated, const std::string &name) {
    CommDevice d;
    d.integrated = integrated;
    d.name = name;
    // Every device carries the same two variables, D and M.
    d.variables = {variable(true, "D"), variable(false, "M")};
    return formatCommDevice(d);
}

std::string screen(const char *name, int ratio, int w, int h) {
    ScreenModel m;
    m.name = name;
    m.pixelRatio = ratio;
    m.width = w;
    m.height = h;
    m.minSpacing = 4;
    m.downloadEnd = 0x7fff;
    m.keys = defaultScreenKeys();
    return formatScreenModel(m);
}
} // namespace

// Any failed write aborts the whole test run through qFatal rather than leaving a partial
// directory.
ProgramDir::ProgramDir() {
    const auto must = [](const Status &st) {
        if (!st)
            qFatal("%s", st.message().c_str());
    };
    must(writeRecordList(file("screen.lib"), {screen("S192", 0, 192, 64), screen("S128", 1, 128, 64)}));
    must(writeRecordList(file("device.lib"), {device(true, gbk("一体化机")), device(false, "ZUNTE"),
                                              device(false, gbk("西门子S7")), device(false, "OTHER")}));
    for (const char *lib : {"lamp.lib", "funckey.lib", "user.lib", "style.lib"})
        must(writeFileAtomic(file(lib), ""));
    must(writeFileAtomic(file("GRIX.INI"), "[TIP]\r\nHIDE=1\r\n"));
}

// The trailing slash lets callers append file names directly.
std::string ProgramDir::dir() const { return tmp_.path().toStdString() + "/"; }

Program::Program() {
    // Recovery copies of this program stay in its own directory: none of
    // another test is offered, none of this one is left to the user.
    qputenv("XDG_STATE_HOME", QFile::encodeName(dir.path(QStringLiteral("state"))));
    if (app.initInstance({QStringLiteral("--home"), QString::fromStdString(dir.dir())}) != 0)
        qFatal("start-up failed");
}

void Program::newProject(int device) {
    // The watcher goes up before onFileNew opens its modal dialog; a negative device keeps the
    // combo's own selection.
    auto watcher = onNextModal([device](QWidget *modal) {
        if (device >= 0)
            child<QComboBox>(modal, "deviceCombo")->setCurrentIndex(device);
        clickButton(modal, "okButton");
    });
    doc().onFileNew();
}

// The watcher stops at the first modal it finds, so a modal that is not a message box ends the
// watch unanswered. Every button whose text matches the answer is clicked.
std::shared_ptr<ModalWatcher> answerNextBox(const QString &answer, BoxSeen &seen) {
    return onNextModal([answer, &seen](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        if (!box)
            return;
        seen.asked = true;
        for (QAbstractButton *b : box->buttons())
            seen.offered << b->text();
        for (QAbstractButton *b : box->buttons())
            if (b->text() == answer)
                QTest::mouseClick(b, Qt::LeftButton);
    });
}

QString Program::writeProjectFile(const QString &name, int pictures) {
    newProject();
    // Starting from the new project's picture, pictures = 3 adds two more.
    for (int i = 1; i < pictures; ++i)
        doc().project().addPicture(doc().project().pictureCount);
    doc().project().currentPicture = 1;
    prompter.fileNames = {path(name)};
    if (!doc().onFileSaveAs())
        qFatal("save failed");
    return path(name);
}

// Only the menu bar's top-level menus and their direct items are searched, so a command reachable
// only through a nested submenu fails the test.
void triggerFromMenuBar(Program &p, int command) {
    QAction *wanted = p.frame().action(command);
    for (QAction *menu : p.frame().menuBar()->actions())
        if (menu->menu())
            for (QAction *item : menu->menu()->actions())
                if (item == wanted) {
                    item->trigger();
                    return;
                }
    QTest::qFail(qPrintable(QStringLiteral("no menu item for command %1").arg(command)), __FILE__, __LINE__);
}

class ModalWatcher {
public:
    QTimer timer;
};

std::shared_ptr<ModalWatcher> onNextModal(std::function<void(QWidget *)> action) {
    auto watcher = std::make_shared<ModalWatcher>();
    QTimer *timer = &watcher->timer;
    timer->setInterval(10);
    // Stopping before the action makes it run at most once, even if the action opens another
    // modal.
    QObject::connect(timer, &QTimer::timeout, [timer, action] {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            timer->stop();
            action(modal);
        }
    });
    timer->start();
    return watcher;
}

void clickButton(QWidget *w, const char *objectName) {
    auto *button = w->findChild<QPushButton *>(QString::fromLatin1(objectName));
    if (!button)
        qFatal("no button %s", objectName);
    button->click();
}

// Polls every 5 ms until done holds or the limit passes; the result is one final check of done, so
// it is true only if the condition holds when the loop ends.
bool runUntil(const std::function<bool()> &done, std::chrono::milliseconds limit) {
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    poll.start(5);
    QTimer::singleShot(limit, &loop, &QEventLoop::quit);
    loop.exec();
    return done();
}

} // namespace grix::test
