/*
 * Checks the text records that hold organs: the default record newOrgan builds for each type,
 * fixed-width hex fields, and length-prefixed texts. It also covers how short or damaged records
 * are read and which comm device variables each reference may bind to. Records are edited in place
 * through p->current(). After text edits, organRecordLength is compared with the real size, which
 * shows whether the length fields kept up.
 */
#include "core/model/Organs.h"
#include "core/text/Gbk.h"
#include "model/ModelFixtures.h"

#include <gtest/gtest.h>

using namespace grix;
using namespace grix::test;

namespace {

struct NewOrganCase {
    int type;
    std::string expected; // after "1" + type digits + x + y
};

} // namespace

// D starts at 0x64 with lower -5 (counts as 0), M at 0; the first read/write
// bit and byte variables are M and D.
TEST(NewOrgan, RecordsOfEveryTypeBoundToTheFirstVariables) {
    const std::vector<NewOrganCase> cases = {
        {0, "000081008" + gbk("静态文字")},
        {1, "00008100"
            "0064"
            "08" +
                gbk("动态文字") + "00000000000000"},
        {2, "00008100"
            "0064"
            "150000000"
            "00000000000000000000000000000000"},
        {3, "00000000"
            "0000"
            "00"
            "0064"
            "0000"
            "0010"},
        {4, "0"
            "0000"
            "00000001"},
        {5, "0010003000"
            "0064"
            "10"
            "0000000000000000"},
        {6, "0060003000"
            "0064"
            "10"
            "0000000000000000"
            "00140005"},
    };
    // Indexed by type; the two text types are written as fixed fields plus their default
    // eight-byte text.
    const std::size_t lengths[] = {20 + 8, 39 + 8, 64, 37, 24, 43, 51};
    for (const auto &c : cases) {
        auto p = newProject();
        // The inputs 45 and 20 are stored as 0014 and 0008, that is 20 and 8; the new organ takes
        // slot 1 and becomes both the selection and the focus.
        ASSERT_EQ(p->newOrgan(c.type, 45, 20), 1);
        const std::string &rec = p->current()[1];
        EXPECT_EQ(rec, "10" + std::to_string(c.type) +
                           "0014"
                           "0008" +
                           c.expected)
            << "type " << c.type;
        EXPECT_EQ(rec.size(), lengths[c.type]);
        EXPECT_EQ(organRecordLength(rec), rec.size());
        EXPECT_EQ(organType(rec), c.type);
        EXPECT_EQ(p->organCount, 1);
        EXPECT_EQ(p->selectedCount, 1);
        EXPECT_EQ(p->focusOrgan, 1);
    }
}

TEST(NewOrgan, PositiveLowerValuesFillLimitsAndSetValue) {
    CommDevice d = commDevice();
    // D is variable 0; with a lower bound above zero, the new organs start from 300 instead of 0.
    d.variables[0].lower = 300;
    auto p = newProject(screenModel(), d);
    p->newOrgan(2, 0, 0);
    EXPECT_EQ(getField(p->current()[1], dataDisplay::inputUpper), 300);
    EXPECT_EQ(getField(p->current()[1], dataDisplay::engLower), 300);
    p->newOrgan(3, 0, 0);
    EXPECT_EQ(getField(p->current()[2], functionKey::setValue), 300);
}

TEST(NewOrgan, RefusedWhenThePictureIsFull) {
    auto p = newProject();
    // At 255 organs the call returns 0 and adds nothing.
    p->organCount = 255;
    EXPECT_EQ(p->newOrgan(0, 0, 0), 0);
    EXPECT_EQ(p->organCount, 255);
    p->organCount = 0;
    // Type 7 is past the last organ type, so nothing is made even in an empty picture.
    EXPECT_EQ(p->newOrgan(7, 0, 0), 0);
}

TEST(OrganFields, TextsKeepTheirLengthFieldsExact) {
    auto p = newProject();
    p->newOrgan(0, 0, 0);
    std::string &rec = p->current()[1];
    // "ab" plus one double-byte character is 4 bytes, hence the length "04" at offset 18.
    setStaticText(rec, "ab" + gbk("中"));
    EXPECT_EQ(rec.substr(18), "04ab" + gbk("中"));
    EXPECT_EQ(staticText(rec), "ab" + gbk("中"));
    // A text longer than 255 bytes is cut without splitting a character:
    // 200 ASCII bytes and 27 whole double-byte characters.
    std::string longText(200, 'x');
    for (int i = 0; i < 30; ++i)
        longText += gbk("中");
    setStaticText(rec, longText);
    // 200 + 30 x 2 = 260 bytes; stopping at 255 would end halfway through a character, so the text
    // stops at 254 (fe), which is 200 bytes plus 27 characters.
    EXPECT_EQ(staticText(rec), longText.substr(0, 254));
    EXPECT_EQ(rec.substr(18, 2), "fe");
    EXPECT_EQ(organRecordLength(rec), rec.size());
}

TEST(OrganFields, DynamicStateTexts) {
    auto p = newProject();
    p->newOrgan(1, 0, 0);
    std::string &rec = p->current()[1];
    setStateText(rec, 1, "ab");
    setStateText(rec, 7, "xyz");
    // Offset 23 is the length of state 0; states 2 to 6 stay as empty "00" lengths between the two
    // written states.
    EXPECT_EQ(rec.substr(23), "08" + gbk("动态文字") + "02ab" + "0000000000" + "03xyz");
    EXPECT_EQ(stateText(rec, 0), gbk("动态文字"));
    EXPECT_EQ(stateText(rec, 7), "xyz");
    // An empty text keeps its slot as "00", so later states keep their indices.
    setStateText(rec, 0, "");
    EXPECT_EQ(rec.substr(23), "0002ab000000000003xyz");
    EXPECT_EQ(organRecordLength(rec), rec.size());
}

TEST(OrganFields, ShortRecordsReadAsZeroAndWritesPad) {
    std::string rec = "1020012";
    // x spans characters 3 to 6, all present; y starts past the end and reads as 0, as does any
    // field beyond the record.
    EXPECT_EQ(getField(rec, organ::x), 0x12);
    EXPECT_EQ(getField(rec, organ::y), 0);
    EXPECT_EQ(getField(rec, dataDisplay::engLower), 0);
    EXPECT_EQ(stateText(rec, 3), "");
    setField(rec, organ::y, 0x1234);
    EXPECT_EQ(rec, "1020012"
                   "1234");
    std::string tiny = "1";
    // A write past the end pads with '0' until the field fits, so a one-character record grows to
    // 11.
    setField(tiny, organ::y, 1);
    EXPECT_EQ(tiny, "1000000"
                    "0001");
    std::string lamp = "10400010002"
                       "0"
                       "0000"
                       "ABCD"
                       "EFGH";
    // Each lamp state's bitmap name is L followed by the four characters stored for that state,
    // taken as they stand.
    EXPECT_EQ(lampBitmapName(lamp, 0), "LABCD");
    EXPECT_EQ(lampBitmapName(lamp, 1), "LEFGH");
}

TEST(OrganFields, WidthsAndSignedValues) {
    std::string rec = newProject()->current()[0];
    struct Case {
        OrganField f;
        std::int64_t value;
        std::string text;
        std::int32_t readBack;
    };
    // Values are clamped to what the field width holds: eight digits keep -1 as ffffffff and read
    // it back as -1, four digits clamp to 0..ffff, and the one-digit hidden field stops at 9.
    const Case cases[] = {
        {dataDisplay::inputUpper, -1, "ffffffff", -1},
        {dataDisplay::inputUpper, 200, "000000c8", 200},
        {organ::x, 0x1ffff, "ffff", 0xffff}, // clamped, never wider than the field
        {organ::x, -3, "0000", 0},
        {functionKey::hidden, 12, "9", 9},
        {header::organCount, 0x1f, "1f", 31},
    };
    for (const Case &c : cases) {
        // A 64-character record is long enough for every field, so a write must not change its
        // size.
        std::string r(64, '0');
        setField(r, c.f, c.value);
        EXPECT_EQ(r.substr(c.f.pos, c.f.width), c.text);
        EXPECT_EQ(r.size(), 64u);
        EXPECT_EQ(getField(r, c.f), c.readBack);
    }
    // Upper-case hex digits are read too; organCount sits at characters 4 and 5 of the header.
    EXPECT_EQ(getField("0102"
                       "1F"
                       "00",
                       header::organCount),
              31); // upper case reads
}

TEST(OrganFields, TypeOfDamagedRecords) {
    // Anything shorter than three characters, or with a type character past 6 or not a digit,
    // reads as -1; the first two characters are not checked, so "006" is type 6.
    EXPECT_EQ(organType(""), -1);
    EXPECT_EQ(organType("1"), -1);
    EXPECT_EQ(organType("107"), -1);
    EXPECT_EQ(organType("1x3"), -1);
    EXPECT_EQ(organType("006"), 6);
    // A record of unknown type has no known length and reports 0.
    EXPECT_EQ(organRecordLength("107000"), 0u);
}

TEST(Candidates, OneListPerReference) {
    CommDevice d;
    d.variables = {byteVariable("A", 0, 9, true), byteVariable("B", 0, 9), bitVariable("X", 0, 7, true),
                   bitVariable("Y", 0, 7), byteVariable("C", 0, 9)};
    auto p = newProject(screenModel(), d);
    // The unfiltered byte list holds every byte variable by device index; writable-only drops the
    // read-only A.
    EXPECT_EQ(candidateVariables(*p, {kByteVariable, false}), (std::vector<int>{0, 1, 4}));
    EXPECT_EQ(candidateVariables(*p, {kByteVariable, true}), (std::vector<int>{1, 4}));
    // Ordinals count within the filtered list: Y, the only writable bit variable, is ordinal 0 at
    // index 3, and there is no ordinal 1.
    EXPECT_EQ(variableForOrdinal(*p, {kBitVariable, true}, 0), 3);
    EXPECT_EQ(variableForOrdinal(*p, {kBitVariable, true}, 1), -1);
    EXPECT_EQ(ordinalOfVariable(*p, {kByteVariable, false}, 4), 2);
    // A read-only variable has no ordinal in a writable-only list.
    EXPECT_EQ(ordinalOfVariable(*p, {kByteVariable, true}, 0), -1);

    // A function key has two references, the first at offset 18 and limited to writable variables.
    auto key = organReferences(OrganType::FunctionKey);
    ASSERT_EQ(key.size(), 2u);
    EXPECT_EQ(key[0].pos, 18u);
    EXPECT_TRUE(key[0].candidates.writableOnly);
    EXPECT_EQ(key[1].pos, 24u);
    EXPECT_EQ(organReferences(OrganType::TrendGraph)[0].pos, 20u);
    EXPECT_FALSE(organReferences(OrganType::BarGraph)[0].candidates.writableOnly);
    EXPECT_TRUE(organReferences(OrganType::StaticInfo).empty());
}
