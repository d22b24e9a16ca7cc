/*
 * Tests the helpers behind the library-management dialogs. The character filters get the text
 * before and after a keystroke and return the text to show, plus whether it differs from what was
 * typed. Screen models, keys and device variables are converted to dialog texts or table cells and
 * back, and each is checked by formatting and parsing again. Convention text is stored with CR LF
 * line ends and shown with LF.
 */
#include "core/libraries/ManageFields.h"
#include "core/text/Gbk.h"
#include "model/ModelFixtures.h"

#include <gtest/gtest.h>

using namespace grix;
using grix::test::screenModel;

namespace {

// One keystroke: the field's text before it, the text after it, and the text the filter must
// leave.
struct FilterCase {
    const char *previous;
    const char *typed;
    const char *shown;
};

// corrected must be true exactly when the shown text differs from the typed one. For example "12g"
// shown as "12" is corrected, while "12aF" is not.
void expectFilter(const FilterCase &c, const FilterResult &r) {
    EXPECT_EQ(r.text, c.shown) << c.typed;
    EXPECT_EQ(r.corrected, std::string(c.typed) != c.shown) << c.typed;
}

TEST(ManageFieldsTest, AddressFiltersRefuseForeignCharactersAndCutAtFour) {
    // "7f-" keeps "7f" because the '-' is not a hex digit. "12345" is cut to the first four
    // characters, "1234".
    const FilterCase hex[] = {
        {"12", "12aF", "12aF"}, {"1234", "12345", "1234"}, {"12", "12g", "12"}, {"", "", ""}, {"7f", "7f-", "7f"},
    };
    for (const auto &c : hex)
        expectFilter(c, filterCharacters(c.previous, c.typed, kHexDigits, 4));
    // Letters are refused here even though a to f are hex digits, and "10000" is cut to "1000".
    const FilterCase dec[] = {{"99", "99a", "99"}, {"10", "10000", "1000"}, {"1", "12", "12"}};
    for (const auto &c : dec)
        expectFilter(c, filterCharacters(c.previous, c.typed, kDecimalDigits, 4));
}

TEST(ManageFieldsTest, LowerValueTakesTheMinusSignFirstOnly) {
    // A minus sign is kept only as the first character. The eleven-digit "-21474836480" is
    // refused, which leaves the previous "-2147483648".
    const FilterCase cases[] = {
        {"-", "-1", "-1"},
        {"1", "1-", "1"},
        {"-1", "--1", "-1"},
        {"-12", "-12x", "-12"},
        {"-2147483648", "-21474836480", "-2147483648"},
        {"", "-", "-"},
    };
    for (const auto &c : cases)
        expectFilter(c, filterLowerValue(c.previous, c.typed));
}

TEST(ManageFieldsTest, NamesAreCutWithoutHalfACharacter) {
    // In GBK each of these Chinese characters takes two bytes, so the three take six. A 5-byte
    // limit keeps two characters, and "A" plus one would need 3 bytes, so a 2-byte limit keeps
    // only "A".
    const std::string chinese = gbk("西门子");
    EXPECT_EQ(filterNameBytes(chinese, 16).text, chinese);
    EXPECT_FALSE(filterNameBytes(chinese, 16).corrected);
    EXPECT_EQ(filterNameBytes(chinese, 5).text, gbk("西门"));
    EXPECT_EQ(filterNameBytes("A" + chinese, 2).text, "A");
    EXPECT_EQ(filterNameBytes(std::string(70, 'x'), 65).text, std::string(65, 'x'));
}

TEST(ManageFieldsTest, ScreenModelTextsRoundTrip) {
    // Width shows in decimal ("192"), while the download addresses show as bare hex: 0x1000
    // becomes "1000".
    ScreenModel m = screenModel(gbk("显示器A"), 0, 1);
    m.downloadStart = 0x1000;
    m.downloadEnd = 0x7fff;
    const ScreenModelTexts t = screenModelTexts(m);
    EXPECT_EQ(t.width, "192");
    EXPECT_EQ(t.downloadStart, "1000");
    EXPECT_EQ(t.downloadEnd, "7fff");
    EXPECT_EQ(screenModelFromTexts(t, m.keys), m);

    // An empty start text reads as 0, and upper-case "FFFF" reads as 0xffff. In the record, width
    // 192 is written as the hex field "00c0".
    ScreenModelTexts typed = t;
    typed.downloadStart = "";
    typed.downloadEnd = "FFFF";
    const ScreenModel read = screenModelFromTexts(typed, {});
    EXPECT_EQ(read.downloadStart, 0);
    EXPECT_EQ(read.downloadEnd, 0xffff);
    EXPECT_EQ(formatScreenModel(read).substr(2 + m.name.size()),
              std::string("1") + "00c0" + "0040" + "04" + "0000" + "ffff" + "00");
}

TEST(ManageFieldsTest, KeysOfTheAddKeyDialogAndTheirCells) {
    // After applyKeyStyle("H0012") the "9999" of a new key record becomes "0012". A style needs
    // 'H' and four digits, so "L0012", "H12" and "H00x2" are refused.
    EXPECT_EQ(newKeyRecord(gbk("∧"), true), "0999902" + gbk("∧"));
    EXPECT_EQ(newKeyRecord("F1", false), "1999902F1");
    ScreenKey key = *parseScreenKey(newKeyRecord("F1", false));
    EXPECT_EQ(keyNameCell(key), " F1");
    EXPECT_EQ(keyStyleCell(key), "");
    for (const char *bad : {"", "L0012", "H12", "H00x2"})
        EXPECT_FALSE(applyKeyStyle(key, bad)) << bad;
    EXPECT_TRUE(applyKeyStyle(key, "H0012"));
    EXPECT_EQ(formatScreenKey(key), "1001202F1");
    EXPECT_EQ(keyStyleCell(key), " H0012");
    key.systemKey = true;
    // A system key's name cell is marked with '*'.
    EXPECT_EQ(keyNameCell(key), " *F1");
}

// Worked record: radix 10 becomes "0a", 7999 becomes "1f3f", and -128 becomes "ffffff80". The
// third case, with a false first field, gets no limits at its end.
TEST(ManageFieldsTest, VariableRecordsFromDialogFields) {
    struct Case {
        VariableFields fields;
        bool readOnly;
        int radix;
        std::string record;
    } cases[] = {
        {{true, "D", "10", "7999", "84", true, 1, "-128", "127"},
         false,
         10,
         "11D"
         "101a"
         "000a1f3f0084"
         "ffffff80"
         "0000007f"},
        {{true, gbk("寄"), "0", "99", "aB", false, 4, "-2147483648", "2147483647"},
         true,
         8,
         "12" + gbk("寄") +
             "0148"
             "0000006300ab"
             "80000000"
             "7fffffff"},
        {{false, "M", "0", "255", "1", false, 1, "-128", "127"},
         false,
         8,
         "01M08"
         "000000ff0001"},
    };
    for (const Case &c : cases) {
        const DeviceVariable v = variableFromFields(c.fields, c.readOnly, c.radix);
        EXPECT_EQ(formatDeviceVariable(v), c.record);
        EXPECT_EQ(*parseDeviceVariable(c.record), v);
    }
}

TEST(ManageFieldsTest, FreshVariablesAndUnitRanges) {
    const VariableFields f = newVariableFields(true);
    EXPECT_EQ(f.unitBytes, 1);
    EXPECT_FALSE(f.multiSelect);
    EXPECT_EQ(f.lower, "-128");
    EXPECT_EQ(f.upper, "127");
    EXPECT_EQ(fullRangeTexts(2).lower, "-32768");
    EXPECT_EQ(fullRangeTexts(2).upper, "32767");
    EXPECT_EQ(fullRangeTexts(4).lower, "-2147483648");
    EXPECT_EQ(fullRangeTexts(4).upper, "2147483647");
}

TEST(ManageFieldsTest, VariableListCells) {
    // Every cell starts with a space. A read-only variable and a bit variable show "--" instead of
    // their limits.
    DeviceVariable byte{true, "D", true, false, 2, 10, 0, 7999, 0x84, -32768, 32767};
    EXPECT_EQ(variableCells(byte, 3), (std::vector<std::string>{" 3", " 字节", " D", " 是", " 读写", " 2", " 10", " 0",
                                                                " 7999", " 84", " -32768", " 32767"}));
    byte.readOnly = true;
    byte.multiSelect = false;
    const auto readOnly = variableCells(byte, 1);
    EXPECT_EQ(readOnly[3], " 否");
    EXPECT_EQ(readOnly[4], " 只读");
    EXPECT_EQ(readOnly[10], " --");
    EXPECT_EQ(readOnly[11], " --");
    DeviceVariable bit{false, "M", false, false, 1, 8, 0, 255, 0x1a, 0, 0};
    EXPECT_EQ(variableCells(bit, 12), (std::vector<std::string>{" 12", " 位", " M", " --", " 读写", " 1", " 8", " 0",
                                                                " 255", " 1a", " --", " --"}));
}

// The stored form uses CR LF and the shown form LF; an empty text stays empty.
TEST(ManageFieldsTest, ConventionLinesAreStoredWithCarriageReturns) {
    const std::string stored = "9600,8,N,1\r\n" + gbk("站号") + "\r\n";
    const std::string shown = conventionForDisplay(stored);
    EXPECT_EQ(shown, "9600,8,N,1\n" + gbk("站号") + "\n");
    EXPECT_EQ(conventionForRecord(shown), stored);
    EXPECT_EQ(conventionForRecord(""), "");
}

} // namespace
