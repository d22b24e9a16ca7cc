#pragma once
// Draws the pictures of a download image as the panel shows them: strings
// from the image's glyph libraries (and from the panel's own system glyph
// sets, drawn with the program's fonts), lamps, keys, numbers, bars and
// trends. Values come from a table of controller registers; a register that
// is not in the table shows the editor's sample value, so a picture looks as
// it does on the editor's canvas.
#include "core/Result.h"
#include "core/glyphs/GlyphRasterizer.h"
#include "core/libraries/SystemLibrary.h"

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

namespace grix {

// Register (address OR encoding, as the image stores it) -> value.
using PanelValues = std::map<unsigned, std::int64_t>;

// A settable data display while it is being edited on the panel: the digits
// of its cells as typed, the cell under the cursor shown inverse.
struct DisplayEdit {
    std::string digits; // one character per digit cell: '0'-'9', 'A'-'F'
    bool negative = false;
    int cursor = 0; // index into digits
};

// What a running panel shows beyond the image. Statements are named by their
// offset in the image.
class PanelSource {
public:
    virtual ~PanelSource() = default;
    // The value shown by the statement for the register field `reg`; false
    // when it is not known (the organ then shows the editor's sample).
    virtual bool value(std::size_t statement, unsigned reg, std::int64_t &out) const = 0;
    // Samples of a trend graph, oldest first; nullptr draws the editor's sample curve.
    virtual const std::vector<std::int64_t> *trend(std::size_t /*statement*/) const { return nullptr; }
    // The edit of a data display, or nullptr when it is not being edited.
    virtual const DisplayEdit *edit(std::size_t /*statement*/) const { return nullptr; }
};

// A source that knows values by register alone.
class PanelValuesSource : public PanelSource {
public:
    explicit PanelValuesSource(const PanelValues &values) : values_(values) {}
    bool value(std::size_t, unsigned reg, std::int64_t &out) const override;

private:
    const PanelValues &values_;
};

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

// How a data display lays out its number: the cells for `digits` digits and
// `decimals` of them after the point (a leading "0." cell when all are), and
// the digits of the magnitude of a value (hex: the 32-bit pattern).
int displayCells(int digits, int decimals, bool hex);
std::string displayDigits(std::int64_t value, bool hex);

// One picture (0-based index) of the image with live values.
Result<DotCanvas> renderPicture(std::span<const std::uint8_t> image, int index, const PanelSource &source,
                                const SystemGlyphSets *systemGlyphs = nullptr);

// Strings of the image's string library drawn one below the other from the
// top left (the alarm list of the panel).
Result<DotCanvas> renderStringLines(std::span<const std::uint8_t> image, const std::vector<unsigned> &strings,
                                    const SystemGlyphSets *systemGlyphs = nullptr);

// The glyph of an object code (a key's bitmap, for instance); empty when the
// image holds no such glyph.
DotCanvas renderGlyph(std::span<const std::uint8_t> image, unsigned code,
                      const SystemGlyphSets *systemGlyphs = nullptr);

// An 8-bit grey PNG of the canvas, each dot `scale` x `scale` pixels, ink dark
// on a light screen (pure black on white with `blackOnWhite`).
std::string encodePng(const DotCanvas &canvas, int scale, bool blackOnWhite = false);

} // namespace grix
