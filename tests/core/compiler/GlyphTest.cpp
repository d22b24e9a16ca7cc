// Drawing glyphs into dot matrices: packing, bitmap placement, fonts.
#include "compiler/CompilerFixture.h"
#include "core/compiler/GlyphPainter.h"
#include "core/glyphs/GlyphRasterizer.h"

#include <gtest/gtest.h>

namespace grix::test {
namespace {

struct Painter {
    CompilerFixture f;
    StyleSizeTable sizes;
    CGlyphTables tables{4, sizes, nullptr};
    CFontRasterizer fonts;
    CGlyphPainter painter{f.options.styles, tables, fonts};
    std::vector<unsigned char> draw(const std::string &text, int font, int w, int h) {
        std::vector<unsigned char> out(static_cast<std::size_t>(tables.glyphBytes(w, h)), 0xAA);
        int n = painter.drawGlyph(text, font, w, h, out.data());
        out.resize(static_cast<std::size_t>(n));
        return out;
    }
};

TEST(CompileGlyphs, RowsBeyondTheHeightAreSet) {
    Painter p;
    // U0001 is 8 x 12 and all light: band 0 empty, band 1 only rows 12..15.
    auto bytes = p.draw("U0001", 0, 8, 12);
    ASSERT_EQ(bytes.size(), 16u);
    EXPECT_EQ(std::vector<unsigned char>(bytes.begin(), bytes.begin() + 8), std::vector<unsigned char>(8, 0x00));
    EXPECT_EQ(std::vector<unsigned char>(bytes.begin() + 8, bytes.end()), std::vector<unsigned char>(8, 0xF0));
    // The dark lamp style L0001 (16 x 16) is all ink.
    EXPECT_EQ(p.draw("L0001", 0, 16, 16), std::vector<unsigned char>(32, 0xFF));
}

TEST(CompileGlyphs, BitmapsSitOnTheBottomRowAtTheLeft) {
    Painter p;
    p.f.options.styles.records[kStyleCustom][0] = styleRecord(4, 4, true);
    // 8 x 8 canvas: the dark 4 x 4 square covers columns 0..3, rows 4..7.
    auto bytes = p.draw("U0000", 0, 8, 8);
    EXPECT_EQ(bytes, (std::vector<unsigned char>{0xF0, 0xF0, 0xF0, 0xF0, 0, 0, 0, 0}));
    // A style past the count draws nothing.
    EXPECT_EQ(p.draw("U0009", 0, 8, 8), std::vector<unsigned char>(8, 0));
}

TEST(CompileGlyphs, CharactersAreDrawnAndDeterministic) {
    Painter a, b;
    if (!a.fonts.available(0) || !a.fonts.available(1))
        GTEST_SKIP() << "the CJK font packages are not installed";
    for (int font = 0; font < 4; ++font) {
        auto wide = a.draw(gbk("温"), font, 16, 16);
        auto narrow = a.draw("A", font, 8, 16);
        EXPECT_EQ(wide, b.draw(gbk("温"), font, 16, 16)) << font;
        EXPECT_EQ(narrow, b.draw("A", font, 8, 16)) << font;
        EXPECT_NE(wide, std::vector<unsigned char>(32, 0)) << font;
        EXPECT_NE(narrow, std::vector<unsigned char>(16, 0)) << font;
    }
}

FaceGlyph glyphOf(const std::vector<std::string> &rows) {
    FaceGlyph g;
    g.found = true;
    g.height = static_cast<int>(rows.size());
    g.width = static_cast<int>(rows[0].size());
    for (const std::string &r : rows)
        for (char c : r)
            g.dots.push_back(c == '#' ? 1 : 0);
    return g;
}

// Narrowing takes out columns that only lengthen a run: the strokes of a W
// stay apart where the cell has room; where it has none, no ink is dropped.
// A glyph taller than its cell loses rows the same way.
TEST(CompileGlyphs, NarrowingKeepsStrokesApart) {
    const FaceGlyph w = glyphOf({"##..##..##", "##..##..##", ".#..##..#.", ".##.##.##.", "..######.."});
    const FaceGlyph seven = narrowGlyph(w, 8);
    EXPECT_EQ(seven.width, 7);
    EXPECT_EQ(seven.left, 0);
    EXPECT_TRUE(sameStrokes(w, seven));

    const FaceGlyph bars = glyphOf({"#.#.#.#.#", "#.#.#.#.#"});
    const FaceGlyph four = narrowGlyph(bars, 4);
    EXPECT_EQ(four.width, 4);
    EXPECT_FALSE(sameStrokes(bars, four)); // five strokes cannot stand apart in four columns
    for (int y = 0; y < 2; ++y)
        EXPECT_TRUE(four.at(0, y) && four.at(3, y)) << "row " << y << " keeps its outer strokes";

    const FaceGlyph tall = glyphOf({"#..", "#..", "#..", ".#.", "..#", "..#"});
    const FaceGlyph shortened = shortenGlyph(tall, 4);
    ASSERT_EQ(shortened.height, 4);
    for (int x = 0; x < 3; ++x) {
        int runs = 0;
        for (int y = 0; y < 4; ++y)
            runs += shortened.at(x, y) && !shortened.at(x, y - 1) ? 1 : 0;
        EXPECT_EQ(runs, 1) << "column " << x;
    }
    EXPECT_TRUE(shortened.at(1, 1) || shortened.at(1, 2)) << "the one-row stroke stays";
}

// The baseline a size's glyphs share: the row on which the most of them stay
// whole in the cell; ties go to the face's own split of the cell.
TEST(CompileGlyphs, OneBaselineKeepsTheMostGlyphsStanding) {
    struct Case {
        std::vector<std::pair<int, int>> glyphs; // (rows above the baseline, rows)
        int cell, preferred, want;
    } cases[] = {
        // A 16-dot strike: hanzi 14 above and 16 high, commas low and small.
        {{{14, 16}, {14, 16}, {14, 15}, {2, 3}, {13, 14}}, 16, 12, 14},
        // Everything fits anywhere between rows 10 and 12: the face's split wins.
        {{{10, 12}, {8, 8}}, 16, 11, 11},
        {{{10, 12}, {8, 8}}, 16, 3, 10},
        // Nothing stands whole: the face's split.
        {{{20, 24}}, 16, 12, 12},
    };
    for (const Case &c : cases)
        EXPECT_EQ(commonBaseline(c.glyphs, c.cell, c.preferred), c.want) << c.preferred;
}

// Every digit with a point, at sizes that have room: the digit whole, then a
// white column, then the point; the face's blank "." at 8 dots is drawn as a
// dot. A size without room says so, and the compile refuses a display that
// shows decimals there, naming where and the smallest size that works.
TEST(CompileGlyphs, DecimalPointsStandApart) {
    Painter p;
    if (!p.fonts.available(0))
        GTEST_SKIP() << "no face for font 0";
    for (auto [w, h] : {std::pair{8, 16}, {8, 8}, {12, 24}, {16, 16}}) {
        if (!p.fonts.pointsStandApart(0, h, w))
            continue;
        for (char d = '0'; d <= '9'; ++d) {
            DotCanvas c = p.fonts.digitWithPoint(d, 0, h, w).canvas;
            std::vector<bool> column(static_cast<std::size_t>(w), false);
            for (int x = 0; x < w; ++x)
                for (int y = 0; y < h; ++y)
                    column[static_cast<std::size_t>(x)] = column[static_cast<std::size_t>(x)] || c.ink(x, y);
            // ink, white, ink: two pieces
            int pieces = 0;
            for (int x = 0; x < w; ++x)
                pieces += column[static_cast<std::size_t>(x)] && (x == 0 || !column[static_cast<std::size_t>(x - 1)]);
            EXPECT_EQ(pieces, 2) << d << ". at " << w << "x" << h;
        }
    }
    CompilerFixture f;
    std::string &dd = f.addDisplay(0, 0, 0, 4, 8);
    setField(dd, dataDisplay::decimals, 1);
    if (p.fonts.pointsStandApart(0, 8, 4))
        GTEST_SKIP() << "4x8 has room for a point here";
    const std::string log = f.log();
    EXPECT_NE(log.find("错误:画面 1 元件 1 显示小数,宋体(字宽 4,字高 8)的数字和小数点无法分开,最小可用字宽 "),
              std::string::npos)
        << log;
    setField(dd, dataDisplay::decimals, 0);
    EXPECT_EQ(f.compile().errorCount, 0) << f.log();
}

// A proportional face draws A, G, M and W wider than a half-width cell; in a
// panel string each letter must stay in its own cell, whole, with the
// letters beside it untouched ("PAGE 2" once showed G and E run together).
TEST(CompileGlyphs, WideLettersKeepToTheirCells) {
    CFontRasterizer fonts;
    if (!fonts.available(0))
        GTEST_SKIP() << "no face for font 0";
    for (std::string text : {"PAGE 2", "AGMW", "WAG"}) {
        const int cells = static_cast<int>(text.size());
        DotCanvas whole(8 * cells + 8, 16);
        fonts.drawText(whole, text, 0, 16, 8, 0, 0);
        DotCanvas singles(8 * cells + 8, 16);
        for (int i = 0; i < cells; ++i) {
            DotCanvas one(8 * cells + 8, 16);
            fonts.drawText(one, text.substr(static_cast<std::size_t>(i), 1), 0, 16, 8, 8 * i, 0);
            int inkLeft = 1000, inkRight = -1;
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < one.width; ++x)
                    if (one.ink(x, y)) {
                        inkLeft = std::min(inkLeft, x);
                        inkRight = std::max(inkRight, x);
                        singles.set(x, y);
                    }
            if (text[static_cast<std::size_t>(i)] == ' ')
                continue;
            EXPECT_GE(inkLeft, 8 * i) << text << " letter " << i;
            EXPECT_LT(inkRight, 8 * i + 8) << text << " letter " << i;
            EXPECT_GE(inkRight - inkLeft, 4) << text << " letter " << i << " is drawn whole";
        }
        EXPECT_EQ(whole.dots, singles.dots) << text << ": every letter where it stands alone";
    }
}

} // namespace
} // namespace grix::test
