#pragma once
// Writing fields into the image buffer: 16-bit fields big-endian, 32-bit
// values low half first (each half big-endian). Writes past the buffer are
// dropped, so no image can overrun it.
#include <cstdint>
#include <vector>

namespace grix {

class ImageWriter {
public:
    explicit ImageWriter(std::vector<unsigned char> &buffer) : buf_(buffer) {}
    void u8(int offset, unsigned value) {
        if (offset >= 0 && static_cast<std::size_t>(offset) < buf_.size())
            buf_[static_cast<std::size_t>(offset)] = static_cast<unsigned char>(value & 0xFF);
    }
    void u16(int offset, unsigned value) {
        u8(offset, value >> 8);
        u8(offset + 1, value);
    }
    void u32(int offset, std::uint32_t value) {
        u16(offset, value & 0xFFFF);
        u16(offset + 2, value >> 16);
    }
    // Appending at a running position.
    int pos = 0;
    void put8(unsigned v) { u8(pos++, v); }
    void put16(unsigned v) {
        u16(pos, v);
        pos += 2;
    }
    void put32(std::uint32_t v) {
        u32(pos, v);
        pos += 4;
    }

private:
    std::vector<unsigned char> &buf_;
};

} // namespace grix
