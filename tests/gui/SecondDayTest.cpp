// The editor on a person's second day: input that was lost and the small
// surprises of a desktop editor, each walked through with input events on
// the real widgets (menus and their shortcuts, the canvas, dialogs answered
// through their buttons).
#include "core/app/ProgramFiles.h"
#include "core/download/Frames.h"
#include "core/download/PanelLink.h"
#include "core/io/Files.h"
#include "core/model/BitmapList.h"
#include "core/model/Extents.h"
#include "core/model/Organs.h"
#include "core/model/Project.h"
#include "core/settings/AlarmSettings.h"
#include "core/text/Gbk.h"
#include "gui/CGRIXDoc.h"
#include "gui/CGRIXView.h"
#include "gui/CMainFrame.h"
#include "gui/Commands.h"
#include "gui/download/CProjectDownloadDlg.h"
#include "support/Person.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <algorithm>

using namespace grix;
using namespace grix::gui;
using grix::test::child;
using grix::test::compileLog;
using grix::test::Person;
using grix::test::pressButton;
using grix::test::withShippedStyles;

namespace {

// The part of the desktop a window may take.
QRect desktop() { return QGuiApplication::primaryScreen()->availableGeometry(); }

// "新建工程" on the device and screen model that many entries below the
// first of their lists (keyboard on the combo boxes; the device first, as an
// integrated device holds the screen at the first model).
void newProjectOn(Person &u, int screenSteps, int deviceSteps) {
    u.chooseWithDialog(ID_FILE_NEW, [&](QWidget *modal) {
        for (auto [name, steps] : {std::pair{"deviceCombo", deviceSteps}, std::pair{"screenCombo", screenSteps}}) {
            auto *combo = child<QComboBox>(modal, name);
            QTest::mouseClick(combo, Qt::LeftButton);
            if (QWidget *popup = QApplication::activePopupWidget())
                QTest::keyClick(popup, Qt::Key_Escape);
            QTest::keyClick(combo, Qt::Key_Home);
            for (int i = 0; i < steps; ++i)
                QTest::keyClick(combo, Qt::Key_Down);
        }
        pressButton(modal, "okButton");
    });
}

// The texts of one column of a table.
QStringList column(QTableWidget *list, int c) {
    QStringList out;
    for (int row = 0; row < list->rowCount(); ++row)
        out << (list->item(row, c) ? list->item(row, c)->text() : QString());
    return out;
}

// A double click on a cell of the alarm list, then text typed into the
// in-place editor that opens and Return.
void typeAlarm(QTableWidget *list, int row, const QString &text) {
    const QPoint at = list->visualItemRect(list->item(row, 1)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    QLineEdit *editor = list->findChild<QLineEdit *>(QStringLiteral("alarmTextEditor"));
    QVERIFY(editor);
    QTest::keyClick(editor, Qt::Key_End);
    QTest::keyClick(editor, Qt::Key_Home, Qt::ShiftModifier);
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
}

// A widget's rectangle in desktop coordinates.
QRect onDesktop(const QWidget *w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); }

} // namespace

class SecondDayTest : public QObject {
    Q_OBJECT
private slots:
    void upDownTargetsAreShownNotTaken();
    void windowComesBackOnScreen();
    void recentListFollowsSaveAs();
    void dialogsSpeakChinese();
    void helpSaysWhenItCannotOpen();
    void zoomFitsTheWindowAndIsAlwaysShown();
    void newOrganFieldsAreAccepted_data();
    void newOrganFieldsAreAccepted();
    void newTextLandsAtTheClick_data();
    void newTextLandsAtTheClick();
    void alarmListKeepsWhatIsTyped();
    void alarmStartRuleNamesTheDevice_data();
    void alarmStartRuleNamesTheDevice();
    void alarmJumpFaultNamesTheDevice();
    void reportFromTheEditor();
    void listDialogsGrowAndRemember_data();
    void listDialogsGrowAndRemember();
    void downloadShowsItsDeviceAndWaits();
};

void SecondDayTest::upDownTargetsAreShownNotTaken() {
    Person u;
    u.newProject(1);
    CProject &p = u.doc().project();
    u.newPictures(2);
    QCOMPARE(p.pictureCount, 3);
    u.clickRow(u.view().pictureList(), 1);
    QCOMPARE(p.currentPicture, 2);
    auto *up = child<QLineEdit>(&u.view(), controlName(Control::UpPictureEdit));
    auto *down = child<QLineEdit>(&u.view(), controlName(Control::DownPictureEdit));
    // The chain the panel follows: picture 2 goes up to 1 and down to 3.
    QCOMPARE(up->text(), QStringLiteral("1"));
    QCOMPARE(down->text(), QStringLiteral("3"));
    // Typing is not taken, and the fields say what decides them.
    grix::test::retype(up, QStringLiteral("3"));
    u.key(Qt::Key_Return);
    grix::test::retype(down, QStringLiteral("1"));
    u.key(Qt::Key_Tab);
    QCOMPARE(up->text(), QStringLiteral("1"));
    QCOMPARE(down->text(), QStringLiteral("3"));
    QVERIFY(up->isReadOnly());
    QVERIFY(down->isReadOnly());
    QCOMPARE(getField(p.current()[0], header::upPicture), 1);
    QCOMPARE(getField(p.current()[0], header::downPicture), 3);
    for (QLineEdit *edit : {up, down})
        QVERIFY2(edit->toolTip().contains(QStringLiteral("画面顺序")), qPrintable(edit->toolTip()));
    auto *hint = child<QLabel>(&u.view(), "chainHint");
    QVERIFY(hint->isVisible());
    QVERIFY(hint->text().contains(QStringLiteral("画面顺序")));
    // The last picture leads down to itself.
    u.clickRow(u.view().pictureList(), 2);
    QCOMPARE(up->text(), QStringLiteral("2"));
    QCOMPARE(down->text(), QStringLiteral("3"));
}

void SecondDayTest::windowComesBackOnScreen() {
    auto dir = std::make_shared<grix::test::ProgramDir>();
    const QRect screen = desktop();
    {
        Person u(dir);
        u.newProject(1);
        u.frame().move(screen.topLeft() + QPoint(30, 20));
        u.frame().resize(1500, 950); // larger than this desktop
        QTest::qWait(20);
        u.prompter.buttons = {QMessageBox::No};
        u.choose(ID_APP_EXIT);
    }
    {
        Person v(dir);
        v.newProject(1);
        QTest::qWait(20);
        QVERIFY2(screen.contains(v.frame().frameGeometry()), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                                            .arg(v.frame().x())
                                                                            .arg(v.frame().y())
                                                                            .arg(v.frame().width())
                                                                            .arg(v.frame().height())));
        QVERIFY(screen.contains(onDesktop(v.frame().statusBar())));
        QVERIFY(screen.contains(onDesktop(v.view().organList())));
        // A window that fits comes back where and as it was.
        v.frame().move(screen.topLeft() + QPoint(20, 30));
        v.frame().resize(760, 520);
        QTest::qWait(20);
        v.prompter.buttons = {QMessageBox::No};
        v.choose(ID_APP_EXIT);
    }
    Person w(dir);
    QCOMPARE(w.frame().pos(), screen.topLeft() + QPoint(20, 30));
    QCOMPARE(w.frame().size(), QSize(760, 520));
}

void SecondDayTest::recentListFollowsSaveAs() {
    Person u;
    u.newProject(1);
    const QString first = u.dir->path(QStringLiteral("first.grix"));
    const QString second = u.dir->path(QStringLiteral("second.grix"));
    u.prompter.fileNames = {first};
    u.choose(ID_FILE_SAVE_AS);
    QAction *entry = u.frame().action(ID_RECENT_FIRST);
    QVERIFY2(entry, "no recent project after 另存为");
    QCOMPARE(entry->text(), first);
    u.prompter.fileNames = {second};
    u.choose(ID_FILE_SAVE_AS);
    QCOMPARE(u.menuCommand(ID_RECENT_FIRST)->text(), second);
    QCOMPARE(u.menuCommand(ID_RECENT_FIRST + 1)->text(), first);
}

void SecondDayTest::dialogsSpeakChinese() {
    Person u;
    u.newProject(1);
    const QString file = u.dir->path(QStringLiteral("named.grix"));
    // The save dialog of an untitled project, then 另存为 of a named one.
    u.prompter.fileNames = {file};
    u.choose(ID_FILE_SAVE);
    u.prompter.fileNames = {};
    u.choose(ID_FILE_SAVE_AS);
    u.prompter.fileNames = {};
    u.choose(ID_FILE_OPEN);
    QCOMPARE(u.prompter.fileFilters.size(), 3);
    for (const QString &filter : u.prompter.fileFilters)
        QCOMPARE(filter, QStringLiteral("GRIX 工程文件 (*.grix)"));
    // The name field starts empty, or with the project's own name.
    QCOMPARE(u.prompter.fileInitials, (QStringList{QString(), QStringLiteral("named.grix"), QString()}));
    // Message boxes carry the program's title.
    u.place(4, QPoint(20, 20));
    u.prompter.realBoxes = true;
    u.prompter.buttons = {QMessageBox::Cancel};
    u.choose(ID_FILE_NEW);
    QCOMPARE(u.prompter.boxTitles.size(), 1);
    QCOMPARE(u.prompter.boxTitles.value(0), QStringLiteral("ZUNTE字符屏画面编辑器"));
}

void SecondDayTest::helpSaysWhenItCannotOpen() {
    Person u;
    // A help file the desktop cannot open: no program to open it with.
    QFile chm(u.dir->path(QStringLiteral("GRIX.chm")));
    QVERIFY(chm.open(QIODevice::WriteOnly));
    chm.close();
    QTemporaryDir empty;
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", empty.path().toLocal8Bit());
    u.prompter.messages.clear();
    u.key(Qt::Key_F1);
    qputenv("PATH", path);
    QCOMPARE(u.prompter.messages.size(), 1);
    const QString said = u.prompter.messages.value(0);
    QVERIFY2(said.contains(u.dir->path(QStringLiteral("GRIX.chm"))), qPrintable(said));
    QVERIFY2(said.contains(QStringLiteral("xdg-utils")), qPrintable(said));
}

void SecondDayTest::zoomFitsTheWindowAndIsAlwaysShown() {
    Person u;
    u.newProject(1);
    auto *zoomPane = u.frame().statusBar()->findChild<QLabel *>(QStringLiteral("zoomPane"));
    QVERIFY2(zoomPane, "no zoom pane in the status bar");
    QCOMPARE(zoomPane->text(), QStringLiteral("100%"));
    u.frame().resize(1400, 900);
    QTest::qWait(20);
    auto *area = child<QScrollArea>(&u.view(), "canvasFrame");
    const QSize room = area->viewport()->size();
    // The largest zoom step at which the whole picture shows.
    int expected = 100;
    for (int z : CGRIXView::kZoomSteps)
        if (432 * z / 100 <= room.width() && 144 * z / 100 <= room.height())
            expected = z;
    QVERIFY2(expected >= 200, qPrintable(QStringLiteral("%1x%2").arg(room.width()).arg(room.height())));
    u.clickCanvas(QPoint(400, 140));
    u.key(Qt::Key_9, Qt::ControlModifier);
    QCOMPARE(u.view().zoom(), expected);
    QCOMPARE(area->horizontalScrollBar()->maximum(), 0);
    QCOMPARE(area->verticalScrollBar()->maximum(), 0);
    QCOMPARE(zoomPane->text(), QStringLiteral("%1%").arg(expected));
    // Back to 100 %, then fit from the 查看 menu.
    u.key(Qt::Key_0, Qt::ControlModifier);
    QCOMPARE(zoomPane->text(), QStringLiteral("100%"));
    u.choose(ID_ZOOM_FIT);
    QCOMPARE(u.view().zoom(), expected);
    // A window smaller than the picture at 100 % stays at 100 %.
    u.frame().resize(500, 400);
    QTest::qWait(20);
    u.choose(ID_ZOOM_FIT);
    QCOMPARE(u.view().zoom(), 100);
    QCOMPARE(zoomPane->text(), QStringLiteral("100%"));
}

void SecondDayTest::newOrganFieldsAreAccepted_data() {
    QTest::addColumn<int>("screen");
    QTest::addColumn<int>("tool");
    const char *const names[] = {"static", "dynamic", "data", "key", "lamp", "bar", "trend"};
    for (int screen : {0, 1})
        for (int tool = 0; tool < 7; ++tool)
            QTest::addRow("%s %s", screen == 0 ? "S192 2.25" : "S128 1:1", names[tool]) << screen << tool;
}

void SecondDayTest::newOrganFieldsAreAccepted() {
    QFETCH(int, screen);
    QFETCH(int, tool);
    Person u;
    newProjectOn(u, screen, 1);
    CProject &p = u.doc().project();
    QCOMPARE(p.screen.name, std::string(screen == 0 ? "S192" : "S128"));
    u.place(tool, QPoint(1, 1));
    QCOMPARE(p.organCount, 1);
    const std::string placed = p.current()[1];
    QStatusBar *bar = u.frame().statusBar();
    // Every field of the new organ, typed again as it shows and left by
    // Return and by Tab, is taken as it is.
    QList<QLineEdit *> edits;
    for (QLineEdit *edit : u.view().findChildren<QLineEdit *>())
        if (edit->isVisible() && edit->isEnabled() && !edit->isReadOnly() && edit->parentWidget() &&
            edit->parentWidget()->objectName() == QStringLiteral("CPropertyPanel"))
            edits << edit;
    QVERIFY(!edits.isEmpty());
    for (QLineEdit *edit : edits) {
        const QString shown = edit->text();
        for (int leave : {int(Qt::Key_Return), int(Qt::Key_Tab)}) {
            bar->clearMessage();
            // (Keys are sent for what a keyboard types; a Chinese text is only entered.)
            bool ascii = true;
            for (QChar c : shown)
                ascii = ascii && c.unicode() < 0x80;
            if (ascii) {
                grix::test::retype(edit, shown);
            } else {
                QTest::mouseClick(edit, Qt::LeftButton);
                QTest::keyClick(edit, Qt::Key_End);
            }
            u.key(leave);
            QVERIFY2(edit->text() == shown && bar->currentMessage().isEmpty(),
                     qPrintable(QStringLiteral("field %1: \"%2\" became \"%3\" (%4)")
                                    .arg(edit->objectName(), shown, edit->text(), bar->currentMessage())));
        }
    }
    // Lists show the value they hold.
    for (QComboBox *combo : u.view().findChildren<QComboBox *>())
        if (combo->isVisible() && combo->parentWidget() &&
            combo->parentWidget()->objectName() == QStringLiteral("CPropertyPanel"))
            QVERIFY2(combo->currentIndex() >= 0, qPrintable(combo->objectName()));
    QCOMPARE(QString::fromStdString(p.current()[1]), QString::fromStdString(placed));
}

void SecondDayTest::newTextLandsAtTheClick_data() {
    QTest::addColumn<int>("screen");
    QTest::addColumn<int>("tool");
    QTest::addColumn<int>("clickX");
    QTest::addColumn<int>("x"); // dots
    // S128 at 1:1 (128 dots, spacing 4): the placeholder is 64 dots wide.
    QTest::newRow("static at 80") << 1 << 0 << 80 << 80;
    QTest::newRow("dynamic at 98") << 1 << 1 << 98 << 96;
    QTest::newRow("static at 112") << 1 << 0 << 112 << 112;
    // S192 at 2.25 (432 pixels): 180 pixels are 80 dots.
    QTest::newRow("static at 180 px") << 0 << 0 << 180 << 80;
    // Too little room for one character: flush with the right edge.
    QTest::newRow("static at 120") << 1 << 0 << 120 << 112;
}

void SecondDayTest::newTextLandsAtTheClick() {
    QFETCH(int, screen);
    QFETCH(int, tool);
    QFETCH(int, clickX);
    QFETCH(int, x);
    Person u;
    newProjectOn(u, screen, 1);
    CProject &p = u.doc().project();
    QCOMPARE(p.screen.name, std::string(screen == 0 ? "S192" : "S128"));
    u.place(tool, QPoint(clickX, 20));
    QCOMPARE(p.organCount, 1);
    const std::string &organ = p.current()[1];
    QCOMPARE(getField(organ, organ::x), x);
    // The whole placeholder shows on the canvas.
    const OrganRect r = organRect(organ, p.screen, {});
    QVERIFY2(r.right <= p.screen.canvasWidth, qPrintable(QStringLiteral("right %1").arg(r.right)));
    QVERIFY(r.right - r.left >= 16); // one character at least
}

void SecondDayTest::alarmListKeepsWhatIsTyped() {
    Person u;
    u.newProject(1); // ZUNTE: alarms from M960
    CProject &p = u.doc().project();
    u.chooseWithDialog(ID_ALARM_SETTINGS, [&](QWidget *dialog) {
        auto *list = child<QTableWidget>(dialog, "alarmList");
        QCOMPARE(column(list, 1), QStringList{QString()});
        // Return ends the edit and keeps the text; the dialog stays.
        typeAlarm(list, 0, QStringLiteral("HIGH LEVEL"));
        QVERIFY(dialog->isVisible());
        QTRY_COMPARE(column(list, 1), (QStringList{QStringLiteral("HIGH LEVEL"), QString()}));
        // "添加报警" opens the row for a new alarm.
        pressButton(dialog, "addAlarmButton");
        QLineEdit *editor = list->findChild<QLineEdit *>(QStringLiteral("alarmTextEditor"));
        QVERIFY(editor);
        QTest::keyClicks(editor, QStringLiteral("LOW LEVEL"));
        QTest::keyClick(editor, Qt::Key_Return);
        QVERIFY(dialog->isVisible());
        QTRY_COMPARE(column(list, 1),
                     (QStringList{QStringLiteral("HIGH LEVEL"), QStringLiteral("LOW LEVEL"), QString()}));
        QCOMPARE(column(list, 0), (QStringList{QStringLiteral("M960"), QStringLiteral("M961"), QString()}));
        // "删除报警" takes the selected alarm; the next moves up.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0, 0)).center());
        pressButton(dialog, "deleteAlarmButton");
        QTRY_COMPARE(column(list, 1), (QStringList{QStringLiteral("LOW LEVEL"), QString()}));
        pressButton(dialog, "okButton");
    });
    QCOMPARE(parseAlarmSettings(p.alarmSettings).texts, std::vector<std::string>{"LOW LEVEL"});
}

void SecondDayTest::alarmStartRuleNamesTheDevice_data() {
    QTest::addColumn<int>("device");
    QTest::addColumn<QString>("name");
    QTest::newRow("一体化机") << 0 << QStringLiteral("一体化机");
    QTest::newRow("ZUNTE") << 1 << QStringLiteral("ZUNTE");
    QTest::newRow("西门子S7") << 2 << QStringLiteral("西门子S7");
}

void SecondDayTest::alarmStartRuleNamesTheDevice() {
    QFETCH(int, device);
    QFETCH(QString, name);
    Person u;
    u.newProject(device);
    CProject &p = u.doc().project();
    QCOMPARE(QString::fromStdString(gbkToUtf8Lossy(p.deviceName)), name);
    const QString message = name + QStringLiteral("报警关联地址必须能被16整除!");
    // The dialog refuses a start that is not a multiple of 16, and says so.
    u.chooseWithDialog(ID_ALARM_SETTINGS, [&](QWidget *dialog) {
        auto *start = child<QLineEdit>(dialog, "startEdit");
        grix::test::retype(start, QStringLiteral("33"));
        typeAlarm(child<QTableWidget>(dialog, "alarmList"), 0, QStringLiteral("A"));
        u.prompter.messages.clear();
        pressButton(dialog, "okButton");
        QVERIFY(dialog->isVisible());
        QCOMPARE(u.prompter.messages, QStringList{message});
        grix::test::retype(start, QStringLiteral("32"));
        pressButton(dialog, "okButton");
    });
    QCOMPARE(parseAlarmSettings(p.alarmSettings).start, 32);

    // A record that holds such a start (a file from before) fails the
    // compile with the same words.
    AlarmSettings s = parseAlarmSettings(p.alarmSettings);
    s.start = 33;
    p.alarmSettings = formatAlarmSettings(s);
    u.doc().edited("from an older file", kSettingsChanged);
    const QString log = compileLog(u);
    QVERIFY2(log.contains(message), qPrintable(log));
}

void SecondDayTest::alarmJumpFaultNamesTheDevice() {
    Person u(withShippedStyles());
    u.newProject(2); // 西门子S7
    // A function key that jumps to the alarm picture: the panel no longer
    // offers it, so it comes from an older file.
    u.place(3, QPoint(20, 20));
    QTest::mouseClick(child<QRadioButton>(&u.view(), controlName(Control::JumpRadio)), Qt::LeftButton); // 画面跳转
    setField(u.doc().project().current()[1], functionKey::jumpKind, 1);
    u.doc().edited("from an older file", kOrgansChanged);
    // The key gets a style of the key library through "按键样式".
    auto watcher = grix::test::onNextModal([&](QWidget *dialog) {
        u.clickRow(child<QTreeWidget>(dialog, "styleList"), 0);
        pressButton(dialog, "okButton");
    });
    QTest::mouseClick(child<QPushButton>(&u.view(), controlName(Control::KeyStyleButton)), Qt::LeftButton);
    u.activate();
    const QString log = compileLog(u);
    QVERIFY2(log.contains(QStringLiteral("错误:画面 1 元件 1 不能选择跳转报警画面,西门子S7不支持此功能!")),
             qPrintable(log));
}

void SecondDayTest::reportFromTheEditor() {
    Person u(withShippedStyles());
    u.newProject(1);
    u.place(4, QPoint(20, 20));
    u.place(0, QPoint(100, 60));
    const QString project = u.dir->path(QStringLiteral("plant.grix"));
    u.prompter.fileNames = {project};
    u.choose(ID_FILE_SAVE);
    const QString html = u.dir->path(QStringLiteral("plant.html"));
    u.prompter.fileNames = {html};
    u.choose(ID_EXPORT_REPORT);
    QCOMPARE(u.prompter.messages, QStringList{});
    QCOMPARE(u.prompter.fileTitles.last(), QStringLiteral("导出报告"));
    QCOMPARE(u.prompter.fileFilters.last(), QStringLiteral("HTML 报告 (*.html);;PDF 报告 (*.pdf)"));
    QCOMPARE(u.prompter.fileInitials.last(), QStringLiteral("plant.html"));
    // What grix-cli report writes for the saved project, byte for byte.
    const QString cliHtml = u.dir->path(QStringLiteral("cli.html"));
    QProcess cli;
    cli.start(QCoreApplication::applicationDirPath() + QStringLiteral("/grix-cli"),
              {QStringLiteral("--home"), QString::fromStdString(u.dir->dir()), QStringLiteral("report"), project,
               QStringLiteral("-o"), cliHtml});
    QVERIFY(cli.waitForFinished(60000));
    QVERIFY2(cli.exitCode() == 0, cli.readAllStandardError().constData());
    QFile a(html), b(cliHtml);
    QVERIFY(a.open(QIODevice::ReadOnly));
    QVERIFY(b.open(QIODevice::ReadOnly));
    const QByteArray written = a.readAll();
    QVERIFY(written.contains("<html"));
    const QByteArray expected = b.readAll();
    QVERIFY(written == expected);
    // A name ending in .pdf gives the PDF.
    const QString pdf = u.dir->path(QStringLiteral("plant.pdf"));
    u.prompter.fileNames = {pdf};
    u.choose(ID_EXPORT_REPORT);
    QFile p(pdf);
    QVERIFY(p.open(QIODevice::ReadOnly));
    QVERIFY(p.read(5) == "%PDF-");
    // A folder that is not there: said, and the editor goes on.
    const QString nowhere = u.dir->path(QStringLiteral("missing/plant.html"));
    u.prompter.fileNames = {nowhere};
    u.prompter.messages.clear();
    u.choose(ID_EXPORT_REPORT);
    QCOMPARE(u.prompter.messages.size(), 1);
    QVERIFY2(u.prompter.messages.value(0).contains(QStringLiteral("missing")),
             qPrintable(u.prompter.messages.value(0)));
}

void SecondDayTest::listDialogsGrowAndRemember_data() {
    QTest::addColumn<int>("command");
    QTest::addColumn<QString>("list");   // the widget that takes the room
    QTest::addColumn<QString>("closer"); // the button that closes the dialog
    QTest::newRow("工程下载") << int(ID_DOWNLOAD) << QStringLiteral("downloadLog") << QStringLiteral("2");
    QTest::newRow("元件工具箱") << int(ID_TOOLBOX) << QStringLiteral("styleList") << QStringLiteral("exitButton");
    QTest::newRow("报警设置") << int(ID_ALARM_SETTINGS) << QStringLiteral("alarmList")
                              << QStringLiteral("cancelButton");
    QTest::newRow("配方设定") << int(ID_RATION_SETTINGS) << QStringLiteral("rationGroup")
                              << QStringLiteral("cancelButton");
}

void SecondDayTest::listDialogsGrowAndRemember() {
    QFETCH(int, command);
    QFETCH(QString, list);
    QFETCH(QString, closer);
    auto dir = std::make_shared<grix::test::ProgramDir>();
    QSize grown;
    {
        Person u(dir);
        u.newProject(1);
        u.chooseWithDialog(command, [&](QWidget *dialog) {
            auto *view = dialog->findChild<QWidget *>(list);
            QVERIFY2(view, qPrintable(list));
            const QSize before = view->size();
            // As the window manager does when the border is dragged.
            dialog->resize(dialog->size() + QSize(160, 120));
            QTest::qWait(20);
            grown = dialog->size();
            QVERIFY2(view->width() >= before.width() + 100,
                     qPrintable(QStringLiteral("%1 -> %2").arg(before.width()).arg(view->width())));
            QVERIFY(view->height() >= before.height() + 60);
            pressButton(dialog, closer.toLatin1().constData());
        });
    }
    // The next run opens it at that size.
    Person v(dir);
    v.newProject(1);
    v.chooseWithDialog(command, [&](QWidget *dialog) {
        QCOMPARE(dialog->size(), grown);
        pressButton(dialog, closer.toLatin1().constData());
    });
}

void SecondDayTest::downloadShowsItsDeviceAndWaits() {
    auto dir = std::make_shared<grix::test::ProgramDir>();
    // A port whose far end stays silent: the panel never answers.
    auto pty = openPanelPty();
    QVERIFY(pty.ok());
    const BurnConstant key{0xA1, 0xB2, 0xC3, 0xD4, 0xE5};
    QVERIFY(writeFileAtomic(dir->file("download.ini"), "[PANEL]\r\nBURN=" + formatBurnConstant(key) +
                                                           "\r\n[PORTS]\r\nCOM3=" + pty->slavePath + "\r\n")
                .ok());
    QVERIFY(GrixSettings(dir->file("GRIX.INI")).setCommPort(3).ok());
    Person u(dir);
    u.newProject(1);
    u.chooseWithDialog(ID_DOWNLOAD, [&](QWidget *dialog) {
        auto *dlg = qobject_cast<CProjectDownloadDlg *>(dialog);
        QVERIFY(dlg);
        auto *path = child<QLabel>(dialog, "portPath");
        QVERIFY(path->isVisible());
        QVERIFY2(path->text().contains(QString::fromStdString(pty->slavePath)), qPrintable(path->text()));
        // Another slot shows its own device (none set here).
        auto *ports = child<QComboBox>(dialog, "portCombo");
        QTest::mouseClick(ports, Qt::LeftButton);
        if (QWidget *popup = QApplication::activePopupWidget())
            QTest::keyClick(popup, Qt::Key_Escape);
        QTest::keyClick(ports, Qt::Key_Up);
        QVERIFY(!path->text().contains(QString::fromStdString(pty->slavePath)));
        QTest::keyClick(ports, Qt::Key_Down);
        QVERIFY(path->text().contains(QString::fromStdString(pty->slavePath)));
        // While it waits for the panel the bar is busy, not standing at 0.
        pressButton(dialog, "compileButton");
        QVERIFY(grix::test::runUntil([&] { return dlg->protocol().running(); }));
        auto *bar = child<QProgressBar>(dialog, "progressBar");
        QCOMPARE(dlg->protocol().progress(), 0);
        QCOMPARE(bar->maximum(), 0); // Qt's busy indicator
        pressButton(dialog, "2");
    });
}

QTEST_MAIN(SecondDayTest)
#include "SecondDayTest.moc"
