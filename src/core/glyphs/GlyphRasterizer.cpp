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

int cellBaseline(long ascender, long descender, int cellHeight) {
    long asc = ascender;
    long desc = descender < 0 ? -descender : descender;
    return asc + desc > 0 ? static_cast<int>((cellHeight * asc + (asc + desc) / 2) / (asc + desc)) : cellHeight;
}

CellPlace placeInCell(const FaceGlyph &glyph, int baseline, int cellWidth, int cellHeight) {
    CellPlace at;
    at.x = std::max(0, std::min(glyph.left, cellWidth - glyph.width));
    at.y = baseline - glyph.top;
    if (at.y + glyph.height > cellHeight)
        at.y = cellHeight - glyph.height;
    if (at.y < 0)
        at.y = 0;
    return at;
}

FaceGlyph narrowGlyph(const FaceGlyph &g, int cellWidth) {
    const int target = std::max(cellWidth > 4 ? cellWidth - 1 : cellWidth, 1);
    std::vector<std::vector<std::uint8_t>> columns(static_cast<std::size_t>(g.width));
    for (int x = 0; x < g.width; ++x)
        for (int y = 0; y < g.height; ++y)
            columns[static_cast<std::size_t>(x)].push_back(g.dots[static_cast<std::size_t>(y * g.width + x)]);
    while (static_cast<int>(columns.size()) > target) {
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
    FaceGlyph out = g;
    out.width = static_cast<int>(columns.size());
    out.left = (cellWidth - out.width) / 2;
    out.dots.assign(static_cast<std::size_t>(out.width * g.height), 0);
    for (int y = 0; y < g.height; ++y)
        for (int x = 0; x < out.width; ++x)
            out.dots[static_cast<std::size_t>(y * out.width + x)] =
                columns[static_cast<std::size_t>(x)][static_cast<std::size_t>(y)];
    return out;
}

namespace {

struct Placed {
    FaceGlyph glyph; // as drawn in the cell (narrowed when the face's is too wide)
    int baseline = 0;
    CellPlace at;
};

// A face at one size, ready to load glyphs.
struct Sized {
    FT_Face face = nullptr;
    bool strike = false;
};

} // namespace

struct CFontRasterizer::Impl {
    FT_Library library = nullptr;
    std::map<std::string, std::vector<std::pair<FT_Face, std::string>>> families; // faces with their files
    std::map<std::tuple<int, int, int, int, char32_t>, Placed> glyphs;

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
        return outline(pf, fontHeight, fontWidth);
    }

    std::pair<FT_Face, std::string> outline(const PanelFace &pf, int fontHeight, int fontWidth) {
        for (const auto &[face, file] : facesOf(pf.outlineFamily))
            if (FT_IS_SCALABLE(face) &&
                FT_Set_Pixel_Sizes(face, static_cast<FT_UInt>(2 * fontWidth), static_cast<FT_UInt>(fontHeight)) == 0)
                return {face, file};
        return {nullptr, {}};
    }

    static bool load(FT_Face face, char32_t cp, bool strike, int fontHeight, Placed &out) {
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
        FaceGlyph &g = out.glyph;
        g.left = slot->bitmap_left;
        g.top = slot->bitmap_top;
        g.width = static_cast<int>(bm.width);
        g.height = static_cast<int>(bm.rows);
        g.dots.assign(static_cast<std::size_t>(g.width * g.height), 0);
        for (int y = 0; y < g.height; ++y) {
            const unsigned char *row = bm.buffer + static_cast<std::ptrdiff_t>(y) * bm.pitch;
            for (int x = 0; x < g.width; ++x) {
                bool ink = bm.pixel_mode == FT_PIXEL_MODE_MONO   ? (row[x / 8] >> (7 - x % 8)) & 1
                           : bm.pixel_mode == FT_PIXEL_MODE_GRAY ? row[x] >= 128
                                                                 : false;
                g.dots[static_cast<std::size_t>(y * g.width + x)] = ink ? 1 : 0;
            }
        }
        g.found = true;
        out.baseline = cellBaseline(face->size->metrics.ascender, face->size->metrics.descender, fontHeight);
        return true;
    }

    const Placed &render(int font, int fontHeight, int fontWidth, int cell, char32_t cp) {
        auto key = std::make_tuple(font, fontHeight, fontWidth, cell, cp);
        auto it = glyphs.find(key);
        if (it != glyphs.end())
            return it->second;
        Placed r;
        const PanelFace &pf = panelFace(font);
        bool strike = false;
        FT_Face face = serving(pf, fontHeight, fontWidth, strike).first;
        bool found = face && load(face, cp, strike, fontHeight, r);
        // A character the strike lacks comes from the family's outline.
        if (!found && strike) {
            FT_Face o = outline(pf, fontHeight, fontWidth).first;
            found = o && load(o, cp, false, fontHeight, r);
        }
        if (found) {
            const bool narrow = r.glyph.width > cell;
            if (narrow)
                r.glyph = narrowGlyph(r.glyph, cell);
            r.at = placeInCell(r.glyph, r.baseline, cell, fontHeight);
            if (narrow)
                r.at.x = r.glyph.left;
        }
        return glyphs.emplace(key, std::move(r)).first->second;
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

} // namespace grix
