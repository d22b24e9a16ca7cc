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
    // The digit with a point keeps its point on the glyph.
    auto digit = a.draw("0", 0, 8, 16);
    auto pointed = a.draw("0.", 0, 8, 16);
    int extra = 0;
    for (std::size_t i = 0; i < pointed.size(); ++i)
        extra += __builtin_popcount(pointed[i]) - __builtin_popcount(digit[i]);
    EXPECT_NE(digit, pointed);
    EXPECT_GT(extra, -4); // shifted left, plus the point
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
