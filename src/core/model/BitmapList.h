#pragma once
// The bitmaps the organs of one picture use, by name: "L" + four characters
// (lamp styles), "H" + four digits (function-key styles), "U" + number (user
// bitmaps inside info texts). At most 100 entries.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace grix {

struct Bitmap {
    std::string name;
    int width = 0;  // dots
    int height = 0; // dots
    // Row-major, one byte per dot, 1 = ink (black on the panel).
    std::vector<std::uint8_t> dots;

    bool dot(int x, int y) const {
        if (x < 0 || y < 0 || x >= width || y >= height)
            return false;
        return dots[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] != 0;
    }
};

class BitmapList {
public:
    static constexpr int kCapacity = 100;

    int count() const { return static_cast<int>(items_.size()); }
    // Index of the entry named exactly `name`, or -1.
    int find(std::string_view name) const;
    const Bitmap &at(int index) const { return items_[static_cast<std::size_t>(index)]; }
    int width(int index) const { return at(index).width; }
    int height(int index) const { return at(index).height; }
    // Adds a bitmap; an entry of the same name is replaced. Returns its index,
    // or -1 when the list is full (or the dots do not match the size).
    int add(Bitmap bitmap);
    bool remove(int index);
    void clear() { items_.clear(); }

private:
    std::vector<Bitmap> items_;
};

// Decodes a monochrome bitmap of rows padded to whole bytes, most significant
// bit first, bit 1 = ink. Returns an empty-dotted bitmap when `bits` is short.
Bitmap decodeMonoBitmap(std::string name, int width, int height, std::string_view bits, int rowBytes);

} // namespace grix
