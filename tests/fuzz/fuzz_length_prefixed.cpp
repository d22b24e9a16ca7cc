#include "core/io/Bytes.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    grix::ByteReader in(std::string_view(reinterpret_cast<const char *>(data), size));
    while (auto s = grix::readLengthPrefixed(in)) {
        // A string that was read must write back and read again the same.
        std::string out;
        grix::appendLengthPrefixed(out, *s);
        grix::ByteReader again(out);
        auto back = grix::readLengthPrefixed(again);
        if (!back || *back != *s)
            std::abort();
    }
    return 0;
}
