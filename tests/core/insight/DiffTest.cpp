// What the diff says a change does: every stored byte compared, pictures
// that move and the jumps that now lead elsewhere, keys and addresses that a
// model or device change gives another meaning, stacking order, escaping.
#include "compiler/CompilerFixture.h"
#include "core/insight/ProjectDiff.h"
#include "core/settings/AlarmSettings.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

namespace grix::test {
namespace {

// Two pictures in the editor's ∧/∨ order: "甲" with a key F1 jumping to
// picture 2, and "乙" with a lamp and a text over it.
struct TwoPictures : CompilerFixture {
    // The key's index 2 is looked up in screen.keyName, which shows it as F1 until a case renames
    // that entry.
    TwoPictures() {
        std::string &key = add(OrganType::FunctionKey, 0, 0);
        setField(key, functionKey::keyIndex, 2);
        setField(key, functionKey::keyFunction, 2);
        // This jump to picture 2 is what the insert and swap cases follow when pictures change
        // number.
        setField(key, functionKey::jumpPicture, 2);
        add(OrganType::IndicatorLamp, 40, 0, 2);
        setStaticText(add(OrganType::StaticInfo, 0, 20, 2), gbk("乙"));
        // The headers are written last and replace slot 0 of each picture.
        project.organs[0][0] = makeHeader(1, 2, 1, gbk("甲"));
        project.organs[1][0] = makeHeader(1, 2, 2, gbk("乙"));
    }
};

// The editor's ∧/∨ targets for the pictures as they stand.
void renumber(CProject &p) {
    // With pictureCount 3, picture 1 gets ∧1/∨2, picture 2 gets ∧1/∨3 and picture 3 gets ∧2/∨3, so
    // the first and last point to themselves.
    for (int k = 1; k <= p.pictureCount; ++k) {
        std::string &h = p.organs[static_cast<std::size_t>(k - 1)][0];
        setField(h, header::upPicture, k == 1 ? 1 : k - 1);
        setField(h, header::downPicture, k == p.pictureCount ? k : k + 1);
    }
}

struct DiffCase {
    const char *name;
    std::function<void(CProject &)> edit;
    const char *expected;
};
// Lets gtest print the case name instead of the raw bytes of the struct.
void PrintTo(const DiffCase &c, std::ostream *os) { *os << c.name; }

const DiffCase kCases[] = {
    {"DownTargetChanged", [](CProject &b) { setField(b.organs[0][0], header::downPicture, 1); },
     "画面 1: ∨ 目标: 画面 2 → 画面 1\n"},
    {"ReservedFieldChanged", [](CProject &b) { b.reserved1 = 5; }, "工程 保留字段 1: 0 → 5\n"},

    {"PictureInsertedInFront",
     [](CProject &b) {
         // The empty slot pushes every picture back by one, and the resize keeps the slot count at
         // kMaxPictures. The key keeps jumpPicture 2, which now means 甲, so the diff reports a
         // changed jump.
         b.organs.insert(b.organs.begin(), PictureSlots{});
         b.organs.resize(kMaxPictures);
         b.organs[0][0] = makeHeader(1, 1, 0, gbk("新"));
         b.pictureCount = 3;
         renumber(b);
     },
     "画面 1: 新增 (描述 \"新\", 0 个元件)\n"
     "画面 1→2: 移动\n"
     "画面 1→2 元件 1 功能按键: 跳转现在通向画面 2 \"甲\" (原来通向的画面 2 \"乙\" 现为画面 3)\n"
     "画面 2→3: 移动\n"},
    {"PictureInsertedWithJumpsKept",
     [](CProject &b) {
         b.organs.insert(b.organs.begin(), PictureSlots{});
         b.organs.resize(kMaxPictures);
         b.organs[0][0] = makeHeader(1, 1, 0, gbk("新"));
         b.pictureCount = 3;
         // After the insert the key is organs[1][1]; pointing it at 3 follows 乙 to its new number,
         // so no jump line appears.
         setField(b.organs[1][1], functionKey::jumpPicture, 3);
         renumber(b);
     },
     "画面 1: 新增 (描述 \"新\", 0 个元件)\n"
     "画面 1→2: 移动\n"
     "画面 2→3: 移动\n"},
    {"PictureDeleted",
     [](CProject &b) {
         // Deleting picture 1 removes its one element, the key, which is why the line reads 1 个元件.
         b.organs.erase(b.organs.begin());
         b.organs.resize(kMaxPictures);
         b.pictureCount = 1;
         renumber(b);
     },
     "画面 1: 删除 (描述 \"甲\", 1 个元件)\n"
     "画面 2→1: 移动\n"},
    {"PicturesSwapped",
     [](CProject &b) {
         // After the swap the key sits in picture 2 and still jumps to 2, which is now 甲.
         std::swap(b.organs[0], b.organs[1]);
         renumber(b);
     },
     "画面 2→1: 移动\n"
     "画面 1→2: 移动\n"
     "画面 1→2 元件 1 功能按键: 跳转现在通向画面 2 \"甲\" (原来通向的画面 2 \"乙\" 现为画面 1)\n"},
    {"PictureCopied",
     [](CProject &b) {
         // An exact copy of picture 1 placed in slot 2 is reported as a copy rather than a plain
         // addition.
         b.organs[2] = b.organs[0];
         b.pictureCount = 3;
         renumber(b);
     },
     "画面 3: 新增 (画面 1 的副本, 描述 \"甲\", 1 个元件)\n"},
    {"StackingOrderChanged", [](CProject &b) { std::swap(b.organs[1][1], b.organs[1][2]); },
     "画面 2 元件 2 指示灯 (原元件 1): 叠放次序 1 → 2\n"},
    {"ScreenModelGivesKeyAnotherMeaning",
     [](CProject &b) {
         // Renaming key entry 2 changes the key's meaning without touching its bytes; the diff
         // reports the style entries as added and removed under their names.
         b.screen.name = "ZT-S1";
         b.screen.keyName[2] = "CLR";
     },
     "工程 显示器型号: \"T128\" → \"ZT-S1\"\n"
     "工程 按键 CLR 样式: 新增 0\n"
     "工程 按键 F1 样式: 删除 0\n"
     "画面 1 元件 1 功能按键: 按键: F1 → CLR\n"},
    {"DeviceGivesAddressAnotherVariable",
     [](CProject &b) {
         // Renaming variables[2] makes the lamp's unchanged address read X0 instead of M0.
         b.deviceName = "OTHER";
         b.variables[2].name = "X";
     },
     "工程 通讯设备: \"TESTPLC\" → \"OTHER\"\n"
     "画面 2 元件 1 指示灯: 地址: M0 → X0\n"},
    {"AlarmTextWithQuotes",
     [](CProject &b) {
         AlarmSettings a = defaultAlarmSettings(b);
         a.texts = {"say \"hi\" \\o/"};
         b.alarmSettings = formatAlarmSettings(a);
     },
     nullptr},
};

class DiffCaseTest : public ::testing::TestWithParam<DiffCase> {};

TEST_P(DiffCaseTest, SaysWhatTheChangeDoes) {
    const DiffCase &c = GetParam();
    TwoPictures a;
    CProject b = a.project;
    c.edit(b);
    std::string out;
    for (const std::string &line : diffProjects(a.project, b))
        out += line + "\n";
    // A null expected string means only the escaped alarm line is looked for, not the full output.
    if (c.expected)
        EXPECT_EQ(out, c.expected);
    else
        EXPECT_NE(out.find("报警 1: 新增 \"say \\\"hi\\\" \\\\o/\"\n"), std::string::npos) << out;
}

// Each instantiated test is named after its case.
INSTANTIATE_TEST_SUITE_P(Changes, DiffCaseTest, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(DiffTest, ProjectsEqualInEveryStoredByteHaveNoLines) {
    TwoPictures a;
    CProject b = a.project;
    // renumber writes the same targets the fixture already has, so every stored byte matches and
    // no line is produced.
    renumber(b); // the same targets written again
    EXPECT_TRUE(diffProjects(a.project, b).empty());
}

TEST(DiffTest, SettingsBytesThatNoFieldShowsAreStillADifference) {
    TwoPictures a;
    AlarmSettings alarms = defaultAlarmSettings(a.project);
    alarms.texts = {"A"};
    a.project.alarmSettings = formatAlarmSettings(alarms);
    CProject b = a.project;
    // Bytes after the last alarm text change the stored record while every field reads the same.
    // The baud line comes before the alarm line.
    b.alarmSettings += "zz"; // past the last alarm text: no field reads it
    b.baudRate = 19200;
    std::string out;
    for (const std::string &line : diffProjects(a.project, b))
        out += line + "\n";
    EXPECT_EQ(out, "工程 波特率: 9600 → 19200\n"
                   "工程 报警设置: 记录的字节改变 (各字段相同)\n");
}

} // namespace
} // namespace grix::test
