/*
 * Keeps a picture's bitmaps in a vector searched linearly by name and capped at kCapacity entries,
 * and unpacks 1-bit-per-dot rows into one byte per dot. add() looks for an existing name before
 * checking capacity, so a full list still accepts replacements. remove() shifts every later index
 * down by one.
 */
#include "core/model/BitmapList.h"

namespace grix {

int BitmapList::find(std::string_view name) const {
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (items_[i].name == name)
            return static_cast<int>(i);
    return -1;
}

int BitmapList::add(Bitmap bitmap) {
    // The dots must number exactly width times height: a 3×2 bitmap needs 6.
    if (bitmap.width < 0 || bitmap.height < 0 ||
        bitmap.dots.size() != static_cast<std::size_t>(bitmap.width) * static_cast<std::size_t>(bitmap.height))
        return -1;
    if (int i = find(bitmap.name); i >= 0) {
        items_[static_cast<std::size_t>(i)] = std::move(bitmap);
        return i;
    }
    if (count() >= kCapacity)
        return -1;
    items_.push_back(std::move(bitmap));
    return count() - 1;
}

bool BitmapList::remove(int index) {
    if (index < 0 || index >= count())
        return false;
    items_.erase(items_.begin() + index);
    return true;
}

Bitmap decodeMonoBitmap(std::string name, int width, int height, std::string_view bits, int rowBytes) {
    Bitmap b;
    b.name = std::move(name);
    b.width = width < 0 ? 0 : width;
    b.height = height < 0 ? 0 : height;
    b.dots.assign(static_cast<std::size_t>(b.width) * static_cast<std::size_t>(b.height), 0);
    // Each row must have room for its dots: a width of 10 needs at least 2 bytes. A smaller
    // rowBytes returns the bitmap with every dot blank.
    if (rowBytes < (b.width + 7) / 8)
        return b;
    for (int y = 0; y < b.height; ++y) {
        for (int x = 0; x < b.width; ++x) {
            // Dot (x, y) lives in byte y*rowBytes + x/8, at bit 7 - x%8. For x=9, y=1 and rowBytes
            // 2 that is byte 3, bit 6. When `bits` runs out partway through, the rows already
            // decoded keep their ink and the rest stay 0.
            const std::size_t byte =
                static_cast<std::size_t>(y) * static_cast<std::size_t>(rowBytes) + static_cast<std::size_t>(x / 8);
            if (byte >= bits.size())
                return b;
            if ((static_cast<unsigned char>(bits[byte]) >> (7 - x % 8)) & 1)
                b.dots[static_cast<std::size_t>(y) * static_cast<std::size_t>(b.width) + static_cast<std::size_t>(x)] =
                    1;
        }
    }
    return b;
}

} // namespace grix
