/*
 * Checks how organ records are measured on screen: the size an organ takes at a given scale, the
 * rectangle it covers, which bitmaps it draws, where a position may land on the canvas, and how
 * bitmaps are stored and decoded. Small helpers build a fully set bitmap, a scaled 192 x 64 screen
 * with two key styles, and a text record with a chosen position and text attributes. Each test
 * then edits record fields and checks the measured extent.
 */
#include "core/model/Extents.h"
#include "core/model/Organs.h"
#include "model/ModelFixtures.h"

#include <gtest/gtest.h>

using namespace grix;
using namespace grix::test;

namespace {

// All w x h dots are set, so dots.size() always matches width x height, which BitmapList::add
// checks.
Bitmap solid(const std::string &name, int w, int h) {
    Bitmap b;
    b.name = name;
    b.width = w;
    b.height = h;
    b.dots.assign(static_cast<std::size_t>(w * h), 1);
    return b;
}

ActiveScreen screenAt(float scale, int spacing = 4) {
    ActiveScreen s;
    s.scale = scale;
    s.minSpacing = spacing;
    // The canvas size follows the scale, so 2.25 gives 432 x 144 pixels.
    s.canvasWidth = static_cast<int>(192 * scale);
    s.canvasHeight = static_cast<int>(64 * scale);
    s.keyCount = 2;
    // Key 0 names style 3, which KeysLampsAndGraphs supplies as bitmap H0003; style 9999 is never
    // added to any list.
    s.keyStyle[0] = 3;
    s.keyStyle[1] = 9999;
    return s;
}

// Record of type t at (x, y) dots with text attributes cw x ch.
std::string textOrgan(int type, int x, int y, int cw, int ch) {
    // Layout as used here: '1', '0', the type digit, x and y as four hex digits each, "000", then
    // the character width and height as two hex digits; setStaticText writes the text with its
    // length after that.
    std::string r = "10" + std::to_string(type) + hex4(x) + hex4(y) + "000" + hex2(cw) + hex2(ch);
    return r;
}

} // namespace

TEST(InfoText, PiecesAndStrayTags) {
    struct Case {
        std::string text;
        std::vector<std::pair<bool, std::string>> pieces;
    };
    // Pieces are (isBitmap, text) pairs; stray close tags, unclosed open tags and non-user names
    // stay part of the plain text around them.
    const Case cases[] = {
        {"ab", {{false, "ab"}}},
        {"<i>U0003</i>xy", {{true, "U0003"}, {false, "xy"}}},
        {"a</i>b<i>U1</i>", {{false, "a</i>"}, {false, "b"}, {true, "U1"}}},
        {"a<i>U1 no close", {{false, "a<i>U1 no close"}}},
        {"<i>H0001</i>", {{false, "<i>H0001</i>"}}}, // only user bitmaps are tags
    };
    for (const Case &c : cases) {
        std::vector<std::pair<bool, std::string>> got;
        for (const InfoPiece &p : splitInfoText(c.text))
            got.emplace_back(p.isBitmap, p.text);
        EXPECT_EQ(got, c.pieces) << c.text;
    }
}

TEST(Extent, StaticInfoWithBitmapTag) {
    BitmapList bitmaps;
    bitmaps.add(solid("U0003", 12, 10));
    std::string rec = textOrgan(0, 10, 5, 8, 16);
    setStaticText(rec, "<i>U0003</i>ab");
    OrganExtent e = organExtent(rec, screenAt(1.0f), bitmaps);
    // The 12-dot bitmap plus two 8-dot characters gives 28, and the 16-dot character height beats
    // the bitmap's 10.
    EXPECT_FLOAT_EQ(e.width, 12 + 2 * 8);
    EXPECT_FLOAT_EQ(e.height, 16);
    // Tags only: the bitmap's height aligned up; a missing one counts 16.
    setStaticText(rec, "<i>U0003</i>");
    e = organExtent(rec, screenAt(1.0f), bitmaps);
    EXPECT_FLOAT_EQ(e.width, 12);
    EXPECT_FLOAT_EQ(e.height, 12);
    setStaticText(rec, "<i>U0009</i>a");
    // U0009 is not in the list, so it counts as 16 x 16: 16 + 8 = 24 wide and 16 high, both then
    // multiplied by 2.25.
    e = organExtent(rec, screenAt(2.25f), bitmaps);
    EXPECT_FLOAT_EQ(e.width, 24 * 2.25f);
    EXPECT_FLOAT_EQ(e.height, 16 * 2.25f);
    // An empty text is one blank; widths are raised to the spacing.
    setStaticText(rec, "");
    // With spacing 5, one 8 x 16 blank rounds up to 10 x 20, the next multiples of 5.
    e = organExtent(rec, screenAt(1.0f, 5), bitmaps);
    EXPECT_FLOAT_EQ(e.width, 10);
    EXPECT_FLOAT_EQ(e.height, 20);
    // At 2.25 the position 10, 5 dots becomes 22.5, 11.25 pixels and is cut to 22, 11; the 8 x 16
    // blank becomes 18 x 36.
    const OrganRect r = organRect(rec, screenAt(2.25f), bitmaps);
    EXPECT_EQ(r.left, 22);
    EXPECT_EQ(r.top, 11);
    EXPECT_EQ(r.right, 22 + 18);
    EXPECT_EQ(r.bottom, 11 + 36);
}

TEST(Extent, DynamicInfoTakesTheWidestState) {
    BitmapList bitmaps;
    bitmaps.add(solid("U1", 8, 30));
    // The 21 zeros fill the fields after the text attributes, ending in eight empty two-digit
    // state lengths, so states 0 to 7 exist to be written.
    std::string rec = textOrgan(1, 0, 0, 8, 16) + "00000"
                                                  "0000000000000000";
    setStateText(rec, 2, "abc");
    setStateText(rec, 5, "<i>U1</i>");
    // The width comes from "abc" at 3 x 8 = 24, and the height from the 30-dot bitmap in state 5,
    // raised to 32.
    OrganExtent e = organExtent(rec, screenAt(1.0f), bitmaps);
    EXPECT_FLOAT_EQ(e.width, 24);
    EXPECT_FLOAT_EQ(e.height, 32);
    setStateText(rec, 5, "x");
    // With no bitmap left in any state, the height falls back to the 16-dot characters.
    EXPECT_FLOAT_EQ(organExtent(rec, screenAt(1.0f), bitmaps).height, 16);
}

TEST(Extent, DataDisplayDigits) {
    BitmapList none;
    auto p = newProject();
    p->newOrgan(2, 0, 0);
    std::string rec = p->current()[1];
    // The record is the default data display built by newOrgan, so only these fields change
    // between checks.
    setField(rec, dataDisplay::digits, 3);
    setField(rec, dataDisplay::decimals, 3);
    // Three digits with three decimals is expected to take five 8-dot cells; with two decimals it
    // takes four.
    EXPECT_FLOAT_EQ(organExtent(rec, screenAt(1.0f), none).width, 5 * 8);
    setField(rec, dataDisplay::decimals, 2);
    EXPECT_FLOAT_EQ(organExtent(rec, screenAt(1.0f), none).width, 4 * 8);
    setField(rec, dataDisplay::displayMode, 1);
    setField(rec, dataDisplay::decimals, 3);
    // In display mode 1 the same digits take four cells, each 18 pixels wide and 36 high at 2.25.
    EXPECT_FLOAT_EQ(organExtent(rec, screenAt(2.25f), none).width, 4 * 18);
    EXPECT_FLOAT_EQ(organExtent(rec, screenAt(2.25f), none).height, 36);
}

TEST(Extent, KeysLampsAndGraphs) {
    BitmapList bitmaps;
    bitmaps.add(solid("H0003", 21, 10));
    bitmaps.add(solid("L0001", 6, 18));
    auto p = newProject();
    p->newOrgan(3, 0, 0);
    p->newOrgan(4, 0, 0);
    p->newOrgan(6, 0, 0);
    const ActiveScreen s = screenAt(1.0f);
    // Slots 1, 2 and 3 hold the key, the lamp and the trend graph, in the order they were added.
    OrganExtent key = organExtent(p->current()[1], s, bitmaps);
    // Key 0 uses style 3, drawn from H0003 at 21 x 10, which rounds up to 24 x 12 on the 4-dot
    // spacing.
    EXPECT_FLOAT_EQ(key.width, 24);
    EXPECT_FLOAT_EQ(key.height, 12);
    setField(p->current()[1], functionKey::keyIndex, 1); // style 9999: not in the list
    EXPECT_FLOAT_EQ(organExtent(p->current()[1], s, bitmaps).width, 16);
    setField(p->current()[1], functionKey::keyIndex, 7); // no such key
    EXPECT_FLOAT_EQ(organExtent(p->current()[1], s, bitmaps).height, 16);
    // Lamp: L0000 missing (16 x 16), L0001 6 x 18 -> 16 x 20.
    OrganExtent lampExtent = organExtent(p->current()[2], s, bitmaps);
    EXPECT_FLOAT_EQ(lampExtent.width, 16);
    EXPECT_FLOAT_EQ(lampExtent.height, 20);
    // The trend graph is 96 x 48 dots whatever bitmaps exist, so only the scale changes it.
    OrganExtent trend = organExtent(p->current()[3], screenAt(2.25f), bitmaps);
    EXPECT_FLOAT_EQ(trend.width, 96 * 2.25f);
    EXPECT_FLOAT_EQ(trend.height, 48 * 2.25f);
    // A lamp names one bitmap per state, listed even when that bitmap is missing from the list.
    EXPECT_EQ(organBitmapNames(p->current()[2], s), (std::vector<std::string>{"L0000", "L0001"}));
    setField(p->current()[1], functionKey::keyIndex, 0);
    EXPECT_EQ(organBitmapNames(p->current()[1], s), (std::vector<std::string>{"H0003"}));
}

TEST(Extent, FittingAPosition) {
    struct Case {
        float v;
        int size;
        float expected;
    };
    // Canvas 432 pixels, spacing 4 dots at 2.25: a 9-pixel grid.
    const Case cases[] = {{-3, 36, 0}, {25, 36, 18}, {27.5f, 36, 27.5f}, {400, 36, 396}, {10, 500, 9}};
    // A value below zero clamps to 0, and a 36-pixel organ at 400 is pulled back to 432 - 36 = 396
    // so it stays on the canvas.
    for (const Case &c : cases)
        EXPECT_FLOAT_EQ(fitPosition(c.v, c.size, 432, 4, 2.25f), c.expected) << c.v;
}

TEST(BitmapListTest, FindAddReplaceAndCapacity) {
    BitmapList list;
    // Finding a name that was never added gives -1.
    EXPECT_EQ(list.find("L0000"), -1);
    for (int i = 0; i < BitmapList::kCapacity; ++i)
        ASSERT_EQ(list.add(solid("U" + std::to_string(i), 1, 1)), i);
    // Once kCapacity bitmaps are in, a new name is refused with -1.
    EXPECT_EQ(list.add(solid("U100", 1, 1)), -1);
    EXPECT_EQ(list.add(solid("U5", 3, 2)), 5); // same name: replaced
    EXPECT_EQ(list.width(5), 3);
    // Removing index 0 shifts the rest down, so U5 moves from 5 to 4.
    EXPECT_TRUE(list.remove(0));
    EXPECT_EQ(list.find("U5"), 4);
    Bitmap bad = solid("X", 2, 2);
    bad.dots.pop_back();
    // Fewer dots than width x height are refused, even though removing one bitmap left room.
    EXPECT_EQ(list.add(bad), -1);

    Bitmap b = decodeMonoBitmap("U1", 10, 2, std::string("\x80\x40\x01\xFF", 4), 2);
    EXPECT_TRUE(b.dot(0, 0));
    EXPECT_TRUE(b.dot(9, 0));
    EXPECT_FALSE(b.dot(1, 0));
    EXPECT_TRUE(b.dot(7, 1));
    EXPECT_TRUE(b.dot(8, 1));
    // Reading outside the bitmap gives false rather than failing.
    EXPECT_FALSE(b.dot(10, 1)); // outside the bitmap
    // A source with fewer bytes than the bitmap needs leaves the dots it does not cover clear.
    Bitmap shortBits = decodeMonoBitmap("U2", 16, 16, "\xFF", 2);
    EXPECT_TRUE(shortBits.dot(0, 0));
    EXPECT_FALSE(shortBits.dot(0, 15));
}
