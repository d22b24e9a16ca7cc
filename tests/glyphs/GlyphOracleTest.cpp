// The glyphs of a compiled image against the font files: for every face and
// size a project can use and every GB2312 and printable ASCII character, the
// glyph cell holds exactly the face's own bitmap, rendered here by FreeType
// from the file the face table names and placed by the documented rule
// (docs/glyphs.md), written out again below without the program's code. The
// one exception is a glyph wider than its cell, which the program narrows:
// there only its rows and its staying inside the cell are checked.
#include "compiler/CompilerFixture.h"
#include "core/compiler/GlyphPainter.h"
#include "core/glyphs/PanelFaces.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iconv.h>
#include <map>

namespace grix::test {
namespace {

// The font files of a family, as fontconfig lists them, sorted.
std::vector<std::pair<std::string, int>> familyFiles(const char *family) {
    std::vector<std::pair<std::string, int>> files;
    FcPattern *p = FcNameParse(reinterpret_cast<const FcChar8 *>(""));
    FcPatternAddString(p, FC_FAMILY, reinterpret_cast<const FcChar8 *>(family));
    FcObjectSet *os = FcObjectSetBuild(FC_FILE, FC_INDEX, nullptr);
    FcFontSet *fs = FcFontList(nullptr, p, os);
    for (int i = 0; fs && i < fs->nfont; ++i) {
        FcChar8 *file = nullptr;
        int index = 0;
        if (FcPatternGetString(fs->fonts[i], FC_FILE, 0, &file) == FcResultMatch) {
            FcPatternGetInteger(fs->fonts[i], FC_INDEX, 0, &index);
            files.emplace_back(reinterpret_cast<const char *>(file), index);
        }
    }
    if (fs)
        FcFontSetDestroy(fs);
    FcObjectSetDestroy(os);
    FcPatternDestroy(p);
    std::sort(files.begin(), files.end());
    return files;
}

struct Bitmap {
    int left = 0, top = 0, width = 0, rows = 0;
    std::vector<bool> ink;
    long asc = 0, desc = 0; // size metrics, 26.6
    bool found = false;
};

class Oracle {
public:
    Oracle() { FT_Init_FreeType(&lib_); }
    ~Oracle() {
        for (auto &[k, list] : faces_)
            for (FT_Face f : list)
                FT_Done_Face(f);
        FT_Done_FreeType(lib_);
    }
    Oracle(const Oracle &) = delete;
    Oracle &operator=(const Oracle &) = delete;

    // The character as the table's face draws it at this size: the strike of
    // exactly fontHeight dots where the table names one, else the outline at
    // a pixel size of 2 x fontWidth by fontHeight; a character the strike
    // lacks comes from the outline.
    Bitmap glyph(const PanelFace &pf, int fontHeight, int fontWidth, char32_t cp) {
        Bitmap b;
        if (servedByStrike(pf, fontHeight, fontWidth)) {
            for (FT_Face f : facesOf(pf.strikeFamily))
                for (int i = 0; i < f->num_fixed_sizes; ++i)
                    if (f->available_sizes[i].y_ppem == fontHeight * 64 &&
                        f->available_sizes[i].x_ppem == fontHeight * 64) {
                        FT_Select_Size(f, i);
                        if (load(f, cp, false, b))
                            return b;
                    }
        }
        for (FT_Face f : facesOf(pf.outlineFamily))
            if (FT_IS_SCALABLE(f)) {
                FT_Set_Pixel_Sizes(f, static_cast<FT_UInt>(2 * fontWidth), static_cast<FT_UInt>(fontHeight));
                load(f, cp, true, b);
                return b;
            }
        return b;
    }

    bool has(const char *family) { return !facesOf(family).empty(); }

private:
    const std::vector<FT_Face> &facesOf(const char *family) {
        auto it = faces_.find(family);
        if (it != faces_.end())
            return it->second;
        std::vector<FT_Face> list;
        for (const auto &[file, index] : familyFiles(family)) {
            FT_Face f = nullptr;
            if (FT_New_Face(lib_, file.c_str(), index, &f) == 0)
                list.push_back(f);
        }
        return faces_.emplace(family, list).first->second;
    }

    static bool load(FT_Face f, char32_t cp, bool outline, Bitmap &b) {
        FT_UInt gi = FT_Get_Char_Index(f, cp);
        if (gi == 0)
            return false;
        FT_Int32 flags = FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | (outline ? FT_LOAD_NO_BITMAP : 0);
        if (FT_Load_Glyph(f, gi, flags) != 0)
            return false;
        const FT_Bitmap &bm = f->glyph->bitmap;
        EXPECT_EQ(bm.pixel_mode, FT_PIXEL_MODE_MONO);
        b.left = f->glyph->bitmap_left;
        b.top = f->glyph->bitmap_top;
        b.width = static_cast<int>(bm.width);
        b.rows = static_cast<int>(bm.rows);
        b.ink.assign(static_cast<std::size_t>(b.width * b.rows), false);
        for (int y = 0; y < b.rows; ++y)
            for (int x = 0; x < b.width; ++x)
                b.ink[static_cast<std::size_t>(y * b.width + x)] = (bm.buffer[y * bm.pitch + x / 8] >> (7 - x % 8)) & 1;
        b.asc = f->size->metrics.ascender;
        b.desc = -f->size->metrics.descender;
        b.found = true;
        return true;
    }

    FT_Library lib_ = nullptr;
    std::map<std::string, std::vector<FT_Face>> faces_;
};

// The placement rule: the baseline splits the cell height in the size's
// ascent:descent ratio, rounded; the glyph stands on it at its left bearing
// and moves the least that keeps it inside the cell (right and bottom edges
// first, then left and top).
void place(const Bitmap &b, int cellW, int cellH, int &x, int &y) {
    long num = static_cast<long>(cellH) * b.asc, den = b.asc + b.desc;
    int baseline = den > 0 ? static_cast<int>((num + den / 2) / den) : cellH;
    x = b.left;
    if (x + b.width > cellW)
        x = cellW - b.width;
    if (x < 0)
        x = 0;
    y = baseline - b.top;
    if (y + b.rows > cellH)
        y = cellH - b.rows;
    if (y < 0)
        y = 0;
}

// Packs a cellW x cellH field as the image stores a glyph of a library
// whose width is rounded to 4 dots: bands of 8 rows, bit n = row 8b + n,
// dots outside the field set.
std::vector<unsigned char> pack(const std::vector<bool> &dots, int cellW, int cellH) {
    int w = (cellW + 3) / 4 * 4, bands = (cellH + 7) / 8;
    std::vector<unsigned char> out;
    for (int band = 0; band < bands; ++band)
        for (int x = 0; x < w; ++x) {
            unsigned char byte = 0;
            for (int n = 0; n < 8; ++n) {
                int y = 8 * band + n;
                if (x >= cellW || y >= cellH || dots[static_cast<std::size_t>(y * cellW + x)])
                    byte = static_cast<unsigned char>(byte | (1u << n));
            }
            out.push_back(byte);
        }
    return out;
}

struct Character {
    std::string gbk;
    char32_t cp;
};

// Printable ASCII and every character of GB2312 (rows A1-F7, columns A1-FE),
// with the code point the panel's code page (CP936) gives it.
std::vector<Character> characters() {
    std::vector<Character> list;
    for (char c = 0x21; c < 0x7f; ++c)
        list.push_back({std::string(1, c), static_cast<char32_t>(c)});
    iconv_t gb2312 = iconv_open("UTF-32LE", "GB2312");
    iconv_t cp936 = iconv_open("UTF-32LE", "CP936");
    const auto convert = [](iconv_t cd, const char(&in)[2], char32_t &cp) {
        char buf[2] = {in[0], in[1]};
        char *ip = buf, *op = reinterpret_cast<char *>(&cp);
        std::size_t il = 2, ol = 4;
        return iconv(cd, &ip, &il, &op, &ol) != static_cast<std::size_t>(-1) && ol == 0;
    };
    for (int hi = 0xA1; hi <= 0xF7; ++hi)
        for (int lo = 0xA1; lo <= 0xFE; ++lo) {
            const char in[2] = {static_cast<char>(hi), static_cast<char>(lo)};
            char32_t cp = 0;
            if (convert(gb2312, in, cp) && convert(cp936, in, cp))
                list.push_back({std::string(in, 2), cp});
        }
    iconv_close(gb2312);
    iconv_close(cp936);
    return list;
}

struct Size {
    int charWidth, charHeight;
    bool vector; // the vector-font sizes: any even height, the width half of it
};

std::vector<Size> sizes() {
    std::vector<Size> list;
    for (int h = 4; h <= 32; h += 4)
        for (int w = 4; w <= 32; w += 4)
            list.push_back({w, h, false});
    for (int h = 4; h <= 32; h += 2)
        if ((h / 2) % 4 != 0)
            list.push_back({h / 2, h, true});
    return list;
}

class GlyphOracle : public ::testing::TestWithParam<int> {};

TEST_P(GlyphOracle, EveryCellHoldsTheFacesOwnGlyph) {
    const int font = GetParam();
    const PanelFace &pf = panelFace(font);
    Oracle oracle;
    if (!oracle.has(pf.outlineFamily) || (pf.strikeFamily && !oracle.has(pf.strikeFamily)))
        GTEST_SKIP() << "the font packages of " << pf.name << " are not installed";
    static const std::vector<Character> chars = characters();
    ASSERT_EQ(chars.size(), 94u + 7445u);
    CompilerFixture fixture;
    StyleSizeTable styleSizes;
    CGlyphTables tables(4, styleSizes, nullptr);
    auto started = std::chrono::steady_clock::now();
    long compared = 0, narrowed = 0, blank = 0, failures = 0;
    for (const Size &size : sizes()) {
        CFontRasterizer fonts; // a compile's worth of cache per size
        CGlyphPainter painter(fixture.options.styles, tables, fonts);
        for (const Character &c : chars) {
            const int n = static_cast<int>(c.gbk.size());
            const int cellW = size.charWidth * n, cellH = size.charHeight;
            // What the program draws: a compiled glyph cell, or for the
            // vector sizes the character drawn in its cell as a slice is.
            std::vector<unsigned char> got;
            if (size.vector) {
                DotCanvas canvas(cellW, cellH);
                fonts.drawText(canvas, c.gbk, font, cellH, size.charWidth, 0, 0);
                got = pack(std::vector<bool>(canvas.dots.begin(), canvas.dots.end()), cellW, cellH);
            } else {
                got.assign(static_cast<std::size_t>(tables.glyphBytes(cellW, cellH)), 0);
                got.resize(static_cast<std::size_t>(painter.drawGlyph(c.gbk, font, cellW, cellH, got.data())));
            }
            Bitmap b = oracle.glyph(pf, cellH, size.charWidth, c.cp);
            std::vector<bool> cell(static_cast<std::size_t>(cellW * cellH), false);
            if (!b.found || b.rows == 0)
                ++blank;
            if (b.found && b.width > cellW) {
                // Narrowed: the same rows, inside the cell, a column to spare.
                ++narrowed;
                int x = 0, y = 0;
                place(b, b.width, cellH, x, y);
                DotCanvas canvas(cellW + 8, cellH);
                fonts.drawText(canvas, c.gbk, font, cellH, size.charWidth, 0, 0);
                bool same = true;
                for (int row = 0; row < cellH; ++row) {
                    bool want = false, have = false;
                    for (int gx = 0; gx < b.width; ++gx)
                        want = want || (row >= y && row < y + b.rows &&
                                        b.ink[static_cast<std::size_t>((row - y) * b.width + gx)]);
                    for (int gx = 0; gx < canvas.width; ++gx)
                        have = have || canvas.ink(gx, row);
                    same = same && want == have;
                }
                for (int gx = cellW - (cellW > 4 ? 1 : 0); gx < canvas.width; ++gx)
                    for (int row = 0; row < cellH; ++row)
                        same = same && !canvas.ink(gx, row);
                if (!same && ++failures <= 20)
                    ADD_FAILURE() << pf.name << " " << size.charWidth << "x" << cellH << " U+" << std::hex
                                  << static_cast<unsigned>(c.cp) << std::dec << ": narrowed glyph lost rows";
                continue;
            }
            if (b.found) {
                int x = 0, y = 0;
                place(b, cellW, cellH, x, y);
                for (int gy = 0; gy < b.rows; ++gy)
                    for (int gx = 0; gx < b.width; ++gx)
                        if (b.ink[static_cast<std::size_t>(gy * b.width + gx)] && y + gy < cellH)
                            cell[static_cast<std::size_t>((y + gy) * cellW + x + gx)] = true;
            }
            ++compared;
            if (got != pack(cell, cellW, cellH) && ++failures <= 20)
                ADD_FAILURE() << pf.name << (size.vector ? " vector " : " ") << size.charWidth << "x" << cellH << " U+"
                              << std::hex << static_cast<unsigned>(c.cp) << std::dec
                              << " differs from the face's glyph (face bitmap " << b.width << "x" << b.rows << " left "
                              << b.left << " top " << b.top << ")";
        }
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("%s: %zu sizes, %ld cells exact, %ld narrowed, %ld blank, %ld failures, %.1f s\n", pf.name,
                sizes().size(), compared, narrowed, blank, failures, seconds);
    EXPECT_EQ(failures, 0);
}

INSTANTIATE_TEST_SUITE_P(Faces, GlyphOracle, ::testing::Values(0, 1, 2, 3));

} // namespace
} // namespace grix::test
