/*
 * Converts between top-down dot grids, the packed bottom-up StyleBitmap and its text record.
 * packStyleDots builds a bitmap row by row through packStyleRow. formatStyleRecord and
 * parseStyleRecord turn a bitmap into record text and back. decodeStyleBitmap flips the stored
 * rows into the top-down MonoImage used for drawing, and decodeStyleRecord runs parsing and then
 * decoding, so the byte count always follows from the two sizes via styleRowBytes.
 */
#include "core/styles/StyleRecord.h"

#include "core/text/Fields.h"

#include <algorithm>

namespace grix {

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

Result<StyleBitmap> bad(const char *why) { return Result<StyleBitmap>::failure(std::string("样式数据已损坏：") + why); }

} // namespace

// Sets one bit per light dot, MSB leftmost; for width 10, dots 8 and 9 are bits 0x80 and 0x40 of
// byte 1, the trailing 0xff >> 2 = 0x3f fills its six unused bits, and bytes 2 and 3 of the 4-byte
// row keep their zeros.
void packStyleRow(const std::vector<bool> &light, std::uint8_t *row) {
    const std::size_t width = light.size();
    for (std::size_t x = 0; x < width; ++x)
        if (light[x])
            row[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    if (width % 8 != 0)
        row[width / 8] |= static_cast<std::uint8_t>(0xff >> (width % 8));
}

StyleBitmap packStyleDots(int width, int height, const std::vector<bool> &lightTopDown) {
    StyleBitmap bitmap;
    bitmap.width = width;
    bitmap.height = height;
    const std::size_t rowBytes = static_cast<std::size_t>(styleRowBytes(width));
    bitmap.bytes.assign(static_cast<std::size_t>(styleByteCount(width, height)), 0);
    for (int row = 0; row < height; ++row) {
        // The first stored row is the lowest row of the picture.
        const auto y = static_cast<std::size_t>(height - 1 - row) * static_cast<std::size_t>(width);
        // Copies that picture row's width dots; with height 3, stored row 0 takes the dots
        // starting at 2 * width.
        std::vector<bool> light(lightTopDown.begin() + static_cast<std::ptrdiff_t>(y),
                                lightTopDown.begin() +
                                    static_cast<std::ptrdiff_t>(y + static_cast<std::size_t>(width)));
        packStyleRow(light, bitmap.bytes.data() + static_cast<std::size_t>(row) * rowBytes);
    }
    return bitmap;
}

std::string formatStyleRecord(const StyleBitmap &bitmap) {
    static const char digits[] = "0123456789abcdef";
    // For a 10×2 bitmap the header is "000a" "0002" "0008", then 16 digits and the line feed
    // follow, 29 characters in all; the largest count, 32 bytes × 256 rows = 8192, still fits in
    // four digits.
    std::string out = hex4(bitmap.width) + hex4(bitmap.height) + hex4(static_cast<int>(bitmap.bytes.size()));
    out.reserve(out.size() + bitmap.bytes.size() * 2 + 1);
    for (std::uint8_t b : bitmap.bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    out += '\n';
    return out;
}

Result<StyleBitmap> parseStyleRecord(std::string_view record) {
    // Twelve characters guarantee that the three four-digit fields read below are whole.
    if (record.size() < 12)
        return bad("记录过短。");
    auto number = [&](std::size_t pos) {
        std::string_view text = record.substr(pos, 4);
        // Anything not made only of hex digits becomes -1, which the range check rejects, so signs
        // or spaces that parseHex would skip never get through.
        return isHexText(text) ? static_cast<int>(parseHex(text)) : -1;
    };
    StyleBitmap bitmap;
    bitmap.width = number(0);
    bitmap.height = number(4);
    const int n = number(8);
    if (bitmap.width < 1 || bitmap.width > kMaxStyleSide || bitmap.height < 1 || bitmap.height > kMaxStyleSide)
        return bad("尺寸超出1至256。");
    if (n != styleByteCount(bitmap.width, bitmap.height))
        return bad("字节数与尺寸不符。");
    // Header, two digits per byte and the line feed: 12 + 8 × 2 + 1 = 29 for a 10×2 bitmap.
    const std::size_t expected = 12 + static_cast<std::size_t>(n) * 2 + 1;
    if (record.size() != expected || record.back() != '\n')
        return bad("长度与字节数不符。");
    bitmap.bytes.resize(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        int hi = hexDigit(record[12 + 2 * static_cast<std::size_t>(i)]);
        int lo = hexDigit(record[13 + 2 * static_cast<std::size_t>(i)]);
        if (hi < 0 || lo < 0)
            return bad("含有非十六进制字符。");
        bitmap.bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(hi * 16 + lo);
    }
    return bitmap;
}

MonoImage decodeStyleBitmap(const StyleBitmap &bitmap) {
    MonoImage image;
    image.width = bitmap.width;
    image.height = bitmap.height;
    image.stride = styleRowBytes(bitmap.width);
    image.rows.assign(bitmap.bytes.size(), 0);
    for (int row = 0; row < bitmap.height; ++row) {
        const std::size_t from = static_cast<std::size_t>(row) * image.stride;
        // Stored row 0 is the bottom row, so it lands in the last stride of the image; this relies
        // on bytes holding height rows of stride bytes each, as parseStyleRecord and packStyleDots
        // produce.
        const std::size_t to = static_cast<std::size_t>(bitmap.height - 1 - row) * image.stride;
        std::copy_n(bitmap.bytes.begin() + static_cast<std::ptrdiff_t>(from), image.stride,
                    image.rows.begin() + static_cast<std::ptrdiff_t>(to));
    }
    return image;
}

Result<MonoImage> decodeStyleRecord(std::string_view record) {
    auto bitmap = parseStyleRecord(record);
    if (!bitmap)
        return bitmap.status();
    return decodeStyleBitmap(*bitmap);
}

} // namespace grix
