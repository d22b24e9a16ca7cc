#pragma once
// How the compiler reads info and alarm texts: plain bytes and bitmap tags
// "<i>U0003</i>". The walk looks for the first "<i>U" and the first "</i>" of
// the rest each time; a "</i>" that comes first is plain text, up to and
// including it, and what follows the last complete tag is plain text.
#include <string>
#include <string_view>
#include <vector>

namespace grix {

struct TextPiece {
    bool tag = false;
    std::string_view bytes; // plain bytes, or the tag content between "<i>" and "</i>"
};

std::vector<TextPiece> splitTags(std::string_view text);

// The custom style a tag content names ("U" + 4 decimal digits), or -1 when
// the content is not 5 bytes with 4 digits at the end.
int tagStyleNumber(std::string_view content);

// Splits plain bytes into characters: a byte with the high bit set starts a
// two-byte character (a lone last byte stays one byte).
std::vector<std::string_view> splitCharacters(std::string_view plain);

// Text fields of the alarm record: count, then from position 13 each text as
// a 2-hex-digit byte length and the text. A short record yields what is there.
std::vector<std::string> alarmTexts(std::string_view alarmRecord);

} // namespace grix
