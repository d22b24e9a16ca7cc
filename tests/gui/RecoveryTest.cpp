// Recovery copies in the editor: offered at start through the dialog, and
// taken back after the real editor was killed in the middle of its edits.
#include "core/session/Recovery.h"
#include "core/io/Files.h"
#include "core/model/ProjectFile.h"
#include "core/session/ProjectLock.h"
#include "gui/CGRIXApp.h"
#include "gui/CGRIXDoc.h"
#include "gui/CMainFrame.h"
#include "gui/recovery/CRecoveryDlg.h"
#include "support/GuiFixture.h"

#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace grix;
using namespace grix::gui;
using grix::test::Program;
using grix::test::ScriptedPrompter;

namespace {

// A copy of `project` left by an editor that has ended.
void leaveCopy(const std::string &folder, const std::string &projectBytes, const std::string &projectPath,
               int pictures) {
    // The copy is written in a forked child so that the process that made it has ended by the time
    // the second editor starts, which makes the copy one from an editor that is gone.
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(CRecoveryFile(folder).write(projectBytes, projectPath, pictures).ok() ? 0 : 1);
    int status = 0;
    // Reaping the child confirms it has ended, and an exit code of 0 means the write reported
    // success.
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// Starts another editor on `home` with its recovery copies in `state`, and
// runs `answer` on the recovery dialog.
std::unique_ptr<CGRIXApp> startWith(ScriptedPrompter &prompter, const std::string &home, const QString &state,
                                    std::function<void(QWidget *)> answer, bool &offered) {
    // The new editor takes its recovery folder from this variable; the test builds the same folder
    // as state plus "/grix/recovery" so it can inspect it.
    qputenv("XDG_STATE_HOME", QFile::encodeName(state));
    // The watcher is set up before the editor is built so that it catches a modal shown during
    // start-up. `offered` turns true only when that modal is the recovery dialog. Otherwise
    // runUntil gives up after ten seconds and the caller's check of `offered` fails.
    auto watcher = grix::test::onNextModal([&offered, answer](QWidget *modal) {
        offered = qobject_cast<CRecoveryDlg *>(modal) != nullptr;
        answer(modal);
    });
    auto app = std::make_unique<CGRIXApp>(&prompter);
    if (app->initInstance({QStringLiteral("--home"), QString::fromStdString(home)}) != 0)
        qFatal("start-up failed");
    grix::test::runUntil([&offered] { return offered; }, std::chrono::seconds(10));
    // Lets the events that follow the dialog's answer be handled before the test inspects the
    // editor.
    QApplication::processEvents();
    return app;
}

// An unreadable or missing file yields an empty string, so the polling on the info file keeps
// waiting instead of failing.
std::string textOf(const std::string &path) {
    auto text = readFile(path);
    return text ? *text : std::string();
}

} // namespace

class RecoveryTest : public QObject {
    Q_OBJECT
private slots:
    void dialogAnswers_data();
    void dialogAnswers();
    void killedEditorsEditsComeBack_data();
    void killedEditorsEditsComeBack();
};

void RecoveryTest::dialogAnswers_data() {
    QTest::addColumn<QString>("answer");
    // The Return key on the list stands for the dialog's default choice, while the other two rows
    // click a button found by its object name.
    QTest::newRow("Return takes 恢复") << QStringLiteral("return");
    QTest::newRow("放弃") << QStringLiteral("discardButton");
    QTest::newRow("以后再说") << QStringLiteral("laterButton");
}

void RecoveryTest::dialogAnswers() {
    QFETCH(QString, answer);
    Program p;
    const QString path = p.writeProjectFile(QStringLiteral("工程.grix"), 1);
    const std::string local = QFile::encodeName(path).toStdString();
    // The bytes on disk before the test starts, compared at the end to show that declining the
    // copy leaves the project file as it was.
    const std::string saved = *readFile(local);
    // The copy holds three pictures where the file holds one.
    p.doc().project().addPicture(1);
    p.doc().project().addPicture(2);
    p.doc().project().commitPicture();
    const QString state = p.path(QStringLiteral("other-state"));
    const std::string folder = QFile::encodeName(state).toStdString() + "/grix/recovery";
    // The copy is recorded with 3 pictures, which the dialog shows in column 3.
    leaveCopy(folder, formatProject(p.doc().project()), local, 3);

    ScriptedPrompter prompter;
    QStringList row;
    bool offered = false;
    auto app = startWith(
        prompter, p.dir.dir(), state,
        [&](QWidget *modal) {
            auto *list = modal->findChild<QTreeWidget *>(QStringLiteral("copyList"));
            // The first row is read before answering, because the answer closes the dialog.
            for (int c = 0; c < 4; ++c)
                row << list->topLevelItem(0)->text(c);
            if (answer == QStringLiteral("return"))
                QTest::keyClick(list, Qt::Key_Return);
            else
                QTest::mouseClick(modal->findChild<QPushButton *>(answer), Qt::LeftButton);
        },
        offered);
    QVERIFY(offered);
    QCOMPARE(row.value(0), QStringLiteral("工程.grix"));
    QCOMPARE(row.value(1), path);
    QCOMPARE(row.value(3), QStringLiteral("3"));
    CGRIXDoc &doc = *app->document();
    // Taken after the answer: Return should leave no orphaned copy, "later" should keep one for a
    // later start, and "discard" should remove it.
    const auto left = orphanedCopies(folder);
    if (answer == QStringLiteral("return")) {
        QVERIFY(doc.projectOpen);
        QCOMPARE(doc.project().pictureCount, 3);
        QCOMPARE(doc.projectPath, local); // under its own path, not the copy's
        QVERIFY(doc.modified);
        QVERIFY(app->frame()->windowTitle().contains(path));
        QVERIFY(left.empty()); // the copy is this editor's now
        // After recovery, the copy sits under this process's pid, which is what makes it this
        // editor's own.
        QVERIFY(fileExists(folder + "/editor-" + std::to_string(::getpid()) + ".grix"));
        QVERIFY(!doc.recentFiles.files.empty() && doc.recentFiles.files[0] == local);
    } else {
        QVERIFY(!doc.projectOpen);
        QCOMPARE(left.size(), std::size_t(answer == QStringLiteral("laterButton") ? 1 : 0));
        QCOMPARE(*readFile(local), saved); // the project file is untouched
    }
}

void RecoveryTest::killedEditorsEditsComeBack_data() {
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGKILL") << SIGKILL;
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGHUP") << SIGHUP;
}

void RecoveryTest::killedEditorsEditsComeBack() {
    QFETCH(int, signal);
    Program p;
    const QString path = p.writeProjectFile(QStringLiteral("P.grix"), 1);
    // The fixture's editor, which wrote the project, steps aside: the driver
    // is the editor of this project, not a second one.
    ::unlink(lockPathFor(QFile::encodeName(path).toStdString()).c_str());
    const QString state = p.path(QStringLiteral("editor-state"));
    const std::string folder = QFile::encodeName(state).toStdString() + "/grix/recovery";

    QProcess editor;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_STATE_HOME"), state);
    // The driver runs with no display, so it uses the offscreen platform.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    editor.setProcessEnvironment(env);
    editor.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The project starts with one picture and the driver makes five edits, so the test expects 6
    // pictures in the copy and after recovery.
    editor.start(QStringLiteral(GRIX_EDIT_DRIVER),
                 {QStringLiteral("--home"), QString::fromStdString(p.dir.dir()), QStringLiteral("--journal"),
                  p.path(QStringLiteral("journal")), QStringLiteral("--edits"), QStringLiteral("5"), path});
    QVERIFY(editor.waitForStarted());
    QByteArray out;
    // Output is gathered until the driver prints "idle", its sign that the edits are done. Data is
    // collected across reads because a line may come in pieces.
    QVERIFY(grix::test::runUntil([&] {
        out += editor.readAllStandardOutput();
        return out.contains("idle\n");
    }));
    // The driver's info file is named after its pid, like the copies.
    const std::string info = folder + "/editor-" + std::to_string(editor.processId()) + ".info";
    // SIGKILL cannot be caught, so the test first waits until the editor's own write shows all 6
    // pictures before it sends the signal.
    if (signal == SIGKILL) // only what the editor wrote on its own comes back
        QVERIFY(grix::test::runUntil([&] { return textOf(info).find("pictures 6\n") != std::string::npos; }));
    ::kill(static_cast<pid_t>(editor.processId()), signal);
    QVERIFY(editor.waitForFinished());
    // For SIGTERM and SIGHUP, the test expects the editor to handle the signal and exit normally
    // with code 0.
    if (signal != SIGKILL) {
        QCOMPARE(editor.exitStatus(), QProcess::NormalExit);
        QCOMPARE(editor.exitCode(), 0);
    }

    ScriptedPrompter prompter;
    bool offered = false;
    auto app = startWith(
        prompter, p.dir.dir(), state,
        [](QWidget *modal) {
            // Return accepts the copy, the same as the first row of the dialog test.
            QTest::keyClick(modal->findChild<QTreeWidget *>(QStringLiteral("copyList")), Qt::Key_Return);
        },
        offered);
    QVERIFY(offered);
    CGRIXDoc &doc = *app->document();
    QVERIFY(doc.projectOpen);
    QCOMPARE(doc.project().pictureCount, 6);
    // The stored path is in local encoding and is decoded so it can be compared with the QString
    // path given to the driver.
    QCOMPARE(QFile::decodeName(QByteArray::fromStdString(doc.projectPath)), path);
    QVERIFY(doc.modified);
}

QTEST_MAIN(RecoveryTest)
#include "RecoveryTest.moc"
