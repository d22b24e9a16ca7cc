// The help command: the help file in the program directory when there is
// one, else the user's manual in the desktop's browser.
#include "core/app/ProgramHome.h"
#include "gui/CMainFrame.h"
#include "support/GuiFixture.h"

#include <QAction>
#include <QDesktopServices>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QUrl>

using grix::test::Program;

// Stands in for the desktop's browser.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl &url) { urls << url; }
};

class HelpTest : public QObject {
    Q_OBJECT
private slots:
    void helpFileElseManual();
};

namespace {
void triggerHelpFromMenuBar(grix::gui::CMainFrame &frame) {
    for (QAction *menu : frame.menuBar()->actions()) {
        if (menu->text() != QStringLiteral("帮助(&H)"))
            continue;
        for (QAction *item : menu->menu()->actions())
            if (item->text() == QStringLiteral("GRIX帮助(F1)"))
                return item->trigger();
    }
    QFAIL("no help command in the menu bar");
}
} // namespace

void HelpTest::helpFileElseManual() {
    UrlCatcher browser;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &browser, "open");
    Program p;

    // No GRIX.chm beside the program: the manual of this build, if it has one.
    const std::string manual = grix::manualPath(grix::executableDir());
    triggerHelpFromMenuBar(p.frame());
    if (manual.empty()) {
        QVERIFY(browser.urls.isEmpty());
        QCOMPARE(p.prompter.messages.last(), QStringLiteral("未找到帮助文件 ") + p.path(QStringLiteral("GRIX.chm")));
    } else {
        QCOMPARE(browser.urls.size(), 1);
        QCOMPARE(browser.urls.last(), QUrl::fromLocalFile(QString::fromStdString(manual)));
    }

    // A help file in the program directory wins.
    QFile chm(p.path(QStringLiteral("GRIX.chm")));
    QVERIFY(chm.open(QIODevice::WriteOnly));
    chm.close();
    triggerHelpFromMenuBar(p.frame());
    QCOMPARE(browser.urls.last(), QUrl::fromLocalFile(p.path(QStringLiteral("GRIX.chm"))));
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
}

QTEST_MAIN(HelpTest)
#include "HelpTest.moc"
