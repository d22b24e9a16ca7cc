#include "core/styles/BitmapImport.h"
#include "core/styles/StyleRecord.h"

#include <cstdint>
#include <cstdlib>

// Any bytes offered as a BMP file: either refused with a message or turned
// into a style record that reads back with the same size.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    auto record = grix::convertBitmap(std::string_view(reinterpret_cast<const char *>(data), size));
    if (!record) {
        if (record.message().empty())
            std::abort();
        return 0;
    }
    auto bitmap = grix::parseStyleRecord(*record);
    if (!bitmap || grix::formatStyleRecord(*bitmap) != *record)
        std::abort();
    auto image = grix::decodeStyleBitmap(*bitmap);
    if (image.width != bitmap->width || image.height != bitmap->height)
        std::abort();
    return 0;
}
