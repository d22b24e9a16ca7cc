/*
 * Draws GBK text into dot canvases with system fonts. Each panel font index maps to a list of
 * families; on first use fontconfig finds their files and FreeType opens them. Every rendered
 * character is cached, keyed by font, height, em width and code point. drawText() walks the text
 * one GBK character at a time and narrows a glyph that would overrun its cell. Faces and cached
 * glyphs live until the rasterizer is destroyed, and the references that render() returns point
 * into that cache.
 */
#include "core/compiler/GlyphRasterizer.h"

#include "core/text/Gbk.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <map>
#include <string>
#include <tuple>

namespace grix {

namespace {

// One rendered character: a dot per pixel in row-major order, its box relative to the pen and the
// baseline, and found false when no face had it.
struct Rendered {
    int left = 0;
    int top = 0; // rows above the baseline
    int width = 0;
    int height = 0;
    int advance = 0;
    int baseline = 0; // of the cell
    std::vector<std::uint8_t> dots;
    bool found = false;
};

char32_t decodeUtf8(const std::string &s) {
    if (s.empty())
        return 0;
    auto c = static_cast<unsigned char>(s[0]);
    if (c < 0x80)
        return c;
    // The lead byte sets the count of continuation bytes, and 0x3F >> n masks its payload: C3 A9
    // gives n = 1, 0x03, then 0xE9. A truncated sequence stops at the last byte present.
    int n = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : 1;
    char32_t cp = c & (0x3F >> n);
    for (int i = 1; i <= n && i < static_cast<int>(s.size()); ++i)
        cp = (cp << 6) | (static_cast<unsigned char>(s[static_cast<std::size_t>(i)]) & 0x3F);
    return cp;
}

} // namespace

namespace {

// A glyph narrowed into a cell of `cell` columns, keeping one column free
// between letters as the face's narrow letters do: adjacent columns are
// merged (their dots OR-ed) where they differ least, so strokes survive.
Rendered narrowed(const Rendered &g, int cell) {
    // Above 4 columns the target leaves one column free: a 9-column glyph in an 8-column cell is
    // merged twice, down to 7 columns, and placed at left (8 - 7) / 2 = 0. On a tie the leftmost
    // pair merges.
    const int target = cell > 4 ? cell - 1 : cell;
    std::vector<std::vector<std::uint8_t>> columns(static_cast<std::size_t>(g.width));
    for (int x = 0; x < g.width; ++x)
        for (int y = 0; y < g.height; ++y)
            columns[static_cast<std::size_t>(x)].push_back(g.dots[static_cast<std::size_t>(y * g.width + x)]);
    while (static_cast<int>(columns.size()) > std::max(target, 1)) {
        std::size_t best = 0;
        int bestCost = -1;
        for (std::size_t x = 0; x + 1 < columns.size(); ++x) {
            int cost = 0;
            for (std::size_t y = 0; y < columns[x].size(); ++y)
                cost += columns[x][y] != columns[x + 1][y] ? 1 : 0;
            if (bestCost < 0 || cost < bestCost) {
                best = x;
                bestCost = cost;
            }
        }
        for (std::size_t y = 0; y < columns[best].size(); ++y)
            columns[best][y] = columns[best][y] | columns[best + 1][y];
        columns.erase(columns.begin() + static_cast<std::ptrdiff_t>(best) + 1);
    }
    // The copy keeps the rows and the baseline; the dots are rewritten with the narrower stride
    // before the vector is cut to width × height.
    Rendered out = g;
    out.width = static_cast<int>(columns.size());
    out.left = (cell - out.width) / 2;
    out.advance = cell;
    for (int y = 0; y < g.height; ++y)
        for (int x = 0; x < out.width; ++x)
            out.dots[static_cast<std::size_t>(y * out.width + x)] =
                columns[static_cast<std::size_t>(x)][static_cast<std::size_t>(y)];
    out.dots.resize(static_cast<std::size_t>(out.width * g.height));
    return out;
}

} // namespace

// Families are listed in order of preference; font 0 and any index other than 1 to 3 use the song
// faces.
std::vector<const char *> CFontRasterizer::families(int font) {
    switch (font) {
    case 1:
        return {"WenQuanYi Zen Hei Sharp", "WenQuanYi Zen Hei"};
    case 2:
        return {"AR PL KaitiM GB"};
    case 3:
        // No clerical-script face is packaged; the brush face stands in.
        return {"AR PL KaitiM GB"};
    default:
        return {"WenQuanYi Bitmap Song", "AR PL SungtiL GB"};
    }
}

struct CFontRasterizer::Impl {
    FT_Library library = nullptr;
    std::map<int, std::vector<FT_Face>> faces; // by font index, in family order
    std::map<std::tuple<int, int, int, char32_t>, Rendered> glyphs;

    // A failed FreeType init leaves library null, so no face opens and available() reports false
    // for every font.
    Impl() {
        FcInit();
        if (FT_Init_FreeType(&library) != 0)
            library = nullptr;
    }
    ~Impl() {
        for (auto &[font, list] : faces)
            for (FT_Face f : list)
                FT_Done_Face(f);
        if (library)
            FT_Done_FreeType(library);
    }

    // Indices outside 0 to 3 fall back to font 0. The face list is cached even when it is empty,
    // so fontconfig is asked only once per font.
    const std::vector<FT_Face> &facesOf(int font) {
        if (font < 0 || font > 3)
            font = 0;
        auto it = faces.find(font);
        if (it != faces.end())
            return it->second;
        std::vector<FT_Face> list;
        for (const char *family : CFontRasterizer::families(font)) {
            FcPattern *pattern = FcPatternCreate();
            FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8 *>(family));
            FcObjectSet *objects = FcObjectSetBuild(FC_FILE, FC_INDEX, FC_FAMILY, nullptr);
            FcFontSet *set = FcFontList(nullptr, pattern, objects);
            std::vector<std::pair<std::string, int>> files;
            for (int i = 0; set && i < set->nfont; ++i) {
                FcChar8 *file = nullptr;
                int index = 0;
                if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) != FcResultMatch)
                    continue;
                FcPatternGetInteger(set->fonts[i], FC_INDEX, 0, &index);
                files.emplace_back(reinterpret_cast<const char *>(file), index);
            }
            // The listing order of fontconfig is not fixed; the faces are.
            std::sort(files.begin(), files.end());
            for (const auto &[file, index] : files) {
                FT_Face face = nullptr;
                if (library && FT_New_Face(library, file.c_str(), index, &face) == 0)
                    list.push_back(face);
            }
            if (set)
                FcFontSetDestroy(set);
            FcObjectSetDestroy(objects);
            FcPatternDestroy(pattern);
        }
        return faces.emplace(font, std::move(list)).first->second;
    }

    // Strike sizes are in 26.6 fixed point and are rounded to whole pixels: a y_ppem of 768 is 12.
    // Both the height and the em width must match.
    static bool selectStrike(FT_Face face, int fontHeight, int emWidth) {
        for (int i = 0; i < face->num_fixed_sizes; ++i) {
            const FT_Bitmap_Size &s = face->available_sizes[i];
            if ((s.y_ppem + 32) / 64 == fontHeight && (s.x_ppem + 32) / 64 == emWidth && FT_Select_Size(face, i) == 0)
                return true;
        }
        return false;
    }

    static bool setOutlineSize(FT_Face face, int fontHeight, int emWidth) {
        return FT_IS_SCALABLE(face) &&
               FT_Set_Pixel_Sizes(face, static_cast<FT_UInt>(emWidth), static_cast<FT_UInt>(fontHeight)) == 0;
    }

    // A code point without a glyph index returns false, so the caller tries the next face.
    // Outlines load with FT_LOAD_NO_BITMAP, so an embedded strike of another size is not used.
    static bool renderWith(FT_Face face, char32_t cp, bool strike, int fontHeight, Rendered &out) {
        FT_UInt index = FT_Get_Char_Index(face, cp);
        if (index == 0)
            return false;
        FT_Int32 flags = FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME;
        if (!strike)
            flags |= FT_LOAD_NO_BITMAP;
        if (FT_Load_Glyph(face, index, flags) != 0)
            return false;
        FT_GlyphSlot slot = face->glyph;
        const FT_Bitmap &bm = slot->bitmap;
        out.left = slot->bitmap_left;
        out.top = slot->bitmap_top;
        out.width = static_cast<int>(bm.width);
        out.height = static_cast<int>(bm.rows);
        out.advance = static_cast<int>((slot->advance.x + 32) >> 6);
        // The cell's baseline: its height split in the face's ascent:descent ratio.
        long asc = face->size->metrics.ascender;
        long desc = -face->size->metrics.descender;
        // With height 16, ascender 880 and descender 120, (16 × 880 + 500) / 1000 = 14 rows lie
        // above the baseline. When both metrics are zero, the baseline sits at the bottom.
        out.baseline =
            asc + desc > 0 ? static_cast<int>((fontHeight * asc + (asc + desc) / 2) / (asc + desc)) : fontHeight;
        out.dots.assign(static_cast<std::size_t>(out.width * out.height), 0);
        for (int y = 0; y < out.height; ++y) {
            const unsigned char *row = bm.buffer + static_cast<std::ptrdiff_t>(y) * bm.pitch;
            for (int x = 0; x < out.width; ++x) {
                // Mono rows are packed most significant bit first, and gray pixels count as ink
                // from 128 up. Any other pixel mode leaves the row blank.
                bool ink = bm.pixel_mode == FT_PIXEL_MODE_MONO   ? (row[x / 8] >> (7 - x % 8)) & 1
                           : bm.pixel_mode == FT_PIXEL_MODE_GRAY ? row[x] >= 128
                                                                 : false;
                out.dots[static_cast<std::size_t>(y * out.width + x)] = ink ? 1 : 0;
            }
        }
        out.found = true;
        return true;
    }

    const Rendered &render(int font, int fontHeight, int emWidth, char32_t cp) {
        auto key = std::make_tuple(font, fontHeight, emWidth, cp);
        auto it = glyphs.find(key);
        if (it != glyphs.end())
            return it->second;
        Rendered r;
        const auto &list = facesOf(font);
        // An exact strike in any face first, then the first outline that has the character.
        for (FT_Face face : list)
            if (selectStrike(face, fontHeight, emWidth) && renderWith(face, cp, true, fontHeight, r))
                break;
        if (!r.found)
            for (FT_Face face : list)
                if (setOutlineSize(face, fontHeight, emWidth) && renderWith(face, cp, false, fontHeight, r))
                    break;
        // A character that no face has is still cached, with no dots and an advance of half the
        // em, so drawText moves on by one fontWidth.
        if (!r.found)
            r.advance = emWidth / 2;
        return glyphs.emplace(key, std::move(r)).first->second;
    }
};

CFontRasterizer::CFontRasterizer() : impl_(std::make_unique<Impl>()) {}
CFontRasterizer::~CFontRasterizer() = default;

bool CFontRasterizer::available(int font) { return !impl_->facesOf(font).empty(); }

void CFontRasterizer::drawText(DotCanvas &canvas, std::string_view gbkText, int font, int fontHeight, int fontWidth,
                               int x, int y) {
    if (fontHeight <= 0 || fontWidth <= 0)
        return;
    int pen = x;
    for (std::size_t i = 0; i < gbkText.size();) {
        // A lead byte with a byte after it makes a two-byte character. A character that fails to
        // convert, or decodes to 0, only advances n cells.
        std::size_t n = isGbkLeadByte(static_cast<unsigned char>(gbkText[i])) && i + 1 < gbkText.size() ? 2 : 1;
        auto utf8 = gbkToUtf8(gbkText.substr(i, n));
        i += n;
        char32_t cp = utf8 ? decodeUtf8(*utf8) : 0;
        if (cp == 0) {
            pen += fontWidth * static_cast<int>(n);
            continue;
        }
        // A glyph keeps to its cell, as a panel font's characters do: a
        // proportional face's wide letters (A, G, M, W) are narrowed to the
        // cell instead of running into the next one or being cut off.
        const int cell = fontWidth * static_cast<int>(n);
        // The em is always 2 × fontWidth, the full width of a two-byte cell, whatever n is.
        const Rendered &g = impl_->render(font, fontHeight, 2 * fontWidth, cp);
        const bool fits = g.advance <= cell && g.left + g.width <= cell;
        const Rendered &shown = fits ? g : narrowed(g, cell);
        for (int gy = 0; gy < shown.height; ++gy)
            for (int gx = 0; gx < shown.width; ++gx)
                if (shown.dots[static_cast<std::size_t>(gy * shown.width + gx)])
                    canvas.set(pen + shown.left + gx, y + shown.baseline - shown.top + gy);
        // A glyph that fits moves the pen by its own advance, and a narrowed one by exactly its
        // cell. Rows are placed at y + baseline - top, so with baseline 14 and top 12 the first
        // row lands at y + 2.
        pen += fits ? g.advance : cell;
    }
}

} // namespace grix
