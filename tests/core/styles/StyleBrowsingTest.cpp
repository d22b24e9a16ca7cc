/*
 * Checks the helpers behind the style browser: where a style sits in the preview, what a list row
 * shows, how a description is cut to 65 bytes without splitting a GBK character, and how removing
 * a description moves the later ones up.
 */
#include "core/styles/StyleBrowsing.h"
#include "core/styles/StyleRecord.h"
#include "core/text/Gbk.h"

#include <gtest/gtest.h>

using namespace grix;

TEST(StyleBrowsing, PreviewSpanCentresWhatFitsAndWindowsWhatDoesNot) {
    struct Case {
        int size, offset;
        PreviewSpan expected;
    };
    // The preview is 120 dots. A size that fits is centred and its offset is ignored: 16 gives
    // (120 − 16) / 2 = 52 in the first value, and 17 gives 51. A larger size gets a 120-dot window
    // whose start is clamped to 0..size − 120, so 121 at 2 gives 1 and 256 at 500 gives 136.
    const Case cases[] = {
        {16, 0, {52, 0, 16}},      {16, 40, {52, 0, 16}},  {17, 0, {51, 0, 17}},  {120, 5, {0, 0, 120}},
        {121, 0, {0, 0, 120}},     {121, 1, {0, 1, 120}},  {121, 2, {0, 1, 120}}, {256, 136, {0, 136, 120}},
        {256, 500, {0, 136, 120}}, {256, -3, {0, 0, 120}}, {0, 0, {0, 0, 0}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(previewSpan(c.size, c.offset), c.expected) << c.size << " at " << c.offset;
}

TEST(StyleBrowsing, RowCellsShowReferenceSizeAndDescription) {
    const std::string record = formatStyleRecord(packStyleDots(10, 3, std::vector<bool>(30, true)));
    auto cells = styleRowCells(StyleKind::FunctionKey, 12, record, gbk("确认键"));
    EXPECT_EQ(cells[0], " H0012");
    EXPECT_EQ(cells[1], " 10X3");
    EXPECT_EQ(cells[2], " " + gbk("确认键"));
    // A record that does not parse leaves the size cell as a lone space, and an empty description
    // does the same.
    cells = styleRowCells(StyleKind::Custom, 998, "damaged", "");
    EXPECT_EQ(cells[0], " U0998");
    EXPECT_EQ(cells[1], " ");
    EXPECT_EQ(cells[2], " ");
}

TEST(StyleBrowsing, DescriptionsAreCutTo65BytesOnACharacterBoundary) {
    const std::string ascii(70, 'a');
    std::string chinese;
    for (int i = 0; i < 33; ++i)
        chinese += gbk("灯");
    struct Case {
        std::string in;
        std::size_t length;
    };
    const Case cases[] = {
        {ascii, 65},
        {std::string(65, 'a'), 65},
        {chinese, 64},                          // 66 bytes: the 33rd character would be split
        {"a" + chinese, 65},                    // the 33rd character ends at byte 65
        {std::string(64, 'a') + gbk("灯"), 64}, // a lead byte at 65 goes with its partner
        {"", 0},
    };
    for (const Case &c : cases) {
        const std::string cut = cutStyleDescription(c.in);
        EXPECT_EQ(cut.size(), c.length);
        EXPECT_EQ(cut, c.in.substr(0, c.length));
    }
}

TEST(StyleBrowsing, RemovingADescriptionMovesTheLaterOnesUp) {
    StyleIndex index;
    index.of(StyleKind::Lamp) = {"a", "b", "c", "d", "e"};
    index.of(StyleKind::Custom) = {"u"};
    EXPECT_TRUE(removeStyleDescription(index, StyleKind::Lamp, 2));
    EXPECT_EQ(index.of(StyleKind::Lamp), (std::vector<std::string>{"a", "b", "d", "e"}));
    EXPECT_EQ(index.count(StyleKind::Lamp), 4);
    // After the removal only positions 0 to 3 exist and the function-key list is empty, so both
    // calls are refused and nothing changes.
    EXPECT_FALSE(removeStyleDescription(index, StyleKind::Lamp, 4));
    EXPECT_FALSE(removeStyleDescription(index, StyleKind::FunctionKey, 0));
    EXPECT_EQ(index.of(StyleKind::Custom), std::vector<std::string>{"u"});
}
