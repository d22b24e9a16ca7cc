// The main frame: menus, tool bars, enable rules without a project, the
// organ tool bar toggle and the status panes.
#include "gui/CGRIXDoc.h"
#include "gui/CMainFrame.h"
#include "gui/Commands.h"
#include "support/GuiFixture.h"

#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QToolBar>

#include <set>

using namespace grix;
using namespace grix::gui;
using grix::test::Program;

// Each private slot runs as its own QtTest case, and each one builds its own Program, so no menu,
// tool bar or document state carries over from one test to the next.
class MainFrameTest : public QObject {
    Q_OBJECT
private slots:
    void menusAndShortcuts();
    void toolBarsAndIcons();
    void enableRulesWithoutProject();
    void organBarToggle();
    void statusPanes();
    void dialogCommands();
};

void MainFrameTest::menusAndShortcuts() {
    Program p;
    QStringList titles;
    // The menu bar's actions come in left-to-right order, so titles.first() is the leftmost
    // top-level menu.
    for (QAction *menu : p.frame().menuBar()->actions())
        titles << menu->text();
    QCOMPARE(titles.first(), QStringLiteral("工程(&P)"));
    QVERIFY(titles.contains(QStringLiteral("工程设置(&F)")));
    QVERIFY(titles.contains(QStringLiteral("元件设计(&O)")));
    QMenu *project = p.frame().menuBar()->actions().first()->menu();
    // Index 10 counts every action of the first menu, separators included, so a separator or entry
    // added above the recent-project item shifts it.
    QCOMPARE(project->actions().at(10)->text(), QStringLiteral("最近工程")); // the eleventh item
    // Each command's full action text; after a tab is the key text that the menu shows, while the
    // select-all entry carries its keys inside the label itself.
    const std::pair<int, const char *> texts[] = {
        {ID_FILE_NEW, "新建工程(&N)\tCtrl+N"},
        {ID_FILE_OPEN, "打开工程(&O)...\tCtrl+O"},
        {ID_FILE_SAVE, "保存工程(&S)\tCtrl+S"},
        {ID_FILE_SAVE_AS, "另存为(&A)..."},
        {ID_SYSTEM_MANAGE, "系统管理(&M)\tCtrl+M"},
        {ID_SCREEN_SETTINGS, "字符屏设置(&Z)"},
        {ID_EDIT_UNDO, "撤消(&U)\tCtrl+Z"},
        {ID_SELECT_ALL, "全选    CTRL + A"},
        {ID_ORGAN_BAR, "元件设计栏(&O)"},
        {ID_GRID, "显示网格点(&G)"},
        {ID_APP_EXIT, "退出(&X)"},
        {ID_RECENT_CLEAR, "清除最近工程"},
    };
    for (const auto &[command, text] : texts)
        QCOMPARE(p.frame().action(command)->text(), QString::fromUtf8(text));
    // Key text after a tab only labels the entry and does not set QAction::shortcut, so the bound
    // shortcut of the four commands is compared on its own.
    for (const auto &[command, keys] : {std::pair{ID_FILE_NEW, "Ctrl+N"}, std::pair{ID_FILE_OPEN, "Ctrl+O"},
                                        std::pair{ID_FILE_SAVE, "Ctrl+S"}, std::pair{ID_SYSTEM_MANAGE, "Ctrl+M"}})
        QCOMPARE(p.frame().action(command)->shortcut(), QKeySequence(QString::fromLatin1(keys)));
}

void MainFrameTest::toolBarsAndIcons() {
    Program p;
    QToolBar *main = p.frame().mainToolBar();
    QCOMPARE(main->windowTitle(), QStringLiteral("工具栏"));
    QCOMPARE(p.frame().organToolBar()->windowTitle(), QStringLiteral("元件栏"));
    // The buttons by their command numbers (the simulator's command has none).
    QStringList order;
    // Each main-bar action becomes one token: "|" for a separator, its command number when data()
    // holds one, or else its object name, as for the simulator button.
    for (QAction *a : main->actions())
        order << (a->isSeparator()      ? QStringLiteral("|")
                  : a->data().isValid() ? QString::number(a->data().toInt())
                                        : a->objectName());
    // Joining the tokens compares the whole layout at once, so a button that is moved, added or
    // removed fails here.
    QCOMPARE(
        order.join(QLatin1Char(' ')),
        QStringLiteral("32771 32772 32773 | 57635 57634 57637 57643 57644 32781 | 32791 32792 32793 32794 | "
                       "32795 32796 32797 32798 | 32837 32801 32802 | 32799 32809 32808 | 32803 | 33104 simulate"));
    // Every button has its own 16 x 16 image; menus show the main bar's images.
    std::set<qint64> images;
    std::size_t count = 0;
    // The two bars are checked together, so an image may not be shared between a main-bar button
    // and an organ-bar button either.
    QList<QAction *> buttons = main->actions() + p.frame().organToolBar()->actions();
    for (QAction *a : buttons) {
        if (a->isSeparator())
            continue;
        ++count;
        // Rendering at 16 x 16 both checks that the icon exists at that size and gives the pixel
        // bytes to hash.
        const QImage image = a->icon().pixmap(16, 16).toImage();
        QVERIFY2(!image.isNull() && image.size() == QSize(16, 16), qPrintable(a->objectName()));
        // Images are told apart by a hash of their pixels: equal images give equal hashes, so the
        // set's size counts distinct images.
        images.insert(static_cast<qint64>(qHashBits(image.constBits(), static_cast<size_t>(image.sizeInBytes()))));
        // Main-bar actions must show their icon in menus; only actions whose parent is the organ
        // bar are exempt.
        QVERIFY(a->isIconVisibleInMenu() || a->parent() == p.frame().organToolBar());
    }
    // Separators are skipped above, so this counts only real buttons on the two bars.
    QCOMPARE(count, static_cast<std::size_t>(26 + 8)); // the main bar with 点阵预览 and 仿真, the organ bar
    QCOMPARE(images.size(), count);                    // all different
    QVERIFY(p.frame().action(ID_SCREEN_SETTINGS)->icon().isNull()); // no button, no image
}

void MainFrameTest::enableRulesWithoutProject() {
    Program p;
    // Without a project only these commands, which create, open or manage, are enabled; every
    // command in the next list is disabled.
    for (int command : {ID_FILE_NEW, ID_FILE_OPEN, ID_TOOLBOX, ID_SYSTEM_MANAGE, ID_ORGAN_BAR})
        QVERIFY2(p.frame().action(command)->isEnabled(), qPrintable(QString::number(command)));
    for (int command : {ID_FILE_SAVE, ID_FILE_SAVE_AS, ID_PROJECT_SETTINGS, ID_SCREEN_SETTINGS, ID_RATION_SETTINGS,
                        ID_ALARM_SETTINGS, ID_DOWNLOAD, ID_COPY_PICTURE, ID_NEW_PICTURE, ID_DELETE_PICTURE,
                        ID_RECENT_CLEAR, ID_GRID, ID_TOOL_STATIC, ID_TOOL_TREND})
        QVERIFY2(!p.frame().action(command)->isEnabled(), qPrintable(QString::number(command)));
    // The save flag follows the modified flag.
    p.newProject();
    // Each change of the flag is followed by refreshFlags, and the save action is checked after
    // each call, off and then on.
    p.doc().modified = false;
    p.doc().refreshFlags();
    QVERIFY(!p.frame().action(ID_FILE_SAVE)->isEnabled());
    p.doc().modified = true;
    p.doc().refreshFlags();
    QVERIFY(p.frame().action(ID_FILE_SAVE)->isEnabled());
    // Choosing a drawing tool checks it and only it.
    p.frame().action(ID_TOOL_LAMP)->trigger();
    QVERIFY(p.frame().action(ID_TOOL_LAMP)->isChecked());
    QVERIFY(!p.frame().action(ID_TOOL_STATIC)->isChecked());
    // The grid toggle is checked once a project exists, and one trigger clears it.
    QVERIFY(p.frame().action(ID_GRID)->isChecked());
    p.frame().action(ID_GRID)->trigger();
    QVERIFY(!p.frame().action(ID_GRID)->isChecked());
}

void MainFrameTest::organBarToggle() {
    Program p;
    QAction *toggle = p.frame().action(ID_ORGAN_BAR);
    // The organ bar starts shown with its toggle checked.
    QVERIFY(toggle->isChecked());
    toggle->trigger();
    QVERIFY(!p.frame().organToolBar()->isVisible());
    QVERIFY(!toggle->isChecked());
    // The frame's own organBarVisible must agree with the widget and the check mark.
    QVERIFY(!p.frame().organBarVisible());
    toggle->trigger();
    QVERIFY(p.frame().organToolBar()->isVisible());
    QVERIFY(toggle->isChecked());
    // Closed some other way: the check mark follows when the menu opens.
    p.frame().organToolBar()->hide();
    QMenu *view = nullptr;
    for (QAction *m : p.frame().menuBar()->actions())
        if (m->text() == QStringLiteral("查看(&V)"))
            view = m->menu();
    QVERIFY(view);
    // Emitting aboutToShow directly runs the menu's update without showing a popup.
    emit view->aboutToShow();
    QVERIFY(!toggle->isChecked());
    toggle->trigger();
    QVERIFY(p.frame().organToolBar()->isVisible());
}

void MainFrameTest::statusPanes() {
    Program p;
    auto *coordinate = grix::test::child<QLabel>(&p.frame(), "coordinatePane");
    // The coordinate pane has a fixed width of 182 and is blank before any point is reported.
    QCOMPARE(coordinate->width(), 182);
    QVERIFY(coordinate->text().isEmpty());
    p.doc().showCoordinate(12, 340);
    QCOMPARE(coordinate->text(), QStringLiteral("屏绘区坐标: (12,340)"));
    // A negative x is reported as a point outside the drawing area, with text instead of numbers.
    p.doc().showCoordinate(-1, 5);
    QCOMPARE(coordinate->text(), QStringLiteral("屏绘区坐标: 此点不在屏绘区"));
    // newProject(1) starts a project on the second comm device, ZUNTE, which the device pane then
    // names along with the screen model.
    p.newProject(1);
    QCOMPARE(grix::test::child<QLabel>(&p.frame(), "devicePane")->text(), QStringLiteral("设备型号: ZUNTE"));
    QCOMPARE(grix::test::child<QLabel>(&p.frame(), "screenPane")->text(), QStringLiteral("显示器型号: S192"));
    QVERIFY(coordinate->text().isEmpty()); // cleared by the dialog
}

void MainFrameTest::dialogCommands() {
    Program p;
    p.newProject();
    p.doc().modified = false; // as after a save
    const std::pair<int, const char *> dialogs[] = {
        {ID_PROJECT_SETTINGS, "工程设置"}, {ID_RATION_SETTINGS, "配方设置"}, {ID_ALARM_SETTINGS, "报警设置"},
        {ID_DOWNLOAD, "工程下载"},         {ID_TOOLBOX, "元件工具箱"},
    };
    // Each command's dialog is opened, its title recorded and the dialog rejected; the watcher is
    // made before trigger, because trigger only returns once the modal dialog closes.
    for (const auto &[command, title] : dialogs) {
        QString seen;
        // The watcher lives to the end of this loop pass and acts on the next modal dialog only.
        auto watcher = grix::test::onNextModal([&seen](QWidget *modal) {
            seen = modal->windowTitle();
            static_cast<QDialog *>(modal)->reject();
        });
        QVERIFY(p.frame().action(command)->isEnabled());
        p.frame().action(command)->trigger();
        QCOMPARE(seen, QString::fromUtf8(title));
    }
    QVERIFY(!p.doc().modified); // looking is not changing
}

QTEST_MAIN(MainFrameTest)
#include "MainFrameTest.moc"
