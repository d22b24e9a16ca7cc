// Editing a picture with the mouse, the keys and the edit commands: placing
// organs with the tools, selecting, dragging, the rubber band, nudging with
// one undo step, and the commands' enable flags.
#include "core/model/Extents.h"
#include "core/model/Organs.h"
#include "gui/CGRIXDoc.h"
#include "gui/CGRIXView.h"
#include "gui/CMainFrame.h"
#include "gui/Commands.h"
#include "gui/property/CPropertyPanel.h"
#include "support/GuiFixture.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>

using namespace grix;
using namespace grix::gui;
using grix::test::Program;

namespace {

int fieldOf(const CProject &p, int slot, OrganField f) {
    return getField(p.current()[static_cast<std::size_t>(slot)], f);
}

bool selectedAt(const CProject &p, int slot) { return isSelected(p.current()[static_cast<std::size_t>(slot)]); }

// Lets the editor's queued update run: canvas, enable flags, save flag.
void waitTick(const CProject &) { QTest::qWait(5); }

struct Editor {
    Program program;
    CGRIXView *view = nullptr;
    CCanvas *canvas = nullptr;
    Editor() {
        program.newProject(3);
        view = program.frame().view();
        canvas = view->canvas();
    }
    CProject &p() { return program.doc().project(); }
    QAction *action(int id) { return program.frame().action(id); }
    // Arms a tool from its command and clicks on the canvas.
    void place(int toolCommand, QPoint at) {
        action(toolCommand)->trigger();
        QTest::mouseMove(canvas, at);
        QTest::mouseClick(canvas, Qt::LeftButton, {}, at);
    }
    // The first move anchors the drag (grab offsets, band corner), as a
    // real mouse's first small step does.
    void drag(QPoint from, QPoint to) {
        QTest::mousePress(canvas, Qt::LeftButton, {}, from);
        QTest::mouseMove(canvas, from);
        QTest::mouseMove(canvas, (from + to) / 2);
        QTest::mouseMove(canvas, to);
        QTest::mouseRelease(canvas, Qt::LeftButton, {}, to);
    }
};

} // namespace

class EditingTest : public QObject {
    Q_OBJECT
private slots:
    void placingSnapsAndClamps();
    void toolRefusedWhenThePictureIsFull();
    void pressDragAndUndo();
    void rubberBandEitherWay();
    void keysNudgeInOneUndoStepAndEdit();
    void typedPositionSurvivesAPress();
};

void EditingTest::placingSnapsAndClamps() {
    Editor e;
    CProject &p = e.p();
    QCOMPARE(p.screen.scale, 2.25f);
    QCOMPARE(p.screen.minSpacing, 4);

    e.action(ID_TOOL_STATIC)->trigger();
    QVERIFY(e.action(ID_TOOL_STATIC)->isChecked());
    QCOMPARE(e.view->cursorMode(), 0);
    QTest::mouseMove(e.canvas, QPoint(25, 30));
    QCOMPARE(e.view->canvasState().newOrganOutline, QRect(18, 27, 144, 36)); // 64 x 16 dots
    QCOMPARE(e.program.frame().findChild<QLabel *>(QStringLiteral("coordinatePane"))->text(),
             QStringLiteral("屏绘区坐标: (11,13)"));
    QTest::mouseClick(e.canvas, Qt::LeftButton, {}, QPoint(25, 30));
    QCOMPARE(p.organCount, 1);
    QCOMPARE(organType(p.current()[1]), 0);
    QCOMPARE(fieldOf(p, 1, organ::x), 8);
    QCOMPARE(fieldOf(p, 1, organ::y), 12);
    QVERIFY(selectedAt(p, 1));
    QCOMPARE(p.focusOrgan, 1);
    QCOMPARE(e.view->drawingTool(), 7); // one organ per tool command
    QCOMPARE(e.view->propertyPanel()->panelType(), 0);
    QVERIFY(!e.action(ID_TOOL_STATIC)->isChecked());
    QCOMPARE(e.view->organList()->topLevelItemCount(), 1);
    QVERIFY(e.program.doc().modified);

    // Too close to the right edge: flush with it, not snapped.
    e.place(ID_TOOL_TREND, QPoint(p.screen.canvasWidth - 10, 5)); // 96 dots = 216 pixels
    QCOMPARE(fieldOf(p, 2, organ::x), static_cast<int>((p.screen.canvasWidth - 216) / 2.25f));
    QVERIFY(!selectedAt(p, 1));
    QVERIFY(selectedAt(p, 2));
    QCOMPARE(p.selectedCount, 1);
    QCOMPARE(e.view->propertyPanel()->panelType(), 6);
    e.action(ID_TOOL_LAMP)->trigger(); // arming leaves the organ's panel
    QCOMPARE(e.view->propertyPanel()->panelType(), 7);
    QCOMPARE(p.selectedCount, 0);
    QTest::mouseClick(e.canvas, Qt::RightButton, {}, QPoint(25, 30)); // disarms

    // Off the canvas the read-out says so.
    QTest::mouseMove(e.canvas, QPoint(p.screen.canvasWidth + 5, 5));
    QCOMPARE(e.program.frame().findChild<QLabel *>(QStringLiteral("coordinatePane"))->text(),
             QStringLiteral("屏绘区坐标: 此点不在屏绘区"));
}

void EditingTest::toolRefusedWhenThePictureIsFull() {
    Editor e;
    CProject &p = e.p();
    for (int i = 0; i < kMaxOrgans; ++i)
        p.newOrgan(4, 0, 0);
    e.program.prompter.buttons = {QMessageBox::Ok};
    e.action(ID_TOOL_LAMP)->trigger();
    QCOMPARE(e.program.prompter.messages.last(), QStringLiteral("无法添加元件,当前画面元件个数已达上限!"));
    QCOMPARE(e.view->drawingTool(), 7);
    QVERIFY(!e.action(ID_TOOL_LAMP)->isChecked());
}

void EditingTest::pressDragAndUndo() {
    Editor e;
    CProject &p = e.p();
    e.place(ID_TOOL_LAMP, QPoint(20, 20));   // lamp at (8, 8) dots: pixels 18..54
    e.place(ID_TOOL_LAMP, QPoint(100, 20));  // at (44, 8): pixels 99..135
    e.place(ID_TOOL_LAMP, QPoint(200, 100)); // at (88, 44)
    waitTick(p);

    // Selecting the first two with a press each is not a change.
    QTest::mouseClick(e.canvas, Qt::LeftButton, {}, QPoint(30, 30));
    QVERIFY(selectedAt(p, 1) && !selectedAt(p, 3));
    QTRY_VERIFY(e.action(ID_EDIT_COPY)->isEnabled());
    QVERIFY(!e.action(ID_ALIGN_TOP)->isEnabled());
    e.action(ID_SELECT_ALL)->trigger();
    QCOMPARE(p.selectedCount, 3);
    QTRY_VERIFY(e.action(ID_ALIGN_TOP)->isEnabled());

    // A press on a selected organ keeps the group; dragging moves all of it
    // by whole grid steps (9 pixels = 4 dots).
    e.drag(QPoint(30, 30), QPoint(30 + 18, 30 + 9));
    QCOMPARE(p.selectedCount, 3);
    QCOMPARE(fieldOf(p, 1, organ::x), 16);
    QCOMPARE(fieldOf(p, 1, organ::y), 12);
    QCOMPARE(fieldOf(p, 3, organ::x), 96);
    QCOMPARE(fieldOf(p, 3, organ::y), 48);
    QCOMPARE(e.view->cursorMode(), 7);
    waitTick(p);
    QTRY_VERIFY(e.action(ID_EDIT_UNDO)->isEnabled());

    e.action(ID_EDIT_UNDO)->trigger();
    QCOMPARE(fieldOf(p, 1, organ::x), 8);
    QCOMPARE(fieldOf(p, 3, organ::y), 44);
    QTRY_VERIFY(e.action(ID_EDIT_REDO)->isEnabled());
    e.action(ID_EDIT_REDO)->trigger();
    QCOMPARE(fieldOf(p, 3, organ::x), 96);

    // Pressing on empty canvas clears the selection.
    QTest::mouseClick(e.canvas, Qt::LeftButton, {}, QPoint(400, 140));
    QCOMPARE(p.selectedCount, 0);
    QTRY_VERIFY(!e.action(ID_EDIT_COPY)->isEnabled());
}

void EditingTest::rubberBandEitherWay() {
    for (bool leftwards : {false, true}) {
        Editor e;
        CProject &p = e.p();
        e.place(ID_TOOL_LAMP, QPoint(20, 20));
        e.place(ID_TOOL_LAMP, QPoint(100, 20));
        e.place(ID_TOOL_LAMP, QPoint(300, 100));
        QTest::mouseClick(e.canvas, Qt::LeftButton, {}, QPoint(400, 140));
        QCOMPARE(p.selectedCount, 0);
        // The band from (40, 5) to (110, 60) touches the first two lamps.
        const QPoint a(40, 5), b(110, 60);
        e.drag(leftwards ? b : a, leftwards ? a : b);
        QCOMPARE(p.selectedCount, 2);
        QVERIFY(selectedAt(p, 1) && selectedAt(p, 2) && !selectedAt(p, 3));
        QCOMPARE(p.focusOrgan, 2);
        QCOMPARE(e.view->propertyPanel()->panelType(), 4); // two lamps: the lamp panel edits both
        QVERIFY(e.view->organList()->topLevelItem(1)->isSelected());
        QVERIFY(!e.view->canvasState().rubberBandShown);
        QCOMPARE(fieldOf(p, 1, organ::x), 8); // nothing moved
    }
}

void EditingTest::keysNudgeInOneUndoStepAndEdit() {
    Editor e;
    CProject &p = e.p();
    e.place(ID_TOOL_LAMP, QPoint(20, 20));
    waitTick(p);
    e.canvas->setFocus();

    // Held right arrow: auto-repeated presses, one release, one undo step.
    QTest::keyPress(e.canvas, Qt::Key_Right);
    QTest::keyEvent(QTest::KeyAction::Press, e.canvas, Qt::Key_Right, Qt::NoModifier);
    QTest::keyRelease(e.canvas, Qt::Key_Right);
    QCOMPARE(fieldOf(p, 1, organ::x), 16);
    waitTick(p);
    e.action(ID_EDIT_UNDO)->trigger();
    QCOMPARE(fieldOf(p, 1, organ::x), 8);

    // Ctrl+C, Ctrl+V: the copy lands a grid step (4 dots) right and down of
    // the original, selected, and each further paste a step further; Delete
    // removes the selection.
    QTest::mouseClick(e.canvas, Qt::LeftButton, {}, QPoint(30, 30));
    const int y = fieldOf(p, 1, organ::y);
    QTest::keyClick(e.canvas, Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(e.canvas, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(p.organCount, 2);
    QVERIFY(!selectedAt(p, 1) && selectedAt(p, 2));
    QCOMPARE(fieldOf(p, 2, organ::x), 12);
    QCOMPARE(fieldOf(p, 2, organ::y), y + 4);
    QCOMPARE(e.view->organList()->topLevelItemCount(), 2);
    QTest::keyClick(e.canvas, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(fieldOf(p, 3, organ::x), 16);
    QCOMPARE(fieldOf(p, 3, organ::y), y + 8);
    QTest::keyClick(e.canvas, Qt::Key_Delete);
    QTest::keyClick(e.canvas, Qt::Key_Z, Qt::ControlModifier); // the third organ back
    QCOMPARE(p.organCount, 3);
    QTest::keyClick(e.canvas, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(p.organCount, 2);
    QTest::mouseClick(e.canvas, Qt::LeftButton, {},
                      e.view->canvasToWidget(QPoint(12 * 9 / 4 + 2, (y + 4) * 9 / 4 + 2)));
    QVERIFY(selectedAt(p, 2));
    QTest::keyClick(e.canvas, Qt::Key_Delete);
    QCOMPARE(p.organCount, 1);
    // A letter without Ctrl does nothing; Ctrl+A and Ctrl+D select all and none.
    QTest::keyClick(e.canvas, Qt::Key_A);
    QCOMPARE(p.selectedCount, 0);
    QTest::keyClick(e.canvas, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(p.selectedCount, 1);
    QCOMPARE(e.view->propertyPanel()->panelType(), 4);
    QTest::keyClick(e.canvas, Qt::Key_D, Qt::ControlModifier);
    QCOMPARE(p.selectedCount, 0);
    QCOMPARE(e.view->propertyPanel()->panelType(), 7);
}

// A value typed into a position edit belongs to the organ it was typed for,
// whichever button then picks another organ.
void EditingTest::typedPositionSurvivesAPress() {
    for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton}) {
        Editor e;
        CProject &p = e.p();
        e.place(ID_TOOL_LAMP, QPoint(20, 20));
        e.place(ID_TOOL_LAMP, QPoint(200, 20));
        QTest::mouseClick(e.canvas, Qt::LeftButton, {}, QPoint(30, 30));
        QCOMPARE(p.focusOrgan, 1);
        auto *xEdit = e.view->propertyPanel()->findChild<QLineEdit *>(controlName(Control::XEdit));
        QVERIFY(xEdit && xEdit->isVisible());
        xEdit->setFocus();
        xEdit->selectAll();
        QTest::keyClicks(xEdit, QStringLiteral("40"));
        QTest::mouseClick(e.canvas, button, {}, QPoint(210, 30));
        QCOMPARE(p.focusOrgan, 2);
        QCOMPARE(fieldOf(p, 1, organ::x), 40);
        QCOMPARE(fieldOf(p, 2, organ::x), 88);
    }
}

QTEST_MAIN(EditingTest)
#include "EditingTest.moc"
