#pragma once
// Fixed-position fields of the text records: lower-case hex formatters and
// bounds-safe readers. A field that lies (partly) beyond a short record reads
// as what is there, and an empty number reads as 0.
#include <cstdint>
#include <string>
#include <string_view>

namespace grix {

// Two hex digits below 256 ("0%x" below 16, "%x" above; so 256.. gives three).
std::string hex2(int value);
// Exactly four hex digits; a value outside 0..0xFFFF yields an empty text.
std::string hex4(int value);
// A signed 32-bit value as eight digits of its two's complement.
std::string hex8(std::int32_t value);
// Left-pads a hex text with zeros to eight digits.
std::string pad8(std::string_view hex);

// Substring clamped to the record: never reads past its end.
std::string_view field(std::string_view record, std::size_t pos, std::size_t len);
// The rest of the record from pos (empty when pos is past the end).
std::string_view fieldFrom(std::string_view record, std::size_t pos);

// Parses leading digits of base 16 (or 10); stops at the first other character
// and yields 0 for none, like the C library's strtol. 8-digit hex texts are
// read as two's-complement 32-bit values.
std::int64_t parseHex(std::string_view text);
std::int64_t parseDec(std::string_view text);
int hexField(std::string_view record, std::size_t pos, std::size_t len);
int decField(std::string_view record, std::size_t pos, std::size_t len);
std::int32_t hex8Field(std::string_view record, std::size_t pos);

// Strict checks used by validating parsers.
bool isHexText(std::string_view text);
bool isDecText(std::string_view text);

// Replaces len bytes at pos with value (which may be of another length). A
// record shorter than pos is padded with '0' first so the field lands at pos.
void replaceField(std::string &record, std::size_t pos, std::size_t len, std::string_view value);

} // namespace grix
