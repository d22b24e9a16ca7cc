// The "检查" dock: shown from the view menu, refreshed by a compile and by
// its button; a double click on a finding shows the picture and selects the
// organ.
#include "core/model/Organs.h"
#include "core/text/Fields.h"
#include "gui/CGRIXDoc.h"
#include "gui/CGRIXView.h"
#include "gui/CMainFrame.h"
#include "gui/download/CProjectDownloadDlg.h"
#include "gui/insight/CInsightDock.h"
#include "support/GuiFixture.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QTreeWidget>

using namespace grix;
using namespace grix::gui;
using grix::test::child;
using grix::test::clickButton;
using grix::test::Program;

class InsightDockTest : public QObject {
    Q_OBJECT
private slots:
    void compileFillsTheListAndDoubleClickShowsTheOrgan();
    void checkButtonRunsOnDemand();
    void canvasStaysWholeWhenTheDockOpens();
    void changedProjectMakesFindingsStaleAndDoubleClickChecksAnew();
};

namespace {

QAction *viewMenuAction(CMainFrame &frame, const QString &text) {
    for (QAction *menu : frame.menuBar()->actions())
        if (menu->text() == QStringLiteral("查看(&V)"))
            for (QAction *a : menu->menu()->actions())
                if (a->text() == text)
                    return a;
    return nullptr;
}

// Picture 2 of an open two-picture project gets a data display that does not
// compile (nine digits) and an empty static text.
void breakPictureTwo(Program &p) {
    CProject &project = p.doc().project();
    PictureSlots &records = project.organs[1];
    records[1] = makeOrganRecord(project, OrganType::DataDisplay, 0, 0);
    setField(records[1], dataDisplay::digits, 9);
    records[2] = makeOrganRecord(project, OrganType::StaticInfo, 0, 32);
    setStaticText(records[2], "");
    setField(records[0], header::organCount, 2);
    setSelected(records[1], false);
    setSelected(records[2], false);
}

CInsightDock *openDock(Program &p) {
    const QString path = p.writeProjectFile(QStringLiteral("a.grix"), 2);
    p.doc().openPath(path.toStdString());
    auto *dock = child<CInsightDock>(&p.frame(), "InsightDock");
    if (dock->isVisible())
        qFatal("the dock starts hidden");
    QAction *show = viewMenuAction(p.frame(), QStringLiteral("检查窗口(&L)"));
    if (!show)
        qFatal("no view menu entry");
    show->trigger();
    return dock;
}

} // namespace

void InsightDockTest::compileFillsTheListAndDoubleClickShowsTheOrgan() {
    Program p;
    p.frame().show();
    CInsightDock *dock = openDock(p);
    QVERIFY(dock->isVisible());
    auto *list = child<QTreeWidget>(dock, "InsightList");
    QCOMPARE(list->topLevelItemCount(), 0);
    QCOMPARE(child<QLabel>(dock, "InsightSummary")->text(), QStringLiteral("没有发现问题。"));

    breakPictureTwo(p);
    CProjectDownloadDlg dlg(p.doc());
    dlg.show();
    clickButton(&dlg, "compileButton");
    QTRY_VERIFY(child<QPushButton>(&dlg, "compileButton")->isEnabled());
    dlg.close();

    QCOMPARE(list->topLevelItemCount(), 1);
    QTreeWidgetItem *row = list->topLevelItem(0);
    QCOMPARE(row->text(0), QStringLiteral("L050"));
    QCOMPARE(row->text(1), QStringLiteral("警告"));
    QCOMPARE(row->text(2), QStringLiteral("2"));
    QCOMPARE(row->text(3), QStringLiteral("2"));
    QCOMPARE(child<QLabel>(dock, "InsightSummary")->text(), QStringLiteral("发现 1 处问题。"));

    QCOMPARE(p.doc().project().currentPicture, 1);
    const QPoint at = list->visualItemRect(row).center();
    // A double click as the window system delivers it: press, release, double click, release.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, at);
    QTRY_COMPARE(p.doc().project().currentPicture, 2);
    QTRY_VERIFY(isSelected(p.doc().project().current()[2]));
    QVERIFY(!isSelected(p.doc().project().current()[1]));
    QCOMPARE(p.doc().project().focusOrgan, 2);
}

void InsightDockTest::checkButtonRunsOnDemand() {
    Program p;
    p.frame().show();
    CInsightDock *dock = openDock(p);
    auto *list = child<QTreeWidget>(dock, "InsightList");
    QCOMPARE(list->topLevelItemCount(), 0);
    breakPictureTwo(p);
    QTest::mouseClick(child<QPushButton>(dock, "InsightRun"), Qt::LeftButton);
    QCOMPARE(list->topLevelItemCount(), 1);
    QCOMPARE(list->topLevelItem(0)->text(0), QStringLiteral("L050"));
    // Hidden again through the same menu entry.
    viewMenuAction(p.frame(), QStringLiteral("检查窗口(&L)"))->trigger();
    QVERIFY(!dock->isVisible());
}

void InsightDockTest::canvasStaysWholeWhenTheDockOpens() {
    // The window grows by what the dock takes instead of squeezing the picture.
    Program p;
    p.frame().show();
    QVERIFY(QTest::qWaitForWindowExposed(&p.frame()));
    auto *area = child<QScrollArea>(&p.frame(), "canvasFrame");
    QTRY_VERIFY(area->viewport()->height() >= area->widget()->height());
    const int before = p.frame().height();
    CInsightDock *dock = openDock(p);
    QVERIFY(dock->isVisible());
    QTRY_VERIFY(p.frame().height() > before);
    QTRY_VERIFY(area->viewport()->height() >= area->widget()->height());
}

void InsightDockTest::changedProjectMakesFindingsStaleAndDoubleClickChecksAnew() {
    Program p;
    p.frame().show();
    CInsightDock *dock = openDock(p);
    // Picture 2: a data display, an empty text (L050, organ 2), a lamp.
    breakPictureTwo(p);
    {
        CProject &project = p.doc().project();
        PictureSlots &records = project.organs[1];
        records[3] = makeOrganRecord(project, OrganType::IndicatorLamp, 96, 0);
        setSelected(records[3], false);
        setField(records[0], header::organCount, 3);
    }
    QTest::mouseClick(child<QPushButton>(dock, "InsightRun"), Qt::LeftButton);
    auto *list = child<QTreeWidget>(dock, "InsightList");
    auto *summary = child<QLabel>(dock, "InsightSummary");
    QCOMPARE(list->topLevelItemCount(), 1);
    QCOMPARE(list->topLevelItem(0)->text(3), QStringLiteral("2"));
    const QString fresh = summary->text();
    auto doubleClick = [&](QTreeWidgetItem *row) {
        const QPoint at = list->visualItemRect(row).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, at);
    };
    doubleClick(list->topLevelItem(0));
    QTRY_COMPARE(p.doc().project().currentPicture, 2);
    QCOMPARE(summary->text(), fresh); // showing a picture changes nothing

    // The data display goes: the empty text is organ 1 now, the lamp organ 2.
    auto *view = p.frame().findChild<CGRIXView *>();
    QVERIFY(view);
    CCanvas *canvas = view->canvas();
    QTest::mouseClick(canvas, Qt::LeftButton, {}, QPoint(4, 4));
    QTRY_VERIFY(isSelected(p.doc().project().current()[1]));
    QTest::keyClick(canvas, Qt::Key_Delete);
    QCOMPARE(p.doc().project().organCount, 2);
    QCOMPARE(organType(p.doc().project().current()[2]), 4);

    // The finding still names organ 2: it is marked stale, not trusted.
    QTRY_VERIFY(summary->text() != fresh);
    QVERIFY(list->topLevelItem(0)->font(4).italic());
    QVERIFY(summary->text().contains(QStringLiteral("检查")));

    // A double click checks anew and shows the organ the finding is about now.
    doubleClick(list->topLevelItem(0));
    QTRY_VERIFY(isSelected(p.doc().project().current()[1]));
    QVERIFY(!isSelected(p.doc().project().current()[2]));
    QCOMPARE(list->topLevelItemCount(), 1);
    QCOMPARE(list->topLevelItem(0)->text(3), QStringLiteral("1"));
    QVERIFY(!list->topLevelItem(0)->font(4).italic());
    QCOMPARE(summary->text(), fresh);
}

QTEST_MAIN(InsightDockTest)
#include "InsightDockTest.moc"
