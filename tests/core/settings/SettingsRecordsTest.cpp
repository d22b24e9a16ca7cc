/*
 * Checks the text records holding a project's settings, its ration and its alarm list. Fixed-width
 * hex fields format and parse back to equal values, and input filters clamp or reject typed text
 * and return what the box should show. Defaults come from the comm device's variables, and store
 * calls return true only when the stored record changes. Damage checks give the first unreadable
 * position of a record.
 */
#include "core/settings/AlarmSettings.h"
#include "core/settings/ProjectSettings.h"
#include "core/settings/RationSettings.h"
#include "core/settings/SettingsDamage.h"
#include "core/text/Gbk.h"
#include "model/ModelFixtures.h"

#include <gtest/gtest.h>

using namespace grix;
using namespace grix::test;

TEST(ProjectSettingsRecord, FormatAndParse) {
    ProjectSettings s;
    s.initialPicture = 3;
    s.panelPassphrase = 1234;
    s.saverDelay = 5;
    s.saverMode = 0;
    s.saverPicture = 255;
    s.passAssoc = 1;
    s.passAddress = 6998;
    s.picAssoc = 2;
    s.picAddress = 0x1b57;
    // Fields in order, in hex: picture 2 digits, passphrase 4 (1234 is 04d2), saver delay 2, saver
    // mode 1 and saver picture 2. Then come two pairs of an association digit and a 4-digit
    // address (6998 is 1b56), 21 characters in all.
    const std::string r = formatProjectSettings(s);
    EXPECT_EQ(r, "03"
                 "04d2"
                 "05"
                 "0"
                 "ff"
                 "1"
                 "1b56"
                 "2"
                 "1b57");
    EXPECT_EQ(r.size(), kProjectSettingsLength);
    EXPECT_EQ(parseProjectSettings(r), s);
    // A short record parses what it holds and leaves the later fields zero.
    EXPECT_EQ(parseProjectSettings("02").initialPicture, 2);
    EXPECT_EQ(parseProjectSettings("02").picAddress, 0);
}

TEST(ProjectSettingsRecord, InputFilters) {
    struct Case {
        std::string typed, shown;
    };
    // Only leading digits count, at most four, and leading zeros are dropped, so an all-zero
    // passphrase shows as empty, meaning none.
    const Case passphrases[] = {{"0012", "12"}, {"12a4", "12"}, {"123456", "1234"}, {"0000", ""},
                                {"0", ""},      {"00001", "1"}, {"9999", "9999"}};
    for (const Case &c : passphrases)
        EXPECT_EQ(filterPassphrase(c.typed).text, c.shown) << c.typed;
    EXPECT_EQ(passphraseValue(""), kNoPassphrase);
    EXPECT_EQ(passphraseValue("42"), 42);
    EXPECT_EQ(passphraseText(kNoPassphrase), "");

    // With 7 in the box before: above 255 clamps to 255, empty or 0 becomes 1, and a non-number
    // keeps the previous 7.
    const Case pictures[] = {{"300", "255"}, {"", "1"}, {"0", "1"}, {"12x", "7"}, {"12", "12"}};
    for (const Case &c : pictures)
        EXPECT_EQ(filterPictureNumber("7", c.typed).text, c.shown) << c.typed;
    FilterResult clamped = filterPictureNumber("7", "300");
    EXPECT_TRUE(clamped.corrected);
    EXPECT_EQ(clamped.caret, 3);

    // Association 0 is D with 100..7999. Values outside clamp to the nearer end, empty clamps to
    // 100, and malformed text keeps the previous 150.
    auto p = newProject(); // association list: D (100..7999)
    EXPECT_EQ(filterRegisterAddress(*p, 0, "150", "99").text, "100");
    EXPECT_EQ(filterRegisterAddress(*p, 0, "150", "").text, "100");
    EXPECT_EQ(filterRegisterAddress(*p, 0, "150", "9000").text, "7999");
    EXPECT_EQ(filterRegisterAddress(*p, 0, "150", "1-").text, "150");
}

TEST(ProjectSettingsRecord, DefaultsOfSpecialDevices) {
    struct Case {
        std::string device;
        int end;
        int pass, pic;
    };
    // The registers default to 6998 and 6999 only for the listed names whose D reaches 7999. The
    // first name with a suffix added gets zeros, so the name must match whole.
    const Case cases[] = {
        {"一体化机", 7999, 6998, 6999},
        {"一体化机", 999, 0, 0},
        {"ZUNTE-X", 7999, 6998, 6999},
        {"一体化机-E", 7999, 0, 0},
    };
    for (const Case &c : cases) {
        CommDevice d;
        d.name = gbk(c.device);
        d.variables = {byteVariable("C", 0, 99, true), byteVariable("D", 0, c.end), bitVariable("M", 0, 7)};
        auto p = newProject(screenModel(), d);
        ProjectSettings s = defaultProjectSettings(*p);
        EXPECT_EQ(s.passAddress, c.pass) << c.device << " " << c.end;
        EXPECT_EQ(s.picAddress, c.pic);
        EXPECT_EQ(s.saverMode, 1);
        EXPECT_EQ(s.panelPassphrase, kNoPassphrase);
    }
}

// Storing the same settings again returns false, so confirming without changes leaves the project
// unmodified.
TEST(ProjectSettingsRecord, ConfirmWithoutChangeKeepsTheProject) {
    auto p = newProject();
    ProjectSettings s = defaultProjectSettings(*p);
    EXPECT_TRUE(storeProjectSettings(*p, s)); // no record yet
    EXPECT_FALSE(storeProjectSettings(*p, s));
    s.saverDelay = 2;
    EXPECT_TRUE(storeProjectSettings(*p, s));
    EXPECT_EQ(parseProjectSettings(p->projectSettings).saverDelay, 2);
}

TEST(RationRecord, FitCheck) {
    CommDevice d;
    d.variables = {byteVariable("B", 0, 99, true, 0, 255, false, 1), byteVariable("W", 0, 99, false, 0, 255, true, 2),
                   byteVariable("O", 0, 99, false, 0, 255, false, 1), bitVariable("M", 0, 7)};
    auto p = newProject(screenModel(), d);
    struct Case {
        int linked, linkedStart, target, targetStart, length;
        std::string message;
    };
    // Resources in 2-byte units need an even length, and the message names the failing side,
    // linked or target. A range is checked against the variable's end: 16 bytes from linked 1 at
    // 91 fit, while 10 bytes from target 1 at 95 run past it.
    const Case cases[] = {
        {0, 90, 1, 0, 9, ""},
        {0, 90, 1, 0, 10, "配方长度超出关联资源地址范围!"},
        {1, 0, 1, 0, 7, "关联资源为2字节单位,配方长度必须为偶数!"},
        {1, 91, 1, 0, 16, ""},
        {2, 0, 0, 0, 7, "对应资源为2字节单位,配方长度必须为偶数!"},
        {2, 0, 1, 95, 10, "配方长度超出对应资源地址范围!"},
        {2, 0, 0, 94, 10, ""},
    };
    for (const Case &c : cases) {
        RationSettings s{c.length, c.linked, c.linkedStart, c.target, c.targetStart};
        Status st = checkRationFit(*p, s);
        EXPECT_EQ(st.message(), c.message) << c.linked << " " << c.length;
    }
    // Length clamps to 32767, empty becomes 0 and a non-number keeps the previous 5. An address
    // clamps to the variable's end, 99 here.
    EXPECT_EQ(filterRationLength("5", "40000").text, "32767");
    EXPECT_EQ(filterRationLength("5", "").text, "0");
    EXPECT_EQ(filterRationLength("5", "4a").text, "5");
    EXPECT_EQ(filterRationAddress(p->variables[1], "5", "200").text, "99");
}

TEST(RationRecord, DefaultsAndStoring) {
    auto p = newProject(); // D read/write, C read-only
    RationSettings s = defaultRationSettings(*p);
    EXPECT_EQ(s.linkedResource, 0);
    EXPECT_EQ(s.linkedStart, 100);
    EXPECT_EQ(s.targetStart, 100);
    // Record layout: length 4 hex digits, linked resource 1, linked start 4, target resource 1,
    // target start 4; 100 is 0064.
    EXPECT_EQ(formatRationSettings(s), "0000"
                                       "0"
                                       "0064"
                                       "0"
                                       "0064");
    EXPECT_TRUE(storeRationSettings(*p, s));
    EXPECT_FALSE(storeRationSettings(*p, s));
    EXPECT_EQ(parseRationSettings(p->rationSettings), s);

    CommDevice d;
    d.variables = {byteVariable("C", 0, 9, true), byteVariable("D", 30, 99), bitVariable("M", 0, 7)};
    auto q = newProject(screenModel(), d);
    s = defaultRationSettings(*q);
    EXPECT_EQ(s.linkedResource, 1); // D among all byte variables
    EXPECT_EQ(s.targetResource, 0);
    EXPECT_EQ(s.linkedStart, 30);
}

namespace {

// Builds a bit variable (kind 0) whose addresses are written in the given radix.
Variable bits(const std::string &name, int start, int end, int radix) {
    Variable v;
    v.name = name;
    v.kind = 0;
    v.start = start;
    v.end = end;
    v.radix = radix;
    return v;
}

} // namespace

// Capacity is the range size capped at 16. An address adds the index to the start and prints it
// after the name in the variable's radix, so index 8 on octal X is X10 and 960 plus 2 is M962.
TEST(AlarmRecord, CapacityAndAddresses) {
    const Variable x = bits("X", 0, 7, 8);
    EXPECT_EQ(alarmCapacity(x), 8);
    EXPECT_EQ(alarmAddressText(x, 0, 7), "X7");
    EXPECT_EQ(alarmAddressText(bits("X", 0, 077, 8), 0, 8), "X10");
    EXPECT_EQ(alarmAddressText(bits("M8", 0, 255, 10), 0, 1), "M8001");
    EXPECT_EQ(alarmAddressText(bits("M", 0, 2047, 10), 960, 2), "M962");
    EXPECT_EQ(alarmCapacity(bits("M", 0, 2047, 10)), 16);

    AlarmSettings s;
    // Each row fits until the eighth fills X's capacity, and a ninth is refused.
    for (int i = 0; i < 8; ++i) {
        EXPECT_FALSE(alarmListFull(s, x));
        EXPECT_TRUE(editAlarmText(s, x, i, "a" + std::to_string(i)));
    }
    EXPECT_TRUE(alarmListFull(s, x));
    EXPECT_FALSE(editAlarmText(s, x, 8, "one more"));

    // Moving the start to 5 leaves room for 3.
    AlarmSettings six;
    six.texts = {"a", "b", "c", "d", "e", "f"};
    setAlarmStart(six, x, 5);
    EXPECT_EQ(six.texts.size(), 3u);
}

// Emptying a row deletes it, and its present text reports no change. A bitmap is appended as an
// i-tagged name or starts a new row at the end. It is refused when the row would pass 128 bytes,
// while typed text is cut instead.
TEST(AlarmRecord, EditingRows) {
    const Variable m = bits("M", 0, 2047, 10);
    AlarmSettings s;
    s.texts = {"one", "two", "three"};
    EXPECT_TRUE(editAlarmText(s, m, 1, ""));
    EXPECT_EQ(s.texts, (std::vector<std::string>{"one", "three"}));
    EXPECT_FALSE(editAlarmText(s, m, 0, "one"));
    EXPECT_FALSE(editAlarmText(s, m, 2, ""));
    EXPECT_TRUE(insertAlarmBitmap(s, m, 0, "U0003"));
    EXPECT_EQ(s.texts[0], "one<i>U0003</i>");
    EXPECT_TRUE(insertAlarmBitmap(s, m, 2, "U0004"));
    EXPECT_EQ(s.texts[2], "<i>U0004</i>");
    s.texts[1] = std::string(120, 'x');
    EXPECT_FALSE(insertAlarmBitmap(s, m, 1, "U0005")); // would pass 128 bytes
    EXPECT_TRUE(editAlarmText(s, m, 1, std::string(200, 'y')));
    EXPECT_EQ(s.texts[1].size(), kMaxAlarmTextBytes);
}

TEST(AlarmRecord, FormatParseAndDefaults) {
    AlarmSettings s;
    s.resource = 1;
    s.start = 0x10;
    s.font = 2;
    s.width = 12;
    s.height = 24;
    s.texts = {gbk("高温"), "", "<i>U0001</i>"};
    // Header in hex: count 2, resource 1, start 4, font 2, width 2 and height 2. Each text follows
    // as a 2-digit byte length and its bytes, so the 12-byte bitmap tag is 0c.
    const std::string r = formatAlarmSettings(s);
    EXPECT_EQ(r, "03"
                 "1"
                 "0010"
                 "02"
                 "0c"
                 "18"
                 "04" +
                     gbk("高温") +
                     "00"
                     "0c<i>U0001</i>");
    EXPECT_EQ(parseAlarmSettings(r), s);
    // A text running past the end is dropped, never read beyond the record.
    AlarmSettings cut = parseAlarmSettings(r.substr(0, r.size() - 1));
    EXPECT_EQ(cut.texts.size(), 2u);

    // The default starts on M 960 with an 8 by 16 cell. Choosing resource 1, X, restarts at 0 and
    // cuts the list to X's eight alarms.
    CommDevice d;
    d.name = gbk("一体化机");
    d.variables = {byteVariable("D", 0, 7999), bitVariable("M", 0, 2047, false, 10), bitVariable("X", 0, 7)};
    auto p = newProject(screenModel(), d);
    AlarmSettings def = defaultAlarmSettings(*p);
    EXPECT_EQ(def.start, 960);
    EXPECT_EQ(def.width, 8);
    EXPECT_EQ(def.height, 16);
    chooseAlarmResource(def, *p, 1);
    EXPECT_EQ(def.start, 0);
    def.texts = std::vector<std::string>(12, "a");
    chooseAlarmResource(def, *p, 1);
    EXPECT_EQ(def.texts.size(), 8u);
    EXPECT_EQ(filterAlarmStart(p->variables[2], "3", "9").text, "3"); // not an octal digit
    // Octal 17 is fifteen, past X's end of 7, so it clamps to 7.
    EXPECT_EQ(filterAlarmStart(p->variables[2], "3", "17").text, "7");
}

TEST(SettingsRecordDamage, FirstUnreadablePosition) {
    const std::string head = "01"
                             "0"
                             "0000"
                             "00"
                             "08"
                             "10"; // one alarm, 13 characters
    struct Case {
        std::string record;
        bool alarm;
        int at; // -1: sound
    } cases[] = {
        {"", false, -1},
        {"000a0001002000", false, -1},
        {"000a0000g00000", false, 8},
        {"000a00", false, 6},
        {"000a00010020001", false, 14},
        {"", true, -1},
        {"00"
         "0"
         "0000"
         "00"
         "08"
         "10",
         true, -1},
        {head + "02AB", true, -1},
        {"02" + head.substr(2) +
             "02A1"
             "02B",
         true, 17}, // the second text runs past the end
        {head + "02AB"
                "X",
         true, 17},                       // bytes after the last text
        {head + "0", true, 14},           // a length field cut short
        {"11" + head.substr(2), true, 0}, // 17 alarms
        {"0100z" + head.substr(5) + "02AB", true, 4},
        {"01000", true, 5},
    };
    // The ration record is 14 characters. In the alarm cases each text starts with its length, so
    // a second text running out and stray bytes after the only text are both reported at 17, where
    // that length field begins. A count of 17 is damaged at 0.
    for (const Case &c : cases) {
        const auto at = c.alarm ? alarmRecordDamage(c.record) : rationRecordDamage(c.record);
        EXPECT_EQ(at ? static_cast<int>(*at) : -1, c.at) << c.record;
    }
}
