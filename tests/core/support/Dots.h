#pragma once
#include "core/glyphs/GlyphRasterizer.h"

namespace grix::test {

// Dots inked in the rectangle [left, right) x [top, bottom).
inline int inkIn(const DotCanvas &c, int left, int top, int right, int bottom) {
    int n = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            n += c.ink(x, y) ? 1 : 0;
    return n;
}

} // namespace grix::test
