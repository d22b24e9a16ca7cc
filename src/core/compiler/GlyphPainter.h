#pragma once
// Drawing one glyph of a glyph library into its dot matrix.
#include "core/compiler/Compiler.h"
#include "core/compiler/GlyphTables.h"
#include "core/glyphs/GlyphRasterizer.h"

#include <string_view>

namespace grix {

class CGlyphPainter {
public:
    CGlyphPainter(const StyleData &styles, const CGlyphTables &tables, CFontRasterizer &fonts)
        : styles_(styles), tables_(tables), fonts_(fonts) {}

    // Draws the glyph named `text` on a width x height canvas and packs it into
    // dest: bands of 8 rows from the top, one byte per column, bit n for row
    // 8b + n; dots outside the canvas count as ink. Returns the bytes written
    // (width rounded up to minSpacing, height to 8).
    int drawGlyph(std::string_view text, int font, int width, int height, unsigned char *dest);
    DotCanvas paint(std::string_view text, int font, int width, int height);

private:
    const StyleData &styles_;
    const CGlyphTables &tables_;
    CFontRasterizer &fonts_;
};

} // namespace grix
