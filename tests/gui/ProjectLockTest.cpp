// A project another running editor holds is not opened without asking
// (只读打开 / 仍然打开 / 取消); a read-only project is saved only under
// another name; a stale lock is taken over without a word, and the lock goes
// when another project opens.
#include "core/session/ProjectLock.h"
#include "core/io/Files.h"
#include "core/model/ProjectFile.h"
#include "gui/CGRIXDoc.h"
#include "gui/CMainFrame.h"
#include "gui/Commands.h"
#include "support/GuiFixture.h"

#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <unistd.h>

using namespace grix;
using namespace grix::gui;
using grix::test::Program;

namespace {
std::string local(const QString &path) { return QFile::encodeName(path).toStdString(); }
} // namespace

class ProjectLockTest : public QObject {
    Q_OBJECT
private slots:
    void openingALockedProject_data();
    void openingALockedProject();
};

void ProjectLockTest::openingALockedProject_data() {
    QTest::addColumn<bool>("live");      // the lock's editor still runs
    QTest::addColumn<QString>("answer"); // the button pressed
    QTest::newRow("live, 只读打开") << true << QStringLiteral("只读打开");
    QTest::newRow("live, 仍然打开") << true << QStringLiteral("仍然打开");
    QTest::newRow("live, 取消") << true << QStringLiteral("取消");
    QTest::newRow("stale") << false << QString();
}

void ProjectLockTest::openingALockedProject() {
    QFETCH(bool, live);
    QFETCH(QString, answer);
    Program p;
    const std::string path = local(p.writeProjectFile(QStringLiteral("P.grix"), 1));
    const std::string other = local(p.writeProjectFile(QStringLiteral("Q.grix"), 1));
    // A new project is open now, unlocked. The lock of another editor: the
    // parent process runs; a process number of this process with another
    // start time is a reused number, whose editor is gone.
    EditorIdentity holder{thisEditor().host, static_cast<long>(::getppid()), 0};
    if (!live) {
        holder = thisEditor();
        holder.processStart += 1;
    }
    QVERIFY(writeLock(path, holder).ok());
    const std::string theirLock = *readFile(lockPathFor(path));
    const std::string onDisk = *readFile(path);

    grix::test::BoxSeen seen;
    auto watcher = grix::test::answerNextBox(answer, seen);
    p.prompter.fileNames = {QFile::decodeName(QByteArray::fromStdString(path))};
    grix::test::triggerFromMenuBar(p, ID_FILE_OPEN);
    QCOMPARE(seen.asked, live);
    if (seen.asked)
        QCOMPARE(seen.offered,
                 (QStringList{QStringLiteral("只读打开"), QStringLiteral("仍然打开"), QStringLiteral("取消")}));

    if (answer == QStringLiteral("取消")) {
        QVERIFY(p.doc().projectPath != path);
        QCOMPARE(*readFile(lockPathFor(path)), theirLock);
        return;
    }
    QCOMPARE(p.doc().projectPath, path);
    if (answer == QStringLiteral("只读打开")) {
        QCOMPARE(*readFile(lockPathFor(path)), theirLock);
        // Saving asks for another name; the project itself stays as it is.
        grix::test::triggerFromMenuBar(p, ID_NEW_PICTURE);
        const QString elsewhere = p.path(QStringLiteral("elsewhere.grix"));
        p.prompter.fileNames = {elsewhere};
        grix::test::triggerFromMenuBar(p, ID_FILE_SAVE);
        QCOMPARE(p.prompter.fileTitles.constLast(), QStringLiteral("另存为..."));
        QCOMPARE(*readFile(path), onDisk);
        QCOMPARE(p.doc().projectPath, local(elsewhere));
        CProject saved;
        QVERIFY(readProject(local(elsewhere), p.doc().paths(), saved).ok());
        QCOMPARE(saved.pictureCount, 2);
        QVERIFY(!p.doc().modified);
        QCOMPARE(*readFile(lockPathFor(path)), theirLock);  // still theirs
        QVERIFY(fileExists(lockPathFor(local(elsewhere)))); // the new name is this editor's
        QVERIFY(!lockHolder(local(elsewhere)));
        return;
    }
    // Opened anyway, or a stale lock taken over: the lock is this editor's.
    QVERIFY(fileExists(lockPathFor(path)));
    QVERIFY(!lockHolder(path));
    // Another project opens: this one's lock goes, the other's comes.
    p.prompter.fileNames = {QFile::decodeName(QByteArray::fromStdString(other))};
    grix::test::triggerFromMenuBar(p, ID_FILE_OPEN);
    QCOMPARE(p.doc().projectPath, other);
    QVERIFY(!fileExists(lockPathFor(path)));
    QVERIFY(fileExists(lockPathFor(other)));
}

QTEST_MAIN(ProjectLockTest)
#include "ProjectLockTest.moc"
