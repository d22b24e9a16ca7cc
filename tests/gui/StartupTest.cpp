// Start-up: the library check, GRIX.reg, the tip and the command-line project.
#include "core/io/Files.h"
#include "gui/CGRIXApp.h"
#include "gui/CGRIXDoc.h"
#include "gui/CMainFrame.h"
#include "gui/CTipDlg.h"
#include "support/GuiFixture.h"

#include <QCheckBox>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QTest>

using namespace grix;
using namespace grix::gui;
using grix::test::ProgramDir;
using grix::test::ScriptedPrompter;

class StartupTest : public QObject {
    Q_OBJECT
private slots:
    void missingLibraryEndsWithItsMessage_data();
    void missingLibraryEndsWithItsMessage();
    void startsAndWritesRegistryScriptOnce();
    void tipShownUntilHidden();
    void commandLineProjectOpensWhenShown();
};

// Each row names the libraries deleted from a fresh program directory and the single message
// expected. With both device.lib and lamp.lib gone, only the lamp.lib message is expected, so
// start-up reports one missing library and stops.
void StartupTest::missingLibraryEndsWithItsMessage_data() {
    QTest::addColumn<QStringList>("missing");
    QTest::addColumn<QString>("message");
    QTest::newRow("user") << QStringList{"user.lib"} << QStringLiteral("未找到user.lib!");
    QTest::newRow("lamp and device") << QStringList{"device.lib", "lamp.lib"} << QStringLiteral("未找到lamp.lib!");
    QTest::newRow("screen") << QStringList{"screen.lib"} << QStringLiteral("未找到screen.lib!");
}

// The program directory starts with every library. Deleting the listed ones must make initInstance
// return 1 after exactly one message, with no main window created.
void StartupTest::missingLibraryEndsWithItsMessage() {
    QFETCH(QStringList, missing);
    QFETCH(QString, message);
    ProgramDir dir;
    // A false result would mean the file was never there, and the row would then prove nothing.
    for (const QString &name : missing)
        QVERIFY(QFile::remove(dir.path(name)));
    ScriptedPrompter prompter;
    CGRIXApp app(&prompter);
    QCOMPARE(app.initInstance({QStringLiteral("--home"), QString::fromStdString(dir.dir())}), 1);
    QCOMPARE(prompter.messages, QStringList{message});
    QVERIFY(app.frame() == nullptr); // no window was created
}

// The first start writes GRIX.reg. Its content is then replaced with "kept", and a second start in
// the same directory must leave those bytes untouched, so an existing script is not rewritten.
void StartupTest::startsAndWritesRegistryScriptOnce() {
    ProgramDir dir;
    {
        ScriptedPrompter prompter;
        CGRIXApp app(&prompter);
        QCOMPARE(app.initInstance({QStringLiteral("--home"), QString::fromStdString(dir.dir())}), 0);
        QVERIFY(app.frame()->isVisible());
        // Qt's "[*]" modified-marker placeholder is stripped so that the comparison does not
        // depend on the window's modified state.
        QCOMPARE(app.frame()->windowTitle().remove(QStringLiteral("[*]")), QStringLiteral("ZUNTE字符屏画面编辑器"));
        // The window belongs to the installed desktop entry (name and icon).
        QCOMPARE(QGuiApplication::desktopFileName(), QStringLiteral("org.grix.Grix"));
        QVERIFY(prompter.messages.isEmpty());
    }
    const std::string reg = dir.file("GRIX.reg");
    QVERIFY(fileExists(reg));
    QVERIFY(readFile(reg)->starts_with("Windows Registry Editor Version 5.00"));
    QVERIFY(writeFileAtomic(reg, "kept").ok());
    ScriptedPrompter prompter;
    CGRIXApp again(&prompter);
    QCOMPARE(again.initInstance({QStringLiteral("--home"), QString::fromStdString(dir.dir())}), 0);
    QCOMPARE(*readFile(reg), std::string("kept"));
}

// Removing GRIX.INI lets the tip appear. The watcher ticks the hide box and closes the tip. Once
// the first application is gone, GRIX.INI must hold HIDE=1, and the second start must read hideTip
// as 1 and open no dialog.
void StartupTest::tipShownUntilHidden() {
    ProgramDir dir;
    QVERIFY(QFile::remove(dir.path(QStringLiteral("GRIX.INI"))));
    bool shown = false;
    // The watcher answers only the next modal dialog. shown becomes true only if that dialog has
    // the tip's object name and title.
    auto watcher = grix::test::onNextModal([&shown](QWidget *modal) {
        shown = modal->objectName() == QStringLiteral("CTipDlg") && modal->windowTitle() == QStringLiteral("提示");
        auto *check = modal->findChild<QCheckBox *>(QStringLiteral("hideTipCheck"));
        QVERIFY(check && !check->isChecked());
        QCOMPARE(check->text(), QStringLiteral("不再提示"));
        check->setChecked(true);
        grix::test::clickButton(modal, "closeButton");
    });
    {
        ScriptedPrompter prompter;
        CGRIXApp app(&prompter);
        QCOMPARE(app.initInstance({QStringLiteral("--home"), QString::fromStdString(dir.dir())}), 0);
        // QTRY_VERIFY keeps processing events until shown is set or the macro times out.
        QTRY_VERIFY(shown);
    }
    QVERIFY(readFile(dir.file("GRIX.INI"))->find("HIDE=1") != std::string::npos);
    ScriptedPrompter prompter;
    CGRIXApp app(&prompter);
    QCOMPARE(app.initInstance({QStringLiteral("--home"), QString::fromStdString(dir.dir())}), 0);
    QCOMPARE(app.document()->hideTip, 1);
    // The 300 ms wait gives a tip the chance to appear, so the null check below means none was
    // opened.
    QTest::qWait(300);
    QVERIFY(QApplication::activeModalWidget() == nullptr);
}

// A new project is saved under a name without the .grix extension. The second start receives that
// path as its first argument and must open it, name it in the title and fill both status panes.
void StartupTest::commandLineProjectOpensWhenShown() {
    ProgramDir dir;
    const QString project = dir.path(QStringLiteral("line.project")); // no extension check here
    {
        ScriptedPrompter prompter;
        CGRIXApp app(&prompter);
        QCOMPARE(app.initInstance({QStringLiteral("--home"), QString::fromStdString(dir.dir())}), 0);
        CGRIXDoc &doc = *app.document();
        // The watcher confirms the dialog that File New opens.
        auto watcher = grix::test::onNextModal([](QWidget *modal) { grix::test::clickButton(modal, "okButton"); });
        doc.onFileNew();
        prompter.fileNames = {project};
        QVERIFY(doc.onFileSaveAs());
        // Save As appended ".grix" to the chosen name, so the file is renamed back to the bare
        // path handed to the second start.
        QVERIFY(QFile::rename(project + QStringLiteral(".grix"), project));
    }
    ScriptedPrompter prompter;
    CGRIXApp app(&prompter);
    // The project path comes before --home, so its position among the arguments does not stop it
    // from being opened.
    QCOMPARE(app.initInstance({project, QStringLiteral("--home"), QString::fromStdString(dir.dir())}), 0);
    CGRIXDoc &doc = *app.document();
    // If opening fails, the prompter's messages, joined with '|', explain why.
    QVERIFY2(doc.projectOpen, qPrintable(prompter.messages.join(QLatin1Char('|'))));
    QCOMPARE(QString::fromStdString(doc.projectPath), project);
    QCOMPARE(app.frame()->windowTitle().remove(QStringLiteral("[*]")),
             QStringLiteral("ZUNTE字符屏画面编辑器 - ") + project);
    // The screen pane shows the model stored in the project. The coordinate pane shows its text
    // for a point outside the drawing area, because the pointer has not entered it.
    QCOMPARE(app.frame()->findChild<QLabel *>(QStringLiteral("screenPane"))->text(),
             QStringLiteral("显示器型号: S192"));
    QCOMPARE(app.frame()->findChild<QLabel *>(QStringLiteral("coordinatePane"))->text(),
             QStringLiteral("屏绘区坐标: 此点不在屏绘区"));
}

QTEST_MAIN(StartupTest)
#include "StartupTest.moc"
