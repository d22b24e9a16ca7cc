// The property panel: controls per organ type, filling from the record, the
// edit filters and commits, and the style and bitmap bookkeeping.
#include "core/io/Files.h"
#include "core/model/Activation.h"
#include "core/model/Organs.h"
#include "core/styles/StyleLibrary.h"
#include "core/styles/StyleRecord.h"
#include "core/text/Fields.h"
#include "core/text/Gbk.h"
#include "gui/CGRIXDoc.h"
#include "gui/CanvasPainter.h"
#include "gui/property/CEditListCtrl.h"
#include "gui/property/CPropertyPanel.h"
#include "support/GuiFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>

#include <set>

using namespace grix;
using namespace grix::gui;
using grix::test::child;
using grix::test::Program;

namespace {

// Byte "D" (-100..100, decimal), byte "V" (two units of one byte, 10..99),
// bit "X" (octal, 0..77), bit "M", read-only byte "R".
void useVariables(CProject &p) {
    // Every slot is reset first so nothing earlier remains; only the five below are counted.
    p.variables = {};
    p.variables[0] = {.name = "D", .kind = 1, .start = 0, .end = 255, .lower = -100, .upper = 100};
    p.variables[1] = {.name = "V", .kind = 1, .multiSelect = 1, .start = 10, .end = 99, .upper = 1000};
    p.variables[2] = {.name = "X", .kind = 0, .radix = 8, .start = 0, .end = 63};
    p.variables[3] = {.name = "M", .kind = 0, .start = 0, .end = 255};
    p.variables[4] = {.name = "R", .kind = 1, .readOnly = 1, .start = 0, .end = 10, .upper = 10};
    p.varCount = 5;
    chooseFirstVariables(p);
}

// Builds an 8 by 8 style whose set dots are those where i + seed is a multiple of 3, so seeds 0, 1
// and 2 give three different patterns; for seed 1 the first set dots are 2, 5 and 8.
std::string lampStyle(int seed) {
    std::vector<bool> dots;
    for (int i = 0; i < 8 * 8; ++i)
        dots.push_back((i + seed) % 3 == 0);
    return formatStyleRecord(packStyleDots(8, 8, dots));
}

// A program with a project of one picture, its picture bitmap list and the
// panel inside a property group.
struct Bench {
    Program program;
    // Handed to the panel, which adds and removes bitmaps here as styles and tags change; the
    // tests read it back directly.
    BitmapList bitmaps;
    // Parent of the panel: its title is the caption the panel sets for each type, and deleting it
    // deletes the panel.
    QGroupBox group;
    CPropertyPanel *panel = nullptr;
    // Records each edited signal; its first argument is true for organ record changes and false
    // for picture header or screen changes.
    std::unique_ptr<QSignalSpy> edited;

    // The project is created first so that the variables and the panel work on the project the
    // tests read.
    Bench() {
        program.newProject();
        useVariables(p());
        group.resize(438, 240);
        panel = new CPropertyPanel(program.doc(), bitmaps, &group);
        // The spy starts after construction, so anything emitted while building the panel is not
        // counted.
        edited = std::make_unique<QSignalSpy>(panel, &CPropertyPanel::edited);
        group.show();
    }
    CProject &p() { return program.doc().project(); }
    // Appends an organ at dots (x, y), selects it and shows its panel.
    std::string &add(OrganType type, int x = 0, int y = 0) {
        CProject &pr = p();
        // Slot 0 of the picture holds the header, so organs start at 1; the new organ takes the
        // slot after the current count.
        const int slot = ++pr.organCount;
        pr.current()[static_cast<std::size_t>(slot)] = makeOrganRecord(pr, type, x, y);
        pr.focusOrgan = slot;
        // Focus plus a selection count of one make it the single selection the panel edits; with a
        // count above one, a waiting list edit is dropped.
        pr.selectedCount = 1;
        // showType fills the controls from the focus record.
        panel->showType(static_cast<int>(type));
        return rec();
    }
    std::string &rec() { return p().current()[static_cast<std::size_t>(p().focusOrgan)]; }
    QLineEdit *edit(Control id) { return child<QLineEdit>(panel, controlName(id)); }
    QComboBox *combo(Control id) { return child<QComboBox>(panel, controlName(id)); }
    QAbstractButton *button(Control id) { return child<QAbstractButton>(panel, controlName(id)); }
    // Replaces the text as a user would type it.
    void type(Control id, const QString &text) {
        QLineEdit *e = edit(id);
        // Selecting all and deleting before typing sends each character through the edit's filters
        // one at a time, as a user's keys would.
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Backspace);
        QTest::keyClicks(e, text);
    }
    void paste(Control id, const QString &text) {
        QLineEdit *e = edit(id);
        // setText alone does not emit textEdited, so the signal is sent by hand; the whole text
        // arrives as one change.
        e->setText(text);
        emit e->textEdited(text);
    }
    void choose(Control id, int index) {
        // setCurrentIndex does not emit activated, so it is emitted by hand for the panel to
        // react.
        combo(id)->setCurrentIndex(index);
        emit combo(id)->activated(index);
    }
    // False when no signal came, or when the last one was not for an organ.
    bool editedOrgan() const { return !edited->isEmpty() && edited->last().at(0).toBool(); }
};

// The numbers of the controls shown, as the control table counts them.
std::set<int> visibleIds(QWidget *panel) {
    std::set<int> ids;
    // Scans 1000 to 1299, skipping numbers with no control name, and keeps those whose widget
    // would be visible whenever the panel is.
    for (int id = 1000; id < 1300; ++id) {
        const QString name = controlName(static_cast<Control>(id));
        if (name.isEmpty())
            continue;
        auto *w = panel->findChild<QWidget *>(name);
        if (w && w->isVisibleTo(panel))
            ids.insert(id);
    }
    return ids;
}

std::set<int> idRange(std::initializer_list<std::pair<int, int>> ranges) {
    // Pairs are inclusive: {{1009, 1013}} gives five numbers.
    std::set<int> ids;
    for (auto [from, to] : ranges)
        for (int id = from; id <= to; ++id)
            ids.insert(id);
    return ids;
}

std::string text(std::string_view record, OrganField f) { return std::string(fieldText(record, f)); }

} // namespace

// Each slot builds its own Bench, so no project, panel or bitmap list carries over between tests.
class PropertyPanelTest : public QObject {
    Q_OBJECT
private slots:
    void everyTypeShowsItsControlsAndFills();
    void numericEditsFilterAndWrite_data();
    void numericEditsFilterAndWrite();
    void positionEditsSnapOrRefuse();
    void graphSizeEdits();
    void limitPairsAreNormalised();
    void dataDisplayEnablingFollowsChecks();
    void variableChangeResetsAddressAndValues();
    void barDirectionSwapsSides();
    void vectorFontMode();
    void staticTextCutAndBitmapTag();
    void lampStyleUpdatesRecordAndBitmaps();
    void stateListEditWaitsForCommit();
    void functionKeyFunctionsAndKeys();
    void pictureDescriptionWritesHeader();
};

void PropertyPanelTest::everyTypeShowsItsControlsAndFills() {
    // Each case adds a new organ at (8, 12), which becomes the selection; type 7 is the picture
    // and has no organ.
    Bench b;
    const std::set<int> position = idRange({{1009, 1013}});
    const std::set<int> font = idRange({{1018, 1024}});
    struct Case {
        int type;
        const char *caption;
        std::set<int> ids;
    };
    // Union of the given sets.
    auto join = [](std::initializer_list<std::set<int>> sets) {
        std::set<int> all;
        for (const auto &s : sets)
            all.insert(s.begin(), s.end());
        return all;
    };
    const Case cases[] = {
        {0, "静态信息属性", join({position, font, {1261, 1262, 1042, 1253, 1027, 1029, 1260}})},
        {1, "动态信息属性",
         join({position, font, {1030, 1031, 1032, 1034, 1035, 1261, 1262, 1042, 1253, 1038, 1029, 1260}})},
        {2, "数据显示属性", join({position, font, idRange({{1030, 1032}, {1034, 1037}, {1042, 1051}, {1052, 1063}})})},
        {3, "功能按键属性",
         join({position,
               {1042, 1086, 1088, 1039, 1043, 1093, 1053, 1094, 1095, 1030, 1031, 1033, 1034, 1035},
               idRange({{1089, 1092}, {1096, 1099}})})},
        {4, "指示灯属性", join({position, idRange({{1030, 1031}, {1033, 1035}, {1064, 1069}}), {1042}})},
        {5, "柱状图属性",
         join({idRange({{1009, 1017}, {1030, 1032}, {1034, 1037}}),
               {1042, 1071, 1070, 1043, 1047, 1072, 1073, 1058, 1059}})},
        {6, "趋势图属性",
         join({idRange({{1009, 1017}, {1030, 1032}, {1034, 1037}, {1074, 1079}}),
               {1042, 1043, 1047, 1072, 1073, 1058, 1059}})},
        {7, "画面属性", idRange({{1080, 1085}})},
    };
    for (const Case &c : cases) {
        if (c.type < 7)
            b.add(static_cast<OrganType>(c.type), 8, 12);
        else
            b.panel->showType(7);
        QCOMPARE(b.panel->panelType(), c.type);
        QCOMPARE(b.group.title(), QString::fromUtf8(c.caption));
        // Equality, not inclusion: a control left visible from the previous type fails too.
        QCOMPARE(visibleIds(b.panel), c.ids);
        if (c.type < 7) {
            QCOMPARE(b.edit(Control::XEdit)->text(), QStringLiteral("8"));
            QCOMPARE(b.edit(Control::YEdit)->text(), QStringLiteral("12"));
        }
    }
    // A type of -1 hides every control.
    b.panel->showType(-1);
    QVERIFY(visibleIds(b.panel).empty());

    // Values of a new organ of each type.
    b.add(OrganType::StaticInfo);
    QCOMPARE(b.edit(Control::TextEdit)->text(), QStringLiteral("静态文字"));
    QCOMPARE(b.combo(Control::CharWidthCombo)->currentText(), QStringLiteral("8"));
    QCOMPARE(b.combo(Control::CharHeightCombo)->currentText(), QStringLiteral("16"));
    QCOMPARE(b.combo(Control::FontCombo)->currentText(), QStringLiteral("宋体"));
    b.add(OrganType::DynamicInfo);
    auto *list = child<CEditListCtrl>(b.panel, controlName(Control::StateList));
    QCOMPARE(list->item(0, 1)->text(), QStringLiteral("动态文字"));
    QCOMPARE(list->item(7, 0)->text(), QStringLiteral("7"));
    QCOMPARE(b.combo(Control::ByteVariableCombo)->currentText(), QStringLiteral("D"));
    // D, V and R are the byte variables.
    QCOMPARE(b.combo(Control::ByteVariableCombo)->count(), 3); // every byte variable, read-only ones too
    std::string &display = b.add(OrganType::DataDisplay);
    QCOMPARE(b.edit(Control::DigitsEdit)->text(), QStringLiteral("5"));
    QCOMPARE(b.edit(Control::UpperEdit)->text(), QStringLiteral("0"));
    QVERIFY(b.button(Control::DecimalRadio)->isChecked());
    // Writes -7 straight into the record and refills, so the edit must read the stored 32-bit
    // field as signed.
    setField(display, dataDisplay::engLower, -7); // signed 32-bit shown signed
    b.panel->showType(2);
    QCOMPARE(b.edit(Control::EngLowerEdit)->text(), QStringLiteral("-7"));
    b.add(OrganType::FunctionKey);
    QCOMPARE(b.combo(Control::KeyCombo)->count(), b.p().screen.keyCount);
    QCOMPARE(b.combo(Control::KeyCombo)->currentIndex(), 0);
    // X and M.
    QCOMPARE(b.combo(Control::BitVariableCombo)->count(), 2); // writable bit variables
    QVERIFY(b.button(Control::SetCoilRadio)->isChecked());
    b.add(OrganType::IndicatorLamp);
    QCOMPARE(b.edit(Control::State0Edit)->text(), QStringLiteral("L0000"));
    QCOMPARE(b.edit(Control::State1Edit)->text(), QStringLiteral("L0001"));
    QVERIFY(b.edit(Control::State1Edit)->isReadOnly());
    b.add(OrganType::BarGraph);
    // A new data display starts with its limit edits disabled, so the bar graph has to enable them
    // again.
    QVERIFY(b.edit(Control::UpperEdit)->isEnabled()); // not left disabled by the data display before
    QCOMPARE(b.edit(Control::WidthEdit)->text(), QStringLiteral("16"));
    QCOMPARE(b.edit(Control::HeightEdit)->text(), QStringLiteral("48"));
    QCOMPARE(b.combo(Control::DirectionCombo)->currentText(), QStringLiteral("向上"));
    b.add(OrganType::TrendGraph);
    QCOMPARE(b.edit(Control::PointsEdit)->text(), QStringLiteral("20"));
    QCOMPARE(b.edit(Control::IntervalEdit)->text(), QStringLiteral("5"));
    b.panel->showType(7);
    QCOMPARE(b.edit(Control::DescriptionEdit)->text(), QStringLiteral("画面描述"));
    // None of the fills above may emit edited.
    QVERIFY(b.edited->isEmpty()); // filling writes nothing
}

void PropertyPanelTest::numericEditsFilterAndWrite_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<Control>("id");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    // pos and width locate the field in the record, in characters, read raw with field().
    QTest::addColumn<int>("pos");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("stored"); // empty: the record keeps its value
    // Position edits write only on commit, so the record keeps its value in both rows.
    QTest::newRow("x: a letter after 12") << 0 << Control::XEdit << "12a"
                                          << "12" << 3 << 4 << "";
    QTest::newRow("x: cleared") << 0 << Control::XEdit << ""
                                << "0" << 3 << 4 << "";
    QTest::newRow("digits above 8") << 2 << Control::DigitsEdit << "9"
                                    << "8" << 24 << 1 << "8";
    QTest::newRow("digits empty") << 2 << Control::DigitsEdit << ""
                                  << "1" << 24 << 1 << "1";
    QTest::newRow("decimals up to digits") << 2 << Control::DecimalsEdit << "7"
                                           << "5" << 25 << 1 << "5";
    // 8 is no octal digit and is dropped; the stored address is 7.
    QTest::newRow("octal address: 8 refused") << 4 << Control::AddressEdit << "78"
                                              << "7" << 12 << 4 << "0007";
    // Octal 100 is 64, above X's end of 63, so it becomes 63, shown as octal 77 and stored as
    // 003f.
    QTest::newRow("octal address clamped") << 4 << Control::AddressEdit << "100"
                                           << "77" << 12 << 4 << "003f";
    // D ends at 255, so 300 becomes 255, stored as 00ff.
    QTest::newRow("address above end") << 1 << Control::AddressEdit << "300"
                                       << "255" << 19 << 4 << "00ff";
    QTest::newRow("trend points") << 6 << Control::PointsEdit << "200"
                                  << "94" << 43 << 4 << "005e";
    // Clamped to 9999, stored as 270f.
    QTest::newRow("trend interval") << 6 << Control::IntervalEdit << "12000"
                                    << "9999" << 47 << 4 << "270f";
    // Clamped to 255, the largest value the two-character field holds.
    QTest::newRow("jump picture") << 3 << Control::JumpPictureEdit << "300"
                                  << "255" << 34 << 2 << "ff";
    // The up and down targets follow the picture order: shown, not typed.
    QTest::newRow("up picture: shown only") << 7 << Control::UpPictureEdit << "70"
                                            << "1" << 0 << 2 << "";
    // A new project's only picture leads down to itself.
    QTest::newRow("down picture: shown only") << 7 << Control::DownPictureEdit << "3"
                                              << "1" << 2 << 2 << "";
}

void PropertyPanelTest::numericEditsFilterAndWrite() {
    QFETCH(int, type);
    QFETCH(Control, id);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(int, pos);
    QFETCH(int, width);
    QFETCH(QString, stored);
    Bench b;
    if (type < 7)
        b.add(static_cast<OrganType>(type));
    else
        b.panel->showType(7);
    // For the picture the fields lie in the header, record 0.
    const std::string &r = type < 7 ? b.rec() : b.p().current()[0];
    const std::string before(field(r, static_cast<std::size_t>(pos), static_cast<std::size_t>(width)));
    b.type(id, typed);
    QCOMPARE(b.edit(id)->text(), shown);
    const std::string after(field(r, static_cast<std::size_t>(pos), static_cast<std::size_t>(width)));
    // An empty stored column means the field must still equal what it held before typing.
    QCOMPARE(QString::fromStdString(after), stored.isEmpty() ? QString::fromStdString(before) : stored);
    // The signal is checked only when the field really changed; its flag is true for organs and
    // false for the picture header.
    if (!stored.isEmpty() && QString::fromStdString(before) != stored)
        QCOMPARE(b.edited->last().at(0).toBool(), type < 7);
}

void PropertyPanelTest::positionEditsSnapOrRefuse() {
    Bench b;                                            // 192 x 64 dots at 2.25, spacing 4
    std::string &r = b.add(OrganType::BarGraph, 20, 8); // 16 x 48 dots
    b.type(Control::XEdit, "13");
    QCOMPARE(text(r, organ::x), std::string("0014")); // typing alone writes nothing
    // Return commits: 13 snaps down to 12, a multiple of the spacing 4, stored as 000c, and the
    // edit shows and selects the snapped value.
    QTest::keyClick(b.edit(Control::XEdit), Qt::Key_Return);
    QCOMPARE(text(r, organ::x), std::string("000c"));
    QCOMPARE(b.edit(Control::XEdit)->text(), QStringLiteral("12"));
    QCOMPARE(b.edit(Control::XEdit)->selectedText(), QStringLiteral("12"));
    QVERIFY(b.editedOrgan());

    // 20 + 48 dots would leave the canvas: the edit returns to the stored value.
    b.type(Control::YEdit, "20");
    // The refused value also restores the edit's text, not just the record.
    b.panel->commitPendingEdit();
    QCOMPARE(text(r, organ::y), std::string("0008"));
    QCOMPARE(b.edit(Control::YEdit)->text(), QStringLiteral("8"));
    // 16 + 48 = 64 just fits the 64-dot height, so this one is stored as 0010.
    b.type(Control::YEdit, "16");
    b.panel->commitPendingEdit();
    QCOMPARE(text(r, organ::y), std::string("0010"));
    // A commit without a pending edit changes nothing.
    b.edit(Control::XEdit)->setText("40");
    b.panel->commitPendingEdit();
    QCOMPARE(text(r, organ::x), std::string("000c"));

    // Leaving the edit commits it, as the focus moves on.
    b.group.activateWindow();
    // Focus moves only in an active window; QTRY waits for the focus events to arrive.
    QVERIFY(QTest::qWaitForWindowActive(&b.group));
    b.edit(Control::XEdit)->setFocus();
    QTRY_VERIFY(b.edit(Control::XEdit)->hasFocus());
    b.type(Control::XEdit, "30");
    b.edit(Control::YEdit)->setFocus();
    // 30 snaps down to 28, stored as 001c.
    QTRY_COMPARE(text(r, organ::x), std::string("001c"));

    // The edits take the given position as it is.
    b.panel->refreshPositions(44, 4);
    QCOMPARE(b.edit(Control::XEdit)->text(), QStringLiteral("44"));
    QCOMPARE(b.edit(Control::YEdit)->text(), QStringLiteral("4"));
}

void PropertyPanelTest::graphSizeEdits() {
    Bench b;
    std::string &bar = b.add(OrganType::BarGraph);
    // 19 snaps down to 16, stored as 0010.
    b.type(Control::WidthEdit, "19");
    b.panel->commitPendingEdit();
    QCOMPARE(text(bar, graph::width), std::string("0010"));
    b.type(Control::WidthEdit, "15"); // 12 dots = 27 pixels, below 36
    b.panel->commitPendingEdit();
    // The too-small width is refused: the record stays at 16 and the edit shows 16 again.
    QCOMPARE(text(bar, graph::width), std::string("0010"));
    QCOMPARE(b.edit(Control::WidthEdit)->text(), QStringLiteral("16"));
    b.type(Control::HeightEdit, "64");
    // Enter commits like Return: 64 is stored as 0040.
    QTest::keyClick(b.edit(Control::HeightEdit), Qt::Key_Enter);
    QCOMPARE(text(bar, graph::height), std::string("0040"));

    std::string &trend = b.add(OrganType::TrendGraph);
    // The point count is typed first; committing a width of 40 (0028) then lowers it to 38 (0026),
    // and the edit shows the lowered count.
    b.type(Control::PointsEdit, "90");
    b.type(Control::WidthEdit, "40");
    b.panel->commitPendingEdit();
    QCOMPARE(text(trend, graph::width), std::string("0028"));
    QCOMPARE(text(trend, graph::points), std::string("0026"));
    QCOMPARE(b.edit(Control::PointsEdit)->text(), QStringLiteral("38"));
}

void PropertyPanelTest::limitPairsAreNormalised() {
    Bench b;
    std::string &r = b.add(OrganType::DataDisplay); // variable D, -100..100, one unit, unsigned
    b.button(Control::SettableCheck)->click();      // settable, with limits
    b.button(Control::LimitCheck)->click();
    // The letter is filtered out while typing.
    b.type(Control::UpperEdit, "50a");
    QCOMPARE(b.edit(Control::UpperEdit)->text(), QStringLiteral("50"));
    b.type(Control::UpperEdit, "500");
    b.type(Control::LowerEdit, "-5");
    // One commit normalises the pair: 500 becomes 200 (c8) and -5, read unsigned, becomes 0.
    b.panel->commitPendingEdit();
    QCOMPARE(text(r, dataDisplay::inputUpper), std::string("000000c8"));
    QCOMPARE(text(r, dataDisplay::inputLower), std::string("00000000"));
    QCOMPARE(b.edit(Control::UpperEdit)->text(), QStringLiteral("200"));
    QCOMPARE(b.edit(Control::LowerEdit)->text(), QStringLiteral("0"));

    // Signed now: the pair is normalised again at once, into -100..100.
    b.button(Control::SignedCheck)->click();
    QCOMPARE(text(r, dataDisplay::isSigned), std::string("1"));
    // The click alone writes the flag and clamps the upper limit to 100, with no commit.
    QCOMPARE(b.edit(Control::UpperEdit)->text(), QStringLiteral("100"));
    b.type(Control::LowerEdit, "-300");
    QTest::keyClick(b.edit(Control::LowerEdit), Qt::Key_Return);
    // -300 is raised to -100, stored as 32-bit two's complement ffffff9c.
    QCOMPARE(text(r, dataDisplay::inputLower), std::string("ffffff9c"));
    // HEX/BCD shows the input pair unsigned again; the signed check is disabled.
    b.button(Control::HexBcdRadio)->click();
    QCOMPARE(text(r, dataDisplay::displayMode), std::string("1"));
    // The lower limit returns to 0.
    QCOMPARE(text(r, dataDisplay::inputLower), std::string("00000000"));
    QVERIFY(!b.button(Control::SignedCheck)->isEnabled());
    // The engineering pair stays signed; a lower limit above the upper follows it.
    b.choose(Control::DataKindCombo, 1);
    b.type(Control::EngUpperEdit, "-20");
    b.type(Control::EngLowerEdit, "30");
    b.panel->commitPendingEdit();
    // 30 is above the upper -20, so the lower takes -20 as well; both store ffffffec.
    QCOMPARE(text(r, dataDisplay::engUpper), std::string("ffffffec"));
    QCOMPARE(text(r, dataDisplay::engLower), std::string("ffffffec"));

    // Bar graph on the two-unit variable V (units of one byte): 0..65535 unsigned.
    std::string &bar = b.add(OrganType::BarGraph);
    // Index 1 is V; index 1 of the unit combo is two units, stored as 2.
    b.choose(Control::ByteVariableCombo, 1);
    b.choose(Control::UnitCountCombo, 1);
    QCOMPARE(text(bar, graph::unitCount), std::string("2"));
    b.type(Control::UpperEdit, "70000");
    b.panel->commitPendingEdit();
    // 70000 is above 65535, so ffff is stored.
    QCOMPARE(text(bar, graph::fullScale), std::string("0000ffff"));
}

void PropertyPanelTest::dataDisplayEnablingFollowsChecks() {
    Bench b;
    std::string &r = b.add(OrganType::DataDisplay);
    // One character per control, 1 for enabled, in the order given.
    auto enabled = [&b](std::initializer_list<Control> ids) {
        QString s;
        for (Control id : ids)
            s += b.panel->findChild<QWidget *>(controlName(id))->isEnabled() ? '1' : '0';
        return s;
    };
    const auto ids = {Control::SettableCheck, Control::EncryptedCheck, Control::LimitCheck,   Control::DataKindCombo,
                      Control::UpperEdit,     Control::LowerEdit,      Control::EngUpperEdit, Control::EngLowerEdit};
    // Only the settable check starts enabled.
    QCOMPARE(enabled(ids), QStringLiteral("10000000"));
    b.button(Control::SettableCheck)->click();
    QCOMPARE(text(r, dataDisplay::settable), std::string("1"));
    QCOMPARE(enabled(ids), QStringLiteral("11100000"));
    b.button(Control::LimitCheck)->click();
    // The limit check enables the input pair; the engineering pair waits for the data kind.
    QCOMPARE(enabled(ids), QStringLiteral("11111100"));
    b.choose(Control::DataKindCombo, 1);
    QCOMPARE(text(r, dataDisplay::dataKind), std::string("1"));
    QCOMPARE(enabled(ids), QStringLiteral("11111111"));
    b.button(Control::EncryptedCheck)->click();
    QCOMPARE(text(r, dataDisplay::encrypted), std::string("1"));
    // Unchecking settable disables every control after it again.
    b.button(Control::SettableCheck)->click();
    QCOMPARE(enabled(ids), QStringLiteral("10000000"));
    // A read-only variable allows no setting at all.
    b.choose(Control::ByteVariableCombo, 2);
    QCOMPARE(b.combo(Control::ByteVariableCombo)->currentText(), QStringLiteral("R"));
    // Even the settable check goes disabled.
    QCOMPARE(enabled(ids), QStringLiteral("00000000"));
    QVERIFY(!b.combo(Control::UnitCountCombo)->isEnabled());
}

void PropertyPanelTest::variableChangeResetsAddressAndValues() {
    Bench b;
    std::string &r = b.add(OrganType::DataDisplay);
    // Address edits write while typing: 77 is stored as 004d.
    b.type(Control::AddressEdit, "77");
    QCOMPARE(text(r, dataDisplay::address), std::string("004d"));
    // V's lower bound is set to 5 before choosing it, so the reset values can be told from zero.
    b.p().variables[1].lower = 5;
    b.choose(Control::ByteVariableCombo, 1);
    QCOMPARE(text(r, dataDisplay::varOrdinal), std::string("1"));
    QCOMPARE(b.p().currentVar, 1);
    // The address resets to V's start, 10, and the four value fields below to its lower bound, 5.
    QCOMPARE(text(r, dataDisplay::address), std::string("000a"));
    QCOMPARE(b.edit(Control::AddressEdit)->text(), QStringLiteral("10"));
    for (OrganField f :
         {dataDisplay::inputUpper, dataDisplay::inputLower, dataDisplay::engUpper, dataDisplay::engLower})
        QCOMPARE(text(r, f), std::string("00000005"));
    QVERIFY(b.combo(Control::UnitCountCombo)->isEnabled());
    // V is not named D: its last address is left for the second unit.
    b.type(Control::AddressEdit, "99");
    QCOMPARE(b.edit(Control::AddressEdit)->text(), QStringLiteral("98"));
    // Two units at the last address move one back.
    b.choose(Control::UnitCountCombo, 0);
    // Address 99 is written straight into the record under one unit; choosing two units then moves
    // it back to 98, stored as 0062.
    setField(r, dataDisplay::address, 99);
    b.choose(Control::UnitCountCombo, 1);
    QCOMPARE(text(r, dataDisplay::address), std::string("0062"));
    QCOMPARE(b.edit(Control::AddressEdit)->text(), QStringLiteral("98"));
}

void PropertyPanelTest::barDirectionSwapsSides() {
    Bench b;
    std::string &r = b.add(OrganType::BarGraph);
    b.choose(Control::DirectionCombo, 1); // down: still vertical
    QCOMPARE(text(r, graph::width), std::string("0010"));
    // Left is horizontal: width and height swap, 16 by 48 becoming 48 (0030) by 16 (0010).
    b.choose(Control::DirectionCombo, 2); // left
    QCOMPARE(text(r, graph::direction), std::string("2"));
    QCOMPARE(text(r, graph::width), std::string("0030"));
    QCOMPARE(text(r, graph::height), std::string("0010"));
    QCOMPARE(b.edit(Control::WidthEdit)->text(), QStringLiteral("48"));
    QCOMPARE(b.edit(Control::HeightEdit)->text(), QStringLiteral("16"));
}

void PropertyPanelTest::vectorFontMode() {
    Bench b;
    const QString refused = QStringLiteral("选择矢量字体模式,信息中不允许包含BMP位图!");
    std::string &r = b.add(OrganType::StaticInfo);
    // A bitmap tag in the text makes the vector check refuse with the message and stay unchecked.
    setStaticText(r, "<i>U0001</i>");
    b.panel->showType(0);
    b.button(Control::VectorCheck)->click();
    QCOMPARE(b.program.prompter.messages.last(), refused);
    QVERIFY(!b.button(Control::VectorCheck)->isChecked());
    QCOMPARE(text(r, textAttr::attr), std::string("0"));

    setStaticText(r, "AB");
    b.panel->showType(0);
    b.button(Control::VectorCheck)->click();
    // Vector mode sets attribute 8; the width combo and bitmap button go disabled and the size
    // button enabled.
    QCOMPARE(text(r, textAttr::attr), std::string("8"));
    QCOMPARE(text(r, textAttr::charWidth), std::string("08"));
    QVERIFY(!b.combo(Control::CharWidthCombo)->isEnabled());
    QVERIFY(!b.button(Control::AddBitmapButton)->isEnabled());
    QVERIFY(b.button(Control::VectorSizeButton)->isEnabled());
    // A tag typed in vector mode is refused and the text stays.
    b.paste(Control::TextEdit, QStringLiteral("AB<i>U0001</i>"));
    // A second message is shown, and the edit and the record both keep AB.
    QCOMPARE(b.program.prompter.messages.size(), 2);
    QCOMPARE(b.edit(Control::TextEdit)->text(), QStringLiteral("AB"));
    QCOMPARE(staticText(r), std::string("AB"));

    // The font dialog's height: odd raised by one, width half of it.
    QFont offered;
    // The chooser stands in for the font dialog: it receives the current font and returns a
    // height, here -19.
    b.panel->setFontChooser([&offered](const QFont &initial) -> std::optional<int> {
        offered = initial;
        return -19;
    });
    b.button(Control::VectorSizeButton)->click();
    // The offered font has the current 16-dot height; the returned -19 gives 19, odd, so the
    // height becomes 20 (14) and the width 10 (0a).
    QCOMPARE(offered.pixelSize(), 16);
    QCOMPARE(text(r, textAttr::charHeight), std::string("14"));
    QCOMPARE(text(r, textAttr::charWidth), std::string("0a"));

    // Leaving vector mode takes the cell size from the combos again.
    b.combo(Control::CharHeightCombo)->setCurrentIndex(5);
    b.button(Control::VectorCheck)->click();
    QCOMPARE(text(r, textAttr::attr), std::string("0"));
    QCOMPARE(text(r, textAttr::charHeight), std::string("18"));
    QCOMPARE(text(r, textAttr::charWidth), std::string("08"));
    QVERIFY(b.combo(Control::CharWidthCombo)->isEnabled());

    // Reverse display keeps the other bits.
    setField(r, textAttr::attr, 0x8);
    b.button(Control::ReverseCheck)->click();
    QCOMPARE(text(r, textAttr::attr), std::string("9"));
    b.button(Control::ReverseCheck)->click();
    QCOMPARE(text(r, textAttr::attr), std::string("8"));
}

void PropertyPanelTest::staticTextCutAndBitmapTag() {
    Bench b;
    std::string &r = b.add(OrganType::StaticInfo);
    b.paste(Control::TextEdit, QStringLiteral("AB中"));
    // From offset 18 the record holds a two-digit length, 04 for the two letters plus the two GBK
    // bytes, then the bytes.
    QCOMPARE(r.substr(18), "04AB" + gbk("中"));
    QVERIFY(b.editedOrgan());
    // 70 double-byte characters after one letter: cut to 127 bytes, never half a character.
    b.paste(Control::TextEdit, QStringLiteral("a") + QString(70, QChar(0x4e2d)));
    // One letter plus 70 two-byte characters is 141 bytes; keeping 63 characters gives 1 + 126 =
    // 127, so the edit holds 64 characters.
    QCOMPARE(getField(r, staticInfo::textLen), 127);
    QCOMPARE(b.edit(Control::TextEdit)->text().size(), 64);

    // A user bitmap: the tag is appended and the bitmap list follows the text.
    const std::string dir = b.program.doc().paths().programDir;
    StyleIndex index;
    index.of(StyleKind::Custom) = {"a", "b"};
    QVERIFY(writeFileAtomic(dir + "user.lib", formatStyleLibrary({lampStyle(1), lampStyle(2)})).ok());
    QVERIFY(writeStyleIndex(dir, index).ok());
    // The chooser answers only when asked for kind 2, so the tag appears only if that kind is
    // asked for.
    b.panel->setStyleChooser([](int kind) { return kind == 2 ? std::string("U0001") : std::string(); });
    b.paste(Control::TextEdit, QStringLiteral("AB"));
    b.button(Control::AddBitmapButton)->click();
    QCOMPARE(staticText(r), std::string("AB<i>U0001</i>"));
    QCOMPARE(b.edit(Control::TextEdit)->text(), QStringLiteral("AB<i>U0001</i>"));
    QVERIFY(b.bitmaps.find("U0001") >= 0);
    // Removing the tag removes the bitmap from the picture's list.
    b.paste(Control::TextEdit, QStringLiteral("AB"));
    QCOMPARE(b.bitmaps.find("U0001"), -1);
}

void PropertyPanelTest::lampStyleUpdatesRecordAndBitmaps() {
    Bench b;
    const std::string dir = b.program.doc().paths().programDir;
    StyleIndex index;
    // Three lamp styles, so the selection dialog lists three rows.
    index.of(StyleKind::Lamp) = {"off", "on", "red"};
    QVERIFY(writeFileAtomic(dir + "lamp.lib", formatStyleLibrary({lampStyle(0), lampStyle(1), lampStyle(2)})).ok());
    QVERIFY(writeStyleIndex(dir, index).ok());
    std::string &r = b.add(OrganType::IndicatorLamp);
    // A new lamp uses L0000 and L0001, so the list holds two bitmaps.
    loadPictureBitmaps(b.bitmaps, b.p(), dir);
    QCOMPARE(b.bitmaps.count(), 2);

    // The style selection dialog for lamp styles: the third row chosen for state 1.
    auto watcher = grix::test::onNextModal([](QWidget *modal) {
        auto *list = modal->findChild<QTreeWidget *>();
        QVERIFY(list && list->topLevelItemCount() == 3);
        list->setCurrentItem(list->topLevelItem(2));
        grix::test::clickButton(modal, "okButton");
    });
    b.button(Control::State1StyleButton)->click();
    QCOMPARE(text(r, lamp::style1), std::string("0002"));
    QCOMPARE(b.edit(Control::State1Edit)->text(), QStringLiteral("L0002"));
    QVERIFY(b.bitmaps.find("L0002") >= 0);
    QCOMPARE(b.bitmaps.find("L0001"), -1); // no other organ uses it
    QVERIFY(b.bitmaps.find("L0000") >= 0);
    QVERIFY(b.editedOrgan());

    int askedKind = -1;
    b.panel->setStyleChooser([&askedKind](int kind) {
        askedKind = kind;
        return std::string("L0002");
    });
    b.button(Control::State0StyleButton)->click(); // state 0 takes the same style: one bitmap for both
    QCOMPARE(askedKind, 0);
    QCOMPARE(text(r, lamp::style0), std::string("0002"));
    QCOMPARE(b.edit(Control::State0Edit)->text(), QStringLiteral("L0002"));
    // Both states share L0002, so the list holds one bitmap.
    QCOMPARE(b.bitmaps.count(), 1);

    // A full list refuses a new bitmap with the limit message and changes nothing.
    b.panel->setStyleChooser([](int) { return std::string("L0001"); });
    // Fills the list to capacity with other bitmaps, so L0001 would need a slot that is not free.
    for (int i = 0; b.bitmaps.count() < BitmapList::kCapacity; ++i)
        b.bitmaps.add({"U" + std::to_string(9000 + i), 1, 1, {1}});
    b.button(Control::State0StyleButton)->click();
    QCOMPARE(b.program.prompter.messages.last(), QStringLiteral("一个画面内不同种类位图数不得超过100个!"));
    QCOMPARE(text(r, lamp::style0), std::string("0002"));
    QCOMPARE(b.edit(Control::State0Edit)->text(), QStringLiteral("L0002"));
}

void PropertyPanelTest::stateListEditWaitsForCommit() {
    Bench b;
    std::string &r = b.add(OrganType::DynamicInfo);
    auto *list = child<CEditListCtrl>(b.panel, controlName(Control::StateList));
    auto editRow = [&](int row, const QString &typed) {
        // Opens the cell editor on the row; Return ends editing, but the record is written later.
        list->editCell(row);
        QVERIFY(b.panel->editingStateList());
        auto *editor = list->viewport()->findChild<QLineEdit *>();
        QVERIFY(editor);
        editor->setText(typed);
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_VERIFY(!b.panel->editingStateList());
    };
    editRow(1, QStringLiteral("ab"));
    QCOMPARE(list->item(1, 1)->text(), QStringLiteral("ab"));
    // Committed once control returns to the event loop.
    QTRY_COMPARE(stateText(r, 1), std::string("ab"));
    // From offset 23: length 08 and the eight GBK bytes of state 0, then 02ab for state 1, then
    // the remaining characters as shown.
    QCOMPARE(r.substr(23), "08" + gbk("动态文字") + "02ab" + "000000000000");
    QVERIFY(b.editedOrgan());

    // Emptying every state leaves one blank in the edited one.
    editRow(1, QString());
    b.panel->commitStateListEdit();
    QCOMPARE(stateText(r, 1), std::string());
    editRow(0, QString());
    b.panel->commitStateListEdit();
    // With every state empty, the edited state 0 gets a single space.
    QCOMPARE(stateText(r, 0), std::string(" "));
    QCOMPARE(list->item(0, 1)->text(), QStringLiteral(" "));

    // Vector mode refuses a tag and refills the cells from the record.
    setField(r, textAttr::attr, textAttr::kVector);
    editRow(2, QStringLiteral("<i>U0001</i>"));
    b.panel->commitStateListEdit();
    QCOMPARE(b.program.prompter.messages.last(), QStringLiteral("选择矢量字体模式,信息中不允许包含BMP位图!"));
    // The cell is refilled from the record, whose state 2 is still empty.
    QCOMPARE(list->item(2, 1)->text(), QString());
    QCOMPARE(stateText(r, 2), std::string());

    // A waiting edit is dropped when the organ is no longer the one selection.
    setField(r, textAttr::attr, 0);
    // Two selected organs: the edit below is no longer for the single selection.
    b.p().selectedCount = 2;
    editRow(3, QStringLiteral("x"));
    b.panel->commitStateListEdit();
    // Gives the event loop time to run a deferred commit, which must write nothing.
    QTest::qWait(5);
    QCOMPARE(stateText(r, 3), std::string());
}

void PropertyPanelTest::functionKeyFunctionsAndKeys() {
    Bench b;
    CProject &p = b.p();
    std::string &r = b.add(OrganType::FunctionKey);
    // Key index 1 is chosen below.
    QVERIFY(p.screen.keyCount >= 2);
    // Set register: the byte variable of the sub-panel, its set value range 0..200.
    b.button(Control::SetRegisterRadio)->click();
    QCOMPARE(text(r, functionKey::keyFunction), std::string("1"));
    QVERIFY(b.combo(Control::ByteVariableCombo)->isVisibleTo(b.panel));
    QVERIFY(!b.combo(Control::BitVariableCombo)->isVisibleTo(b.panel));
    // D and V.
    QCOMPARE(b.combo(Control::ByteVariableCombo)->count(), 2); // writable byte variables only
    // 250 exceeds the set value range and is stored as 200 (00c8) while typing.
    b.type(Control::SetValueEdit, "250");
    QCOMPARE(text(r, functionKey::setValue), std::string("00c8"));
    // Jump: resource group hidden; the alarm picture, which every compile
    // refuses, is not offered.
    b.button(Control::JumpRadio)->click();
    QVERIFY(!b.panel->findChild<QWidget *>(controlName(Control::ResourceGroup))->isVisibleTo(b.panel));
    QVERIFY(b.edit(Control::JumpPictureEdit)->isVisibleTo(b.panel));
    // The alarm radio is disabled, so the click changes nothing: the jump kind stays 0.
    b.button(Control::JumpAlarmRadio)->click();
    QCOMPARE(text(r, functionKey::jumpKind), std::string("0"));
    QVERIFY(!b.button(Control::JumpAlarmRadio)->isEnabled());
    QVERIFY(b.edit(Control::JumpPictureEdit)->isEnabled());
    b.button(Control::RationRadio)->click();
    b.button(Control::RationDownloadRadio)->click();
    QCOMPARE(text(r, functionKey::rationDir), std::string("1"));
    b.button(Control::HiddenCheck)->click();
    QCOMPARE(text(r, functionKey::hidden), std::string("1"));
    // Switching functions and flags leaves the record at its fixed length.
    QCOMPARE(r.size(), functionKey::kLength);

    // Another key, and a key style of 1000 or more.
    b.choose(Control::KeyCombo, 1);
    QCOMPARE(text(r, functionKey::keyIndex), std::string("0001"));
    // The key style comes back as H1000, a style number of 1000.
    b.panel->setStyleChooser([](int kind) { return kind == 1 ? std::string("H1000") : std::string(); });
    b.button(Control::KeyStyleButton)->click();
    // The style is kept per key on the screen, not in the organ record, so edited carries false.
    QCOMPARE(p.screen.keyStyle[1], 1000);
    QCOMPARE(b.edited->last().at(0).toBool(), false);
    // A full bitmap list keeps the old key.
    for (int i = 0; b.bitmaps.count() < BitmapList::kCapacity; ++i)
        b.bitmaps.add({"U" + std::to_string(9000 + i), 1, 1, {1}});
    // Changing key would need a new bitmap in the full list, so the record and the combo both keep
    // key 1.
    b.choose(Control::KeyCombo, 0);
    QCOMPARE(text(r, functionKey::keyIndex), std::string("0001"));
    QCOMPARE(b.combo(Control::KeyCombo)->currentIndex(), 1);
}

void PropertyPanelTest::pictureDescriptionWritesHeader() {
    Bench b;
    QSignalSpy described(b.panel, &CPropertyPanel::pictureDescriptionChanged);
    b.panel->showType(7);
    std::string &h = b.p().current()[0];
    // 主画面 is six GBK bytes, so the length field reads 06.
    b.paste(Control::DescriptionEdit, QStringLiteral("主画面"));
    QCOMPARE(headerDescription(h), gbk("主画面"));
    QCOMPARE(text(h, header::descLen), std::string("06"));
    QCOMPARE(described.count(), 1);
    // A header change is not an organ edit.
    QCOMPARE(b.edited->last().at(0).toBool(), false);
    // An empty description falls back to the default 画面描述.
    b.paste(Control::DescriptionEdit, QString());
    QCOMPARE(b.edit(Control::DescriptionEdit)->text(), QStringLiteral("画面描述"));
    QCOMPARE(headerDescription(h), gbk("画面描述"));
    // 130 bytes of double-byte characters: 64 bytes kept.
    b.paste(Control::DescriptionEdit, QString(65, QChar(0x4e2d)));
    // 65 characters are 130 bytes; 64 bytes keep 32 characters, and each of the three pastes
    // signalled once.
    QCOMPARE(getField(h, header::descLen), 64);
    QCOMPARE(b.edit(Control::DescriptionEdit)->text().size(), 32);
    QCOMPARE(described.count(), 3);
    // A character without a GBK form is refused.
    b.paste(Control::DescriptionEdit, QStringLiteral("\U0001F600"));
    QCOMPARE(b.edit(Control::DescriptionEdit)->text().size(), 32);
}

QTEST_MAIN(PropertyPanelTest)
#include "PropertyPanelTest.moc"
