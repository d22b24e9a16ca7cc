#pragma once
// Bounds-checked reading and little-endian writing of binary files.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace grix {

class ByteReader {
public:
    explicit ByteReader(std::string_view data) : data_(data) {}

    std::size_t position() const { return pos_; }
    std::size_t remaining() const { return data_.size() - pos_; }
    bool atEnd() const { return pos_ >= data_.size(); }
    std::string_view rest() const { return data_.substr(pos_); }

    // The readers of every string prefix are inline: a project file holds
    // tens of thousands of them.
    std::optional<std::uint8_t> u8() {
        if (remaining() < 1)
            return std::nullopt;
        return static_cast<std::uint8_t>(data_[pos_++]);
    }
    std::optional<std::uint16_t> u16() {
        if (remaining() < 2)
            return std::nullopt;
        const auto lo = static_cast<std::uint8_t>(data_[pos_]);
        const auto hi = static_cast<std::uint8_t>(data_[pos_ + 1]);
        pos_ += 2;
        return static_cast<std::uint16_t>(lo | (hi << 8));
    }
    std::optional<std::uint32_t> u32();
    std::optional<std::int32_t> i32();
    std::optional<std::uint64_t> u64();
    std::optional<std::string_view> bytes(std::size_t count) {
        if (remaining() < count)
            return std::nullopt;
        auto view = data_.substr(pos_, count);
        pos_ += count;
        return view;
    }
    // Asks the processor to fetch data `ahead` bytes on, where the next reads
    // will be.
    void prefetch(std::size_t ahead) const {
        if (ahead < remaining())
            __builtin_prefetch(data_.data() + pos_ + ahead);
    }

private:
    std::string_view data_;
    std::size_t pos_ = 0;
};

void appendU8(std::string &out, std::uint8_t v);
void appendU16(std::string &out, std::uint16_t v);
void appendU32(std::string &out, std::uint32_t v);
void appendI32(std::string &out, std::int32_t v);

// Strings preceded by their length: one byte up to 254; else 0xFF and a 16-bit
// length up to 0xFFFD; else 0xFF, 0xFFFF and a 32-bit length (0xFFFFFFFF is
// followed by a 64-bit one). A reader also accepts the marker FF FE FF in front
// of the prefix: the string is then UTF-16LE, its length counts 16-bit units,
// and it is returned converted to GBK.
void appendLengthPrefixed(std::string &out, std::string_view s);
// nullopt when the prefix or the string runs past the end of the data, or a
// UTF-16 string does not convert.
std::optional<std::string> readLengthPrefixed(ByteReader &in);
// The same string without a copy: a view into the data, or for a UTF-16
// string a view of its GBK form held in `converted` (valid until the next call
// with it).
std::optional<std::string_view> readLengthPrefixedLong(ByteReader &in, std::string &converted);
inline std::optional<std::string_view> readLengthPrefixedView(ByteReader &in, std::string &converted) {
    // Most strings are shorter than 255 bytes: one length byte, no marker.
    if (const std::string_view rest = in.rest(); !rest.empty()) {
        const auto length = static_cast<std::uint8_t>(rest[0]);
        if (length < 0xFF) {
            if (length >= rest.size())
                return std::nullopt;
            (void)in.bytes(1);
            return in.bytes(length);
        }
    }
    return readLengthPrefixedLong(in, converted);
}

} // namespace grix
