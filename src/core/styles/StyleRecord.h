#pragma once
// Style records: a monochrome bitmap as text. "wwww" "hhhh" "nnnn" (hex4),
// then n bytes as two lower-case hex digits each, then "\n". The n bytes hold
// one bit per dot, rows bottom-up, each row padded to 4 bytes, most
// significant bit leftmost; a set bit is a light dot.
#include "core/Result.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace grix {

constexpr int kMaxStyleSide = 256;

// Bytes of one stored row of a bitmap `width` dots wide.
inline int styleRowBytes(int width) { return (width + 31) / 32 * 4; }
inline int styleByteCount(int width, int height) { return styleRowBytes(width) * height; }

struct StyleBitmap {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> bytes; // styleByteCount(width, height), rows bottom-up
    bool operator==(const StyleBitmap &) const = default;
};

// Packs dots given top-down (true = light) the way converted bitmaps are
// packed: the unused low bits of a row's last used byte are set, the padding
// bytes after it are zero. Sizes must be 1..256 and dots width*height long.
StyleBitmap packStyleDots(int width, int height, const std::vector<bool> &lightTopDown);

// Packs one row the same way into `row` (styleRowBytes(light.size()) bytes,
// zero on entry).
void packStyleRow(const std::vector<bool> &light, std::uint8_t *row);

std::string formatStyleRecord(const StyleBitmap &bitmap);
// Strict: sizes 1..256, n matching the sizes, 2n hex digits and the final
// line feed. Lower and upper case hex digits are both read.
Result<StyleBitmap> parseStyleRecord(std::string_view record);

// A style decoded for drawing: rows top-down, packed like the stored rows
// (MSB leftmost, `stride` bytes a row), bit 1 = light dot (white), 0 = dark
// (black). The layout a 1-bit image with the palette {black, white} expects.
struct MonoImage {
    int width = 0;
    int height = 0;
    int stride = 0;
    std::vector<std::uint8_t> rows;
    bool light(int x, int y) const { return (rows[static_cast<std::size_t>(y) * stride + x / 8] >> (7 - x % 8)) & 1; }
};

MonoImage decodeStyleBitmap(const StyleBitmap &bitmap);
Result<MonoImage> decodeStyleRecord(std::string_view record);

} // namespace grix
