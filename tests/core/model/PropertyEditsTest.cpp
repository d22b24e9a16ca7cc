/*
 * Checks the helpers that bound and normalise values typed into organ properties. These cover
 * limit and address ranges derived from a Variable, the ordering and clamping of limit pairs, the
 * parsing of limit text, and the snapping of typed positions and sizes to the dot grid. They also
 * cover cutting GBK text without splitting a double-byte character, and the storage rules for
 * vector fonts, state texts and trend points. Most tests are case tables checked in a loop, with
 * the inputs streamed into the failure message. The last test runs applyEditToSelection on a
 * project, copying an edit of the focused organ to the other selected organs.
 */
#include "core/model/PropertyEdits.h"
#include "core/model/Organs.h"
#include "core/text/Fields.h"
#include "core/text/Gbk.h"
#include "model/ModelFixtures.h"

#include <gtest/gtest.h>

using namespace grix;
using namespace grix::test;

namespace {

// Builds a byte variable (kind 1) with addresses 10..99 and the value range lower..upper.
// multiSelect and unitBytes decide whether a multi-unit organ can widen that range, and by how
// much.
Variable byteVar(const char *name, int lower, int upper, bool multi = false, int unitBytes = 2) {
    Variable v;
    v.name = name;
    v.kind = 1;
    v.start = 10;
    v.end = 99;
    v.lower = lower;
    v.upper = upper;
    v.multiSelect = multi ? 1 : 0;
    v.unitBytes = unitBytes;
    return v;
}

TEST(PropertyEdits, LimitRangeFollowsSignUnitsAndUnitSize) {
    struct Case {
        Variable v;
        bool isSigned;
        int units;
        std::int64_t min, max;
    } cases[] = {
        {byteVar("D", -100, 100), true, 1, -100, 100},
        {byteVar("D", -100, 100), false, 1, 0, 200}, // shifted: the panel shows the raw pattern
        {byteVar("D", 5, 100), false, 1, 5, 100},
        {byteVar("D", -100, 100), true, 2, -100, 100}, // no multi-unit variable: one unit counts
        {byteVar("V", -100, 100, true, 1), true, 2, -32768, 32767},
        {byteVar("V", -100, 100, true, 2), true, 2, -2147483648LL, 2147483647LL},
        {byteVar("V", -100, 100, true, 1), false, 2, 0, 65535},
        {byteVar("V", -100, 100, true, 4), false, 2, 0, 2147483647LL},
        {byteVar("V", -100, 100, true, 1), false, 1, 0, 200},
    };
    for (const Case &c : cases) {
        // D at −100..100 unsigned shifts to 0..200. Two signed one-byte units span −32768..32767,
        // and two signed two-byte units span the full signed 32-bit range. Unsigned four-byte
        // units are capped at 2147483647.
        const ValueRange r = limitRange(c.v, c.isSigned, c.units);
        EXPECT_EQ(r.min, c.min) << c.v.name << c.isSigned << c.units;
        EXPECT_EQ(r.max, c.max) << c.v.name << c.isSigned << c.units;
    }
}

TEST(PropertyEdits, LimitPairsAreOrderedThenClamped) {
    struct Case {
        std::int64_t upper, lower;
        ValueRange range;
        std::int64_t wantUpper, wantLower;
    } cases[] = {
        {50, 80, {0, 200}, 50, 50},   // lower above upper follows it
        {500, -5, {0, 200}, 200, 0},  // both clamped
        {-300, -400, {0, 200}, 0, 0}, // both below the range
        {7, 3, {-100, 100}, 7, 3},    // inside: unchanged
        {5, 1, {10, 3}, 10, 10},      // an inverted range from a damaged library does not crash
    };
    for (const Case &c : cases) {
        // A lower limit above the upper one first takes the upper's value, and then both are
        // clamped. So (50, 80) gives 50 and 50, and (500, −5) within 0..200 gives 200 and 0.
        const LimitPair p = normaliseLimits(c.upper, c.lower, c.range);
        EXPECT_EQ(p.upper, c.wantUpper) << c.upper << "/" << c.lower;
        EXPECT_EQ(p.lower, c.wantLower) << c.upper << "/" << c.lower;
    }
}

TEST(PropertyEdits, LimitTextsAreSignedDecimals) {
    // An empty string and a leading minus are accepted, but a plus sign or any letter is rejected.
    EXPECT_TRUE(isLimitText("-120"));
    EXPECT_TRUE(isLimitText(""));
    EXPECT_FALSE(isLimitText("12a"));
    EXPECT_FALSE(isLimitText("+3"));
    // Only the leading signed digits are read: "-" alone gives 0, "12-3" stops at 12, and values
    // past the 32-bit range come back unclamped.
    EXPECT_EQ(parseLimitText("-120"), -120);
    EXPECT_EQ(parseLimitText("-"), 0);
    EXPECT_EQ(parseLimitText("12-3"), 12);
    EXPECT_GT(parseLimitText("99999999999999999999999"), 2147483647LL);
    EXPECT_LT(parseLimitText("-99999999999999999999999"), -2147483648LL);
}

TEST(PropertyEdits, AddressRangeLeavesRoomForTheSecondUnit) {
    Variable d = byteVar("D", 0, 100, true);
    Variable v = byteVar("V", 0, 100, true);
    Variable single = byteVar("V", 0, 100, false);
    // With end 99, V with two or more units stops at 98 so the second unit fits. One unit, or a
    // variable without multi-select, keeps 99, and D with the same fields also keeps 99. The
    // minimum is always the start, 10.
    EXPECT_EQ(addressRange(d, 2).max, 99);
    EXPECT_EQ(addressRange(v, 2).max, 98);
    EXPECT_EQ(addressRange(v, 5).max, 98);
    EXPECT_EQ(addressRange(v, 6).max, 98);
    EXPECT_EQ(addressRange(v, 1).max, 99); // a dynamic info reads one unit
    EXPECT_EQ(addressRange(single, 2).max, 99);
    EXPECT_EQ(addressRange(v, 2).min, 10);
}

TEST(PropertyEdits, SetValueRangeShiftsNegativeRegisters) {
    // A negative lower bound moves the range to start at 0 with the same width, so −100..100 gives
    // 0..200. The full signed 32-bit range gives 0..4294967295, which needs 64 bits. A
    // non-negative lower bound such as 3 is kept.
    EXPECT_EQ(setValueRange(byteVar("D", -100, 100)).min, 0);
    EXPECT_EQ(setValueRange(byteVar("D", -100, 100)).max, 200);
    EXPECT_EQ(setValueRange(byteVar("D", 3, 100)).min, 3);
    EXPECT_EQ(setValueRange(byteVar("D", -2147483647 - 1, 2147483647)).max, 4294967295LL);
}

TEST(PropertyEdits, TypedPositionsSnapAndMustFit) {
    // 192 x 64 dots at 2.25: canvas 432 x 144 pixels, spacing 4 dots (grid 9 pixels).
    struct Case {
        int dots, size, limit;
        std::optional<int> want;
    } cases[] = {
        {13, 36, 432, 12},            // snapped down to the spacing
        {0, 36, 432, 0},              //
        {176, 36, 432, 176},          // 396 + 36 = 432: still inside
        {180, 36, 432, std::nullopt}, // would cross the right edge
        {192, 36, 432, std::nullopt}, // off the canvas
        {100, 500, 432, 100},         // larger than the canvas: only the origin must lie on it
        {9999, 10, 432, std::nullopt},
    };
    // 13 dots snap down to 12 at spacing 4. 176 dots × 2.25 = 396 pixels, and adding size 36
    // reaches exactly 432, so it fits. 180 dots give 405 + 36 = 441 and are refused.
    for (const Case &c : cases)
        EXPECT_EQ(fitTypedPosition(c.dots, c.size, c.limit, 4, 2.25f), c.want) << c.dots;
}

TEST(PropertyEdits, TypedGraphSizesNeedThirtySixPixels) {
    // Sizes snap down to the spacing, must reach 36 pixels and must stay within the limit. 19
    // snaps to 16 dots = 36 pixels, while 15 snaps to 12 dots = 27 pixels, which is too small. 196
    // dots = 441 pixels, which is too large.
    EXPECT_EQ(fitTypedSize(16, 432, 4, 2.25f), 16);
    EXPECT_EQ(fitTypedSize(19, 432, 4, 2.25f), 16);
    EXPECT_EQ(fitTypedSize(15, 432, 4, 2.25f), std::nullopt); // 12 dots = 27 pixels
    EXPECT_EQ(fitTypedSize(192, 432, 4, 2.25f), 192);
    EXPECT_EQ(fitTypedSize(196, 432, 4, 2.25f), std::nullopt);
    EXPECT_EQ(fitTypedSize(36, 128, 4, 1.0f), 36);
}

TEST(PropertyEdits, TypedTextsNeverKeepHalfACharacter) {
    const std::string zhong = gbk("中");
    std::string allWide;
    for (int i = 0; i < 70; ++i)
        allWide += zhong;
    // 140 bytes of double-byte characters are cut to an even 128. With one ASCII byte in front,
    // byte 128 would start a character, so the cut stops at 127. Plain ASCII is cut at exactly
    // 128.
    EXPECT_EQ(cutTypedText(allWide, kInfoTextLimit).size(), 128u);
    EXPECT_EQ(cutTypedText("a" + allWide, kInfoTextLimit).size(), 127u);
    EXPECT_EQ(cutTypedText(std::string(130, 'x'), kInfoTextLimit).size(), 128u);
    // 130 bytes of double-byte characters: byte 64 starts a character, so 64 remain.
    EXPECT_EQ(descriptionToStore(allWide.substr(0, 130)).size(), 64u);
    // One ASCII letter first: byte 65 starts a character and 65 whole bytes remain.
    EXPECT_EQ(descriptionToStore("a" + allWide.substr(0, 129)).size(), 65u);
    // An empty description is stored as the default picture description.
    EXPECT_EQ(descriptionToStore(""), gbk("画面描述"));
    EXPECT_EQ(descriptionToStore("abc"), "abc");
}

TEST(PropertyEdits, VectorCellsAreEvenAndFitTheirFields) {
    struct Case {
        int chosen, height, width;
    } cases[] = {{-15, 16, 8}, {24, 24, 12}, {255, 254, 127}, {1000, 254, 127}, {0, 2, 1}};
    for (const Case &c : cases) {
        // Heights are made even and kept within 2..254, with the width half the height. 255 and
        // 1000 both give 254 × 127, 0 gives 2 × 1, and −15 gives 16 × 8.
        const VectorCell cell = vectorFontCell(c.chosen);
        EXPECT_EQ(cell.height, c.height) << c.chosen;
        EXPECT_EQ(cell.width, c.width) << c.chosen;
    }
}

TEST(PropertyEdits, AllEmptyStatesKeepOneBlank) {
    std::array<std::string, 8> cells{};
    // The second argument is the index of the state being stored. While every state is empty,
    // state 3 is stored as one blank; once another state has text, an empty state stays empty.
    EXPECT_EQ(stateTextToStore(cells, 3), " ");
    cells[1] = "on";
    EXPECT_EQ(stateTextToStore(cells, 3), "");
    EXPECT_EQ(stateTextToStore(cells, 1), "on");
}

TEST(PropertyEdits, TrendPointsLeaveTwoColumns) {
    // Two columns are held back, so a width of 96 dots gives 94 points. A width of 2 dots still
    // gives at least 1.
    EXPECT_EQ(maxTrendPoints(96 * 2.25f, 2.25f), 94);
    EXPECT_EQ(maxTrendPoints(2.0f, 1.0f), 1);
}

} // namespace

TEST(PropertyEdits, AnEditOfSeveralOrgansCopiesOnlyTheChangedSharedFields) {
    auto p = newProject();
    p->newOrgan(static_cast<int>(OrganType::StaticInfo), 0, 0);
    p->newOrgan(static_cast<int>(OrganType::StaticInfo), 40, 20);
    p->newOrgan(static_cast<int>(OrganType::IndicatorLamp), 80, 0);
    setStaticText(p->current()[2], "longer text");
    // Three organs are selected with organ 1 in focus. `before` holds organ 1's record from before
    // the edit, which lets applyEditToSelection find the changed fields.
    select(*p, {1, 2, 3});
    p->focusOrgan = 1;
    const std::string before = p->current()[1];
    const std::string secondBefore = p->current()[2];
    const std::string lampBefore = p->current()[3];
    setField(p->current()[1], textAttr::font, 2);
    setField(p->current()[1], textAttr::charHeight, 24);
    setStaticText(p->current()[1], "own text"); // texts stay each organ's own

    // Only organ 2, the organ of the same type, is changed, so the count is 1. It takes the new
    // font and character height but keeps its own position and text, and the lamp is left
    // untouched.
    EXPECT_EQ(applyEditToSelection(*p, before), 1);
    const std::string &second = p->current()[2];
    EXPECT_EQ(getField(second, textAttr::font), 2);
    EXPECT_EQ(getField(second, textAttr::charHeight), 24);
    EXPECT_EQ(getField(second, organ::x), getField(secondBefore, organ::x));
    EXPECT_EQ(second.substr(staticInfo::textLen.pos), secondBefore.substr(staticInfo::textLen.pos));
    EXPECT_EQ(p->current()[3], lampBefore); // another type
    // Nothing changed in the shared fields: nothing to copy.
    EXPECT_EQ(applyEditToSelection(*p, p->current()[1]), 0);
}
