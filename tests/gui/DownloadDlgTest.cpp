// The download window (compile, then download to a virtual panel on a
// pseudo-terminal) and the system library choice.
#include "core/download/PanelLink.h"
#include "core/download/SerialPort.h"
#include "core/io/Files.h"
#include "core/io/Profile.h"
#include "core/libraries/SystemLibrary.h"
#include "core/model/Organs.h"
#include "core/text/Gbk.h"
#include "gui/CGRIXDoc.h"
#include "gui/download/CProjectDownloadDlg.h"
#include "gui/download/CSysLibDlg.h"
#include "support/GuiFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEventLoop>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <functional>
#include <thread>

using namespace grix;
using namespace grix::gui;
using namespace std::chrono_literals;
using grix::test::child;
using grix::test::clickButton;
using grix::test::onNextModal;
using grix::test::Program;
using grix::test::runUntil;

namespace {

// The burn constant the virtual panel is built with; useDevice writes the same value into
// download.ini, so the dialog and the panel work with one constant.
const BurnConstant kKey{0xA1, 0xB2, 0xC3, 0xD4, 0xE5};
// The text a successful download's log must end with, once the panel has burnt the image; kept as
// UTF-8 and turned into a QString where it is compared.
const char *const kDone = "画面数据固化成功!";
// The log ending expected when the line stops answering; both the silent-line row and the
// vanished-device test compare against it.
const char *const kTimeout = "\r\n通讯超时,下载停止!\r\n请检查后尝试重新下载。";

// A virtual panel answering on a pseudo-terminal from its own thread.
struct PanelOnPty {
    // Holds the master side, which the serving thread reads, and the slave path, which the dialog
    // opens through download.ini.
    PanelPty pty;
    CVirtualPanel panel;
    // Handed to the link's serve loop; the destructor sets it before joining so that the thread
    // can finish.
    std::atomic_bool stop{false};
    // Stays empty until serve() runs or a test starts its own thread here; the destructor joins
    // only when it is joinable.
    std::thread thread;

    // The faults pass to the panel unchanged; a pseudo-terminal that cannot be opened ends the
    // whole run through qFatal, not just the current case.
    explicit PanelOnPty(std::vector<PanelFault> faults = {}) : panel(kKey, std::move(faults)) {
        auto opened = openPanelPty();
        if (!opened)
            qFatal("%s", opened.message().c_str());
        pty = std::move(*opened);
    }
    // Runs the link on a thread of its own so the GUI thread stays free for the dialog's event
    // loop; the lambda captures this, and the destructor's join keeps the object alive until the
    // thread is done.
    void serve() {
        thread = std::thread([this] {
            CPanelLink link(pty.master, panel, PanelLinkOptions{9600, 10, false});
            (void)link.serve(stop);
        });
    }
    // The flag is set before the join; joining first would wait on a serve loop that has no reason
    // to return.
    ~PanelOnPty() {
        stop = true;
        if (thread.joinable())
            thread.join();
    }
};

// download.ini with the panel's burn constant and COM3 on `device`; GRIX.INI chooses COM3.
void useDevice(Program &p, const std::string &device) {
    // Writes CRLF-separated INI text: [PANEL] carries BURN from kKey and [PORTS] maps slot COM3 to
    // the given device path.
    QVERIFY(writeFileAtomic(p.dir.file("download.ini"),
                            "[PANEL]\r\nBURN=" + formatBurnConstant(kKey) + "\r\n[PORTS]\r\nCOM3=" + device + "\r\n")
                .ok());
    // Slot 3, so the dialog opens on COM3 and finds COM3's device in download.ini.
    QVERIFY(GrixSettings(p.dir.file("GRIX.INI")).setCommPort(3).ok());
}

// A project on the serial device "ZUNTE" with one static info "AB" (8 x 16 dots).
void projectWithText(Program &p, int x = 0) {
    // Project type 1, unlike the 0 in integratedDeviceKeepsTheSystemLibraryInUse, which disables
    // the system library button.
    p.newProject(1);
    CProject &project = p.doc().project();
    // newOrgan returns the slot of the new record; type 0 at (0, 0) is the same type the
    // static-text tool creates in EditingTest.
    const int k = project.newOrgan(0, 0, 0);
    // Taken by reference, so the setField calls below change the stored record in place.
    std::string &record = project.current()[static_cast<std::size_t>(k)];
    // x is in dots: with x = 190, two 8-dot characters reach dot 206, past the 192-dot screen,
    // which is the compile error compileFaultsStopBeforeTheDownload expects.
    setField(record, organ::x, x);
    setField(record, textAttr::font, 0);
    // 8 x 16 matches the glyph size of item 0 in writeSystemLibraryFile, so "A" and "B" can be
    // taken from that item when the library is in use.
    setField(record, textAttr::charWidth, 8);
    setField(record, textAttr::charHeight, 16);
    setStaticText(record, "AB");
}

// GRIX.slm with two items; item 0 holds "A" and "B" at 8 x 16 dots.
void writeSystemLibraryFile(Program &p) {
    SystemLibrary lib;
    // Item 0: number 3 and a GBK name, shown as " 3| 固件甲" in the dialog's list, plus one set,
    // number 2, with the 8 x 16 glyphs "A" and "B".
    lib.items.push_back({3, gbk("固件甲"), {{2, 8, 16, {{0, "A"}, {0, "B"}}}}});
    // Item 1's first set is number 5 with one glyph, so choosing item 1 gives the single glyph and
    // set number 5 that the data rows expect.
    lib.items.push_back({12, "FW-B", {{5, 8, 16, {{0, "Z"}}}, {6, 16, 16, {{0, gbk("温")}}}}});
    QVERIFY(writeSystemLibrary(p.dir.file("GRIX.slm"), lib).ok());
}

// The true in the third place sends frames on replies, the "frames on replies" case of
// compileAndDownloadToAVirtualPanel; the two short timings keep each run brief.
CProjectDownloadDlg::Pacing quick() { return {1ms, 20ms, true}; }

// The dialog keeps its log in GBK; a lossy conversion to UTF-8 lets the tests compare it with
// Chinese QString literals.
QString logOf(const CProjectDownloadDlg &dlg) { return QString::fromStdString(gbkToUtf8Lossy(dlg.logGbk())); }

// The compile button also starts the download once compiling succeeds, so the wait runs until both
// compiling and the protocol are idle; this covers runs that stop after compiling and runs that go
// on to download.
void compileAndWait(CProjectDownloadDlg &dlg) {
    clickButton(&dlg, "compileButton");
    QVERIFY(runUntil([&] { return !dlg.compiling() && !dlg.protocol().running(); }));
}

// The default of -99 tells a missing key apart from any port or library value the dialog writes.
int iniInt(Program &p, const char *section, const char *key) {
    return ProfileFile(p.dir.file("GRIX.INI")).readInt(section, key, -99);
}

} // namespace

// Each private slot is one test; a slot with a matching _data slot runs once for each row added
// there.
class DownloadDlgTest : public QObject {
    Q_OBJECT
private slots:
    void controlsOnOpening();
    void portFromSettings_data();
    void portFromSettings();
    void systemLibraryFromSettings_data();
    void systemLibraryFromSettings();
    void integratedDeviceKeepsTheSystemLibraryInUse();
    void systemLibraryDialogStoresTheChoice_data();
    void systemLibraryDialogStoresTheChoice();
    void unreadableStyleIndexIsReportedOnce();
    void compileUsesTheSystemLibrary();
    void compileFaultsStopBeforeTheDownload();
    void compileAndDownloadToAVirtualPanel_data();
    void compileAndDownloadToAVirtualPanel();
    void noPeerEndsInTheTimeout_data();
    void noPeerEndsInTheTimeout();
    void closingDuringADownloadReleasesThePort();
    void vanishedDeviceIsReportedAndTimesOut();
    void downloadsToAPortOfTheMachine();
};

void DownloadDlgTest::controlsOnOpening() {
    Program p;
    projectWithText(p);
    CProjectDownloadDlg dlg(p.doc());
    dlg.show();
    QCOMPARE(dlg.windowTitle(), QStringLiteral("工程下载"));
    QCOMPARE(dlg.size(), QSize(318, 210));
    QCOMPARE(child<QLabel>(&dlg, "portLabel")->text(), QStringLiteral("下载端口:"));
    auto *ports = child<QComboBox>(&dlg, "portCombo");
    // The nine slots, then the machine's own ports.
    const auto machine = machineSerialPorts();
    // The nine fixed slots COM1 to COM9 come first, then one entry for each port the machine
    // reports, with its path stored as item data.
    QCOMPARE(ports->count(), 9 + static_cast<int>(machine.size()));
    QCOMPARE(ports->itemText(0), QStringLiteral("COM1"));
    QCOMPARE(ports->itemText(8), QStringLiteral("COM9"));
    for (std::size_t i = 0; i < machine.size(); ++i)
        QCOMPARE(ports->itemData(9 + static_cast<int>(i)).toString(), machine[i].path);
    auto *compile = child<QPushButton>(&dlg, "compileButton");
    QCOMPARE(compile->text(), QStringLiteral("编译下载"));
    QVERIFY(compile->isDefault());
    // The close button is found by the object name "2".
    QCOMPARE(child<QPushButton>(&dlg, "2")->text(), QStringLiteral("关闭"));
    auto *start = child<QPushButton>(&dlg, "startButton");
    QCOMPARE(start->text(), QStringLiteral("开始下载"));
    // Both the start button and the fill check exist when the window opens but stay hidden.
    QVERIFY(!start->isVisible());
    auto *fill = child<QCheckBox>(&dlg, "fillCheck");
    QCOMPARE(fill->text(), QStringLiteral("画面未编辑部分使用空白点阵填充"));
    QVERIFY(!fill->isVisible());
    QVERIFY(!fill->isChecked());
    auto *bar = child<QProgressBar>(&dlg, "progressBar");
    QCOMPARE(bar->minimum(), 0);
    // Progress runs from 0 to 1000; a finished download leaves the bar at 1000.
    QCOMPARE(bar->maximum(), 1000);
    QVERIFY(child<QPlainTextEdit>(&dlg, "downloadLog")->isReadOnly());
    auto *syslib = child<QPushButton>(&dlg, "systemLibraryButton");
    QCOMPARE(syslib->text(), QStringLiteral("内部专用库"));
    QVERIFY(syslib->isEnabled());
    // Opening commits the picture being edited.
    QCOMPARE(p.doc().project().pictureOrganCount(1), 1);
}

void DownloadDlgTest::portFromSettings_data() {
    QTest::addColumn<QString>("ini"); // empty: no GRIX.INI at all
    QTest::addColumn<int>("entry");
    // PORT=n selects entry n - 1 for n from 1 to 9; a missing file, a missing key, zero or a
    // negative value all fall back to entry 0.
    QTest::newRow("no GRIX.INI") << "" << 0;
    QTest::newRow("no key") << "[TIP]\r\nHIDE=1\r\n" << 0;
    QTest::newRow("zero") << "[COMM]\r\nPORT=0\r\n" << 0;
    QTest::newRow("negative") << "[COMM]\r\nPORT=-4\r\n" << 0;
    QTest::newRow("COM5") << "[COMM]\r\nPORT=5\r\n" << 4;
    QTest::newRow("COM9") << "[COMM]\r\nPORT=9\r\n" << 8;
    // 12 is past the nine slots, so no entry is selected and currentIndex is -1.
    QTest::newRow("past the list") << "[COMM]\r\nPORT=12\r\n" << -1;
}

void DownloadDlgTest::portFromSettings() {
    QFETCH(QString, ini);
    QFETCH(int, entry);
    Program p;
    projectWithText(p);
    const std::string iniPath = p.dir.file("GRIX.INI");
    // The empty row deletes GRIX.INI so the dialog starts from its defaults.
    if (ini.isEmpty())
        std::remove(iniPath.c_str());
    else
        QVERIFY(writeFileAtomic(iniPath, ini.toStdString()).ok());
    CProjectDownloadDlg dlg(p.doc());
    auto *ports = child<QComboBox>(&dlg, "portCombo");
    QCOMPARE(ports->currentIndex(), entry);
    // Opening writes nothing; a choice is kept at once.
    QCOMPARE(fileExists(iniPath), !ini.isEmpty());
    // Entry 6 is COM7, so PORT must read 7 right after the change, without the dialog being
    // closed.
    ports->setCurrentIndex(6);
    QCOMPARE(iniInt(p, "COMM", "PORT"), 7);
}

void DownloadDlgTest::systemLibraryFromSettings_data() {
    QTest::addColumn<bool>("slmFile");
    QTest::addColumn<QString>("ini");
    QTest::addColumn<bool>("inUse");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("setNumber"); // of the first loaded set, -1 for none
    // Only this row leaves the library in use: INDEX=1 loads item 1, whose first set is number 5,
    // while every other row loads no glyphs and so expects -1.
    QTest::newRow("in use") << true << "[SYSLIB]\r\nUSED=1\r\nINDEX=1\r\n" << true << 1 << 5;
    QTest::newRow("not in use") << true << "[SYSLIB]\r\nUSED=0\r\nINDEX=1\r\n" << false << 1 << -1;
    QTest::newRow("no keys") << true << "[TIP]\r\nHIDE=1\r\n" << false << 0 << -1;
    // A missing GRIX.slm overrides USED=1 and INDEX=1: the choice comes back as not in use, at
    // index 0.
    QTest::newRow("no GRIX.slm") << false << "[SYSLIB]\r\nUSED=1\r\nINDEX=1\r\n" << false << 0 << -1;
    QTest::newRow("no GRIX.INI") << true << "" << false << 0 << -1;
}

void DownloadDlgTest::systemLibraryFromSettings() {
    QFETCH(bool, slmFile);
    QFETCH(QString, ini);
    QFETCH(bool, inUse);
    QFETCH(int, index);
    QFETCH(int, setNumber);
    Program p;
    projectWithText(p);
    if (slmFile)
        writeSystemLibraryFile(p);
    const std::string iniPath = p.dir.file("GRIX.INI");
    if (ini.isEmpty())
        std::remove(iniPath.c_str());
    else
        QVERIFY(writeFileAtomic(iniPath, ini.toStdString()).ok());
    CProjectDownloadDlg dlg(p.doc());
    const SystemLibraryChoice &choice = dlg.systemLibrary();
    QCOMPARE(choice.inUse, inUse);
    QCOMPARE(choice.index, index);
    // sets[0] is read in every row, so a set is expected to be there even when nothing loads; an
    // empty one is mapped to -1 below.
    const SystemGlyphSet &first = choice.sets->sets[0];
    QCOMPARE(first.count() > 0 ? first.number : -1, setNumber);
}

void DownloadDlgTest::integratedDeviceKeepsTheSystemLibraryInUse() {
    Program p;
    // Project type 0: the library button is disabled, but the stored choice still loads item 0
    // with its two glyphs.
    p.newProject(0);
    writeSystemLibraryFile(p);
    QVERIFY(writeFileAtomic(p.dir.file("GRIX.INI"), "[SYSLIB]\r\nUSED=1\r\nINDEX=0\r\n").ok());
    CProjectDownloadDlg dlg(p.doc());
    QVERIFY(!child<QPushButton>(&dlg, "systemLibraryButton")->isEnabled());
    QVERIFY(dlg.systemLibrary().inUse);
    QCOMPARE(dlg.systemLibrary().sets->sets[0].count(), 2);
}

void DownloadDlgTest::systemLibraryDialogStoresTheChoice_data() {
    QTest::addColumn<bool>("use");
    QTest::addColumn<int>("row"); // -1: nothing selected
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("glyphs"); // in the first set afterwards
    QTest::addColumn<bool>("confirm");
    // Selecting row 1 with "on" gives index 1 and item 1's first set, which holds one glyph.
    QTest::newRow("use item 1") << true << 1 << 1 << 1 << true;
    QTest::newRow("use item 0") << true << 0 << 0 << 2 << true;
    // With "on" but no row selected, the index falls back to 0 and the first set is empty.
    QTest::newRow("use, no row") << true << -1 << 0 << 0 << true;
    // With "off", the selected row's index is still stored, but no glyphs are loaded.
    QTest::newRow("do not use") << false << 1 << 1 << 0 << true;
    // Cancel keeps the starting choice: USED stays 1 and INDEX stays 0, and item 0's two glyphs
    // remain loaded.
    QTest::newRow("cancelled") << true << 1 << 0 << 2 << false;
}

void DownloadDlgTest::systemLibraryDialogStoresTheChoice() {
    QFETCH(bool, use);
    QFETCH(int, row);
    QFETCH(int, index);
    QFETCH(int, glyphs);
    QFETCH(bool, confirm);
    Program p;
    projectWithText(p);
    writeSystemLibraryFile(p);
    // Item 0 in use to begin with: the dialog shows it and clears it on "确定".
    QVERIFY(writeFileAtomic(p.dir.file("GRIX.INI"), "[SYSLIB]\r\nUSED=1\r\nINDEX=0\r\n").ok());
    CProjectDownloadDlg dlg(p.doc());
    QStringList rows;
    bool listFollowsRadios = false;
    // The lambda runs on the next modal window, which is the one the library button opens; a
    // failed check inside it only returns from the lambda, so rows and listFollowsRadios are
    // checked again afterwards.
    auto watcher = onNextModal([&](QWidget *modal) {
        QCOMPARE(modal->windowTitle(), QStringLiteral("内部专用库设置"));
        QCOMPARE(child<QLabel>(modal, "systemLibraryNote")->text(),
                 QStringLiteral("注：在没有指导的情况下慎用内部库！"));
        auto *list = child<QTableWidget>(modal, "systemLibraryList");
        QVERIFY(child<QRadioButton>(modal, "systemLibraryOn")->isChecked());
        // Row 0 is current because GRIX.INI was written with INDEX=0.
        QCOMPARE(list->currentRow(), 0);
        for (int r = 0; r < list->rowCount(); ++r)
            rows << list->item(r, 0)->text() + "|" + list->item(r, 1)->text();
        // Clicking "off" and then "on" records whether the list is disabled and then enabled again
        // with the radios.
        child<QRadioButton>(modal, "systemLibraryOff")->click();
        const bool offDisables = !list->isEnabled();
        child<QRadioButton>(modal, "systemLibraryOn")->click();
        listFollowsRadios = offDisables && list->isEnabled();
        // Clears row 0's selection so that the row -1 case really has nothing selected.
        list->clearSelection();
        if (row >= 0)
            list->selectRow(row);
        child<QRadioButton>(modal, use ? "systemLibraryOn" : "systemLibraryOff")->click();
        clickButton(modal, confirm ? "okButton" : "cancelButton");
    });
    clickButton(&dlg, "systemLibraryButton");
    // The number cell is padded with a leading space; the GBK name is shown decoded.
    QCOMPARE(rows, QStringList({" 3| 固件甲", " 12| FW-B"}));
    QVERIFY(listFollowsRadios);
    QCOMPARE(dlg.systemLibrary().inUse, use);
    QCOMPARE(dlg.systemLibrary().index, index);
    QCOMPARE(dlg.systemLibrary().sets->sets[0].count(), glyphs);
    QCOMPARE(iniInt(p, "SYSLIB", "USED"), use ? 1 : 0);
    QCOMPARE(iniInt(p, "SYSLIB", "INDEX"), index);
}

void DownloadDlgTest::unreadableStyleIndexIsReportedOnce() {
    Program p;
    projectWithText(p);
    std::remove(p.dir.file("style.lib").c_str());
    // Messages from setting up the project are cleared, so only the dialog's own messages are
    // counted.
    p.prompter.messages.clear();
    CProjectDownloadDlg dlg(p.doc());
    QCOMPARE(p.prompter.messages.size(), 1);
    QVERIFY(p.prompter.messages[0].contains(QStringLiteral("style.lib")));
}

void DownloadDlgTest::compileUsesTheSystemLibrary() {
    Program p;
    projectWithText(p);
    writeSystemLibraryFile(p);
    int lengths[2] = {};
    // Each pass writes USED and then builds a fresh dialog, because the dialog reads the setting
    // when it opens.
    for (int used : {0, 1}) {
        QVERIFY(GrixSettings(p.dir.file("GRIX.INI")).setSystemLibraryUsed(used).ok());
        CProjectDownloadDlg dlg(p.doc());
        dlg.setPacing(quick());
        compileAndWait(dlg);
        QVERIFY2(!dlg.image().empty(), qPrintable(logOf(dlg)));
        lengths[used] = static_cast<int>(dlg.image().size());
        // Without download.ini there is no burn constant: said in the log, nothing sent.
        QVERIFY(logOf(dlg).contains(QStringLiteral("download.ini")));
        // No download.ini exists here, so no port is ever opened and the compile button comes back
        // enabled.
        QVERIFY(!dlg.portOpen());
        QVERIFY(child<QPushButton>(&dlg, "compileButton")->isEnabled());
    }
    // "A" and "B" come from the panel: their two 8 x 16 glyphs stay out of the image.
    QVERIFY2(lengths[0] - lengths[1] >= 2 * 16, qPrintable(QStringLiteral("%1 %2").arg(lengths[0]).arg(lengths[1])));
}

void DownloadDlgTest::compileFaultsStopBeforeTheDownload() {
    Program p;
    // Starting at x = 190, "AB" needs dots 190 to 205, which runs past the 192-dot screen.
    projectWithText(p, 190); // "AB" runs off the 192-dot screen
    PanelOnPty panel;
    panel.serve();
    useDevice(p, panel.pty.slavePath);
    CProjectDownloadDlg dlg(p.doc());
    dlg.setPacing(quick());
    compileAndWait(dlg);
    const QString log = logOf(dlg);
    // The log must begin with the compile notice followed at once by the error for picture 1,
    // organ 1.
    QVERIFY2(log.startsWith(QStringLiteral("开始编译工程...\r\n错误:画面 1 元件 1 显示超出屏幕范围!\r\n")),
             qPrintable(log));
    QVERIFY(log.endsWith(QStringLiteral("检查出 1 处错误!\r\n")));
    QVERIFY(!log.contains(QStringLiteral("开始下载")));
    QVERIFY(child<QPushButton>(&dlg, "compileButton")->isEnabled());
    // A failed compile writes no download.dx and opens no port, even though a serving panel is
    // ready.
    QVERIFY(!fileExists(p.dir.file("download.dx")));
    QVERIFY(!dlg.portOpen());
}

void DownloadDlgTest::compileAndDownloadToAVirtualPanel_data() {
    QTest::addColumn<bool>("replyPaced");
    QTest::newRow("frames on replies") << true;
    QTest::newRow("frames on ticks") << false;
}

void DownloadDlgTest::compileAndDownloadToAVirtualPanel() {
    QFETCH(bool, replyPaced);
    Program p;
    projectWithText(p);
    PanelOnPty panel;
    panel.serve();
    useDevice(p, panel.pty.slavePath);
    CProjectDownloadDlg dlg(p.doc());
    // The row decides whether frames are sent on the panel's replies or on timer ticks.
    dlg.setPacing({1ms, 30ms, replyPaced});
    QCOMPARE(child<QComboBox>(&dlg, "portCombo")->currentText(), QStringLiteral("COM3"));
    dlg.show();
    clickButton(&dlg, "compileButton");
    // The window is busy only through its timers and the link's hand-overs.
    QVERIFY(runUntil([&] { return dlg.protocol().running(); }));
    QVERIFY(!child<QComboBox>(&dlg, "portCombo")->isEnabled());
    QVERIFY(!child<QPushButton>(&dlg, "compileButton")->isEnabled());
    QVERIFY(runUntil([&] { return !dlg.protocol().running(); }));

    const QString log = logOf(dlg);
    QVERIFY2(dlg.protocol().succeeded(), qPrintable(log));
    // The log's page total is pageCount() plus one, and the burnt image below has that many pages.
    const int pages = dlg.protocol().pageCount() + 1;
    QVERIFY(
        log.contains(QStringLiteral("没有检查出错误。\r\n\r\n开始下载画面数据,请等待...\r\n数据画面共有%1页数据,"
                                    "下载完成!\r\n与上位机比较画面数据...\r\n比较完成!\r\n校验画面数据成功,开始固化...")
                         .arg(pages)));
    QVERIFY(log.endsWith(QString::fromUtf8(kDone)));
    // The log holds CRLF, while the text widget shows plain LF line ends.
    QCOMPARE(child<QPlainTextEdit>(&dlg, "downloadLog")->toPlainText(), QString(log).replace("\r\n", "\n"));
    QCOMPARE(child<QProgressBar>(&dlg, "progressBar")->value(), 1000);
    QVERIFY(child<QComboBox>(&dlg, "portCombo")->isEnabled());
    QVERIFY(child<QPushButton>(&dlg, "compileButton")->isEnabled());
    QVERIFY(!dlg.portOpen());
    QVERIFY(fileExists(p.dir.file("download.dx")));

    // The panel thread is stopped and joined before burntImage is read, so that the thread no
    // longer touches the panel.
    panel.stop = true;
    panel.thread.join();
    QVERIFY(panel.panel.burntImage().has_value());
    const std::string image = dlg.image();
    // The expected burnt image is the compiled image padded with 0xFF to whole pages; for example,
    // a 100-byte image on 2 pages becomes 2 * kPageSize bytes, with 0xFF after byte 100.
    Bytes expected(image.begin(), image.end());
    expected.resize(static_cast<std::size_t>(pages) * kPageSize, 0xFF);
    QCOMPARE(*panel.panel.burntImage(), expected);
}

void DownloadDlgTest::noPeerEndsInTheTimeout_data() {
    QTest::addColumn<bool>("silentPanel"); // a line nobody answers, or no device at all
    QTest::addColumn<int>("portSetting");
    QTest::addColumn<QString>("end"); // of the log: the time-out, or at once the reason
    // A served path that no one answers runs until the time-out; a missing device or a slot past
    // COM9 stops at once with the reason.
    QTest::newRow("silent line") << true << 3 << QString::fromUtf8(kTimeout);
    QTest::newRow("no device") << false << 3 << QStringLiteral("不存在,请检查端口设置。\r\n下载停止!");
    QTest::newRow("no port chosen") << true << 12 << QStringLiteral("\r\n无法打开串口。\r\n下载停止!");
}

void DownloadDlgTest::noPeerEndsInTheTimeout() {
    QFETCH(bool, silentPanel);
    QFETCH(int, portSetting);
    QFETCH(QString, end);
    Program p;
    projectWithText(p);
    // The pseudo-terminal is opened but never served, so its slave path exists and stays silent.
    PanelOnPty panel; // never served
    useDevice(p, silentPanel ? panel.pty.slavePath : p.dir.file("no-such-device"));
    // This overrides the slot 3 written by useDevice; 12 selects no slot, which produces the
    // "cannot open the port" ending.
    QVERIFY(GrixSettings(p.dir.file("GRIX.INI")).setCommPort(portSetting).ok());
    CProjectDownloadDlg dlg(p.doc());
    dlg.setPacing({1ms, 2ms, true});
    compileAndWait(dlg);
    const QString log = logOf(dlg);
    // Every row gets past compiling and starts downloading before it fails.
    QVERIFY2(log.contains(QStringLiteral("\r\n开始下载画面数据,请等待...\r\n数据画面共有")), qPrintable(log));
    QVERIFY2(log.endsWith(end), qPrintable(log));
    QVERIFY(!dlg.protocol().succeeded());
    QVERIFY(child<QProgressBar>(&dlg, "progressBar")->value() < 1000);
    QVERIFY(child<QPushButton>(&dlg, "compileButton")->isEnabled());
    QVERIFY(!dlg.portOpen());
}

void DownloadDlgTest::closingDuringADownloadReleasesThePort() {
    Program p;
    projectWithText(p);
    // The fault text is dereferenced unchecked, so it must parse.
    PanelOnPty panel({*parsePanelFault("silence@r1+")}); // stalls in the compare phase
    panel.serve();
    useDevice(p, panel.pty.slavePath);
    CProjectDownloadDlg dlg(p.doc());
    dlg.setPacing(quick());
    dlg.show();
    clickButton(&dlg, "compileButton");
    // Waiting for the compare phase shows the port is open in the middle of the protocol.
    QVERIFY(runUntil([&] { return dlg.protocol().phase() == CDownloadProtocol::Compare; }));
    QVERIFY(dlg.portOpen());
    clickButton(&dlg, "2");
    // Closing in the middle of a run rejects the dialog, closes the port and stops the protocol.
    QCOMPARE(dlg.result(), int(QDialog::Rejected));
    QVERIFY(!dlg.isVisible());
    QVERIFY(!dlg.portOpen());
    QVERIFY(!dlg.protocol().running());
    // Another program can take the line at once.
    CSerialPort other;
    // Opening the same slave path again succeeds only after the dialog has let go of it.
    QVERIFY(other.openPort({}, 3, panel.pty.slavePath, 9600, 'N', 8, 1, kEvRxChar, 64));
}

void DownloadDlgTest::vanishedDeviceIsReportedAndTimesOut() {
    Program p;
    projectWithText(p);
    PanelOnPty panel;
    useDevice(p, panel.pty.slavePath);
    // Copied before the thread starts, because the thread moves pty out of the panel.
    const std::string device = panel.pty.slavePath; // the panel's thread takes its pty away
    // Two pages written, then the device goes away.
    panel.thread = std::thread([&panel] {
        int replies = 0;
        CPanelLink link(panel.pty.master, panel.panel, PanelLinkOptions{9600, 10, false});
        (void)link.serve(panel.stop, [&replies] { return ++replies != 2; });
        // The pty is taken out of the panel and dropped when the thread ends, so the dialog's
        // device goes away during the download.
        PanelPty gone = std::move(panel.pty);
    });
    CProjectDownloadDlg dlg(p.doc());
    dlg.setPacing({1ms, 5ms, true});
    QStringList reports;
    // Reports are collected instead of being shown, so the test can read them.
    dlg.setErrorReporter([&reports](const QString &text) { reports << text; });
    compileAndWait(dlg);
    QVERIFY2(logOf(dlg).endsWith(QString::fromUtf8(kTimeout)), qPrintable(logOf(dlg)));
    // The report may come after the log's time-out, so the test waits up to two seconds for it.
    QVERIFY(runUntil([&] { return !reports.isEmpty(); }, 2s));
    // Said in words, with the device, not as a failed system call.
    QCOMPARE(reports[0], QString::fromStdString(CSerialPort::hangupReport(device)));
    QVERIFY(!dlg.portOpen());
}

// A port from the machine's list, chosen with the keyboard in the port box:
// no slot of download.ini names it, and GRIX.INI keeps the slot it had.
void DownloadDlgTest::downloadsToAPortOfTheMachine() {
    Program p;
    projectWithText(p);
    PanelOnPty panel;
    panel.serve();
    // A path inside /dev/null cannot be opened, so only a port picked from the machine list can
    // succeed.
    useDevice(p, "/dev/null/none"); // COM3, chosen in GRIX.INI, leads nowhere
    CProjectDownloadDlg dlg(p.doc());
    dlg.setPacing(quick());
    // Replaces the machine's port list: one entry has no description, the other is the panel's
    // pty, described as "Test UART".
    dlg.setSerialPorts({{QStringLiteral("/dev/ttyS0"), QString()},
                        {QString::fromStdString(panel.pty.slavePath), QStringLiteral("Test UART")}});
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    auto *ports = child<QComboBox>(&dlg, "portCombo");
    ports->setFocus();
    // End picks the last entry, the panel's pty, just as a user's keystroke would.
    QTest::keyClick(ports, Qt::Key_End);
    // An entry with a description shows the description, a dash and the path; one without shows
    // the bare path.
    QCOMPARE(ports->currentText(), QStringLiteral("Test UART — ") + QString::fromStdString(panel.pty.slavePath));
    QCOMPARE(ports->itemText(9), QStringLiteral("/dev/ttyS0"));
    // Picking a machine port leaves PORT at slot 3.
    QCOMPARE(iniInt(p, "COMM", "PORT"), 3);
    compileAndWait(dlg);
    QVERIFY2(dlg.protocol().succeeded(), qPrintable(logOf(dlg)));
    panel.stop = true;
    panel.thread.join();
    QVERIFY(panel.panel.burntImage().has_value());
}

// Builds main, which creates the application object and runs every test slot in order.
QTEST_MAIN(DownloadDlgTest)
#include "DownloadDlgTest.moc"
