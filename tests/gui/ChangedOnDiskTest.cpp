// A project changed on disk by another program since the editor read or
// wrote it is not overwritten by 保存工程 without asking.
#include "core/io/Files.h"
#include "core/model/ProjectFile.h"
#include "gui/CGRIXDoc.h"
#include "gui/CMainFrame.h"
#include "gui/Commands.h"
#include "support/GuiFixture.h"

#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <sys/stat.h>
#include <utime.h>

using namespace grix;
using namespace grix::gui;
using grix::test::Program;

class ChangedOnDiskTest : public QObject {
    Q_OBJECT
private slots:
    void saveAsksBeforeOverwriting_data();
    void saveAsksBeforeOverwriting();
};

void ChangedOnDiskTest::saveAsksBeforeOverwriting_data() {
    QTest::addColumn<QString>("change"); // what the other program does: "replace" or "touch"
    QTest::addColumn<QString>("answer"); // the button pressed, "" when no question is expected
    QTest::newRow("replaced, 覆盖") << "replace" << QStringLiteral("覆盖");
    QTest::newRow("replaced, 另存为") << "replace" << QStringLiteral("另存为");
    QTest::newRow("replaced, 取消") << "replace" << QStringLiteral("取消");
    QTest::newRow("only touched") << "touch" << QString();
}

void ChangedOnDiskTest::saveAsksBeforeOverwriting() {
    QFETCH(QString, change);
    QFETCH(QString, answer);
    Program p;
    const std::string path = QFile::encodeName(p.writeProjectFile(QStringLiteral("P.grix"), 1)).toStdString();
    grix::test::triggerFromMenuBar(p, ID_NEW_PICTURE); // the editor's own change
    if (change == QStringLiteral("replace")) {
        // Another program writes its own version (here: three pictures).
        CProject theirs;
        QVERIFY(readProject(path, p.doc().paths(), theirs).ok());
        theirs.addPicture(1);
        theirs.addPicture(2);
        QVERIFY(writeProject(path, theirs).ok());
    } else {
        struct utimbuf later {
            0, 12345
        };
        QVERIFY(::utime(path.c_str(), &later) == 0);
    }
    const std::string onDisk = *readFile(path);
    const QString elsewhere = p.path(QStringLiteral("elsewhere.grix"));
    p.prompter.fileNames = {elsewhere};

    grix::test::BoxSeen seen;
    auto watcher = grix::test::answerNextBox(answer, seen);
    grix::test::triggerFromMenuBar(p, ID_FILE_SAVE);
    QCOMPARE(seen.asked, !answer.isEmpty());
    CProject saved;
    if (answer.isEmpty() || answer == QStringLiteral("覆盖")) {
        if (seen.asked)
            QCOMPARE(seen.offered,
                     (QStringList{QStringLiteral("覆盖"), QStringLiteral("另存为"), QStringLiteral("取消")}));
        QVERIFY(!p.doc().modified);
        QVERIFY(readProject(path, p.doc().paths(), saved).ok());
        QCOMPARE(saved.pictureCount, 2); // the editor's version
        return;
    }
    QCOMPARE(*readFile(path), onDisk); // the other program's version stays
    if (answer == QStringLiteral("另存为")) {
        QCOMPARE(QFile::decodeName(QByteArray::fromStdString(p.doc().projectPath)), elsewhere);
        QVERIFY(readProject(p.doc().projectPath, p.doc().paths(), saved).ok());
        QCOMPARE(saved.pictureCount, 2);
        QVERIFY(!p.doc().modified);
    } else {
        QCOMPARE(p.doc().projectPath, path);
        QVERIFY(p.doc().modified);
    }
}

QTEST_MAIN(ChangedOnDiskTest)
#include "ChangedOnDiskTest.moc"
