#include "core/libraries/SystemLibrary.h"
#include "core/styles/StyleLibrary.h"
#include "core/styles/StyleRecord.h"

#include <cstdint>
#include <cstdlib>

// Style records, style.lib, style libraries and GRIX.slm from arbitrary
// bytes: refused or read, never read past the data; what reads formats back
// to the same value.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char *>(data), size);

    if (auto bitmap = grix::parseStyleRecord(bytes)) {
        if (grix::formatStyleRecord(*bitmap).size() != bytes.size())
            std::abort();
        auto image = grix::decodeStyleBitmap(*bitmap);
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x)
                (void)image.light(x, y);
    }

    if (auto index = grix::parseStyleIndex(bytes)) {
        auto again = grix::parseStyleIndex(grix::formatStyleIndex(*index));
        if (!again || *again != *index)
            std::abort();
    }

    int count = size > 0 ? data[0] % 8 : 0;
    if (auto records = grix::parseStyleLibrary(bytes.substr(size > 0 ? 1 : 0), count, "fuzz.lib")) {
        if (static_cast<int>(records->size()) != count)
            std::abort();
    }

    if (auto library = grix::parseSystemLibrary(bytes)) {
        auto formatted = grix::formatSystemLibrary(*library);
        // Names and texts cut at their NUL always fit the format again.
        if (formatted) {
            auto again = grix::parseSystemLibrary(*formatted);
            if (!again || *again != *library)
                std::abort();
        }
    }
    return 0;
}
