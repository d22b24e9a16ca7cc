#pragma once
// Where the download area goes: bytes per picture, the glyphs the texts ask
// for per font and size, and the space the panel offers.
#include "core/model/Project.h"

#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace grix {

struct GlyphUse {
    int font = 0;  // 0 宋体, 1 黑体, 2 楷体, 3 隶书; -1 for bitmaps
    int width = 0; // character cell, dots
    int height = 0;
    int glyphs = 0; // distinct characters (or bitmaps) of this font and size
};

struct SpaceBudget {
    std::vector<int> pictureBytes; // statement table and start-table entry of each picture
    std::vector<GlyphUse> glyphs;  // ordered by font, width, height
    int availableBytes = 0;        // the download area (14 336 for the integrated device)
};

// Bytes of picture `number` (1-based) in the image: its start-table entry,
// one statement per organ and the end statement.
int pictureImageBytes(const CProject &project, int number);
SpaceBudget spaceBudget(const CProject &project);

} // namespace grix
