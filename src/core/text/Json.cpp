#include "core/text/Json.h"

#include <nlohmann/json.hpp>

namespace grix {

namespace {

// The length of the valid UTF-8 sequence at `i`, or 0 (RFC 3629: no
// overlong forms, no surrogates, nothing above U+10FFFF).
std::size_t sequenceAt(std::string_view s, std::size_t i) {
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char b0 = byte(i);
    if (b0 < 0x80)
        return 1;
    std::size_t n;
    unsigned char lo = 0x80;
    unsigned char hi = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        n = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        n = 3;
        if (b0 == 0xE0)
            lo = 0xA0;
        if (b0 == 0xED)
            hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        n = 4;
        if (b0 == 0xF0)
            lo = 0x90;
        if (b0 == 0xF4)
            hi = 0x8F;
    } else {
        return 0;
    }
    if (i + n > s.size())
        return 0;
    if (byte(i + 1) < lo || byte(i + 1) > hi)
        return 0;
    for (std::size_t k = 2; k < n; ++k)
        if (byte(i + k) < 0x80 || byte(i + k) > 0xBF)
            return 0;
    return n;
}

void escapeStrings(nlohmann::ordered_json &value) {
    if (value.is_string()) {
        value = escapeInvalidUtf8(value.get_ref<const std::string &>());
    } else if (value.is_structured()) {
        for (auto &item : value)
            escapeStrings(item);
    }
}

} // namespace

std::string escapeInvalidUtf8(std::string_view text) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        if (std::size_t n = sequenceAt(text, i)) {
            out.append(text.substr(i, n));
            i += n;
            continue;
        }
        const auto b = static_cast<unsigned char>(text[i++]);
        out += "\\x";
        out += kHex[b >> 4];
        out += kHex[b & 0xF];
    }
    return out;
}

std::string jsonText(const nlohmann::ordered_json &value) {
    try {
        return value.dump(2) + "\n";
    } catch (const nlohmann::ordered_json::type_error &) {
        // Not UTF-8 somewhere: write that text escaped.
    }
    nlohmann::ordered_json escaped = value;
    escapeStrings(escaped);
    // Keys are the program's own; should one ever not be UTF-8, it is
    // replaced rather than stopping the writer.
    return escaped.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

} // namespace grix
