#pragma once
// Builds small BMP files in memory for the import tests and fixtures.
#include <cstdint>
#include <string>
#include <vector>

namespace grix::test {

struct BmpSpec {
    int width = 1;
    int height = 1; // negative: rows top-down
    int bitCount = 24;
    std::uint32_t compression = 0;
    std::uint32_t coloursUsed = 0;
    std::string palette;                // raw entries (blue, green, red, 0)
    std::vector<std::uint32_t> masks;   // written before the pixel data (bit fields)
    std::string pixels;                 // raw pixel rows as stored, bottom row first
    std::int64_t fileSizeOverride = -1; // value of the header's file-size field
};

inline void putLe(std::string &out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

inline std::string makeBmp(const BmpSpec &spec) {
    std::string info;
    putLe(info, 40, 4);
    putLe(info, static_cast<std::uint32_t>(spec.width), 4);
    putLe(info, static_cast<std::uint32_t>(spec.height), 4);
    putLe(info, 1, 2);
    putLe(info, static_cast<std::uint32_t>(spec.bitCount), 2);
    putLe(info, spec.compression, 4);
    putLe(info, spec.pixels.size(), 4);
    putLe(info, 2835, 4);
    putLe(info, 2835, 4);
    putLe(info, spec.coloursUsed, 4);
    putLe(info, 0, 4);
    std::string extra;
    for (std::uint32_t mask : spec.masks)
        putLe(extra, mask, 4);
    extra += spec.palette;
    const std::size_t offset = 14 + info.size() + extra.size();
    const std::size_t size = offset + spec.pixels.size();
    std::string file = "BM";
    putLe(file, spec.fileSizeOverride >= 0 ? static_cast<std::uint64_t>(spec.fileSizeOverride) : size, 4);
    putLe(file, 0, 4);
    putLe(file, offset, 4);
    return file + info + extra + spec.pixels;
}

// Pixel rows of a 24-bit image from (blue, green, red) triples, bottom row
// first, each row padded as the format stores it.
inline std::string rows24(int width, const std::vector<std::vector<std::uint32_t>> &rgbRows) {
    std::string out;
    for (const auto &row : rgbRows) {
        for (std::uint32_t rgb : row) {
            out.push_back(static_cast<char>(rgb & 0xff));
            out.push_back(static_cast<char>((rgb >> 8) & 0xff));
            out.push_back(static_cast<char>((rgb >> 16) & 0xff));
        }
        out.append(static_cast<std::size_t>(width % 4), '\0');
    }
    return out;
}

} // namespace grix::test
