#pragma once
// Rasterising the panel's character glyphs: FreeType in monochrome, faces
// found through fontconfig by the table of PanelFaces.h. Every character
// keeps to its cell (the font width per byte) and is placed there whole, by
// the one rule of docs/glyphs.md. Faces and rendered glyphs are cached for the
// life of one rasteriser (one compile, one renderer).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace grix {

// A w x h field of dots, row-major, 1 = ink.
struct DotCanvas {
    DotCanvas(int w, int h) : width(w), height(h), dots(static_cast<std::size_t>(w > 0 && h > 0 ? w * h : 0)) {}
    int width;
    int height;
    std::vector<std::uint8_t> dots;
    bool ink(int x, int y) const {
        return x >= 0 && y >= 0 && x < width && y < height &&
               dots[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
    }
    void set(int x, int y) {
        if (x >= 0 && y >= 0 && x < width && y < height)
            dots[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] = 1;
    }
};

// One character as the face draws it: its ink (the face's bitmap trimmed to
// the rows and columns that hold a dot) and where FreeType puts that ink
// relative to the pen (left) and the baseline (top, rows above it).
struct FaceGlyph {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> dots; // width x height, row-major
    bool found = false;             // the face (or the fallback face) has the character
    bool ink() const { return width > 0 && height > 0; }
    bool at(int x, int y) const {
        return x >= 0 && y >= 0 && x < width && y < height &&
               dots[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
    }
};

// The glyph cut to the rows and columns that hold ink.
FaceGlyph trimInk(const FaceGlyph &glyph);

// The face's own baseline split of a cell: the cell height in the size's
// ascent:descent ratio (26.6 metrics), rounded. Used where a size's
// characters do not decide (see CFontRasterizer::baseline).
int cellBaseline(long ascender, long descender, int cellHeight);

// The baseline of a size that keeps the most of the given glyphs standing on
// it whole inside a cell of cellHeight rows; ties go to `preferred`, then to
// the lower row.
int commonBaseline(const std::vector<std::pair<int, int>> &topAndHeight, int cellHeight, int preferred);

// Where a glyph's top-left dot goes in a cell of cellWidth x cellHeight: on
// the baseline at the face's left bearing, moved the least distance that
// keeps all its ink inside the cell. The glyph must already fit the cell
// (narrowGlyph, shortenGlyph).
struct CellPlace {
    int x = 0;
    int y = 0;
};
CellPlace placeInCell(const FaceGlyph &glyph, int baseline, int cellWidth, int cellHeight);

// A glyph too wide for its cell, narrowed to one column less than the cell
// (cells of more than 4 dots, so that the next letter keeps its gap; the
// whole cell where only that keeps the strokes apart) or to the cell:
// columns are taken out where that keeps every row's strokes and
// gaps (a column that only lengthens a run of ink or of white), the longest
// runs first. Only where no such column is left are two columns joined, so
// that no dot of ink is ever dropped. Its left is then centred in the cell.
FaceGlyph narrowGlyph(const FaceGlyph &glyph, int cellWidth);
// The same for a glyph taller than its cell, row by row.
FaceGlyph shortenGlyph(const FaceGlyph &glyph, int cellHeight);
// True when `narrowed` has, row by row, as many runs of ink as `face` (the
// strokes stay apart).
bool sameStrokes(const FaceGlyph &face, const FaceGlyph &narrowed);

// What draws a face at one size on this machine.
struct FaceUse {
    bool ok = false;
    bool strike = false;      // a bitmap strike (else the outline)
    std::string family;       // the family the table names
    std::string file;         // the font file in use (empty when missing)
    std::string foundInstead; // when missing: what fontconfig offers for the family
    std::string package;      // the Debian package that provides it
};

// A digit with its decimal point as one glyph of a data display's digit set.
struct DigitPoint {
    DotCanvas canvas{0, 0};
    // The whole digit and a point of its own with white between them (and
    // white between the point and a following digit): false when the size
    // has no room for both.
    bool apart = false;
    int given = 0; // columns the digit gave for the point
};

class CFontRasterizer {
public:
    CFontRasterizer();
    ~CFontRasterizer();
    CFontRasterizer(const CFontRasterizer &) = delete;
    CFontRasterizer &operator=(const CFontRasterizer &) = delete;

    // Draws GBK text in face `font` (0 宋体, 1 黑体, 2 楷体, 3 隶书) with the
    // cell height `fontHeight` and the font width `fontWidth` (a double-byte
    // character's cell is twice that), its first cell's top-left corner at
    // (x, y). A character neither the face nor the fallback face has leaves
    // its cell blank (covers() tells).
    void drawText(DotCanvas &canvas, std::string_view gbkText, int font, int fontHeight, int fontWidth, int x, int y);

    // "0." to "9." as one glyph of font width `width` (the whole cell): the
    // digit where the digit alone stands, moved left only as far as the
    // point needs, the point after a white column.
    DigitPoint digitWithPoint(char digit, int font, int height, int width);
    // True when every digit with a point stands apart at this size.
    bool pointsStandApart(int font, int height, int width);
    // True when the face or the fallback face draws the GBK character.
    bool covers(int font, int fontHeight, int fontWidth, std::string_view gbkChar);
    // The row of a cell that the characters of one kind (single-byte or
    // double-byte) stand on at this size.
    int baseline(int font, int fontHeight, int fontWidth, bool doubleByte);

    // Which font serves `font` at this size, or what is missing.
    FaceUse use(int font, int fontHeight, int fontWidth);
    // The face that draws what a panel face lacks.
    FaceUse fallback();
    // True when the outline family of the face is installed.
    bool available(int font);
    // The strike sizes (pixel heights) the machine has for the face's strike family.
    std::vector<int> strikes(int font);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace grix
