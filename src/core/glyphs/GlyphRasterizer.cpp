#include "core/glyphs/GlyphRasterizer.h"

#include "core/glyphs/PanelFaces.h"
#include "core/text/Gbk.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <map>
#include <tuple>

namespace grix {

namespace {

char32_t decodeUtf8(const std::string &s) {
    if (s.empty())
        return 0;
    auto c = static_cast<unsigned char>(s[0]);
    if (c < 0x80)
        return c;
    int n = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : 1;
    char32_t cp = c & (0x3F >> n);
    for (int i = 1; i <= n && i < static_cast<int>(s.size()); ++i)
        cp = (cp << 6) | (static_cast<unsigned char>(s[static_cast<std::size_t>(i)]) & 0x3F);
    return cp;
}

int roundedPpem(FT_Pos ppem) { return static_cast<int>((ppem + 32) / 64); }

} // namespace

FaceGlyph trimInk(const FaceGlyph &g) {
    int x0 = g.width, x1 = -1, y0 = g.height, y1 = -1;
    for (int y = 0; y < g.height; ++y)
        for (int x = 0; x < g.width; ++x)
            if (g.at(x, y)) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
    FaceGlyph out;
    out.found = g.found;
    if (x1 < 0) {
        out.left = g.left;
        out.top = g.top;
        return out;
    }
    out.left = g.left + x0;
    out.top = g.top - y0;
    out.width = x1 - x0 + 1;
    out.height = y1 - y0 + 1;
    out.dots.resize(static_cast<std::size_t>(out.width * out.height));
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x)
            out.dots[static_cast<std::size_t>(y * out.width + x)] = g.at(x0 + x, y0 + y) ? 1 : 0;
    return out;
}

int cellBaseline(long ascender, long descender, int cellHeight) {
    long asc = ascender;
    long desc = descender < 0 ? -descender : descender;
    return asc + desc > 0 ? static_cast<int>((cellHeight * asc + (asc + desc) / 2) / (asc + desc)) : cellHeight;
}

int commonBaseline(const std::vector<std::pair<int, int>> &topAndHeight, int cellHeight, int preferred) {
    // standing[b]: glyphs whose ink stays in the cell when they stand on row b.
    std::vector<int> standing(static_cast<std::size_t>(cellHeight + 2), 0);
    for (const auto &[top, height] : topAndHeight) {
        const int lo = std::max(top, 0), hi = std::min(cellHeight - height + top, cellHeight);
        if (lo > hi)
            continue;
        ++standing[static_cast<std::size_t>(lo)];
        --standing[static_cast<std::size_t>(hi + 1)];
    }
    int best = std::clamp(preferred, 0, cellHeight), bestCount = -1, running = 0;
    for (int b = 0; b <= cellHeight; ++b) {
        running += standing[static_cast<std::size_t>(b)];
        const bool closer = std::abs(b - preferred) < std::abs(best - preferred);
        if (running > bestCount || (running == bestCount && closer)) {
            best = b;
            bestCount = running;
        }
    }
    return best;
}

CellPlace placeInCell(const FaceGlyph &glyph, int baseline, int cellWidth, int cellHeight) {
    CellPlace at;
    at.x = std::max(0, std::min(glyph.left, cellWidth - glyph.width));
    at.y = std::max(0, std::min(baseline - glyph.top, cellHeight - glyph.height));
    return at;
}

namespace {

using Lines = std::vector<std::vector<std::uint8_t>>; // lines[i][j]: dot j of line i

Lines columnsOf(const FaceGlyph &g) {
    Lines cols(static_cast<std::size_t>(g.width), std::vector<std::uint8_t>(static_cast<std::size_t>(g.height)));
    for (int x = 0; x < g.width; ++x)
        for (int y = 0; y < g.height; ++y)
            cols[static_cast<std::size_t>(x)][static_cast<std::size_t>(y)] = g.at(x, y) ? 1 : 0;
    return cols;
}

// The length of the run (of ink or of white) that holds line c at dot j.
int runLength(const Lines &lines, std::size_t c, std::size_t j) {
    const std::uint8_t v = lines[c][j];
    std::size_t a = c, b = c;
    while (a > 0 && lines[a - 1][j] == v)
        --a;
    while (b + 1 < lines.size() && lines[b + 1][j] == v)
        ++b;
    return static_cast<int>(b - a + 1);
}

// Takes lines out until `target` are left: first lines whose removal only
// shortens runs (no run of ink or white is a single line there), taking from
// the longest runs and nearest the middle; where none is left, the line is
// OR-ed into its neighbour so that its ink stays.
void reduceLines(Lines &lines, std::size_t target) {
    while (lines.size() > target && lines.size() > 1) {
        const std::size_t n = lines.size(), dots = lines[0].size();
        std::size_t best = 0;
        std::tuple<int, int, int> bestKey{0, 0, 0};
        for (std::size_t c = 0; c < n; ++c) {
            int breaks = 0, shortest = 1 << 20;
            for (std::size_t j = 0; j < dots; ++j) {
                const std::uint8_t v = lines[c][j];
                const std::uint8_t before = c > 0 ? lines[c - 1][j] : 0, after = c + 1 < n ? lines[c + 1][j] : 0;
                if (v != before && v != after)
                    ++breaks;
                shortest = std::min(shortest, runLength(lines, c, j));
            }
            const int offCentre = std::abs(static_cast<int>(2 * c) - static_cast<int>(n - 1));
            std::tuple<int, int, int> key{breaks, -shortest, offCentre};
            if (c == 0 || key < bestKey) {
                best = c;
                bestKey = key;
            }
        }
        if (std::get<0>(bestKey) > 0) {
            // No line goes without losing a stroke: keep its ink in the
            // neighbour it differs least from.
            auto differ = [&](std::size_t o) {
                int d = 0;
                for (std::size_t j = 0; j < dots; ++j)
                    d += lines[o][j] != lines[best][j] ? 1 : 0;
                return d;
            };
            std::size_t into = best == 0                              ? 1
                               : best + 1 == n                        ? best - 1
                               : differ(best - 1) <= differ(best + 1) ? best - 1
                                                                      : best + 1;
            for (std::size_t j = 0; j < dots; ++j)
                lines[into][j] = lines[into][j] | lines[best][j];
        }
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(best));
    }
}

FaceGlyph fromColumns(const FaceGlyph &like, const Lines &cols) {
    FaceGlyph out;
    out.found = like.found;
    out.left = like.left;
    out.top = like.top;
    out.width = static_cast<int>(cols.size());
    out.height = cols.empty() ? 0 : static_cast<int>(cols[0].size());
    out.dots.assign(static_cast<std::size_t>(out.width * out.height), 0);
    for (int x = 0; x < out.width; ++x)
        for (int y = 0; y < out.height; ++y)
            out.dots[static_cast<std::size_t>(y * out.width + x)] =
                cols[static_cast<std::size_t>(x)][static_cast<std::size_t>(y)];
    return out;
}

FaceGlyph transposed(const FaceGlyph &g) {
    FaceGlyph t;
    t.found = g.found;
    t.left = g.left;
    t.top = g.top;
    t.width = g.height;
    t.height = g.width;
    t.dots.assign(g.dots.size(), 0);
    for (int y = 0; y < g.height; ++y)
        for (int x = 0; x < g.width; ++x)
            t.dots[static_cast<std::size_t>(x * t.width + y)] = g.at(x, y) ? 1 : 0;
    return t;
}

FaceGlyph narrowTo(const FaceGlyph &g, int columns) {
    Lines cols = columnsOf(g);
    reduceLines(cols, static_cast<std::size_t>(std::max(columns, 1)));
    return fromColumns(g, cols);
}

int runsOfInk(const FaceGlyph &g, int y) {
    int runs = 0;
    for (int x = 0; x < g.width; ++x)
        if (g.at(x, y) && !g.at(x - 1, y))
            ++runs;
    return runs;
}

} // namespace

FaceGlyph narrowGlyph(const FaceGlyph &g, int cellWidth) {
    FaceGlyph out = narrowTo(g, cellWidth > 4 ? cellWidth - 1 : cellWidth);
    // The spare column goes before a stroke does.
    if (out.width < cellWidth && !sameStrokes(g, out)) {
        FaceGlyph full = narrowTo(g, cellWidth);
        if (sameStrokes(g, full))
            out = std::move(full);
    }
    out.left = (cellWidth - out.width) / 2;
    return out;
}

FaceGlyph shortenGlyph(const FaceGlyph &g, int cellHeight) {
    FaceGlyph out = transposed(narrowTo(transposed(g), cellHeight));
    out.left = g.left;
    out.top = g.top;
    return out;
}

bool sameStrokes(const FaceGlyph &face, const FaceGlyph &narrowed) {
    if (face.height != narrowed.height)
        return false;
    for (int y = 0; y < face.height; ++y)
        if (runsOfInk(face, y) != runsOfInk(narrowed, y))
            return false;
    return true;
}

namespace {

struct Placed {
    FaceGlyph glyph; // as drawn in the cell (narrowed or shortened when the face's is too large)
    CellPlace at;
};

// Characters a face may draw without ink: everything else that comes out
// blank is drawn again from a larger size (see Impl::raw).
bool blankByNature(char32_t cp) { return cp <= 0x20 || cp == 0xA0 || cp == 0x3000 || (cp >= 0x7F && cp < 0xA0); }

// The characters whose ink decides a size's baseline: printable ASCII for
// single-byte cells; for double-byte cells the full-width punctuation and
// forms (GB2312 rows 1 and 3) and every eighth hanzi, as GBK.
const std::vector<std::string> &referenceCharacters(bool doubleByte) {
    static const std::vector<std::string> single = [] {
        std::vector<std::string> list;
        for (char c = 0x21; c < 0x7F; ++c)
            list.emplace_back(1, c);
        return list;
    }();
    static const std::vector<std::string> twin = [] {
        std::vector<std::string> list;
        auto add = [&](int hi, int lo) { list.push_back({static_cast<char>(hi), static_cast<char>(lo)}); };
        for (int hi : {0xA1, 0xA3})
            for (int lo = 0xA1; lo <= 0xFE; ++lo)
                add(hi, lo);
        int n = 0;
        for (int hi = 0xB0; hi <= 0xF7; ++hi)
            for (int lo = 0xA1; lo <= 0xFE; ++lo)
                if (n++ % 8 == 0)
                    add(hi, lo);
        return list;
    }();
    return doubleByte ? twin : single;
}

char32_t codePoint(std::string_view gbkChar) {
    auto utf8 = gbkToUtf8(gbkChar);
    return utf8 ? decodeUtf8(*utf8) : 0;
}

} // namespace

struct CFontRasterizer::Impl {
    FT_Library library = nullptr;
    std::map<std::string, std::vector<std::pair<FT_Face, std::string>>> families; // faces with their files
    std::map<std::tuple<int, int, int, char32_t>, FaceGlyph> raws;                // (font, height, width, cp)
    std::map<std::tuple<int, int, int, int, char32_t>, Placed> glyphs;            // ... and the cell width
    std::map<std::tuple<int, int, int, bool>, int> baselines;
    std::map<std::tuple<int, int, int>, bool> pointsApart;
    std::map<std::tuple<int, int, int>, bool> thinPoints;            // the one-column point at this size
    std::map<std::tuple<int, int, int, std::string>, bool> coverage; // covers(), by the character's bytes

    Impl() {
        FcInit();
        if (FT_Init_FreeType(&library) != 0)
            library = nullptr;
    }
    ~Impl() {
        for (auto &[family, list] : families)
            for (auto &[face, file] : list)
                FT_Done_Face(face);
        if (library)
            FT_Done_FreeType(library);
    }

    // The installed faces of a family, in file order (fontconfig's listing
    // order is not fixed; the faces are).
    const std::vector<std::pair<FT_Face, std::string>> &facesOf(const std::string &family) {
        auto it = families.find(family);
        if (it != families.end())
            return it->second;
        std::vector<std::pair<std::string, int>> files;
        FcPattern *pattern = FcPatternCreate();
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8 *>(family.c_str()));
        FcObjectSet *objects = FcObjectSetBuild(FC_FILE, FC_INDEX, nullptr);
        FcFontSet *set = FcFontList(nullptr, pattern, objects);
        for (int i = 0; set && i < set->nfont; ++i) {
            FcChar8 *file = nullptr;
            int index = 0;
            if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) != FcResultMatch)
                continue;
            FcPatternGetInteger(set->fonts[i], FC_INDEX, 0, &index);
            files.emplace_back(reinterpret_cast<const char *>(file), index);
        }
        if (set)
            FcFontSetDestroy(set);
        FcObjectSetDestroy(objects);
        FcPatternDestroy(pattern);
        std::sort(files.begin(), files.end());
        std::vector<std::pair<FT_Face, std::string>> list;
        for (const auto &[file, index] : files) {
            FT_Face face = nullptr;
            if (library && FT_New_Face(library, file.c_str(), index, &face) == 0)
                list.emplace_back(face, file);
        }
        return families.emplace(family, std::move(list)).first->second;
    }

    static int strikeOf(FT_Face face, int pixels) {
        for (int i = 0; i < face->num_fixed_sizes; ++i) {
            const FT_Bitmap_Size &s = face->available_sizes[i];
            if (roundedPpem(s.y_ppem) == pixels && roundedPpem(s.x_ppem) == pixels)
                return i;
        }
        return -1;
    }

    // The face the table gives this size, set to it; nullptr when missing.
    std::pair<FT_Face, std::string> serving(const PanelFace &pf, int fontHeight, int fontWidth, bool &strike) {
        strike = servedByStrike(pf, fontHeight, fontWidth);
        if (strike) {
            for (const auto &[face, file] : facesOf(pf.strikeFamily)) {
                int i = strikeOf(face, fontHeight);
                if (i >= 0 && FT_Select_Size(face, i) == 0)
                    return {face, file};
            }
            return {nullptr, {}};
        }
        return outline(pf.outlineFamily, fontHeight, fontWidth);
    }

    std::pair<FT_Face, std::string> outline(const std::string &family, int fontHeight, int fontWidth) {
        for (const auto &[face, file] : facesOf(family))
            if (FT_IS_SCALABLE(face) &&
                FT_Set_Pixel_Sizes(face, static_cast<FT_UInt>(2 * fontWidth), static_cast<FT_UInt>(fontHeight)) == 0)
                return {face, file};
        return {nullptr, {}};
    }

    // The face's bitmap of cp at the face's current size, trimmed to its ink.
    static bool load(FT_Face face, char32_t cp, bool strike, FaceGlyph &g, bool hinted = true) {
        FT_UInt index = FT_Get_Char_Index(face, cp);
        if (index == 0)
            return false;
        FT_Int32 flags = FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME;
        if (!hinted)
            flags |= FT_LOAD_NO_HINTING;
        if (!strike)
            flags |= FT_LOAD_NO_BITMAP;
        if (FT_Load_Glyph(face, index, flags) != 0)
            return false;
        FT_GlyphSlot slot = face->glyph;
        const FT_Bitmap &bm = slot->bitmap;
        FaceGlyph full;
        full.left = slot->bitmap_left;
        full.top = slot->bitmap_top;
        full.width = static_cast<int>(bm.width);
        full.height = static_cast<int>(bm.rows);
        full.dots.assign(static_cast<std::size_t>(full.width * full.height), 0);
        for (int y = 0; y < full.height; ++y) {
            const unsigned char *row = bm.buffer + static_cast<std::ptrdiff_t>(y) * bm.pitch;
            for (int x = 0; x < full.width; ++x) {
                bool ink = bm.pixel_mode == FT_PIXEL_MODE_MONO   ? (row[x / 8] >> (7 - x % 8)) & 1
                           : bm.pixel_mode == FT_PIXEL_MODE_GRAY ? row[x] >= 128
                                                                 : false;
                full.dots[static_cast<std::size_t>(y * full.width + x)] = ink ? 1 : 0;
            }
        }
        full.found = true;
        g = trimInk(full);
        return true;
    }

    // A character that comes out without ink at this size: drawn by the
    // outline at 2, 3 or 4 times the size and brought back down, a dot
    // wherever one of the larger dots it covers is ink. Where the face's
    // hinting still leaves thin lines out (box drawing), without hinting.
    bool drawLarger(const std::string &family, int fontHeight, int fontWidth, char32_t cp, FaceGlyph &g) {
        for (int attempt = 0; attempt < 6; ++attempt) {
            const int k = 2 + attempt % 3;
            const bool hinted = attempt < 3;
            FT_Face face = outline(family, k * fontHeight, k * fontWidth).first;
            FaceGlyph big;
            if (!face || !load(face, cp, false, big, hinted) || !big.ink())
                continue;
            auto down = [k](int v) { return v >= 0 ? v / k : -((-v + k - 1) / k); };
            // Columns from the pen, rows from the baseline (down positive).
            const int x0 = down(big.left), x1 = down(big.left + big.width - 1);
            const int y0 = down(-big.top), y1 = down(-big.top + big.height - 1);
            FaceGlyph small;
            small.found = true;
            small.left = x0;
            small.top = -y0;
            small.width = x1 - x0 + 1;
            small.height = y1 - y0 + 1;
            small.dots.assign(static_cast<std::size_t>(small.width * small.height), 0);
            for (int y = 0; y < big.height; ++y)
                for (int x = 0; x < big.width; ++x)
                    if (big.at(x, y))
                        small.dots[static_cast<std::size_t>((down(-big.top + y) - y0) * small.width +
                                                            (down(big.left + x) - x0))] = 1;
            g = trimInk(small);
            return true;
        }
        return false;
    }

    // The character as the face table draws it at this size: the strike
    // where the table names one, the outline of the face, then the fallback
    // face; trimmed to its ink.
    const FaceGlyph &raw(int font, int fontHeight, int fontWidth, char32_t cp) {
        auto key = std::make_tuple(font, fontHeight, fontWidth, cp);
        auto it = raws.find(key);
        if (it != raws.end())
            return it->second;
        FaceGlyph g;
        const PanelFace &pf = panelFace(font);
        bool strike = false;
        FT_Face face = serving(pf, fontHeight, fontWidth, strike).first;
        bool found = face && load(face, cp, strike, g);
        // A character the strike lacks comes from the family's outline.
        if (!found && strike) {
            FT_Face o = outline(pf.outlineFamily, fontHeight, fontWidth).first;
            found = o && load(o, cp, false, g);
        }
        std::string family = pf.outlineFamily;
        if (!found) {
            FT_Face o = outline(kFallbackFamily, fontHeight, fontWidth).first;
            found = o && load(o, cp, false, g);
            family = kFallbackFamily;
        }
        if (found && !g.ink() && !blankByNature(cp))
            drawLarger(family, fontHeight, fontWidth, cp, g);
        return raws.emplace(key, std::move(g)).first->second;
    }

    int baseline(int font, int fontHeight, int fontWidth, bool doubleByte) {
        auto key = std::make_tuple(font, fontHeight, fontWidth, doubleByte);
        auto it = baselines.find(key);
        if (it != baselines.end())
            return it->second;
        const PanelFace &pf = panelFace(font);
        bool strike = false;
        FT_Face face = serving(pf, fontHeight, fontWidth, strike).first;
        const int preferred =
            face ? cellBaseline(face->size->metrics.ascender, face->size->metrics.descender, fontHeight) : fontHeight;
        std::vector<std::pair<int, int>> inks;
        for (const std::string &c : referenceCharacters(doubleByte)) {
            const FaceGlyph &g = raw(font, fontHeight, fontWidth, codePoint(c));
            if (g.ink())
                inks.emplace_back(g.top, g.height);
        }
        const int b = commonBaseline(inks, fontHeight, preferred);
        baselines.emplace(key, b);
        return b;
    }

    const Placed &render(int font, int fontHeight, int fontWidth, int cell, char32_t cp) {
        auto key = std::make_tuple(font, fontHeight, fontWidth, cell, cp);
        auto it = glyphs.find(key);
        if (it != glyphs.end())
            return it->second;
        Placed r;
        r.glyph = raw(font, fontHeight, fontWidth, cp);
        if (r.glyph.ink()) {
            const bool narrow = r.glyph.width > cell;
            if (narrow)
                r.glyph = narrowGlyph(r.glyph, cell);
            if (r.glyph.height > fontHeight)
                r.glyph = shortenGlyph(r.glyph, fontHeight);
            r.at = placeInCell(r.glyph, baseline(font, fontHeight, fontWidth, cell > fontWidth), cell, fontHeight);
            if (narrow)
                r.at.x = r.glyph.left;
        }
        return glyphs.emplace(key, std::move(r)).first->second;
    }

    // One kind of point for all ten digits of a size: of the face's own and
    // the narrow one, the one beside which every digit keeps its strokes and
    // the digits give the fewest columns (the face's on a tie).
    DigitPoint digitWithPoint(char digit, int font, int height, int width) {
        auto key = std::make_tuple(font, height, width);
        auto it = thinPoints.find(key);
        if (it == thinPoints.end()) {
            std::pair<int, int> cost[2]; // (digits that lose a stroke, columns given)
            for (int thin = 0; thin < 2; ++thin)
                for (char c = '0'; c <= '9'; ++c) {
                    const DigitPoint dp = arrangeDigit(c, font, height, width, thin == 1);
                    cost[thin].first += dp.apart ? 0 : 1;
                    cost[thin].second += dp.given;
                }
            it = thinPoints.emplace(key, cost[1] < cost[0]).first;
        }
        return arrangeDigit(digit, font, height, width, it->second);
    }

    DigitPoint arrangeDigit(char digit, int font, int height, int width, bool thinPoint) {
        DigitPoint out;
        out.canvas = DotCanvas(width, height);
        const Placed &d = render(font, height, width, width, static_cast<char32_t>(digit));
        const Placed &p = render(font, height, width, width, U'.');
        if (!d.glyph.ink() || !p.glyph.ink())
            return out;
        // A following digit with ink at its cell's left edge beside the
        // point's rows needs a white column after the point; a digit moved
        // to the left edge beside a preceding digit's ink at its right edge
        // needs one before it.
        int flush = 0;
        std::vector<bool> rightEdge(static_cast<std::size_t>(height + 2), false); // rows, shifted by one
        for (char c : std::string("0123456789-")) {
            const Placed &o = render(font, height, width, width, static_cast<char32_t>(c));
            for (int y = p.at.y - 1; y <= p.at.y + p.glyph.height && o.at.x == 0; ++y)
                if (o.glyph.at(0, y - o.at.y))
                    flush = c != '-' ? 1 : flush;
            for (int y = 0; y < o.glyph.height; ++y)
                if (o.glyph.at(width - 1 - o.at.x, y) && o.at.y + y >= 0 && o.at.y + y < height)
                    rightEdge[static_cast<std::size_t>(o.at.y + y + 1)] = true;
        }
        auto touchesLeft = [&](const FaceGlyph &digit) {
            for (int y = 0; y < digit.height; ++y) {
                const int row = d.at.y + y;
                if (digit.at(0, y) && row >= 0 && row < height &&
                    (rightEdge[static_cast<std::size_t>(row)] || rightEdge[static_cast<std::size_t>(row + 1)] ||
                     rightEdge[static_cast<std::size_t>(row + 2)]))
                    return true;
            }
            return false;
        };
        // The face's point, or a point one column wide and at most two rows
        // high (the lowest of the face's point).
        FaceGlyph thin = narrowTo(p.glyph, 1);
        const int thinRows = std::min(p.glyph.height, 2);
        const int dropped = thin.height - thinRows;
        thin.dots.erase(thin.dots.begin(), thin.dots.begin() + dropped);
        thin.height = thinRows;
        struct Choice {
            const FaceGlyph *point;
            int y;    // the point's top row
            int room; // columns left for the digit
            int dx;   // the digit's first column
            FaceGlyph digit;
            bool apart;
        };
        auto arrange = [&](const FaceGlyph *pt, int lead) {
            Choice c{pt,   pt == &thin ? p.at.y + dropped : p.at.y, width - lead - pt->width - 1 - flush, lead, d.glyph,
                     false};
            if (c.room >= 1 && c.digit.width > c.room)
                c.digit = narrowTo(d.glyph, c.room);
            c.apart = c.room >= 1 && sameStrokes(d.glyph, c.digit);
            if (c.room >= 1)
                c.dx = std::clamp(d.at.x, lead, lead + c.room - c.digit.width);
            return c;
        };
        Choice chosen = arrange(thinPoint ? &thin : &p.glyph, 0);
        if (chosen.dx == 0 && touchesLeft(chosen.digit))
            chosen = arrange(chosen.point, 1);
        const FaceGlyph *point = chosen.point;
        FaceGlyph digitInk = chosen.digit;
        out.apart = chosen.apart;
        out.given = std::max(0, d.glyph.width - digitInk.width);
        int dx = chosen.dx, px = width - point->width;
        if (chosen.room >= 1) {
            const int first = dx + digitInk.width + 1, free = width - flush - first;
            px = first + std::max(0, (free - point->width) / 2);
        } else {
            // No room at all: never shown by a display with decimals (the
            // compile refuses it); the digit gives way to the point.
            digitInk = narrowTo(d.glyph, std::max(width - point->width, 1));
            dx = 0;
        }
        for (int y = 0; y < digitInk.height; ++y)
            for (int x = 0; x < digitInk.width; ++x)
                if (digitInk.at(x, y))
                    out.canvas.set(dx + x, d.at.y + y);
        for (int y = 0; y < point->height; ++y)
            for (int x = 0; x < point->width; ++x)
                if (point->at(x, y))
                    out.canvas.set(px + x, chosen.y + y);
        return out;
    }
};

CFontRasterizer::CFontRasterizer() : impl_(std::make_unique<Impl>()) {}
CFontRasterizer::~CFontRasterizer() = default;

bool CFontRasterizer::available(int font) {
    for (const auto &[face, file] : impl_->facesOf(panelFace(font).outlineFamily))
        if (FT_IS_SCALABLE(face))
            return true;
    return false;
}

FaceUse CFontRasterizer::fallback() {
    FaceUse u;
    u.family = kFallbackFamily;
    u.package = kFallbackPackage;
    u.file = impl_->outline(kFallbackFamily, 16, 8).second;
    u.ok = !u.file.empty();
    if (!u.ok)
        u.foundInstead = "没有任何字体";
    return u;
}

std::vector<int> CFontRasterizer::strikes(int font) {
    std::vector<int> sizes;
    const PanelFace &pf = panelFace(font);
    if (!pf.strikeFamily)
        return sizes;
    for (const auto &[face, file] : impl_->facesOf(pf.strikeFamily))
        for (int i = 0; i < face->num_fixed_sizes; ++i)
            sizes.push_back(roundedPpem(face->available_sizes[i].y_ppem));
    std::sort(sizes.begin(), sizes.end());
    sizes.erase(std::unique(sizes.begin(), sizes.end()), sizes.end());
    return sizes;
}

FaceUse CFontRasterizer::use(int font, int fontHeight, int fontWidth) {
    FaceUse u;
    const PanelFace &pf = panelFace(font);
    auto [face, file] = impl_->serving(pf, fontHeight, fontWidth, u.strike);
    u.family = u.strike ? pf.strikeFamily : pf.outlineFamily;
    u.package = u.strike ? pf.strikePackage : pf.outlinePackage;
    u.ok = face != nullptr;
    u.file = file;
    if (u.ok)
        return u;
    // What the machine has in its place: the strikes it does have, or the
    // family fontconfig would substitute.
    if (u.strike && !impl_->facesOf(u.family).empty()) {
        std::string sizes;
        for (int s : strikes(font))
            sizes += (sizes.empty() ? "" : ", ") + std::to_string(s);
        u.foundInstead = u.family + " (" + (sizes.empty() ? "无点阵" : sizes + " 点阵") + ")";
        return u;
    }
    FcPattern *pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8 *>(u.family.c_str()));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern *match = FcFontMatch(nullptr, pattern, &result);
    FcChar8 *family = nullptr;
    if (match && FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch && family)
        u.foundInstead = reinterpret_cast<const char *>(family);
    else
        u.foundInstead = "没有任何字体";
    if (match)
        FcPatternDestroy(match);
    FcPatternDestroy(pattern);
    return u;
}

void CFontRasterizer::drawText(DotCanvas &canvas, std::string_view gbkText, int font, int fontHeight, int fontWidth,
                               int x, int y) {
    if (fontHeight <= 0 || fontWidth <= 0)
        return;
    int pen = x;
    for (std::size_t i = 0; i < gbkText.size();) {
        std::size_t n = isGbkLeadByte(static_cast<unsigned char>(gbkText[i])) && i + 1 < gbkText.size() ? 2 : 1;
        auto utf8 = gbkToUtf8(gbkText.substr(i, n));
        i += n;
        // Every character keeps to its cell, as a panel font's do.
        const int cell = fontWidth * static_cast<int>(n);
        char32_t cp = utf8 ? decodeUtf8(*utf8) : 0;
        if (cp != 0) {
            const Placed &p = impl_->render(font, fontHeight, fontWidth, cell, cp);
            const FaceGlyph &g = p.glyph;
            for (int gy = 0; g.found && gy < g.height; ++gy)
                for (int gx = 0; gx < g.width; ++gx)
                    if (g.dots[static_cast<std::size_t>(gy * g.width + gx)])
                        canvas.set(pen + p.at.x + gx, y + p.at.y + gy);
        }
        pen += cell;
    }
}

DigitPoint CFontRasterizer::digitWithPoint(char digit, int font, int height, int width) {
    if (height <= 0 || width <= 0)
        return {};
    return impl_->digitWithPoint(digit, font, height, width);
}

bool CFontRasterizer::pointsStandApart(int font, int height, int width) {
    auto key = std::make_tuple(font, height, width);
    auto it = impl_->pointsApart.find(key);
    if (it != impl_->pointsApart.end())
        return it->second;
    bool apart = height > 0 && width > 0;
    for (char c = '0'; apart && c <= '9'; ++c)
        apart = impl_->digitWithPoint(c, font, height, width).apart;
    impl_->pointsApart.emplace(key, apart);
    return apart;
}

bool CFontRasterizer::covers(int font, int fontHeight, int fontWidth, std::string_view gbkChar) {
    // Asked for every character of every text the canvas paints: the answer
    // is kept by the bytes, so the code page is consulted once a character.
    auto key = std::make_tuple(font, fontHeight, fontWidth, std::string(gbkChar));
    auto it = impl_->coverage.find(key);
    if (it == impl_->coverage.end()) {
        const char32_t cp = codePoint(gbkChar);
        it = impl_->coverage
                 .emplace(std::move(key),
                          cp != 0 && (blankByNature(cp) || impl_->raw(font, fontHeight, fontWidth, cp).found))
                 .first;
    }
    return it->second;
}

int CFontRasterizer::baseline(int font, int fontHeight, int fontWidth, bool doubleByte) {
    return impl_->baseline(font, fontHeight, fontWidth, doubleByte);
}

} // namespace grix
