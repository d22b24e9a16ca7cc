#pragma once
// The system library "GRIX.slm": glyph sets that a panel keeps in its own
// memory, grouped into items (one per panel firmware). The compiler serves
// glyphs found in the chosen item's sets from the panel instead of the image.
//
// File layout, little-endian: 64-byte header "SLM FILE" (NUL-padded), u16
// item count, then per item: u16 version, 64-byte NUL-terminated GBK name,
// u8 set count, then per set: u8 set number, u8 width, u8 height, u8 glyph
// count g, then g glyphs of 4 bytes (code byte, 3-byte NUL-terminated text).
#include "core/Result.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace grix {

inline constexpr const char *kSystemLibraryFileName = "GRIX.slm";
inline constexpr const char *kSystemLibraryMagic = "SLM FILE";
inline constexpr std::size_t kSystemLibraryHeaderSize = 64;
inline constexpr std::size_t kSystemItemNameSize = 64;
// The download dialog holds at most this many sets of the chosen item.
inline constexpr int kSystemGlyphSetCount = 16;

struct SystemGlyph {
    std::uint8_t code = 0; // font index for characters
    std::string text;      // GBK: one single-byte or one double-byte character
    bool operator==(const SystemGlyph &) const = default;
};

struct SystemGlyphSet {
    int number = 0; // 0..15 in practice: it becomes one hex digit of an object code
    int width = 0;
    int height = 0;
    std::vector<SystemGlyph> glyphs; // at most 255; the glyph count is glyphs.size()
    int count() const { return static_cast<int>(glyphs.size()); }
    bool operator==(const SystemGlyphSet &) const = default;
};

// The system-library state of the download dialog: the sets of the chosen item.
struct SystemGlyphSets {
    std::array<SystemGlyphSet, kSystemGlyphSetCount> sets;
    void clearCounts(); // every set becomes empty (glyph count 0)
};

struct SystemLibraryItem {
    int version = 0;  // u16, shown in decimal
    std::string name; // GBK, at most 63 bytes
    std::vector<SystemGlyphSet> sets;
    bool operator==(const SystemLibraryItem &) const = default;
};

struct SystemLibrary {
    std::vector<SystemLibraryItem> items;
    bool operator==(const SystemLibrary &) const = default;
};

// True when the data starts with the full 64-byte header whose text before the
// first NUL is "SLM FILE".
bool hasSystemLibraryHeader(std::string_view data);

// Parses a whole file. A foreign header, or an item, set or glyph that runs
// past the end of the data, is refused with a message; nothing is read beyond
// the data.
Result<SystemLibrary> parseSystemLibrary(std::string_view data);
// Refuses what the format cannot hold (more than 65535 items, a name over 63
// bytes, more than 255 sets or glyphs, a glyph text that is not one character).
Result<std::string> formatSystemLibrary(const SystemLibrary &library);

Result<SystemLibrary> readSystemLibrary(const std::string &path);
Status writeSystemLibrary(const std::string &path, const SystemLibrary &library); // atomic

// Loads item (index & 0xFF) of the file at `path` into `sets`: every set is
// cleared, then the item's sets fill the slots in order (at most 16). A
// missing, foreign or damaged file leaves `sets` untouched and fails; an index
// past the last item leaves every set empty.
Status loadSystemItem(const std::string &path, int index, SystemGlyphSets &sets);

} // namespace grix
