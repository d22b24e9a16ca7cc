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

// One character as the face draws it: its bitmap and where FreeType puts it
// relative to the pen (left) and the baseline (top, rows above it).
struct FaceGlyph {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> dots; // width x height, row-major
    bool found = false;
};

// The cell's baseline: the cell height split in the face's ascent:descent
// ratio at the size drawn (26.6 metrics of the size), rounded.
int cellBaseline(long ascender, long descender, int cellHeight);

// Where a glyph's top-left dot goes in a cell of cellWidth x cellHeight: on
// the baseline at the face's left bearing, moved the least distance that
// keeps all its ink inside the cell. A glyph wider than the cell is narrowed
// first (narrowGlyph); one taller than the cell keeps its top rows.
struct CellPlace {
    int x = 0;
    int y = 0;
};
CellPlace placeInCell(const FaceGlyph &glyph, int baseline, int cellWidth, int cellHeight);

// A glyph too wide for its cell, narrowed: adjacent columns are merged (their
// dots OR-ed) where they differ least until it is one column narrower than
// the cell (cells of more than 4 dots; a letter keeps a gap to the next) or
// as wide as the cell, so strokes survive. Its left is then centred.
FaceGlyph narrowGlyph(const FaceGlyph &glyph, int cellWidth);

// What draws a face at one size on this machine.
struct FaceUse {
    bool ok = false;
    bool strike = false;      // a bitmap strike (else the outline)
    std::string family;       // the family the table names
    std::string file;         // the font file in use (empty when missing)
    std::string foundInstead; // when missing: what fontconfig offers for the family
    std::string package;      // the Debian package that provides it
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
    // (x, y). Characters the face lacks leave their cell blank.
    void drawText(DotCanvas &canvas, std::string_view gbkText, int font, int fontHeight, int fontWidth, int x, int y);

    // Which font serves `font` at this size, or what is missing.
    FaceUse use(int font, int fontHeight, int fontWidth);
    // True when the outline family of the face is installed.
    bool available(int font);
    // The strike sizes (pixel heights) the machine has for the face's strike family.
    std::vector<int> strikes(int font);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace grix
