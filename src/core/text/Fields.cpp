/*
 * Formats integers as fixed-width lower-case hex and reads numbers at fixed positions of text
 * records. field and fieldFrom clamp a position to the record. The parse functions read leading
 * digits leniently through one shared parser, and isHexText and isDecText are the strict checks
 * for validating parsers.
 */
#include "core/text/Fields.h"

#include <cstdio>

namespace grix {

std::string hex2(int value) {
    char buf[16];
    // Values 0..15 get a leading zero, so 10 gives "0a" and 200 gives "c8".
    std::snprintf(buf, sizeof buf, value < 16 ? "0%x" : "%x", static_cast<unsigned>(value));
    return buf;
}

std::string hex4(int value) {
    if (value < 0 || value > 0xFFFF)
        return {};
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04x", static_cast<unsigned>(value));
    return buf;
}

std::string hex8(std::int32_t value) {
    char buf[12];
    // The unsigned cast gives the two's-complement digits, so -1 prints as "ffffffff".
    std::snprintf(buf, sizeof buf, "%08x", static_cast<std::uint32_t>(value));
    return buf;
}

std::string pad8(std::string_view hex) {
    if (hex.size() >= 8)
        return std::string(hex);
    return std::string(8 - hex.size(), '0') + std::string(hex);
}

std::string_view field(std::string_view record, std::size_t pos, std::size_t len) {
    if (pos >= record.size())
        return {};
    return record.substr(pos, len);
}

std::string_view fieldFrom(std::string_view record, std::size_t pos) {
    if (pos >= record.size())
        return {};
    return record.substr(pos);
}

namespace {
int digitValue(char c, int base) {
    int v = -1;
    if (c >= '0' && c <= '9')
        v = c - '0';
    else if (c >= 'a' && c <= 'f')
        v = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
        v = c - 'A' + 10;
    // Letters are read as 10..15 and then rejected when not below the base, so in base 10 an 'a'
    // ends the number.
    return v < base ? v : -1;
}

std::int64_t parseBase(std::string_view text, int base) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    std::uint64_t value = 0;
    for (; i < text.size(); ++i) {
        int d = digitValue(text[i], base);
        if (d < 0)
            break;
        value = value * static_cast<unsigned>(base) + static_cast<unsigned>(d);
        // Saturating keeps the value within 32 bits, so "1ffffffff" reads as 4294967295.
        if (value > 0xFFFFFFFFull)
            value = 0xFFFFFFFFull; // saturate: no field is wider than 32 bits
    }
    auto result = static_cast<std::int64_t>(value);
    return negative ? -result : result;
}
} // namespace

std::int64_t parseHex(std::string_view text) { return parseBase(text, 16); }
std::int64_t parseDec(std::string_view text) { return parseBase(text, 10); }

int hexField(std::string_view record, std::size_t pos, std::size_t len) {
    return static_cast<int>(parseHex(field(record, pos, len)));
}

int decField(std::string_view record, std::size_t pos, std::size_t len) {
    return static_cast<int>(parseDec(field(record, pos, len)));
}

std::int32_t hex8Field(std::string_view record, std::size_t pos) {
    // Going through uint32 turns "ffffffff" (4294967295) into -1.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(parseHex(field(record, pos, 8))));
}

bool isHexText(std::string_view text) {
    if (text.empty())
        return false;
    for (char c : text)
        if (digitValue(c, 16) < 0)
            return false;
    return true;
}

bool isDecText(std::string_view text) {
    if (text.empty())
        return false;
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

void replaceField(std::string &record, std::size_t pos, std::size_t len, std::string_view value) {
    // For record "ab", pos 4 and value "xy" the result is "ab00xy"; a len reaching past the end
    // replaces only what is there.
    if (record.size() < pos)
        record.append(pos - record.size(), '0');
    record.replace(pos, len, value);
}

} // namespace grix
