/*
 * Holds the out-of-line readers, the little-endian writers and the long form of length-prefixed
 * strings. The inline reader takes lengths under 255, and everything else, the UTF-16 marker
 * included, falls to readLengthPrefixedLong, which converts wide strings to GBK through iconv.
 */
#include "core/io/Bytes.h"

#include <iconv.h>

namespace grix {

// Assembles from the highest byte down, so the bytes 01 02 03 04 give 0x04030201; the position
// moves only when all four bytes are there.
std::optional<std::uint32_t> ByteReader::u32() {
    if (remaining() < 4)
        return std::nullopt;
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<std::uint8_t>(data_[pos_ + static_cast<std::size_t>(i)]);
    pos_ += 4;
    return v;
}

std::optional<std::int32_t> ByteReader::i32() {
    auto v = u32();
    if (!v)
        return std::nullopt;
    return static_cast<std::int32_t>(*v);
}

std::optional<std::uint64_t> ByteReader::u64() {
    if (remaining() < 8)
        return std::nullopt;
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | static_cast<std::uint8_t>(data_[pos_ + static_cast<std::size_t>(i)]);
    pos_ += 8;
    return v;
}

void appendU8(std::string &out, std::uint8_t v) { out.push_back(static_cast<char>(v)); }

void appendU16(std::string &out, std::uint16_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8));
}

void appendU32(std::string &out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

void appendI32(std::string &out, std::int32_t v) { appendU32(out, static_cast<std::uint32_t>(v)); }

void appendLengthPrefixed(std::string &out, std::string_view s) {
    const std::size_t n = s.size();
    // A length of 0xFF takes the 16-bit form. A length of 0xFFFE would be written FF FE FF, which
    // is the UTF-16 marker, and 0xFFFF announces the 32-bit form, so both go to the 32-bit tier.
    if (n < 0xFF) {
        appendU8(out, static_cast<std::uint8_t>(n));
    } else if (n < 0xFFFE) {
        appendU8(out, 0xFF);
        appendU16(out, static_cast<std::uint16_t>(n));
    } else {
        appendU8(out, 0xFF);
        appendU16(out, 0xFFFF);
        appendU32(out, static_cast<std::uint32_t>(n));
    }
    out.append(s);
}

namespace {

// Each tier's all-ones value escapes to the next: FF, then FFFF, then FFFFFFFF, then a 64-bit
// length. A u16 of 0xFFFE is taken as a length here, because the marker is recognised before this
// is called.
std::optional<std::uint64_t> readLength(ByteReader &in) {
    auto b = in.u8();
    if (!b)
        return std::nullopt;
    if (*b < 0xFF)
        return *b;
    auto w = in.u16();
    if (!w)
        return std::nullopt;
    if (*w < 0xFFFF)
        return *w;
    auto d = in.u32();
    if (!d)
        return std::nullopt;
    if (*d < 0xFFFFFFFFu)
        return *d;
    return in.u64();
}

std::optional<std::string> utf16ToGbk(std::string_view utf16) {
    iconv_t cd = iconv_open("GBK", "UTF-16LE");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return std::nullopt;
    // iconv returns -1 on any unconvertible or incomplete unit, such as an odd trailing byte, and
    // the whole string is then rejected.
    std::string out(utf16.size() * 2 + 4, '\0');
    char *inPtr = const_cast<char *>(utf16.data());
    size_t inLeft = utf16.size();
    char *outPtr = out.data();
    size_t outLeft = out.size();
    size_t rc = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    if (rc == static_cast<size_t>(-1))
        return std::nullopt;
    out.resize(out.size() - outLeft);
    return out;
}

} // namespace

std::optional<std::string_view> readLengthPrefixedLong(ByteReader &in, std::string &converted) {
    // Look ahead for the UTF-16 marker FF FE FF.
    bool wide = false;
    {
        // The probe is a copy, so a string without the marker leaves `in` untouched; with the
        // marker, its three bytes are consumed before the length is read.
        ByteReader probe = in;
        auto b = probe.u8();
        auto w = probe.u16();
        if (b && w && *b == 0xFF && *w == 0xFFFE) {
            wide = true;
            in = probe;
        }
    }
    auto length = readLength(in);
    if (!length)
        return std::nullopt;
    const std::uint64_t unit = wide ? 2 : 1;
    // Compares against remaining / unit instead of multiplying first, so a huge 64-bit length
    // cannot overflow; a wide length of 3 needs 6 bytes.
    if (*length > in.remaining() / unit)
        return std::nullopt;
    const std::uint64_t byteCount = *length * unit;
    auto raw = in.bytes(static_cast<std::size_t>(byteCount));
    // Narrow strings come back as views into the data; only wide ones are held in `converted`.
    if (!wide)
        return raw;
    auto gbk = utf16ToGbk(*raw);
    if (!gbk)
        return std::nullopt;
    converted = std::move(*gbk);
    return std::string_view(converted);
}

std::optional<std::string> readLengthPrefixed(ByteReader &in) {
    std::string converted;
    auto view = readLengthPrefixedView(in, converted);
    if (!view)
        return std::nullopt;
    // A view into `converted` means the string was wide and is already owned, so `converted`
    // itself is returned instead of a copy of the view.
    if (view->data() == converted.data())
        return converted;
    return std::string(*view);
}

} // namespace grix
