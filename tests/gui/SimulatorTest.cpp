// The simulator window on the shipped demo project: the 仿真 command, key
// buttons, the keyboard, the variable table, run/pause and speed, the log.
#include "core/model/Organs.h"
#include "gui/CGRIXDoc.h"
#include "gui/CGRIXView.h"
#include "gui/CMainFrame.h"
#include "gui/Commands.h"
#include "gui/simulator/CSimulatorWnd.h"
#include "link/DemoOnModbus.h"
#include "link/ModbusSlave.h"
#include "support/GuiFixture.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSplitter>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <functional>
#include <memory>
#include <stdexcept>

using namespace grix;
using namespace grix::gui;
using grix::test::child;

namespace {

// A started program on a copy of the shipped libraries with the demo open.
struct DemoProgram {
    QTemporaryDir home;
    test::ScriptedPrompter prompter;
    std::unique_ptr<CGRIXApp> app;
    DemoProgram() {
        for (const char *name :
             {"screen.lib", "device.lib", "style.lib", "lamp.lib", "funckey.lib", "user.lib", "GRIX.slm", "demo.grix"})
            QFile::copy(QStringLiteral(GRIX_PROGRAM_DIR "/") + QLatin1String(name), home.filePath(QLatin1String(name)));
        QFile ini(home.filePath(QStringLiteral("GRIX.INI")));
        ini.open(QIODevice::WriteOnly);
        ini.write("[TIP]\r\nHIDE=1\r\n");
        ini.close();
        app = std::make_unique<CGRIXApp>(&prompter);
        if (app->initInstance({QStringLiteral("--home"), home.path()}) != 0)
            qFatal("start-up failed");
        app->document()->openPath(home.filePath(QStringLiteral("demo.grix")).toStdString());
    }
    CMainFrame &frame() { return *app->frame(); }
    QAction *simulate() { return frame().findChild<QAction *>(QStringLiteral("simulate")); }
    CSimulatorWnd *window() { return frame().findChild<CSimulatorWnd *>(QStringLiteral("simulatorWindow")); }
};

int row(QTableWidget *table, const char *address) {
    for (int r = 0; r < table->rowCount(); ++r)
        if (table->item(r, 0)->text() == QLatin1String(address))
            return r;
    qFatal("no row %s", address);
    return -1;
}

} // namespace

class SimulatorTest : public QObject {
    Q_OBJECT
private slots:
    void commandInMenuAndToolBar();
    void keysTableAndLog();
    void runPauseSpeedAndRestart();
    void compileFaultsAreShownNotRun();
    void aFaultInTheSimulatorLeavesTheEditorRunning();
    void passphraseOverTheAlarmPictureLeavesTheEditorRunning();
    void tableShowsRationsSignsAndTimes();
    void opensBesideTheCanvasAndF5Restarts();
    void runsOnAControllerOverTheLink();
    void linkDialogTakesATypedSerialPort();
    void aClickGoesOutWhileASlowControllerAnswers();
};

void SimulatorTest::commandInMenuAndToolBar() {
    test::Program p; // no project yet
    QAction *act = p.frame().findChild<QAction *>(QStringLiteral("simulate"));
    QVERIFY(act);
    QCOMPARE(act->text(), QStringLiteral("仿真(&R)\tF5"));
    QCOMPARE(act->shortcut(), QKeySequence(Qt::Key_F5));
    QVERIFY(p.frame().mainToolBar()->actions().contains(act));
    QVERIFY(!act->icon().isNull());
    QMenu *project = p.frame().menuBar()->actions().first()->menu();
    const QList<QAction *> items = project->actions();
    QCOMPARE(items.indexOf(act), items.indexOf(p.frame().action(ID_DOWNLOAD)) + 1);
    QVERIFY(!act->isEnabled());
}

void SimulatorTest::keysTableAndLog() {
    DemoProgram d;
    QVERIFY(d.simulate()->isEnabled());
    d.simulate()->trigger();
    CSimulatorWnd *w = d.window();
    QVERIFY(w && w->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(w));
    CPanelSimulator *panel = w->panel();
    QCOMPARE(panel->picture(), 0);
    auto *screen = child<CPanelScreen>(w, "simulatorScreen");
    QCOMPARE(screen->canvas().width, 192);
    QVERIFY(screen->zoom() >= 2);

    // The key buttons carry the model's key styles.
    auto *f1 = child<QToolButton>(w, "simKey7");
    QCOMPARE(f1->toolTip(), QStringLiteral("F1"));
    QVERIFY(!f1->icon().isNull());
    QTest::mouseClick(f1, Qt::LeftButton);
    QCOMPARE(panel->picture(), 1);

    // The keyboard: Space is SET (启停 toggles M10 here), Esc is ESC (返回).
    screen->setFocus();
    QTest::keyClick(screen, Qt::Key_Space);
    QCOMPARE(panel->memory().read(*panel->memory().parse("M10"), 1, false), 1);
    auto *log = child<QPlainTextEdit>(w, "panelLog");
    QVERIFY2(log->toPlainText().contains(QStringLiteral("M10 = 1")), qPrintable(log->toPlainText()));
    auto *table = child<QTableWidget>(w, "variableTable");
    QCOMPARE(table->item(row(table, "M10"), 1)->checkState(), Qt::Checked);
    QTest::keyClick(screen, Qt::Key_Escape);
    QCOMPARE(panel->picture(), 0);

    // A byte typed into the table reaches the controller and the screen.
    QTableWidgetItem *d100 = table->item(row(table, "D100"), 1);
    table->scrollToItem(d100);
    QRect cell = table->visualItemRect(d100);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(table->currentItem(), d100);
    QTest::keyClick(table, Qt::Key_F2);
    auto *editor = table->findChild<QLineEdit *>();
    QVERIFY(editor);
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("253"));
    QTest::keyClick(editor, Qt::Key_Return); // the view commits on its next turn
    QTRY_COMPARE(panel->memory().read(*panel->memory().parse("D100"), 1, true), 253);
    QVERIFY(screen->canvas().dots == panel->screen().dots);

    // A bit is a check box: the lamp M0 on the main picture.
    QTableWidgetItem *m0 = table->item(row(table, "M0"), 1);
    table->scrollToItem(m0);
    cell = table->visualItemRect(m0);
    QVERIFY(!panel->memory().bit(*panel->memory().parse("M0")));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, QPoint(cell.left() + 10, cell.center().y()));
    QVERIFY(panel->memory().bit(*panel->memory().parse("M0")));
}

void SimulatorTest::runPauseSpeedAndRestart() {
    DemoProgram d;
    d.simulate()->trigger();
    CSimulatorWnd *w = d.window();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    auto *run = child<QPushButton>(w, "runButton");
    QVERIFY(w->running());
    QTest::mouseClick(run, Qt::LeftButton);
    QVERIFY(!w->running());
    QCOMPARE(run->text(), QStringLiteral("运行"));
    std::int64_t paused = w->panel()->timeMs();
    QTest::qWait(300);
    QCOMPARE(w->panel()->timeMs(), paused);

    auto *speed = child<QComboBox>(w, "speedBox");
    speed->setFocus();
    QTest::keyClick(speed, Qt::Key_End); // ×60
    QCOMPARE(w->speed(), 60);
    QTest::mouseClick(run, Qt::LeftButton);
    QTest::qWait(350);
    QVERIFY2(w->panel()->timeMs() - paused >= 6000, qPrintable(QString::number(w->panel()->timeMs())));
    QVERIFY(child<QLabel>(w, "timeLabel")->text().startsWith(QStringLiteral("仿真时间")));

    // F5 again after a change runs the changed project in the same window.
    CPanelSimulator *before = w->panel();
    d.app->document()->project().projectSettings.replace(0, 2, "03"); // start on picture 3
    d.simulate()->trigger();
    QCOMPARE(d.window(), w);
    QVERIFY(w->panel() != before);
    QCOMPARE(w->panel()->picture(), 2);
    QVERIFY(w->panel()->timeMs() < 1000);
}

void SimulatorTest::compileFaultsAreShownNotRun() {
    DemoProgram d;
    CProject &project = d.app->document()->project();
    int slot = project.newOrgan(0, 0, 0);
    setStaticText(project.current()[static_cast<std::size_t>(slot)], std::string(31, 'A')); // wider than the screen
    d.simulate()->trigger();
    QCOMPARE(d.prompter.messages.size(), 1);
    QVERIFY2(d.prompter.messages.first().startsWith(QStringLiteral("工程编译有错误,不能仿真:")),
             qPrintable(d.prompter.messages.first()));
    QVERIFY2(d.prompter.messages.first().contains(QStringLiteral("\n错误:画面 1 元件 16 ")),
             qPrintable(d.prompter.messages.first()));
    QVERIFY(!d.prompter.messages.first().contains(QLatin1Char('\r')));
    QVERIFY(!d.window());
}

void SimulatorTest::aFaultInTheSimulatorLeavesTheEditorRunning() {
    DemoProgram d;
    CGRIXDoc *doc = d.app->document();
    int slot = doc->project().newOrgan(0, 0, 0); // unsaved work
    QVERIFY(slot > 0);
    doc->setModified();
    const int organs = doc->project().organCount;
    d.simulate()->trigger();
    CSimulatorWnd *w = d.window();
    QVERIFY(QTest::qWaitForWindowExposed(w));

    // A fault while a key is pressed.
    w->stepProbe = [] { throw std::out_of_range("picture -1"); };
    QTest::mouseClick(child<QToolButton>(w, "simKey7"), Qt::LeftButton);
    QVERIFY(!w->isVisible());
    QVERIFY(!w->panel());
    QCOMPARE(d.prompter.messages.size(), 1);
    QVERIFY2(d.prompter.messages.first().startsWith(QStringLiteral("仿真出错,仿真已停止:")),
             qPrintable(d.prompter.messages.first()));
    QVERIFY2(d.prompter.messages.first().contains(QStringLiteral("picture -1")),
             qPrintable(d.prompter.messages.first()));
    QVERIFY(d.frame().isVisible());
    QVERIFY(doc->modified);
    QCOMPARE(doc->project().organCount, organs);

    // F5 runs it again; a fault in the running time closes it the same way.
    w->stepProbe = nullptr;
    d.simulate()->trigger();
    QVERIFY(w->isVisible() && w->panel());
    w->stepProbe = [] { throw std::runtime_error("trend"); };
    QTRY_VERIFY(!w->isVisible());
    QCOMPARE(d.prompter.messages.size(), 2);
    QVERIFY(d.frame().isVisible());
    QVERIFY(doc->modified);
}

void SimulatorTest::passphraseOverTheAlarmPictureLeavesTheEditorRunning() {
    DemoProgram d;
    // Passphrase 1 and the first data display of the main picture settable
    // and encrypted; the alarm list starts at M960.
    CProject &project = d.app->document()->project();
    project.projectSettings.replace(2, 4, "0001");
    std::string *display = nullptr;
    for (int k = 1; k <= project.organCount && !display; ++k)
        if (organType(project.current()[static_cast<std::size_t>(k)]) == 2)
            display = &project.current()[static_cast<std::size_t>(k)];
    QVERIFY(display);
    setField(*display, dataDisplay::settable, 1);
    setField(*display, dataDisplay::encrypted, 1);
    d.simulate()->trigger();
    CSimulatorWnd *w = d.window();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    auto click = [&](const QString &name) {
        for (QToolButton *b : w->findChildren<QToolButton *>())
            if (b->toolTip() == name)
                return QTest::mouseClick(b, Qt::LeftButton);
        QFAIL(qPrintable(name));
    };
    click(QStringLiteral("SET")); // the passphrase prompt
    QVERIFY(w->panel()->askingPassphrase());
    auto *table = child<QTableWidget>(w, "variableTable");
    QTableWidgetItem *alarm = table->item(row(table, "M960"), 1);
    table->scrollToItem(alarm);
    QRect cell = table->visualItemRect(alarm);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, QPoint(cell.left() + 10, cell.center().y()));
    QCOMPARE(w->panel()->picture(), CPanelSimulator::kAlarmPicture);
    std::size_t writes = w->panel()->log().size();
    for (const char *key : {"→", "→", "→", "∧", "ENT", "SET", "∧", "ENT"})
        click(QString::fromUtf8(key));
    QVERIFY(w->isVisible() && w->panel());
    QCOMPARE(w->panel()->picture(), CPanelSimulator::kAlarmPicture);
    QVERIFY(!w->panel()->editing() && !w->panel()->askingPassphrase());
    QCOMPARE(w->panel()->log().size(), writes);
    QVERIFY(d.frame().isVisible());
}

void SimulatorTest::tableShowsRationsSignsAndTimes() {
    DemoProgram d;
    // A display on T5: the device's T runs from 0, its units are unsigned.
    CProject &project = d.app->document()->project();
    int slot = project.newOrgan(static_cast<int>(OrganType::DataDisplay), 0, 0);
    std::string &display = project.current()[static_cast<std::size_t>(slot)];
    setField(display, dataDisplay::varOrdinal, 2);
    setField(display, dataDisplay::address, 5);
    d.simulate()->trigger();
    CSimulatorWnd *w = d.window();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    auto *table = child<QTableWidget>(w, "variableTable");
    // The ration blocks (D1000 to D2000 in the demo) can be fed and looked at.
    row(table, "D1000");
    row(table, "D2000");

    auto type = [&](const char *address, const QString &text) {
        QTRY_VERIFY(!table->findChild<QLineEdit *>()); // the last editor is gone
        QTableWidgetItem *item = table->item(row(table, address), 1);
        table->scrollToItem(item);
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualItemRect(item).center());
        QTest::keyClick(table, Qt::Key_F2);
        auto *editor = table->findChild<QLineEdit *>();
        QVERIFY(editor);
        editor->selectAll();
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
    };
    type("T5", QStringLiteral("40000"));
    type("D100", QStringLiteral("-2")); // the table is shown anew from the memory
    QTRY_COMPARE(table->item(row(table, "D100"), 1)->text(), QStringLiteral("-2"));
    QCOMPARE(table->item(row(table, "T5"), 1)->text(), QStringLiteral("40000"));
    type("D100", QStringLiteral("70000"));
    auto *log = child<QPlainTextEdit>(w, "panelLog");
    QTRY_VERIFY(log->toPlainText().contains(QStringLiteral("D100: 70000")));
    const QStringList lines = log->toPlainText().split(QLatin1Char('\n'));
    QRegularExpression refused(QStringLiteral("^\\[\\d+\\.\\d s\\] 注: D100: 70000 不在取值范围内$"));
    QVERIFY2(std::any_of(lines.begin(), lines.end(), [&](const QString &l) { return refused.match(l).hasMatch(); }),
             qPrintable(log->toPlainText()));
    QTRY_COMPARE(table->item(row(table, "D100"), 1)->text(), QStringLiteral("-2"));

    // The table takes the room of the window: a few lines are left to the log
    // while rows are hidden, and every row shows whole at the size it asks for.
    auto *split = child<QSplitter>(w, "tableSplit");
    QVERIFY2(split->sizes()[0] > 2 * split->sizes()[1], qPrintable(QString::number(split->sizes()[0])));
    w->resize(w->sizeHint());
    table->scrollToTop();
    QModelIndex last = table->model()->index(table->rowCount() - 1, 0);
    QTRY_VERIFY2(table->visualRect(last).bottom() < table->viewport()->height(),
                 qPrintable(QStringLiteral("%1 rows, the last at %2, viewport %3")
                                .arg(table->rowCount())
                                .arg(table->visualRect(last).bottom())
                                .arg(table->viewport()->height())));
}

void SimulatorTest::opensBesideTheCanvasAndF5Restarts() {
    DemoProgram d;
    d.frame().show();
    QVERIFY(QTest::qWaitForWindowExposed(&d.frame()));
    d.simulate()->trigger();
    CSimulatorWnd *w = d.window();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QWidget *canvas = d.frame().view()->canvas();
    QRect onCanvas(canvas->mapToGlobal(QPoint(0, 0)), canvas->size());
    QVERIFY2(!w->frameGeometry().intersects(onCanvas),
             qPrintable(QStringLiteral("window %1,%2 %3x%4 canvas %5,%6 %7x%8")
                            .arg(w->frameGeometry().x())
                            .arg(w->frameGeometry().y())
                            .arg(w->frameGeometry().width())
                            .arg(w->frameGeometry().height())
                            .arg(onCanvas.x())
                            .arg(onCanvas.y())
                            .arg(onCanvas.width())
                            .arg(onCanvas.height())));

    // F5 in the simulator window runs the changed project again.
    CPanelSimulator *before = w->panel();
    d.app->document()->project().projectSettings.replace(0, 2, "03");
    auto *screen = child<CPanelScreen>(w, "simulatorScreen");
    screen->setFocus();
    QTest::keyClick(screen, Qt::Key_F5);
    QVERIFY(w->panel() != before);
    QCOMPARE(w->panel()->picture(), 2);
}

// 连接控制器… with a Modbus TCP address typed into the dialog: the picture
// register and a key's jump reach libmodbus's own slave, the slave's value
// reaches the panel and the table, a fault shows in the link state and passes.
void SimulatorTest::runsOnAControllerOverTheLink() {
    auto made = test::demoOnModbus(GRIX_PROGRAM_DIR "/");
    QVERIFY2(made, made.message().c_str());
    auto slave = test::CModbusSlave::tcp();
    CSimulatorWnd w;
    w.start(std::move(*made));
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    CPanelSimulator *panel = w.panel();
    auto *state = child<QLabel>(&w, "linkState");
    QCOMPARE(state->text(), QStringLiteral("未连接控制器(内存表)"));

    QString port = QString::fromStdString(slave->url()).section(QLatin1Char(':'), -1);
    bool answered = false;
    QTimer::singleShot(0, &w, [&] {
        QWidget *dlg = QApplication::activeModalWidget();
        QVERIFY(dlg && dlg->objectName() == QStringLiteral("linkDialog"));
        QTest::mouseClick(child<QRadioButton>(dlg, "tcpRadio"), Qt::LeftButton);
        QTest::keyClicks(child<QLineEdit>(dlg, "tcpAddress"), QStringLiteral("127.0.0.1:") + port);
        QTest::mouseClick(child<QDialogButtonBox>(dlg, "linkButtons")->button(QDialogButtonBox::Ok), Qt::LeftButton);
        answered = true;
    });
    QTest::mouseClick(child<QPushButton>(&w, "linkButton"), Qt::LeftButton);
    QVERIFY(answered);
    QVERIFY2(state->text().startsWith(QStringLiteral("已连接 modbus-tcp://127.0.0.1:") + port),
             qPrintable(state->text()));

    // The panel told the controller the picture it shows.
    VarAddress reg = panel->pictureRegister();
    QVERIFY(reg.valid());
    QCOMPARE(slave->holding(reg.address), 1);
    // The controller chooses picture 2: the panel and the table follow.
    slave->setHolding(reg.address, 2);
    QTRY_COMPARE(panel->picture(), 1);
    auto *table = child<QTableWidget>(&w, "variableTable");
    const std::string name = panel->memory().format(reg);
    QTRY_COMPARE(table->item(row(table, name.c_str()), 1)->text(), QStringLiteral("2"));
    // ESC (返回) on picture 2 leads back; the panel writes picture 1.
    QToolButton *esc = nullptr;
    for (auto *b : w.findChildren<QToolButton *>())
        if (b->toolTip() == QStringLiteral("ESC"))
            esc = b;
    QVERIFY(esc);
    QTest::mouseClick(esc, Qt::LeftButton);
    QCOMPARE(panel->picture(), 0);
    QTRY_COMPARE(slave->holding(reg.address), 1);

    // A controller that stops answering, then answers again.
    slave->setMode(test::CModbusSlave::Mode::Silent);
    QTRY_VERIFY2(state->text().startsWith(QStringLiteral("通讯故障: ")), qPrintable(state->text()));
    QVERIFY2(state->text().contains(QStringLiteral("无应答")), qPrintable(state->text()));
    QVERIFY(child<CPanelScreen>(&w, "simulatorScreen")->canvas().dots == panel->screen().dots);
    slave->setMode(test::CModbusSlave::Mode::Answer);
    QTRY_VERIFY_WITH_TIMEOUT(state->text().startsWith(QStringLiteral("已连接 ")), 10000);

    QTest::mouseClick(child<QPushButton>(&w, "unlinkButton"), Qt::LeftButton);
    QCOMPARE(state->text(), QStringLiteral("未连接控制器(内存表)"));
    QVERIFY(!panel->linked());
}

// Starts `panel` in the window and links it through 连接控制器… to the
// slave's pty, typed into the port box; `check` looks at the dialog before
// it is confirmed. The pty's path.
namespace {

QString startLinkedToPty(CSimulatorWnd &w, std::unique_ptr<CPanelSimulator> panel, const test::CModbusSlave &slave,
                         const std::function<void(QWidget *)> &check = {}) {
    const QString path = QString::fromStdString(slave.url()).mid(QStringLiteral("modbus-rtu:").size());
    w.start(std::move(panel));
    w.show();
    if (!QTest::qWaitForWindowExposed(&w))
        return path;
    QTimer::singleShot(0, &w, [&] {
        QWidget *dlg = QApplication::activeModalWidget();
        QVERIFY(dlg);
        if (check)
            check(dlg);
        auto *ports = child<QComboBox>(dlg, "serialPort");
        ports->lineEdit()->clear();
        QTest::keyClicks(ports->lineEdit(), path);
        QTest::mouseClick(child<QDialogButtonBox>(dlg, "linkButtons")->button(QDialogButtonBox::Ok), Qt::LeftButton);
    });
    QTest::mouseClick(child<QPushButton>(&w, "linkButton"), Qt::LeftButton);
    return path;
}

} // namespace

// A serial device the system does not list (here a pty) typed into the port
// box; the project's baud rate and station are the dialog's defaults.
void SimulatorTest::linkDialogTakesATypedSerialPort() {
    auto made = test::demoOnModbus(GRIX_PROGRAM_DIR "/");
    QVERIFY2(made, made.message().c_str());
    auto slave = test::CModbusSlave::rtu();
    CSimulatorWnd w;
    const QString path = startLinkedToPty(w, std::move(*made), *slave, [](QWidget *dlg) {
        QCOMPARE(child<QComboBox>(dlg, "baudBox")->currentText(), QStringLiteral("9600"));
        QVERIFY(child<QRadioButton>(dlg, "serialRadio")->isChecked());
    });
    auto *state = child<QLabel>(&w, "linkState");
    QCOMPARE(state->text(), QStringLiteral("已连接 modbus-rtu:%1?baud=9600&parity=N&unit=1").arg(path));
    QCOMPARE(slave->holding(w.panel()->pictureRegister().address), 1);
}

// A controller that takes 0.4 s for each answer (below the link's time-out),
// on an RTU line: a key's write goes out right behind the request that is on
// the wire, not behind the rest of the poll, and the window does not wait
// for it.
void SimulatorTest::aClickGoesOutWhileASlowControllerAnswers() {
    auto made = test::demoOnModbus(GRIX_PROGRAM_DIR "/");
    QVERIFY2(made, made.message().c_str());
    auto slave = test::CModbusSlave::rtu();
    CSimulatorWnd w;
    startLinkedToPty(w, std::move(*made), *slave);
    CPanelSimulator *panel = w.panel();
    QVERIFY(panel->linked());
    const VarAddress reg = panel->pictureRegister();
    slave->setHolding(reg.address, 2);
    QTRY_COMPARE(panel->picture(), 1);
    QToolButton *esc = nullptr;
    for (auto *b : w.findChildren<QToolButton *>())
        if (b->toolTip() == QStringLiteral("ESC"))
            esc = b;
    QVERIFY(esc);

    slave->setAnswerDelay(400);
    auto writes = [&] {
        auto q = slave->queries();
        return std::find_if(q.begin(), q.end(), [](const test::CModbusSlave::Query &x) { return x.function >= 5; }) -
               q.begin();
    };
    // A read of the poll is on the wire, its answer 0.4 s away.
    slave->clearQueries();
    QTRY_VERIFY(!slave->queries().empty());
    const auto onTheWire = static_cast<std::ptrdiff_t>(slave->queries().size());
    QTest::mouseClick(esc, Qt::LeftButton);
    // The panel went on at once; the write waits for the line, the window does not.
    QCOMPARE(panel->picture(), 0);
    QCOMPARE(writes(), static_cast<std::ptrdiff_t>(slave->queries().size()));
    bool ticked = false;
    QTimer::singleShot(0, &w, [&] { ticked = true; });
    QTRY_VERIFY(ticked);
    QTRY_VERIFY_WITH_TIMEOUT(slave->holding(reg.address) == 1, 5000);
    // Only the requests already on the wire went before it.
    QVERIFY2(writes() <= onTheWire,
             qPrintable(QStringLiteral("write after %1 reads, %2 on the wire").arg(writes()).arg(onTheWire)));
    auto q = slave->queries();
    QCOMPARE(q[static_cast<std::size_t>(writes())].first, reg.address);
    QVERIFY(w.linkStateText().startsWith(QStringLiteral("已连接 ")));
}

QTEST_MAIN(SimulatorTest)
#include "SimulatorTest.moc"
