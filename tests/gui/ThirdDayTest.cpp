// The editor on a person's third day: what a save, a compile, a maximised
// window and a small table took away, each walked through with input events
// on the real widgets.
#include "core/insight/Lint.h"
#include "core/model/Organs.h"
#include "core/model/Project.h"
#include "core/text/Fields.h"
#include "core/text/Gbk.h"
#include "gui/CGRIXDoc.h"
#include "gui/CGRIXView.h"
#include "gui/CMainFrame.h"
#include "gui/Commands.h"
#include "gui/property/CEditListCtrl.h"
#include "support/Person.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTest>
#include <QTreeWidget>

using namespace grix;
using namespace grix::gui;
using grix::test::child;
using grix::test::compileLog;
using grix::test::Person;
using grix::test::withShippedStyles;

namespace {

std::size_t at(int i) { return static_cast<std::size_t>(i); }

// The organs of the current picture that carry the selection.
QList<int> selected(const CProject &p) {
    QList<int> out;
    for (int i = 1; i <= p.organCount; ++i)
        if (isSelected(p.current()[at(i)]))
            out << i;
    return out;
}

// Keyboard to the canvas, as after a click on it.
void keyOnCanvas(Person &u, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    u.view().canvas()->setFocus();
    QTest::keyClick(u.view().canvas(), key, modifiers);
}

} // namespace

class ThirdDayTest : public QObject {
    Q_OBJECT
private slots:
    void selectionOutlivesSaveAndCompile_data();
    void selectionOutlivesSaveAndCompile();
    void stateTextTypedAfterSaveIsStored();
    void undoBackToTheSavedStateIsUnmodified();
    void undoneDescriptionLeavesTheList();
    void jumpToAlarmIsNotOffered();
    void stateTableShowsAndTakesEveryState();
    void maximisedWindowComesBackMaximised();
    void keyboardPlacesAnOrgan();
    void escapeDisarmsFromAButton();
    void newProjectProposesNoFault();
};

void ThirdDayTest::selectionOutlivesSaveAndCompile_data() {
    QTest::addColumn<bool>("save");
    QTest::newRow("Ctrl+S") << true;
    QTest::newRow("编译") << false;
}

// Three data displays selected; a save or a compile between the selection
// and the edits leaves every edit reaching all three.
void ThirdDayTest::selectionOutlivesSaveAndCompile() {
    QFETCH(bool, save);
    Person u(withShippedStyles());
    u.newProject(1);
    CProject &p = u.doc().project();
    for (QPoint pixel : {QPoint(20, 20), QPoint(20, 80), QPoint(220, 20)})
        u.place(static_cast<int>(OrganType::DataDisplay), pixel);
    QCOMPARE(p.organCount, 3);
    keyOnCanvas(u, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(selected(p), (QList<int>{1, 2, 3}));
    if (save) {
        u.prompter.fileNames = {u.dir->path(QStringLiteral("boiler.grix"))};
        u.key(Qt::Key_S, Qt::ControlModifier);
        QVERIFY(QFile::exists(u.dir->path(QStringLiteral("boiler.grix"))));
        QVERIFY(!u.doc().modified);
    } else {
        compileLog(u);
    }
    QCOMPARE(selected(p), (QList<int>{1, 2, 3}));
    QCOMPARE(p.selectedCount, 3);
    // 小数位 typed once reaches all three.
    u.typeInto(Control::DecimalsEdit, QStringLiteral("2"));
    u.key(Qt::Key_Return);
    for (int i = 1; i <= 3; ++i)
        QCOMPARE(getField(p.current()[at(i)], dataDisplay::decimals), 2);
    // An arrow moves all three, Delete removes all three.
    std::array<int, 3> x{};
    for (int i = 1; i <= 3; ++i)
        x[at(i - 1)] = getField(p.current()[at(i)], organ::x);
    keyOnCanvas(u, Qt::Key_Right);
    for (int i = 1; i <= 3; ++i)
        QVERIFY2(getField(p.current()[at(i)], organ::x) > x[at(i - 1)], qPrintable(QString::number(i)));
    keyOnCanvas(u, Qt::Key_Delete);
    QCOMPARE(p.organCount, 0);
}

// A state text typed after a save is stored, marks the project modified and
// is still there after a picture switch.
void ThirdDayTest::stateTextTypedAfterSaveIsStored() {
    Person u;
    u.newProject(1);
    CProject &p = u.doc().project();
    u.newPictures(1);
    u.clickRow(u.view().pictureList(), 0);
    u.place(static_cast<int>(OrganType::DynamicInfo), QPoint(20, 20));
    u.prompter.fileNames = {u.dir->path(QStringLiteral("states.grix"))};
    u.key(Qt::Key_S, Qt::ControlModifier);
    QVERIFY(!u.doc().modified);
    auto *list = child<CEditListCtrl>(&u.view(), controlName(Control::StateList));
    const QPoint cell = list->visualItemRect(list->item(0, 1)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell);
    QTest::keyClick(list->viewport(), Qt::Key_F2);
    auto *editor = list->findChild<QLineEdit *>();
    QVERIFY(editor);
    QTest::keyClicks(editor, QStringLiteral("ON"));
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_COMPARE(stateText(p.current()[1], 0), std::string("ON"));
    QVERIFY(u.doc().modified);
    u.clickRow(u.view().pictureList(), 1);
    u.clickRow(u.view().pictureList(), 0);
    QCOMPARE(stateText(p.current()[1], 0), std::string("ON"));
}

// "Modified" is where the history stands against where it was saved.
void ThirdDayTest::undoBackToTheSavedStateIsUnmodified() {
    Person u;
    u.newProject(1);
    u.place(static_cast<int>(OrganType::IndicatorLamp), QPoint(20, 20));
    u.prompter.fileNames = {u.dir->path(QStringLiteral("lamp.grix"))};
    u.key(Qt::Key_S, Qt::ControlModifier);
    QVERIFY(!u.doc().modified);
    u.place(static_cast<int>(OrganType::IndicatorLamp), QPoint(120, 20));
    QVERIFY(u.doc().modified);
    QVERIFY(u.frame().isWindowModified());
    keyOnCanvas(u, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(u.doc().project().organCount, 1);
    QVERIFY(!u.doc().modified);
    QVERIFY(!u.frame().isWindowModified());
    keyOnCanvas(u, Qt::Key_Z, Qt::ControlModifier); // before the save
    QVERIFY(u.doc().modified);
    keyOnCanvas(u, Qt::Key_Y, Qt::ControlModifier);
    QVERIFY(!u.doc().modified);
    keyOnCanvas(u, Qt::Key_Y, Qt::ControlModifier);
    QVERIFY(u.doc().modified);
}

// A description typed and taken back: the picture list shows what the
// picture holds.
void ThirdDayTest::undoneDescriptionLeavesTheList() {
    Person u;
    u.newProject(1);
    CProject &p = u.doc().project();
    QTreeWidget *pictures = u.view().pictureList();
    const std::string before = headerDescription(p.current()[0]);
    u.typeInto(Control::DescriptionEdit, QStringLiteral("Boiler"));
    u.key(Qt::Key_Return);
    QVERIFY(pictures->topLevelItem(0)->text(1).contains(QStringLiteral("Boiler")));
    keyOnCanvas(u, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(headerDescription(p.current()[0]), before);
    QVERIFY2(!pictures->topLevelItem(0)->text(1).contains(QStringLiteral("Boiler")),
             qPrintable(pictures->topLevelItem(0)->text(1)));
    keyOnCanvas(u, Qt::Key_Y, Qt::ControlModifier);
    QVERIFY(pictures->topLevelItem(0)->text(1).contains(QStringLiteral("Boiler")));
}

// The compile refuses a key that jumps to the alarm picture: the panel does
// not offer it, and says why.
void ThirdDayTest::jumpToAlarmIsNotOffered() {
    Person u(withShippedStyles());
    u.newProject(0);
    u.place(static_cast<int>(OrganType::FunctionKey), QPoint(20, 20));
    QTest::mouseClick(child<QRadioButton>(&u.view(), controlName(Control::JumpRadio)), Qt::LeftButton); // 画面跳转
    auto *alarm = child<QRadioButton>(&u.view(), controlName(Control::JumpAlarmRadio));
    QVERIFY(alarm->isVisible());
    QTest::mouseClick(alarm, Qt::LeftButton);
    QCOMPARE(getField(u.doc().project().current()[1], functionKey::jumpKind), 0);
    QVERIFY(!alarm->isEnabled());
    QVERIFY2(alarm->toolTip().contains(QStringLiteral("不支持")), qPrintable(alarm->toolTip()));
}

// Eight states: all shown, a double click opens the editor, a click does
// not scroll, typing on a chosen row goes into it.
void ThirdDayTest::stateTableShowsAndTakesEveryState() {
    Person u;
    u.newProject(1);
    CProject &p = u.doc().project();
    u.place(static_cast<int>(OrganType::DynamicInfo), QPoint(20, 20));
    auto *list = child<CEditListCtrl>(&u.view(), controlName(Control::StateList));
    const QRect shown = list->viewport()->rect();
    for (int row = 0; row < dynamicInfo::kStateCount; ++row) {
        const QRect cell = list->visualItemRect(list->item(row, 1));
        QVERIFY2(cell.top() >= shown.top() && cell.bottom() <= shown.bottom(), qPrintable(QString::number(row)));
    }
    // A double click opens the editor on its row.
    const QPoint third = list->visualItemRect(list->item(2, 1)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, third);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, third);
    QVERIFY(list->editing());
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("AUTO"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTRY_COMPARE(stateText(p.current()[1], 2), std::string("AUTO"));
    // The last row clicked stays where it is; typed keys go into it.
    const QPoint last = list->visualItemRect(list->item(7, 1)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, last);
    QCOMPARE(list->visualItemRect(list->item(7, 1)).center(), last);
    QCOMPARE(list->currentRow(), 7);
    for (QChar c : QStringLiteral("FAULT")) // each key to whatever has the focus
        QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTRY_COMPARE(stateText(p.current()[1], 7), std::string("FAULT"));
}

// Quit maximised: the window comes back maximised, and its normal size and
// place are the ones it had before.
void ThirdDayTest::maximisedWindowComesBackMaximised() {
    auto dir = std::make_shared<grix::test::ProgramDir>();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QRect normal;
    {
        Person u(dir);
        u.newProject(1);
        u.frame().setGeometry(QRect(screen.topLeft() + QPoint(40, 50), QSize(700, 500)));
        QTest::qWait(20);
        normal = u.frame().geometry(); // what the window took (never less than its smallest)
        u.frame().showMaximized();
        QTRY_VERIFY(u.frame().isMaximized());
        u.prompter.buttons = {QMessageBox::No};
        u.choose(ID_APP_EXIT);
    }
    Person v(dir);
    QTRY_VERIFY(v.frame().isMaximized());
    QVERIFY(screen.contains(v.frame().frameGeometry()));
    QCOMPARE(v.frame().normalGeometry(), normal);
}

// Tab reaches the canvas; an armed tool follows a keyboard cursor that the
// arrows move on the grid, and Return places the organ there.
void ThirdDayTest::keyboardPlacesAnOrgan() {
    Person u;
    u.newProject(1);
    CProject &p = u.doc().project();
    u.view().pictureList()->setFocus();
    for (int i = 0; i < 30 && QApplication::focusWidget() != u.view().canvas(); ++i)
        u.key(Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), u.view().canvas());
    // Return places the armed tool's organ at the keyboard cursor; it starts
    // where the tool's outline shows.
    u.choose(ID_TOOL_LAMP);
    QCOMPARE(QApplication::focusWidget(), u.view().canvas());
    u.key(Qt::Key_Return);
    QCOMPARE(p.organCount, 1);
    const int x = getField(p.current()[1], organ::x);
    const int y = getField(p.current()[1], organ::y);
    // The arrows move it a grid step each.
    u.choose(ID_TOOL_LAMP);
    const int grid = p.screen.minSpacing;
    for (Qt::Key k : {Qt::Key_Right, Qt::Key_Right, Qt::Key_Down})
        u.key(k);
    u.key(Qt::Key_Return);
    QCOMPARE(p.organCount, 2);
    QCOMPARE(getField(p.current()[2], organ::x), x + 2 * grid);
    QCOMPARE(getField(p.current()[2], organ::y), y + grid);
    // Return without an armed tool places nothing.
    u.key(Qt::Key_Return);
    QCOMPARE(p.organCount, 2);
}

// Esc puts the armed tool down wherever the focus is.
void ThirdDayTest::escapeDisarmsFromAButton() {
    Person u;
    u.newProject(1);
    CProject &p = u.doc().project();
    auto *add = u.view().findChild<QPushButton *>(QStringLiteral("newPictureButton"));
    u.choose(ID_TOOL_LAMP);
    add->setFocus();
    QCOMPARE(QApplication::focusWidget(), add);
    u.key(Qt::Key_Escape);
    u.clickCanvas(QPoint(40, 40));
    QCOMPARE(p.organCount, 0);
}

// A new project's only picture leads nowhere else: ∨ stays on it, and lint
// finds nothing to say.
void ThirdDayTest::newProjectProposesNoFault() {
    Person u;
    u.newProject(1);
    QCOMPARE(child<QLineEdit>(&u.view(), controlName(Control::DownPictureEdit))->text(), QStringLiteral("1"));
    QCOMPARE(child<QLineEdit>(&u.view(), controlName(Control::UpPictureEdit))->text(), QStringLiteral("1"));
    for (const Finding &f : lintProject(u.doc().project(), nullptr))
        QVERIFY2(f.code != "L005", f.message.c_str());
}

QTEST_MAIN(ThirdDayTest)
#include "ThirdDayTest.moc"
