#pragma once
// GBK (code page 936) is the byte encoding of every record and file of the
// program; UTF-8 is used only for display, JSON and messages.
#include "core/Result.h"

#include <string>
#include <string_view>

namespace grix {

// Converts GBK bytes to UTF-8. Bytes that are not valid GBK are an error
// naming the offset of the first bad byte; nothing is dropped silently.
Result<std::string> gbkToUtf8(std::string_view gbk);
// Converts UTF-8 to GBK. A character without a GBK form is an error.
Result<std::string> utf8ToGbk(std::string_view utf8);

// Lossless-looking conversions for display only: undecodable bytes show as
// U+FFFD / '?' rather than failing. Never use these to build records.
std::string gbkToUtf8Lossy(std::string_view gbk);
std::string utf8ToGbkLossy(std::string_view utf8);

// Literal helper for source texts (UTF-8 in the source) that go into GBK data.
// The texts are our own, so a conversion failure is a programming error and
// yields the lossy form.
inline std::string gbk(std::string_view utf8) { return utf8ToGbkLossy(utf8); }

// True when byte c starts a double-byte GBK character.
inline bool isGbkLeadByte(unsigned char c) { return c >= 0x81 && c <= 0xFE; }

// Length in bytes of the longest prefix of s that is at most maxBytes long and
// does not end in the middle of a double-byte character.
std::size_t gbkCutLength(std::string_view s, std::size_t maxBytes);
// The prefix itself.
std::string gbkCut(std::string_view s, std::size_t maxBytes);
// Number of characters (a double-byte character counts once).
std::size_t gbkCharCount(std::string_view s);

} // namespace grix
