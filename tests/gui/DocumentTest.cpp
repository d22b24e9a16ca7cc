// The document lifecycle: new, open, save, save as, the recent list and the
// prompts that protect unsaved work.
#include "core/io/Files.h"
#include "core/io/Profile.h"
#include "core/model/Organs.h"
#include "core/model/ProjectFile.h"
#include "gui/CGRIXApp.h"
#include "gui/CGRIXDoc.h"
#include "gui/CMainFrame.h"
#include "gui/CMruFile.h"
#include "gui/Commands.h"
#include "gui/ProjectFileNames.h"
#include "support/GuiFixture.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTimer>

using namespace grix;
using namespace grix::gui;
using grix::test::Program;
using grix::test::ProgramDir;
using grix::test::ScriptedPrompter;

namespace {
// Title prefix of the main frame; each title check strips Qt's "[*]" modified marker and then
// expects this prefix, " - " and either the project path or the untitled word.
const QString kTitle = QStringLiteral("ZUNTE字符屏画面编辑器");

} // namespace

// Each slot builds its own Program or ProgramDir, so no document, prompter script or settings file
// carries over from one slot to the next.
class DocumentTest : public QObject {
    Q_OBJECT
private slots:
    void fileNameRules_data();
    void fileNameRules();
    void newProjectCancelChangesNothing();
    void newProjectConfirmed();
    void openRefusesBadNamesAndReportsFailures();
    void openCompletes();
    void saveAppendsExtension_data();
    void saveAppendsExtension();
    void failedSaveKeepsModified();
    void recentList();
    void recentFileNumIsCapped();
    void recentMenuFollowsList();
    void promptsStopWhenSaveDoesNotHappen_data();
    void promptsStopWhenSaveDoesNotHappen();
    void closePrompt();
    void damagedSettingsRecordsAreToldAndKept();
    void newAndOpenPromptsOfferYesNoCancel_data();
    void newAndOpenPromptsOfferYesNoCancel();
    void droppedFiles();
};

// A name is a project name only when its last component ends in ".grix" in any letter case and has
// a stem before it. Every refused name gets ".grix" appended, so "/d/.grix" is refused and saved
// as "/d/.grix.grix".
void DocumentTest::fileNameRules_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("saved");
    QTest::newRow("plain") << "/d/a.grix" << true << "/d/a.grix";
    QTest::newRow("upper case") << "/d/PLANT.GRIX" << true << "/d/PLANT.GRIX";
    QTest::newRow("extension only") << "/d/.grix" << false << "/d/.grix.grix";
    QTest::newRow("other extension") << "/d/a.txt" << false << "/d/a.txt.grix";
    QTest::newRow("no extension") << "/d/plant" << false << "/d/plant.grix";
    QTest::newRow("further extension") << "/d/a.grix.bak" << false << "/d/a.grix.bak.grix";
    // The check looks at the file name only, so a directory ending in ".grix" does not make
    // "/d.grix/x" a project name.
    QTest::newRow("directory has the extension") << "/d.grix/x" << false << "/d.grix/x.grix";
}

// Across the rows, withProjectExtension leaves a name unchanged exactly when isProjectFileName
// accepts it, and appends the extension otherwise.
void DocumentTest::fileNameRules() {
    QFETCH(QString, name);
    QFETCH(bool, valid);
    QFETCH(QString, saved);
    QCOMPARE(isProjectFileName(name), valid);
    QCOMPARE(withProjectExtension(name), saved);
}

// Answering No to the unsaved question and then cancelling the new-project dialog must undo
// nothing and change nothing: indices, the edited organ, the modified flag, path, title and the
// settings file all stay as they were.
void DocumentTest::newProjectCancelChangesNothing() {
    Program p;
    // The written file is the document's project here, which the path and title checks at the end
    // depend on.
    const QString file = p.writeProjectFile(QStringLiteral("keep.grix"));
    p.doc().project().organs[0][1] = "edited";
    p.doc().modified = true;
    const int screen = p.doc().screenIndex;
    const int device = p.doc().deviceIndex;
    // Byte snapshot of the settings file. Cancelling must not write the last used screen and
    // device, which a confirmed new project does.
    const std::string ini = *readFile(p.dir.file("GRIX.INI"));

    // The scripted prompter answers the next message box with these buttons in order.
    p.prompter.buttons = {QMessageBox::No}; // go on without saving
    // The new-project dialog is modal, so the watcher clicks its cancel button when it appears; it
    // must stay alive until onFileNew returns.
    auto watcher = grix::test::onNextModal([](QWidget *modal) { grix::test::clickButton(modal, "cancelButton"); });
    p.doc().onFileNew();

    // The unsaved question comes before the dialog, which is why No is scripted first.
    QCOMPARE(p.prompter.messages.last(), QStringLiteral("当前工程未保存,新建工程前需要保存吗?"));
    QCOMPARE(p.doc().screenIndex, screen);
    QCOMPARE(p.doc().deviceIndex, device);
    QCOMPARE(p.doc().project().organs[0][1], std::string("edited"));
    QVERIFY(p.doc().modified);
    QCOMPARE(QString::fromStdString(p.doc().projectPath), file);
    QCOMPARE(p.frame().windowTitle().remove(QStringLiteral("[*]")), kTitle + QStringLiteral(" - ") + file);
    QCOMPARE(*readFile(p.dir.file("GRIX.INI")), ini);
}

// Before any project is open, the project commands are disabled. A confirmed new project is
// untitled and modified, starts at screen 0 and device 0, and enables them.
void DocumentTest::newProjectConfirmed() {
    Program p;
    QVERIFY(!p.frame().action(ID_FILE_SAVE_AS)->isEnabled());
    QVERIFY(!p.frame().action(ID_SCREEN_SETTINGS)->isEnabled());
    p.newProject();
    CGRIXDoc &doc = p.doc();
    QVERIFY(doc.projectOpen);
    QVERIFY(doc.modified);
    QVERIFY(doc.projectPath.empty());
    QCOMPARE(p.frame().windowTitle().remove(QStringLiteral("[*]")), kTitle + QStringLiteral(" - 未命名"));
    QCOMPARE(doc.screenIndex, 0);
    QCOMPARE(doc.deviceIndex, 0);
    // QVERIFY2 prints the command number, so a failing row names the action that stayed disabled.
    for (int command : {ID_FILE_SAVE, ID_FILE_SAVE_AS, ID_COPY_PICTURE, ID_NEW_PICTURE, ID_RATION_SETTINGS,
                        ID_SCREEN_SETTINGS, ID_PROJECT_SETTINGS, ID_ALARM_SETTINGS, ID_DOWNLOAD, ID_GRID})
        QVERIFY2(p.frame().action(command)->isEnabled(), qPrintable(QString::number(command)));
    // A new project has a single picture. openCompletes shows that delete picture is enabled only
    // with more than one.
    QVERIFY(!p.frame().action(ID_DELETE_PICTURE)->isEnabled());
    // The dialog's choices were written as the last used ones.
    ProfileFile ini(p.dir.file("GRIX.INI"));
    // The default of -1 tells a missing key apart from a written 0.
    QCOMPARE(ini.readInt("USER", "SCREEN", -1), 0);
    QCOMPARE(ini.readInt("USER", "DEVICE", -1), 0);
}

// Refused names give the invalid-file message without any read. A name that passes but fails to
// read gives the open-failure message and leaves the open project in place.
void DocumentTest::openRefusesBadNamesAndReportsFailures() {
    Program p;
    // Bad names never reach the reader and leave everything as it was.
    for (const char *bad : {".grix", "plant.txt"}) {
        // The scripted file name is what the open dialog returns.
        p.prompter.fileNames = {p.path(QString::fromLatin1(bad))};
        p.doc().onFileOpen();
        QCOMPARE(p.prompter.messages.last(), QStringLiteral("指定了无效的工程文件!"));
        QVERIFY(!p.doc().projectOpen);
    }
    // fileTitles records the title of every file dialog asked, here the open dialog.
    QCOMPARE(p.prompter.fileTitles.last(), QStringLiteral("打开工程"));

    const QString good = p.writeProjectFile(QStringLiteral("good.grix"));
    // The upper-case extension passes the name check, so this two-byte file reaches the reader and
    // fails there, unlike the refused names above.
    QVERIFY(writeFileAtomic(p.dir.file("broken.GRIX"), std::string("\x05\x00", 2)).ok());
    p.prompter.fileNames = {p.path(QStringLiteral("broken.GRIX"))};
    p.doc().onFileOpen();
    QCOMPARE(p.prompter.messages.last(), QStringLiteral("打开工程失败!"));
    QCOMPARE(QString::fromStdString(p.doc().projectPath), good);
    QCOMPARE(p.frame().windowTitle().remove(QStringLiteral("[*]")), kTitle + QStringLiteral(" - ") + good);
}

// Opens two projects in turn. Each open shows picture 1, clears modified, disables save until an
// edit and puts the file first in the recent list. Opening two then one makes delete picture go
// from enabled to disabled.
void DocumentTest::openCompletes() {
    Program p;
    const QString two = p.writeProjectFile(QStringLiteral("two.grix"), 2);
    const QString one = p.writeProjectFile(QStringLiteral("one.grix"), 1);
    // Unmodified, so the opens go straight to the file dialog without the unsaved question.
    p.doc().modified = false;
    for (const auto &[file, pictures] : {std::pair{two, 2}, std::pair{one, 1}}) {
        p.prompter.fileNames = {file};
        p.doc().onFileOpen();
        QCOMPARE(p.doc().project().pictureCount, pictures);
        QCOMPARE(p.doc().project().currentPicture, 1);
        QVERIFY(!p.doc().modified);
        QCOMPARE(p.frame().action(ID_DELETE_PICTURE)->isEnabled(), pictures > 1);
        QVERIFY(!p.frame().action(ID_FILE_SAVE)->isEnabled());
        QCOMPARE(p.frame().windowTitle().remove(QStringLiteral("[*]")), kTitle + QStringLiteral(" - ") + file);
        QCOMPARE(QString::fromStdString(p.doc().recentFiles.files[0]), file);
    }
}

// One row each for a missing extension, an upper-case extension kept as typed, and a further
// suffix that needs the extension appended again.
void DocumentTest::saveAppendsExtension_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("written");
    QTest::newRow("none") << "plant"
                          << "plant.grix";
    QTest::newRow("kept") << "plant.GRIX"
                          << "plant.GRIX";
    QTest::newRow("further") << "plant.grix.old"
                             << "plant.grix.old.grix";
}

// Follows one untitled project through a cancelled save, a named save, a titled save and a save
// as, checking the path, the file, the modified flag, the title and the recent list after the
// named save.
void DocumentTest::saveAppendsExtension() {
    QFETCH(QString, typed);
    QFETCH(QString, written);
    Program p;
    p.newProject();
    // Save of an untitled project asks for the name; cancel writes nothing.
    p.doc().onFileSave();
    QCOMPARE(p.prompter.fileTitles.last(), QStringLiteral("保存为"));
    QVERIFY(p.doc().modified);
    QVERIFY(p.doc().projectPath.empty());

    p.prompter.fileNames = {p.path(typed)};
    // onFileSave reports whether the file was written.
    QVERIFY(p.doc().onFileSave());
    QCOMPARE(QString::fromStdString(p.doc().projectPath), p.path(written));
    QVERIFY(QFile::exists(p.path(written)));
    QVERIFY(!p.doc().modified);
    QCOMPARE(p.frame().windowTitle().remove(QStringLiteral("[*]")), kTitle + QStringLiteral(" - ") + p.path(written));
    // The project named by the save is a recent project at once.
    QCOMPARE(p.doc().recentFiles.count, 1);
    QCOMPARE(QString::fromStdString(p.doc().recentFiles.files[0]), p.path(written));

    // A titled save writes without asking; save as always asks.
    p.doc().modified = true;
    QVERIFY(p.doc().onFileSave());
    // The count is still 2: the titled save above asked no dialog, and both recorded titles come
    // from the two untitled saves.
    QCOMPARE(p.prompter.fileTitles.size(), 2);
    p.prompter.fileNames = {p.path(QStringLiteral("copy"))};
    QVERIFY(p.doc().onFileSaveAs());
    QCOMPARE(p.prompter.fileTitles.last(), QStringLiteral("另存为..."));
    // Save as also appends the extension, so "copy" is written as "copy.grix".
    QCOMPARE(QString::fromStdString(p.doc().projectPath), p.path(QStringLiteral("copy.grix")));
    CProject read;
    // Reading the copy back with the program directory's libraries proves that save as wrote a
    // readable project.
    QVERIFY(readProject(p.dir.file("copy.grix"), ProgramPaths::inDirectory(p.dir.dir()), read).ok());
}

// A save as into a directory that does not exist returns false, shows exactly one message and
// keeps the modified flag. The chosen path still replaces the old one.
void DocumentTest::failedSaveKeepsModified() {
    Program p;
    p.newProject();
    const QString target = p.path(QStringLiteral("missing/dir/x.grix"));
    p.prompter.fileNames = {target};
    QVERIFY(!p.doc().onFileSaveAs());
    QVERIFY(p.doc().modified);
    QCOMPARE(p.prompter.messages.size(), 1); // the file error
    // The new path stays and the title names it.
    QCOMPARE(QString::fromStdString(p.doc().projectPath), target);
    QCOMPARE(p.frame().windowTitle().remove(QStringLiteral("[*]")), kTitle + QStringLiteral(" - ") + target);
}

// The recent list holds four entries, newest first. A name matching an entry in any letter case
// moves that entry to the top in the new spelling, and the fifth distinct name drops the oldest.
void DocumentTest::recentList() {
    ProgramDir dir;
    CMruFile mru;
    mru.iniPath = dir.file("GRIX.INI");
    for (const char *path : {"/p/a.grix", "/p/b.grix", "/p/c.grix", "/p/d.grix"})
        mru.add(path);
    QCOMPARE(mru.count, 4);
    QCOMPARE(mru.files[0], std::string("/p/d.grix"));
    // B.GRIX matches b.grix, so the entry moves up and takes the upper-case spelling instead of
    // becoming a second entry.
    mru.add("/p/B.GRIX"); // the same project in other letters moves to the top once
    const std::array<std::string, 4> moved{"/p/B.GRIX", "/p/d.grix", "/p/c.grix", "/p/a.grix"};
    QVERIFY(mru.files == moved);
    // The lower-case name matches the top entry, so neither the order nor the stored spelling
    // changes.
    mru.add("/p/b.grix"); // already at the top: nothing changes
    QVERIFY(mru.files == moved);
    mru.add("/p/e.grix"); // a fifth one drops the oldest
    const std::array<std::string, 4> dropped{"/p/e.grix", "/p/B.GRIX", "/p/d.grix", "/p/c.grix"};
    QVERIFY(mru.files == dropped);

    // A fresh list loaded from the same settings file sees the final order, so the adds above
    // wrote the file.
    CMruFile reread;
    reread.iniPath = mru.iniPath;
    reread.load();
    QCOMPARE(reread.count, 4);
    QVERIFY(reread.files == dropped);
    // clear also writes the file, as the empty load that follows shows.
    reread.clear();
    CMruFile cleared;
    cleared.iniPath = mru.iniPath;
    cleared.load();
    QCOMPARE(cleared.count, 0);
    QVERIFY(cleared.files[0].empty());
}

// A FileNum above four is capped at four on load. The fifth stored entry is ignored, and entry 4
// lands in slot 3.
void DocumentTest::recentFileNumIsCapped() {
    ProgramDir dir;
    QVERIFY(writeFileAtomic(dir.file("GRIX.INI"), "[RECENTLY]\r\nFileNum=7\r\n1=/a.grix\r\n2=/b.grix\r\n3=/c.grix\r\n"
                                                  "4=/d.grix\r\n5=/e.grix\r\n")
                .ok());
    CMruFile mru;
    mru.iniPath = dir.file("GRIX.INI");
    mru.load();
    QCOMPARE(mru.count, 4);
    QCOMPARE(mru.files[3], std::string("/d.grix"));
}

// The recent menu shows the list newest first, followed by the clear item. ID_RECENT_FIRST plus i
// opens entry i.
void DocumentTest::recentMenuFollowsList() {
    Program p;
    const QString a = p.writeProjectFile(QStringLiteral("a.grix"));
    const QString b = p.writeProjectFile(QStringLiteral("b.grix"));
    p.doc().modified = false;
    for (const QString &f : {a, b}) {
        p.prompter.fileNames = {f};
        p.doc().onFileOpen();
    }
    // The menu is found by its object name.
    auto *menu = p.frame().findChild<QMenu *>(QStringLiteral("recentMenu"));
    QStringList texts;
    for (QAction *act : menu->actions())
        texts << act->text();
    QCOMPARE(texts, (QStringList{b, a, QStringLiteral("清除最近工程")}));
    QVERIFY(p.frame().action(ID_RECENT_CLEAR)->isEnabled());

    // Opening the second entry (a) makes it the first.
    p.frame().action(ID_RECENT_FIRST + 1)->trigger();
    QCOMPARE(QString::fromStdString(p.doc().projectPath), a);
    QCOMPARE(p.frame().action(ID_RECENT_FIRST)->text(), a);

    // A vanished file fails like any read and stays in the list.
    QVERIFY(QFile::remove(b));
    p.frame().action(ID_RECENT_FIRST + 1)->trigger();
    QCOMPARE(p.prompter.messages.last(), QStringLiteral("打开工程失败!"));
    QCOMPARE(QString::fromStdString(p.doc().projectPath), a);
    // A failed open removes nothing from the list, and a stays the open project.
    QCOMPARE(p.doc().recentFiles.count, 2);

    // After a clear, only the clear item remains in the menu, and it is disabled.
    p.frame().action(ID_RECENT_CLEAR)->trigger();
    QCOMPARE(menu->actions().size(), 1);
    QVERIFY(!p.frame().action(ID_RECENT_CLEAR)->isEnabled());
}

// Answering "save" and then not saving (dialog cancelled, or the write failing)
// must leave the project as it was instead of discarding it.
void DocumentTest::promptsStopWhenSaveDoesNotHappen_data() {
    // Six rows: new, open and the first recent entry, each with a cancelled save dialog and with a
    // save that cannot be written.
    QTest::addColumn<int>("command");
    QTest::addColumn<bool>("failWrite");
    for (int c : {ID_FILE_NEW, ID_FILE_OPEN, ID_RECENT_FIRST})
        for (bool fail : {false, true})
            QTest::addRow("%d %s", c, fail ? "write fails" : "dialog cancelled") << c << fail;
}

// other is opened first, so the first recent entry names it. The new project is then the unsaved
// work that answering Yes tries to save.
void DocumentTest::promptsStopWhenSaveDoesNotHappen() {
    QFETCH(int, command);
    QFETCH(bool, failWrite);
    Program p;
    const QString other = p.writeProjectFile(QStringLiteral("other.grix"));
    p.prompter.fileNames = {other};
    p.doc().onFileOpen();
    p.newProject(); // untitled, modified
    p.doc().project().organs[0][1] = "unsaved work";

    p.prompter.buttons = {QMessageBox::Yes};
    if (command == ID_FILE_OPEN)
        p.prompter.fileNames.push_back(other);
    if (failWrite)
        p.prompter.fileNames.push_back(p.path(QStringLiteral("no/such/dir/x.grix")));
    // The number of file dialogs so far, to prove that a save dialog was asked after Yes.
    const qsizetype modalBefore = p.prompter.fileTitles.size();
    bool dialogOpened = false;
    // Catches a new-project dialog if one appears. dialogOpened staying false shows the command
    // stopped after the save did not happen.
    auto watcher = grix::test::onNextModal([&dialogOpened](QWidget *modal) {
        dialogOpened = true;
        grix::test::clickButton(modal, "cancelButton");
    });
    p.frame().action(command)->trigger();
    // Lets queued events and the modal watcher run before the checks.
    QTest::qWait(50);

    QVERIFY(!dialogOpened);
    QVERIFY(p.prompter.fileTitles.size() > modalBefore); // the save dialog was shown
    QVERIFY(p.doc().modified);
    QCOMPARE(p.doc().project().organs[0][1], std::string("unsaved work"));
    // Only a cancelled dialog leaves the path empty. A failed write keeps the chosen path, as
    // failedSaveKeepsModified shows.
    if (!failWrite) {
        QVERIFY(p.doc().projectPath.empty());
        QCOMPARE(p.frame().windowTitle().remove(QStringLiteral("[*]")), kTitle + QStringLiteral(" - 未命名"));
    }
}

// The prompts before new and open are answered on the real message box:
// Yes saves and goes on, No goes on without saving, Cancel keeps the project.
void DocumentTest::newAndOpenPromptsOfferYesNoCancel_data() {
    // Six rows: new and open, each with Yes, No and Cancel, named in words.
    QTest::addColumn<int>("command");
    QTest::addColumn<int>("answer");
    for (int c : {ID_FILE_NEW, ID_FILE_OPEN})
        for (auto a : {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel})
            QTest::addRow("%s %s", c == ID_FILE_NEW ? "new" : "open",
                          a == QMessageBox::Yes  ? "yes"
                          : a == QMessageBox::No ? "no"
                                                 : "cancel")
                << c << static_cast<int>(a);
}

// With realBoxes set, the prompter shows an actual message box and presses the scripted button, so
// the offered buttons are recorded too.
void DocumentTest::newAndOpenPromptsOfferYesNoCancel() {
    QFETCH(int, command);
    QFETCH(int, answer);
    Program p;
    const QString other = p.writeProjectFile(QStringLiteral("other.grix"), 2);
    const QString mine = p.writeProjectFile(QStringLiteral("mine.grix"));
    const std::string savedBefore = *readFile(mine.toStdString());
    // A changed header of picture 1 is the unsaved work. Yes must write it to mine.grix, and No
    // must leave the file as it was.
    p.doc().project().organs[0][0] = makeHeader(1, 1, 0, "unsaved work");
    p.doc().setModified();

    p.prompter.realBoxes = true;
    p.prompter.buttons = {static_cast<QMessageBox::StandardButton>(answer)};
    if (command == ID_FILE_OPEN)
        p.prompter.fileNames = {other};
    // The message box comes first; the character-screen dialog is confirmed.
    bool screenDialog = false;
    // Polls every 10 ms and confirms only the modal named CScreenDlg. Other modals, such as the
    // message box, are left alone.
    QTimer screenWatcher;
    QObject::connect(&screenWatcher, &QTimer::timeout, [&screenDialog] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || modal->objectName() != QStringLiteral("CScreenDlg"))
            return;
        screenDialog = true;
        grix::test::clickButton(modal, "okButton");
    });
    screenWatcher.start(10);
    // The command goes through the menu bar, the same route a user takes.
    grix::test::triggerFromMenuBar(p, command);
    QTest::qWait(30);

    const QString question = command == ID_FILE_NEW ? QStringLiteral("当前工程未保存,新建工程前需要保存吗?")
                                                    : QStringLiteral("当前工程未保存,打开工程前需要保存吗?");
    // value(0) gives an empty string when no message was asked, so a missing prompt fails the
    // comparison instead of the test crashing.
    QCOMPARE(p.prompter.messages.value(0), question);
    QCOMPARE(p.prompter.offered.value(0), QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    const std::string savedAfter = *readFile(mine.toStdString());
    if (answer == QMessageBox::Cancel) {
        QVERIFY(!screenDialog);
        QVERIFY(p.doc().modified);
        QCOMPARE(p.doc().project().organs[0][0], makeHeader(1, 1, 0, "unsaved work"));
        QCOMPARE(QString::fromStdString(p.doc().projectPath), mine);
        QCOMPARE(savedAfter, savedBefore);
        return;
    }
    // Yes wrote the changes before going on; No left the file as it was.
    QCOMPARE(savedAfter != savedBefore, answer == QMessageBox::Yes);
    if (command == ID_FILE_NEW) {
        QVERIFY(screenDialog);
        QVERIFY(p.doc().projectPath.empty());
    } else {
        QCOMPARE(QString::fromStdString(p.doc().projectPath), other);
        QCOMPARE(p.doc().project().pictureCount, 2);
    }
}

// A ration or alarm record that does not parse is reported when the project
// opens, and survives the settings dialogs confirmed without an edit and a
// save byte for byte.
void DocumentTest::damagedSettingsRecordsAreToldAndKept() {
    // Builds a project whose ration and alarm records do not parse, saves it, opens it from
    // another project, and checks the two reports, their order and the character each one names.
    Program p;
    p.newProject(3);
    const std::string ration = "000a0000g00000"; // 'g' is the 9th character
    const std::string alarm = std::string("02"
                                          "0"
                                          "0000"
                                          "00"
                                          "08"
                                          "10") +
                              "02A1" + "09AB"; // runs out at 18
    p.doc().project().rationSettings = ration;
    p.doc().project().alarmSettings = alarm;
    const QString file = p.path(QStringLiteral("damaged.grix"));
    p.prompter.fileNames = {file};
    // The bytes saved here are the reference for the final save.
    QVERIFY(p.doc().onFileSaveAs());
    const std::string saved = *readFile(file.toStdString());

    p.newProject(3);
    // No discards the second new project when the open asks.
    p.prompter.buttons = {QMessageBox::No};
    p.prompter.messages.clear();
    p.prompter.fileNames = {file};
    grix::test::triggerFromMenuBar(p, ID_FILE_OPEN);
    QCOMPARE(QString::fromStdString(p.doc().projectPath), file);
    // Exactly two damaged-record messages, ration first, each naming its record and the character
    // where parsing stopped.
    const QStringList told = p.prompter.messages.filter(QStringLiteral("记录已损坏"));
    QCOMPARE(told.size(), 2);
    QVERIFY2(told[0].contains(QStringLiteral("配方设定")) && told[0].contains(QStringLiteral("第 9 个字符")),
             qPrintable(told[0]));
    QVERIFY2(told[1].contains(QStringLiteral("报警列表设定")) && told[1].contains(QStringLiteral("第 18 个字符")),
             qPrintable(told[1]));

    // Each settings dialog is confirmed with OK and no edit. The records must stay byte for byte,
    // and the project must not become modified.
    for (int command : {ID_RATION_SETTINGS, ID_ALARM_SETTINGS}) {
        auto watcher = grix::test::onNextModal([](QWidget *modal) { grix::test::clickButton(modal, "okButton"); });
        grix::test::triggerFromMenuBar(p, command);
    }
    QCOMPARE(p.doc().project().rationSettings, ration);
    QCOMPARE(p.doc().project().alarmSettings, alarm);
    QVERIFY(!p.doc().modified);
    // The flag is forced so that Save writes. The file must match the first save exactly.
    p.doc().modified = true;
    grix::test::triggerFromMenuBar(p, ID_FILE_SAVE);
    QCOMPARE(*readFile(file.toStdString()), saved);
}

// close returns false when the prompt keeps the program running. The frame's visibility shows it
// did.
void DocumentTest::closePrompt() {
    {
        // Cancelling the save dialog keeps the program running (mended).
        Program p;
        p.newProject();
        p.prompter.buttons = {QMessageBox::Yes};
        // Yes with no scripted file name cancels the save dialog, so the close is refused.
        QVERIFY(!p.frame().close());
        QCOMPARE(p.prompter.messages.last(), QStringLiteral("当前工程未保存,退出工程前需要保存吗?"));
        QVERIFY(p.frame().isVisible());
        // Cancel keeps it running; No closes without saving.
        p.prompter.buttons = {QMessageBox::Cancel};
        QVERIFY(!p.frame().close());
        p.prompter.buttons = {QMessageBox::No};
        // No closes without saving.
        QVERIFY(p.frame().close());
    }
    {
        // A titled project without changes closes at once and tops the recent list.
        Program p;
        const QString a = p.writeProjectFile(QStringLiteral("a.grix"));
        // z goes in first, so a being on top afterwards shows that closing a titled project adds
        // it to the recent list.
        p.doc().recentFiles.add("/elsewhere/z.grix");
        QVERIFY(p.frame().close());
        // With no changes there is nothing to ask.
        QVERIFY(p.prompter.messages.isEmpty());
        QCOMPARE(QString::fromStdString(p.doc().recentFiles.files[0]), a);
    }
}

// A dropped list opens its first name that ends in ".grix" in any case. If none does, the
// open-failure message is shown and the current project stays.
void DocumentTest::droppedFiles() {
    Program p;
    const QString a = p.writeProjectFile(QStringLiteral("a.grix"));
    p.newProject(); // untitled and modified
    // Only a name ending in ".grix" (any case) opens; the first one wins.
    p.doc().openDropped({p.path(QStringLiteral("notes.txt")), p.path(QStringLiteral("x.grix.txt"))});
    QCOMPARE(p.prompter.messages.last(), QStringLiteral("打开工程失败!"));
    QVERIFY(p.doc().projectPath.empty());

    // Yes and then a cancelled save dialog keeps the unsaved project (mended).
    p.prompter.buttons = {QMessageBox::Yes};
    // notes.txt is skipped and a is chosen. Yes with no file name cancels the save, so the
    // untitled project stays modified.
    p.doc().openDropped({p.path(QStringLiteral("notes.txt")), a});
    QCOMPARE(p.prompter.messages.last(), QStringLiteral("当前工程未保存,打开工程前需要保存吗?"));
    QVERIFY(p.doc().projectPath.empty());
    QVERIFY(p.doc().modified);

    p.prompter.buttons = {QMessageBox::No};
    // An upper-case copy of a shows that the dropped-name check ignores case. No then opens it
    // without saving.
    const QString upper = p.path(QStringLiteral("B.GRIX"));
    QVERIFY(QFile::copy(a, upper));
    p.doc().openDropped({upper});
    QCOMPARE(QString::fromStdString(p.doc().projectPath), upper);
    QVERIFY(!p.doc().modified);
    QCOMPARE(p.frame().windowTitle().remove(QStringLiteral("[*]")), kTitle + QStringLiteral(" - ") + upper);
}

// QTEST_MAIN supplies main, which creates the application and runs every private slot. The moc
// include is needed because the class with Q_OBJECT is declared in this source file.
QTEST_MAIN(DocumentTest)
#include "DocumentTest.moc"
