// The undo history and the order of pictures, as a person meets them: undo
// that survives switching pictures, undo of picture commands, pictures moved
// by menu and by drag with every jump staying on its picture, and the keys
// that go with them.
#include "core/model/Organs.h"
#include "core/text/Fields.h"
#include "gui/CGRIXDoc.h"
#include "gui/CGRIXView.h"
#include "gui/CMainFrame.h"
#include "gui/Commands.h"
#include "gui/property/CPropertyPanel.h"
#include "support/Person.h"

#include <QAction>
#include <QGroupBox>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

using namespace grix;
using namespace grix::gui;
using grix::test::Person;

namespace {

constexpr QPoint kLamp(60, 40);

int xOf(const CProject &p, int slot) { return getField(p.current()[static_cast<std::size_t>(slot)], organ::x); }

std::string description(const CProject &p, int picture) {
    return headerDescription(p.organs[static_cast<std::size_t>(picture - 1)][0]);
}

// Pictures named A, B, C, D; a function key on picture 1 jumps to C.
void fourPictures(Person &u) {
    u.newProject(1);
    u.newPictures(3);
    CProject &p = u.doc().project();
    QCOMPARE(p.pictureCount, 4);
    for (int k = 1; k <= 4; ++k)
        setHeaderDescription(p.organs[static_cast<std::size_t>(k - 1)][0],
                             std::string(1, static_cast<char>('A' + k - 1)));
    u.clickRow(u.view().pictureList(), 0);
    u.place(static_cast<int>(OrganType::FunctionKey), kLamp);
    std::string &key = p.current()[1];
    setField(key, functionKey::keyFunction, 2);
    setField(key, functionKey::jumpKind, 0);
    setField(key, functionKey::jumpPicture, 3);
    u.doc().edited("test fixture", kOrgansChanged, EditScope::AllPictures);
}

int jumpOnPictureA(const CProject &p) {
    for (int k = 1; k <= p.pictureCount; ++k)
        if (description(p, k) == "A")
            return getField(p.organs[static_cast<std::size_t>(k - 1)][1], functionKey::jumpPicture);
    return -1;
}

} // namespace

class HistoryTest : public QObject {
    Q_OBJECT
private slots:
    void undoSurvivesSwitchingPictures();
    void picturesMoveByMenuKeepingTheirJumps();
    void deletingAJumpTargetSaysSoAndUndoBringsItBack();
    void escapePutsAToolDown();
    void severalOrgansEditedInOneStep();
    void aTypedValueRedrawsTheCanvas();
};

void HistoryTest::undoSurvivesSwitchingPictures() {
    Person u;
    u.newProject(1);
    CProject &p = u.doc().project();
    u.place(static_cast<int>(OrganType::IndicatorLamp), kLamp);
    const int x = xOf(p, 1);
    u.dragCanvas(kLamp + QPoint(4, 4), kLamp + QPoint(40, 4));
    QVERIFY(xOf(p, 1) > x);
    const int moved = xOf(p, 1);

    // Another picture, then back: the move can still be taken back.
    u.newPictures(1);
    QCOMPARE(p.currentPicture, 2);
    u.clickRow(u.view().pictureList(), 0);
    QCOMPARE(p.currentPicture, 1);
    u.waitTicks(1);
    u.choose(ID_EDIT_UNDO); // the new picture goes
    QCOMPARE(p.pictureCount, 1);
    u.choose(ID_EDIT_UNDO); // the move
    QCOMPARE(xOf(p, 1), x);
    // Ctrl+Shift+Z redoes as Ctrl+Y does.
    u.view().canvas()->setFocus();
    u.key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(xOf(p, 1), moved);
    u.key(Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(p.pictureCount, 2);
    QCOMPARE(p.currentPicture, 2);
    QCOMPARE(u.view().pictureList()->topLevelItemCount(), 2);
    QVERIFY(u.doc().session().inStep());
}

void HistoryTest::picturesMoveByMenuKeepingTheirJumps() {
    Person u;
    fourPictures(u);
    CProject &p = u.doc().project();
    QTreeWidget *list = u.view().pictureList();

    // Picture C one place down, from the menu: the key on A still leads to C.
    u.clickRow(list, 2);
    u.choose(ID_MOVE_PICTURE_DOWN);
    QCOMPARE(description(p, 3), std::string("D"));
    QCOMPARE(description(p, 4), std::string("C"));
    QCOMPARE(p.currentPicture, 4);
    QCOMPARE(jumpOnPictureA(p), 4);
    QVERIFY(!u.menuCommand(ID_MOVE_PICTURE_DOWN)->isEnabled());
    QCOMPARE(list->topLevelItem(3)->text(1).trimmed(), QStringLiteral("C"));

    // Picture A two places down, with the list's own keys and the menu.
    u.clickRow(list, 0);
    u.choose(ID_MOVE_PICTURE_DOWN);
    u.choose(ID_MOVE_PICTURE_DOWN);
    QCOMPARE(description(p, 3), std::string("A"));
    QCOMPARE(description(p, 1), std::string("B"));
    QCOMPARE(jumpOnPictureA(p), 4); // still C

    // Every move undoes as one step.
    for (int move = 0; move < 3; ++move)
        u.choose(ID_EDIT_UNDO);
    for (int k = 1; k <= 4; ++k)
        QCOMPARE(description(p, k), std::string(1, static_cast<char>('A' + k - 1)));
    QCOMPARE(jumpOnPictureA(p), 3);
    QVERIFY(u.doc().session().inStep());
}

void HistoryTest::deletingAJumpTargetSaysSoAndUndoBringsItBack() {
    Person u;
    fourPictures(u);
    CProject &p = u.doc().project();
    u.clickRow(u.view().pictureList(), 2); // C
    u.prompter.buttons.push_back(QMessageBox::Yes);
    QTest::mouseClick(u.view().findChild<QPushButton *>(QStringLiteral("deletePictureButton")), Qt::LeftButton);
    QCOMPARE(p.pictureCount, 3);
    QVERIFY2(u.prompter.messages.last().contains(QStringLiteral("被删除的画面 3")),
             qPrintable(u.prompter.messages.last()));
    QCOMPARE(jumpOnPictureA(p), 0); // lint and the compile name it
    u.choose(ID_EDIT_UNDO);
    QCOMPARE(p.pictureCount, 4);
    QCOMPARE(description(p, 3), std::string("C"));
    QCOMPARE(jumpOnPictureA(p), 3);
    QCOMPARE(p.currentPicture, 3);
    QCOMPARE(u.view().pictureList()->currentItem(), u.view().pictureList()->topLevelItem(2));
}

void HistoryTest::escapePutsAToolDown() {
    Person u;
    u.newProject(1);
    u.choose(ID_TOOL_LAMP);
    QCOMPARE(u.view().drawingTool(), static_cast<int>(OrganType::IndicatorLamp));
    u.view().canvas()->setFocus();
    u.key(Qt::Key_Escape);
    QCOMPARE(u.view().drawingTool(), 7);
    QVERIFY(!u.frame().action(ID_TOOL_LAMP)->isChecked());
    u.clickCanvas(kLamp); // no organ is placed
    QCOMPARE(u.doc().project().organCount, 0);
}

void HistoryTest::severalOrgansEditedInOneStep() {
    Person u;
    u.newProject(1);
    CProject &p = u.doc().project();
    u.place(static_cast<int>(OrganType::IndicatorLamp), kLamp);
    u.place(static_cast<int>(OrganType::IndicatorLamp), kLamp + QPoint(80, 0));
    const int x1 = xOf(p, 1), x2 = xOf(p, 2);
    const int bit = getField(p.current()[1], lamp::bitAddress);
    u.view().canvas()->setFocus();
    u.key(Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(p.selectedCount, 2);
    auto *group = qobject_cast<QGroupBox *>(u.view().propertyPanel()->parentWidget());
    QVERIFY2(group->title().contains(QStringLiteral("已选中 2 个")), qPrintable(group->title()));

    // The bit address typed once is both lamps' address; positions stay their own.
    QLineEdit *address = u.typeInto(Control::AddressEdit, QStringLiteral("12"));
    QTest::keyClick(address, Qt::Key_Return);
    for (int slot : {1, 2})
        QCOMPARE(getField(p.current()[static_cast<std::size_t>(slot)], lamp::bitAddress), 12);
    QCOMPARE(xOf(p, 1), x1);
    QCOMPARE(xOf(p, 2), x2);
    // One undo takes it back for both.
    u.choose(ID_EDIT_UNDO);
    for (int slot : {1, 2})
        QCOMPARE(getField(p.current()[static_cast<std::size_t>(slot)], lamp::bitAddress), bit);
    QCOMPARE(p.organCount, 2);

    // Organs of different types: the panel says why it shows no organ.
    u.place(static_cast<int>(OrganType::BarGraph), kLamp + QPoint(0, 60));
    u.view().canvas()->setFocus();
    u.key(Qt::Key_A, Qt::ControlModifier);
    QVERIFY2(group->title().contains(QStringLiteral("类型不同")), qPrintable(group->title()));
}

// The canvas follows a value typed into the property area at once, with no
// other event to wake it.
void HistoryTest::aTypedValueRedrawsTheCanvas() {
    Person u;
    u.newProject(1);
    CProject &p = u.doc().project();
    u.place(static_cast<int>(OrganType::IndicatorLamp), kLamp);
    QTest::qWait(5);
    const QImage before = u.view().canvas()->frame();
    QLineEdit *y = u.typeInto(Control::YEdit, QStringLiteral("32"));
    QTest::keyClick(y, Qt::Key_Return);
    QCOMPARE(getField(p.current()[1], organ::y), 32);
    QTRY_VERIFY(u.view().canvas()->frame() != before);
}

QTEST_MAIN(HistoryTest)
#include "HistoryTest.moc"
