// The glyphs of a compiled image against the font files: for every face and
// size a project can use and every GB2312 and printable ASCII character, the
// glyph cell is checked against the face's own bitmap, rendered here by
// FreeType from the file the face table names (or the fallback face, for a
// character the face lacks), without the program's code:
// - a glyph that fits its cell is the face's ink, dot for dot, at the face's
//   left bearing moved the least that keeps it in the cell;
// - the characters of one kind (single-byte, double-byte) at one size stand
//   on one baseline: a glyph stands elsewhere only when its ink could not
//   stay in the cell on it, and then moved the least;
// - a glyph too wide or too tall stays in its cell with its rows (columns)
//   and every row's (column's) strokes, or is counted as joined;
// - a character the face draws without ink is never blank;
// - every digit with a point ("0." to "9.") is the whole digit on the plain
//   digit's rows and, after a white column, a point of its own; or the size
//   is one the program refuses for decimals.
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
#include <set>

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
    bool at(int x, int y) const {
        return x >= 0 && y >= 0 && x < width && y < rows && ink[static_cast<std::size_t>(y * width + x)];
    }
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
        for (const char *family : {pf.outlineFamily, kFallbackFamily})
            for (FT_Face f : facesOf(family))
                if (FT_IS_SCALABLE(f)) {
                    FT_Set_Pixel_Sizes(f, static_cast<FT_UInt>(2 * fontWidth), static_cast<FT_UInt>(fontHeight));
                    if (load(f, cp, true, b))
                        return b;
                    break;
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
        trim(b);
        return true;
    }

    // Cuts the bitmap to the rows and columns that hold ink.
    static void trim(Bitmap &b) {
        int x0 = b.width, x1 = -1, y0 = b.rows, y1 = -1;
        for (int y = 0; y < b.rows; ++y)
            for (int x = 0; x < b.width; ++x)
                if (b.at(x, y))
                    x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
        if (x1 < 0) {
            b.width = b.rows = 0;
            b.ink.clear();
            return;
        }
        std::vector<bool> ink;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                ink.push_back(b.at(x, y));
        b.left += x0;
        b.top -= y0;
        b.width = x1 - x0 + 1;
        b.rows = y1 - y0 + 1;
        b.ink = std::move(ink);
    }

    FT_Library lib_ = nullptr;
    std::map<std::string, std::vector<FT_Face>> faces_;
};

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

// The dots of a packed glyph cell (bands of 8 rows, bit n = row 8b + n).
struct Cell {
    int width = 0, height = 0;
    std::vector<bool> ink;
    bool at(int x, int y) const {
        return x >= 0 && y >= 0 && x < width && y < height && ink[static_cast<std::size_t>(y * width + x)];
    }
    // The bounding box of the ink in columns [from, to): false when none.
    bool box(int from, int to, int &x0, int &y0, int &x1, int &y1) const {
        x0 = to, y0 = height, x1 = -1, y1 = -1;
        for (int y = 0; y < height; ++y)
            for (int x = std::max(from, 0); x < std::min(to, width); ++x)
                if (at(x, y))
                    x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
        return x1 >= 0;
    }
};

Cell unpack(const std::vector<unsigned char> &bytes, int cellW, int cellH) {
    Cell c;
    c.width = cellW;
    c.height = cellH;
    c.ink.assign(static_cast<std::size_t>(cellW * cellH), false);
    const int w = (cellW + 3) / 4 * 4;
    for (int y = 0; y < cellH; ++y)
        for (int x = 0; x < cellW; ++x) {
            std::size_t i = static_cast<std::size_t>((y / 8) * w + x);
            c.ink[static_cast<std::size_t>(y * cellW + x)] = i < bytes.size() && ((bytes[i] >> (y % 8)) & 1);
        }
    return c;
}

// True when the cell's ink in columns [from, to), from its box's corner, is
// exactly the face's ink.
bool sameInk(const Cell &cell, int from, int to, const Bitmap &b) {
    int x0, y0, x1, y1;
    if (!cell.box(from, to, x0, y0, x1, y1))
        return !b.width;
    if (x1 - x0 + 1 != b.width || y1 - y0 + 1 != b.rows)
        return false;
    for (int y = 0; y < b.rows; ++y)
        for (int x = 0; x < b.width; ++x)
            if (cell.at(x0 + x, y0 + y) != b.at(x, y))
                return false;
    return true;
}

int runs(const std::vector<bool> &line) {
    int n = 0;
    for (std::size_t i = 0; i < line.size(); ++i)
        n += line[i] && (i == 0 || !line[i - 1]) ? 1 : 0;
    return n;
}

// The strokes of a narrowed (or shortened) glyph: the cell's ink in columns
// [from, to) has as many lines as the face's across its other direction, and
// every such line as many runs of ink.
bool sameStrokes(const Cell &cell, int from, int to, const Bitmap &b, bool alongRows) {
    int x0, y0, x1, y1;
    if (!cell.box(from, to, x0, y0, x1, y1))
        return false;
    const int lines = alongRows ? b.rows : b.width;
    if ((alongRows ? y1 - y0 + 1 : x1 - x0 + 1) != lines)
        return false;
    for (int i = 0; i < lines; ++i) {
        std::vector<bool> face, drawn;
        for (int j = 0; j < (alongRows ? b.width : b.rows); ++j)
            face.push_back(alongRows ? b.at(j, i) : b.at(i, j));
        for (int j = alongRows ? x0 : y0; j <= (alongRows ? x1 : y1); ++j)
            drawn.push_back(alongRows ? cell.at(j, y0 + i) : cell.at(x0 + i, j));
        if (runs(face) != runs(drawn))
            return false;
    }
    return true;
}

bool blankByNature(char32_t cp) { return cp <= 0x20 || cp == 0x3000; }

std::string utf8(char32_t cp) {
    std::string s;
    if (cp < 0x80)
        s += static_cast<char>(cp);
    else if (cp < 0x800)
        s += static_cast<char>(0xC0 | (cp >> 6)), s += static_cast<char>(0x80 | (cp & 0x3F));
    else
        s += static_cast<char>(0xE0 | (cp >> 12)), s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F)),
            s += static_cast<char>(0x80 | (cp & 0x3F));
    return s;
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
    long exact = 0, moved = 0, narrowed = 0, joined = 0, dotted = 0, missing = 0, failures = 0;
    std::string refused, report;
    auto fail = [&](const std::string &what) {
        if (++failures <= 30)
            ADD_FAILURE() << pf.name << " " << what;
    };
    for (const Size &size : sizes()) {
        CFontRasterizer fonts; // a compile's worth of cache per size
        CGlyphPainter painter(fixture.options.styles, tables, fonts);
        const std::string sizeName = std::to_string(size.charWidth) + "x" + std::to_string(size.charHeight);
        const bool strike = servedByStrike(pf, size.charHeight, size.charWidth);
        struct Seen {
            const Character *c;
            Bitmap b;
            int x, y; // where the face's ink was found in the cell
        };
        std::vector<Seen> standing[2]; // single-byte, double-byte glyphs drawn whole
        std::string movedHere, narrowedHere;
        int digitTop[10];
        std::set<int> edgeRows;  // rows in which a plain digit has ink in its cell's first column
        std::set<int> rightRows; // rows in which a plain digit or "-" has ink in its cell's last column
        for (int &t : digitTop)
            t = -1;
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
            const Cell cell = unpack(got, cellW, cellH);
            const Bitmap b = oracle.glyph(pf, cellH, size.charWidth, c.cp);
            const std::string name = sizeName + " U+" + [&] {
                char buf[16];
                std::snprintf(buf, sizeof buf, "%04X", static_cast<unsigned>(c.cp));
                return std::string(buf);
            }();
            int x0, y0, x1, y1;
            const bool inked = cell.box(0, cellW, x0, y0, x1, y1);
            if (n == 1 && ((c.cp >= '0' && c.cp <= '9') || c.cp == '-'))
                for (int y = 0; y < cellH; ++y)
                    if (cell.at(cellW - 1, y))
                        rightRows.insert(y);
            if (!b.found) {
                ++missing;
                if (inked)
                    fail(name + ": a character no face has is drawn");
                continue;
            }
            if (!b.width) {
                if (blankByNature(c.cp) == inked)
                    fail(name +
                         (inked ? ": a blank character has ink" : ": the face draws it without ink, so is it blank"));
                dotted += inked ? 1 : 0;
                continue;
            }
            if (b.width > cellW || b.rows > cellH) {
                ++narrowed;
                bool kept = inked && x1 < cellW;
                if (kept && b.rows <= cellH)
                    kept = sameStrokes(cell, 0, cellW, b, true);
                else if (kept && b.width <= cellW)
                    kept = sameStrokes(cell, 0, cellW, b, false);
                if (strike)
                    narrowedHere += utf8(c.cp);
                if (!kept) {
                    ++joined;
                    if (strike)
                        narrowedHere += "*";
                }
                continue;
            }
            if (!sameInk(cell, 0, cellW, b)) {
                fail(name + " is not the face's ink (face " + std::to_string(b.width) + "x" + std::to_string(b.rows) +
                     " left " + std::to_string(b.left) + " top " + std::to_string(b.top) + ")");
                continue;
            }
            if (x0 != std::clamp(b.left, 0, cellW - b.width))
                fail(name + " moved sideways without need");
            standing[n - 1].push_back({&c, b, x0, y0});
            if (n == 1 && c.cp >= '0' && c.cp <= '9') {
                digitTop[c.cp - '0'] = y0;
                for (int y = 0; y < cellH; ++y)
                    if (cell.at(0, y))
                        edgeRows.insert(y);
            }
        }
        // One baseline per kind: the one most glyphs stand on; a glyph stands
        // elsewhere only when its ink cannot stay in the cell on it, and then
        // moved the least.
        for (auto &kind : standing) {
            std::map<int, int> votes;
            for (const Seen &g : kind)
                ++votes[g.y + g.b.top];
            int base = 0, most = -1;
            for (const auto &[row, count] : votes)
                if (count > most)
                    base = row, most = count;
            for (const Seen &g : kind) {
                ++exact;
                const int want = std::clamp(base - g.b.top, 0, size.charHeight - g.b.rows);
                if (g.y != want)
                    fail(sizeName + " U+" + std::to_string(static_cast<unsigned>(g.c->cp)) + " stands on row " +
                         std::to_string(g.y + g.b.top) + ", the others on " + std::to_string(base));
                else if (g.y + g.b.top != base) {
                    ++moved;
                    if (strike)
                        movedHere += utf8(g.c->cp);
                }
            }
        }
        if (strike)
            report += "  " + sizeName + " moved: " + (movedHere.empty() ? "none" : movedHere) + "\n  " + sizeName +
                      " narrowed (* strokes joined): " + (narrowedHere.empty() ? "none" : narrowedHere) + "\n";
        // Digits with a point.
        if (!fonts.pointsStandApart(font, size.charHeight, size.charWidth)) {
            refused += " " + sizeName;
            continue;
        }
        for (char d = '0'; d <= '9'; ++d) {
            const std::string text{d, '.'};
            std::vector<unsigned char> got(
                static_cast<std::size_t>(tables.glyphBytes(size.charWidth, size.charHeight)));
            got.resize(
                static_cast<std::size_t>(painter.drawGlyph(text, font, size.charWidth, size.charHeight, got.data())));
            const Cell cell = unpack(got, size.charWidth, size.charHeight);
            const std::string name = sizeName + " \"" + text + "\"";
            // The digit's ink, a white column, the point's ink.
            int split = -1, x0, y0, x1, y1;
            cell.box(0, cell.width, x0, y0, x1, y1);
            for (int x = x1 - 1; x > x0 && split < 0; --x) {
                int a0, b0, a1, b1;
                if (!cell.box(x, x + 1, a0, b0, a1, b1))
                    split = x;
            }
            if (split < 0) {
                fail(name + ": the point touches the digit");
                continue;
            }
            const Bitmap digit = oracle.glyph(pf, size.charHeight, size.charWidth, static_cast<char32_t>(d));
            int d0, dy0, d1, dy1;
            cell.box(0, split, d0, dy0, d1, dy1);
            // A digit too large for its cell is checked as the plain digit is.
            const bool fits = digit.width <= size.charWidth && digit.rows <= size.charHeight;
            if (fits && (d1 - d0 + 1 < digit.width ? !sameStrokes(cell, 0, split, digit, true)
                                                   : !sameInk(cell, 0, split, digit)))
                fail(name + ": the digit is not the face's digit");
            if (fits && dy0 != digitTop[d - '0'])
                fail(name + ": the digit stands on other rows than the digit alone");
            for (int y = 0; y < cell.height; ++y)
                if (cell.at(0, y) && (rightRows.count(y - 1) || rightRows.count(y) || rightRows.count(y + 1))) {
                    fail(name + ": the digit touches the digit before it");
                    break;
                }
            int p0, py0, p1, py1;
            cell.box(split, cell.width, p0, py0, p1, py1);
            for (int y = py0; y <= py1 && p1 == cell.width - 1; ++y)
                if (cell.at(p1, y) && (edgeRows.count(y - 1) || edgeRows.count(y) || edgeRows.count(y + 1))) {
                    fail(name + ": the point touches the next digit");
                    break;
                }
        }
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf(
        "%s: %zu sizes, %ld cells exact (%ld moved), %ld narrowed (%ld with strokes joined), %ld drawn as dots, "
        "%ld missing, %ld failures, %.1f s\n  sizes without room for a decimal point:%s\n%s",
        pf.name, sizes().size(), exact, moved, narrowed, joined, dotted, missing, failures, seconds,
        refused.empty() ? " none" : refused.c_str(), report.c_str());
    EXPECT_EQ(failures, 0);
}

INSTANTIATE_TEST_SUITE_P(Faces, GlyphOracle, ::testing::Values(0, 1, 2, 3));

} // namespace
} // namespace grix::test
