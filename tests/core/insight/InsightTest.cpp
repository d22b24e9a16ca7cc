// Cross-reference, diff and space budget of small projects.
#include "compiler/CompilerFixture.h"
#include "core/insight/CrossReference.h"
#include "core/insight/ProjectDiff.h"
#include "core/insight/SpaceBudget.h"
#include "core/settings/AlarmSettings.h"
#include "core/settings/ProjectSettings.h"
#include "core/settings/RationSettings.h"
#include "model/ModelFixtures.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <ostream>

namespace grix::test {
namespace {

// Ends every line, the last one included, with "\n", so a diff's lines can be compared with one
// string literal; an empty list gives an empty string.
std::string joined(const std::vector<std::string> &lines) {
    std::string out;
    for (const std::string &l : lines)
        out += l + "\n";
    return out;
}

// The number is written in the variable's radix: 15 in octal is 1×8+7, giving "X17", while a
// variable left at its default radix writes 100 as "100". For a name ending in a digit, as "M8",
// the test expects 5 to follow as "005".
TEST(AddressNameTest, FollowsTheVariableRadix) {
    Variable octal;
    octal.name = "X";
    octal.radix = 8;
    Variable decimal;
    decimal.name = "D";
    Variable m8;
    m8.name = "M8";
    EXPECT_EQ(addressName(octal, 15), "X17");
    EXPECT_EQ(addressName(decimal, 100), "D100");
    EXPECT_EQ(addressName(m8, 5), "M8005");
}

// Picture 1 holds a settable data display on D100 (organ 1) and a lamp reading M5 (organ 2).
// Picture 2 holds a function key that writes the same M5 (organ 1). The alarm settings cover two
// bits from M16, so M16 and M17 each get a row.
struct XrefFixture : CompilerFixture {
    XrefFixture() {
        std::string &display = add(OrganType::DataDisplay, 0, 0);
        setField(display, dataDisplay::varOrdinal, 1); // D among all byte variables
        setField(display, dataDisplay::address, 100);
        setField(display, dataDisplay::settable, 1);
        std::string &key = add(OrganType::FunctionKey, 48, 0, 2); // sets coil M5
        setField(key, functionKey::bitAddress, 5);
        setField(add(OrganType::IndicatorLamp, 0, 20), lamp::bitAddress, 5);
        AlarmSettings a = defaultAlarmSettings(project);
        a.start = 16;
        a.texts = {"A", "B"};
        project.alarmSettings = formatAlarmSettings(a);
    }
};

TEST(CrossReferenceTest, NamesEveryUseAsTheDeviceDoes) {
    XrefFixture f;
    const std::vector<XrefRow> rows = crossReference(f.project);
    // Five rows: D100, M5 twice (lamp and key), and the two alarm bits, which belong to no picture
    // and so show picture 0.
    ASSERT_EQ(rows.size(), 5u);
    // Device table order (T, D, M), then address, then picture and organ.
    EXPECT_EQ(rows[0].address, "D100");
    EXPECT_EQ(rows[0].type, "数据显示");
    EXPECT_EQ(rows[0].access, "读写");
    // The two M5 rows share an address, so the picture decides their order: the lamp on picture 1
    // comes before the key on picture 2.
    EXPECT_EQ(rows[1].address, "M5");
    EXPECT_EQ(rows[1].picture, 1);
    EXPECT_EQ(rows[1].organ, 2);
    EXPECT_EQ(rows[1].access, "读");
    EXPECT_EQ(rows[2].address, "M5");
    EXPECT_EQ(rows[2].picture, 2);
    EXPECT_EQ(rows[2].organ, 1);
    EXPECT_EQ(rows[2].type, "功能按键");
    EXPECT_EQ(rows[2].access, "写");
    EXPECT_EQ(rows[3].address, "M16");
    EXPECT_EQ(rows[3].picture, 0);
    EXPECT_EQ(rows[3].type, "报警列表");
    // M17 is the second unit of the alarm block, yet its row carries the span of the whole use, 2
    // units.
    EXPECT_EQ(rows[4].address, "M17");
    EXPECT_EQ(rows[4].units, 2);
}

// "Is this address free?" asked of the cross-reference: every unit a use
// takes is a row of its own, with the use's span.
struct UnitCase {
    // Shown by PrintTo and used as the suffix of the instantiated test's name.
    const char *name;
    // Turns an empty fixture project into the case's setup.
    std::function<void(CompilerFixture &)> build;
    // The address to filter the cross-reference by, spelled as the device spells it.
    const char *address;
    int rows;           // rows naming the address
    const char *type;   // of the first such row
    const char *access; // of the first such row
    int units;          // of the first such row
};
// Lets gtest show a failing case by its name instead of the struct's bytes.
void PrintTo(const UnitCase &c, std::ostream *os) { *os << c.name; }

// Marking variable 1 as multi-select allows a two-unit display. At D102 it covers D102 and D103,
// so D104 must list nothing.
void twoUnitDisplay(CompilerFixture &f) {
    f.project.variables[1].multiSelect = 1;
    std::string &r = f.add(OrganType::DataDisplay, 0, 0);
    setField(r, dataDisplay::varOrdinal, 1);
    setField(r, dataDisplay::address, 102);
    setField(r, dataDisplay::unitCount, 2);
}

// Sixteen alarm texts from bit 960 cover M960 through M975, since 960 + 16 − 1 = 975.
void sixteenAlarms(CompilerFixture &f) {
    AlarmSettings a = defaultAlarmSettings(f.project);
    a.start = 960;
    a.texts.assign(16, "A");
    f.project.alarmSettings = formatAlarmSettings(a);
}

// linkedResource picks the variable the block lies on: going by the cases, 1 names the rows with D
// and 0 with T.
void rationOnD(CompilerFixture &f, int linkedResource) {
    RationSettings r = defaultRationSettings(f.project);
    r.linkedResource = linkedResource;
    // The block runs from 500 over 10 units to 509, so D509 is in it and D510 is not.
    r.linkedStart = 500;
    r.targetStart = 600;
    r.rationLength = 20; // two bytes a unit: 10 units
    f.project.rationSettings = formatRationSettings(r);
}

// Key function 3 transfers a ration. Going by the expected access of the two cases, direction 0
// (upload) writes the associated block and direction 1 (download) reads it.
void rationKey(CompilerFixture &f, int direction) {
    std::string &k = f.add(OrganType::FunctionKey, 0, 0);
    setField(k, functionKey::keyFunction, 3);
    setField(k, functionKey::rationDir, direction);
}

const UnitCase kUnitCases[] = {
    {"SecondUnitOfTwoUnitDisplay", twoUnitDisplay, "D103", 1, "数据显示", "读", 2},
    {"PastTwoUnitDisplay", twoUnitDisplay, "D104", 0, "", "", 0},
    {"LastAlarmBit", sixteenAlarms, "M975", 1, "报警列表", "读", 16},
    {"PastLastAlarmBit", sixteenAlarms, "M976", 0, "", "", 0},
    {"LastRationUnit", [](CompilerFixture &f) { rationOnD(f, 1); }, "D509", 1, "配方关联资源", "读写", 10},
    {"PastRationBlock", [](CompilerFixture &f) { rationOnD(f, 1); }, "D510", 0, "", "", 0},
    {"PictureRegisterIsWrittenByThePanel",
     [](CompilerFixture &f) {
         // The two registers sit on different addresses, so D9 and D7 each show a single row.
         ProjectSettings s = defaultProjectSettings(f.project);
         s.passAddress = 7;
         s.picAddress = 9;
         f.project.projectSettings = formatProjectSettings(s);
     },
     "D9", 1, "画面控制寄存器", "读写", 1},
    {"PassphraseRegisterIsOnlyRead",
     [](CompilerFixture &f) {
         ProjectSettings s = defaultProjectSettings(f.project);
         s.passAddress = 7;
         s.picAddress = 9;
         f.project.projectSettings = formatProjectSettings(s);
     },
     "D7", 1, "口令控制寄存器", "读", 1},
    {"RationUploadWritesTheAssociatedBlock",
     [](CompilerFixture &f) {
         // With the block on T, a ration key adds its own row for each unit of the block. T505 is
         // therefore named twice: first by the key, then by the resource.
         rationOnD(f, 0);
         rationKey(f, 0);
     },
     "T505", 2, "功能按键(配方上传,配方关联资源)", "写", 10},
    {"RationDownloadReadsTheAssociatedBlock",
     [](CompilerFixture &f) {
         rationOnD(f, 0);
         rationKey(f, 1);
     },
     "T505", 2, "功能按键(配方下传,配方关联资源)", "读", 10},
};

class CrossReferenceUnitTest : public ::testing::TestWithParam<UnitCase> {};

TEST_P(CrossReferenceUnitTest, ListsEveryUnitOfAUse) {
    const UnitCase &c = GetParam();
    CompilerFixture f;
    c.build(f);
    // Keeps crossReference's order, so named[0] is the first row for the address.
    std::vector<XrefRow> named;
    for (const XrefRow &r : crossReference(f.project))
        if (r.address == c.address)
            named.push_back(r);
    ASSERT_EQ(static_cast<int>(named.size()), c.rows);
    // A free address has no row whose fields could be checked.
    if (named.empty())
        return;
    EXPECT_EQ(named[0].type, c.type);
    EXPECT_EQ(named[0].access, c.access);
    EXPECT_EQ(named[0].units, c.units);
}

// The case name becomes the test's suffix, so it must be made only of letters, digits and
// underscores, as gtest requires.
INSTANTIATE_TEST_SUITE_P(Units, CrossReferenceUnitTest, ::testing::ValuesIn(kUnitCases),
                         [](const auto &info) { return std::string(info.param.name); });

// A jump key (function 2) writes no address and lists nothing. A register key (function 1) on byte
// address 7 gives the only row, D7 as organ 2.
TEST(CrossReferenceTest, KeysListOnlyTheReferenceTheirFunctionWrites) {
    CompilerFixture f;
    std::string &jump = f.add(OrganType::FunctionKey, 0, 0);
    setField(jump, functionKey::keyFunction, 2);
    std::string &reg = f.add(OrganType::FunctionKey, 0, 0);
    setField(reg, functionKey::keyFunction, 1);
    setField(reg, functionKey::byteAddress, 7);
    const auto rows = crossReference(f.project);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].address, "D7");
    EXPECT_EQ(rows[0].organ, 2);
}

TEST(CrossReferenceTest, JsonAndCsvCarryTheRows) {
    XrefFixture f;
    const auto rows = crossReference(f.project);
    // The JSON array holds one object per row, in the rows' order.
    const auto json = nlohmann::json::parse(xrefToJson(rows));
    ASSERT_EQ(json.size(), rows.size());
    EXPECT_EQ(json[0]["address"], "D100");
    EXPECT_EQ(json[0]["access"], "读写");
    const std::string csv = xrefToCsv(rows);
    EXPECT_EQ(json[0]["units"], 1);
    EXPECT_EQ(json[3]["address"], "M16");
    EXPECT_EQ(json[3]["units"], 2);
    // "first" is the start of the use's span, so both alarm rows, M16 and M17, carry M16.
    EXPECT_EQ(json[3]["first"], "M16");
    EXPECT_EQ(json[4]["first"], "M16");
    // CSV lines end in CRLF, and the header line names the columns in the order the data rows use.
    EXPECT_EQ(csv.substr(0, csv.find("\r\n")), "address,picture,organ,type,access,units,first");
    EXPECT_NE(csv.find("D100,1,1,数据显示,读写,1,D100\r\n"), std::string::npos);
    EXPECT_NE(csv.find("M17,0,0,报警列表,读,2,M16\r\n"), std::string::npos);
    const std::string text = xrefToText(rows);
    // The text form lists each address once, then one indented line per use. Uses from the project
    // settings show 工程设置 where a picture and organ would stand.
    EXPECT_NE(text.find("M5\n    画面 1 元件 2  指示灯  读\n    画面 2 元件 1  功能按键  写\n"), std::string::npos);
    EXPECT_NE(text.find("M17\n    工程设置  报警列表  读  (M16 起 2 个单元)\n"), std::string::npos) << text;
}

TEST(DiffTest, EqualProjectsHaveNoLines) {
    XrefFixture f;
    CProject copy = f.project;
    // Slot 0 of a picture is its header, so slot 1 is organ 1, the data display.
    copy.organs[0][1][0] = '1'; // a selection mark is not a change
    EXPECT_TRUE(diffProjects(f.project, copy).empty());
}

TEST(DiffTest, NamesChangedSettingsAndFields) {
    XrefFixture a;
    CProject b = a.project;
    b.baudRate = 19200;
    // In picture 1, slot 1 is the data display and slot 2 is the lamp.
    std::string &display = b.organs[0][1];
    setField(display, dataDisplay::digits, 6);
    setField(display, dataDisplay::address, 200);
    setField(b.organs[0][2], organ::x, 8);
    const std::string out = joined(diffProjects(a.project, b));
    // Project settings come first, then each organ's changes, with the address before the digit
    // count. Moving the lamp's x from 0 to 8 gives a single move line with both coordinates.
    EXPECT_EQ(out, "工程 波特率: 9600 → 19200\n"
                   "画面 1 元件 1 数据显示: 地址: D100 → D200\n"
                   "画面 1 元件 1 数据显示: 位数: 5 → 6\n"
                   "画面 1 元件 2 指示灯: 移动 (0,20) → (8,20)\n");
}

TEST(DiffTest, InsertedPictureAndOrganShowAsOneAdditionEach) {
    CompilerFixture a;
    a.addText(0, 0, "A");
    a.addText(0, 20, "B");
    a.add(OrganType::IndicatorLamp, 0, 0, 2);
    CProject b = a.project;
    // A new picture in front of both, and a new text between A and B.
    b.organs.insert(b.organs.begin(), PictureSlots{});
    b.organs[0][0] = makeHeader(1, 1, 0, gbk("新画面"));
    // The front insertion makes the list one picture longer; resizing back to kMaxPictures drops
    // the surplus empty slot at the end.
    b.organs.resize(kMaxPictures);
    b.pictureCount = 3;
    PictureSlots &p2 = b.organs[1];
    // Text B moves from slot 2 to slot 3, and slot 2 takes a copy of text A that then gets new
    // text. The picture now holds A, the new text and B, and its header counts 3.
    std::string moved = p2[2];
    p2[3] = moved;
    p2[2] = p2[1];
    setStaticText(p2[2], gbk("新增文字"));
    setField(p2[0], header::organCount, 3);
    const std::string out = joined(diffProjects(a.project, b));
    // Pictures are matched across the insertion, not compared slot by slot. The old pictures show
    // as moves 1→2 and 2→3, and inside the moved picture only the new text is reported, not B's
    // change of slot.
    EXPECT_EQ(out, "画面 1: 新增 (描述 \"新画面\", 0 个元件)\n"
                   "画面 1→2: 移动\n"
                   "画面 1→2 元件 2 静态信息: 新增 (位置 (0,0) \"新增文字\")\n"
                   "画面 2→3: 移动\n");
}

TEST(DiffTest, RemovedOrganAndChangedTextInUtf8) {
    CompilerFixture a;
    a.addText(0, 0, "启动");
    a.add(OrganType::IndicatorLamp, 40, 0);
    CProject b = a.project;
    // The text is stored as GBK, yet the diff prints it as UTF-8.
    setStaticText(b.organs[0][1], gbk("停止"));
    // Lowering the header's organ count to 1 drops the lamp in slot 2. The diff reports it as
    // deleted, with its position, address and state texts.
    setField(b.organs[0][0], header::organCount, 1);
    const std::string out = joined(diffProjects(a.project, b));
    EXPECT_EQ(out, "画面 1 元件 1 静态信息: 文字: \"启动\" → \"停止\"\n"
                   "画面 1 元件 2 指示灯: 删除 (位置 (40,0) 地址 M0 (读) \"L0000 / L0001\")\n");
}

TEST(DiffTest, PassphraseChangeHidesTheValues) {
    CompilerFixture a;
    ProjectSettings s = defaultProjectSettings(a.project);
    s.panelPassphrase = 1234;
    a.project.projectSettings = formatProjectSettings(s);
    CProject b = a.project;
    s.panelPassphrase = 4321;
    b.projectSettings = formatProjectSettings(s);
    const std::string out = joined(diffProjects(a.project, b));
    // Only the fact of a change is shown; neither passphrase value appears.
    EXPECT_EQ(out, "工程 口令: 已更改\n");
}

TEST(SpaceBudgetTest, BytesPerPictureAndGlyphsPerFontAndSize) {
    CompilerFixture f;
    f.addText(0, 0, "AB");
    f.addText(0, 20, "BA", 8, 16);
    f.addDisplay(0, 40, 1, 8, 16);
    f.add(OrganType::IndicatorLamp, 60, 0, 2);
    const SpaceBudget b = spaceBudget(f.project);
    // Start-table entry and end statement (4) + two static infos (8 each) + a data display (28).
    ASSERT_EQ(b.pictureBytes.size(), 2u);
    EXPECT_EQ(b.pictureBytes[0], 4 + 8 + 8 + 28);
    // Picture 2 holds only the lamp, whose record takes 12 bytes beside the 4.
    EXPECT_EQ(b.pictureBytes[1], 4 + 12);
    ASSERT_EQ(b.glyphs.size(), 3u);
    EXPECT_EQ(b.glyphs[0].font, -1); // the two lamp bitmaps
    EXPECT_EQ(b.glyphs[0].glyphs, 2);
    EXPECT_EQ(b.glyphs[1].font, 0); // "A" and "B" once each
    EXPECT_EQ(b.glyphs[1].glyphs, 2);
    EXPECT_EQ(b.glyphs[2].font, 1); // the digit set
    EXPECT_EQ(b.glyphs[2].glyphs, 28);
    EXPECT_EQ(b.availableBytes, 0x8000);
}

} // namespace
} // namespace grix::test
