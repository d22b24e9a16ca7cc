// The check send makes before a byte goes out, on arbitrary bytes: it must
// never read past the data, and whatever it passes must be a whole image by
// its own fields (length, user mark, checksum), recomputed here.
#include "core/download/ImageCheck.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    std::span<const std::uint8_t> image(data, size);
    if (!grix::checkDownloadImage(image))
        return 0;
    if (size < grix::kImageSystemAreaSize || ((data[0] << 8) | data[1]) + 8u != size || data[4] != 0x12 ||
        data[5] != 0x34 || data[6] != 0x56 || data[7] != 0x78)
        std::abort();
    unsigned sum = 0;
    for (std::size_t i = 8; i < size; ++i)
        sum += data[i];
    if ((sum & 0xFFFFu) != ((unsigned{data[2]} << 8) | data[3]))
        std::abort();
    return 0;
}
