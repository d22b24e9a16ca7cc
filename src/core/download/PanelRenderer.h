#pragma once
// Draws the pictures of a download image as the panel shows them: strings
// from the image's glyph libraries (and from the panel's own system glyph
// sets, drawn with the program's fonts), lamps, keys, numbers, bars and
// trends. Values come from a table of controller registers; a register that
// is not in the table shows the editor's sample value, so a picture looks as
// it does on the editor's canvas.
#include "core/Result.h"
#include "core/compiler/GlyphRasterizer.h"
#include "core/download/SystemLibrary.h"

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

namespace grix {

// Register (address OR encoding, as the image stores it) -> value.
using PanelValues = std::map<unsigned, std::int64_t>;

// {"8064": 1234, "0x8801": 1, ...}: keys are registers in hex, values integers
// (or true/false).
Result<PanelValues> parsePanelValues(std::string_view json);

struct RenderedPicture {
    int number = 0; // 1-based
    DotCanvas canvas{0, 0};
};

// Every picture of the image. A damaged image (fields pointing outside it)
// is refused with a message; nothing is read beyond the data.
Result<std::vector<RenderedPicture>> renderImage(std::span<const std::uint8_t> image, const PanelValues &values,
                                                 const SystemGlyphSets *systemGlyphs = nullptr);

// An 8-bit grey PNG of the canvas, each dot `scale` x `scale` pixels, ink dark
// on a light screen.
std::string encodePng(const DotCanvas &canvas, int scale);

} // namespace grix
