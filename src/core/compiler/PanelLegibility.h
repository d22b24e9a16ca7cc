#pragma once
// What the panel would show wrong: a data display with decimals at a size
// where a digit and its point cannot stand apart (1.23 would read 123), and a
// character that neither its face nor the fallback face draws (an empty
// cell). The compile refuses both; lint reports them while editing.
#include "core/glyphs/GlyphRasterizer.h"
#include "core/model/Project.h"

#include <string>
#include <vector>

namespace grix {

struct CrowdedPoint {
    int picture = 0; // 1-based
    int organ = 0;   // 1-based slot
    int font = 0;
    int width = 0, height = 0;                 // the display's glyph size (rounded up to the spacing)
    int smallestWidth = 0, smallestHeight = 0; // the first size that works; 0 when the face has none
};
std::vector<CrowdedPoint> crowdedPoints(const CProject &project, CFontRasterizer &fonts);

// Where a text uses a character: an organ of a picture, or an alarm text.
struct TextPlace {
    int picture = 0; // 1-based; 0 for an alarm
    int organ = 0;   // 1-based slot
    int alarm = 0;   // 1-based; 0 for an organ
    bool operator==(const TextPlace &) const = default;
    std::string name() const; // "画面 1 元件 2" or "报警 3"
};

struct LackingCharacter {
    std::string gbk; // the character
    std::vector<TextPlace> places;
};
// In the order of the characters' bytes.
std::vector<LackingCharacter> lackingCharacters(const CProject &project, CFontRasterizer &fonts);

// The compile's messages for them (UTF-8, ending in "\r\n").
std::string crowdedPointMessage(const CrowdedPoint &c);
std::string lackingCharacterMessage(const LackingCharacter &c);
// "字符“喆”", or for bytes that are no GBK character "字节 AA A1".
std::string describeCharacter(const std::string &gbkChar);

} // namespace grix
