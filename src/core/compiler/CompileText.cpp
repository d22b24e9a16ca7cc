/*
 * Cuts texts into plain and tag pieces, reads a tag's style number, splits double-byte characters
 * and extracts the alarm texts from their record.
 */
#include "core/compiler/CompileText.h"

#include "core/text/Fields.h"

namespace grix {

std::vector<TextPiece> splitTags(std::string_view text) {
    std::vector<TextPiece> pieces;
    std::string_view rest = text;
    for (;;) {
        std::size_t open = rest.find("<i>U");
        std::size_t close = rest.find("</i>");
        if (open == std::string_view::npos || close == std::string_view::npos)
            break;
        if (close < open) {
            pieces.push_back({false, rest.substr(0, close + 4)});
        } else {
            if (open > 0)
                pieces.push_back({false, rest.substr(0, open)});
            // "<i>U0003</i>" keeps "U0003": "ab<i>U0003</i>c" gives plain "ab", tag "U0003", then
            // plain "c" after the loop.
            pieces.push_back({true, rest.substr(open + 3, close - open - 3)});
        }
        // Moves past the "</i>" just used, whether it closed a tag or ended a plain piece.
        rest = rest.substr(close + 4);
    }
    if (!rest.empty())
        pieces.push_back({false, rest});
    return pieces;
}

int tagStyleNumber(std::string_view content) {
    if (content.size() != 5)
        return -1;
    int n = 0;
    for (std::size_t i = 1; i < 5; ++i) {
        if (content[i] < '0' || content[i] > '9')
            return -1;
        n = n * 10 + (content[i] - '0');
    }
    return n;
}

std::vector<std::string_view> splitCharacters(std::string_view plain) {
    std::vector<std::string_view> chars;
    for (std::size_t i = 0; i < plain.size();) {
        std::size_t n = (static_cast<unsigned char>(plain[i]) & 0x80) && i + 1 < plain.size() ? 2 : 1;
        chars.push_back(plain.substr(i, n));
        i += n;
    }
    return chars;
}

std::vector<std::string> alarmTexts(std::string_view alarmRecord) {
    std::vector<std::string> texts;
    int count = hexField(alarmRecord, 0, 2);
    std::size_t pos = 13;
    // Stops at the declared count, or earlier once the position runs past the record.
    for (int i = 0; i < count && pos < alarmRecord.size(); ++i) {
        auto len = static_cast<std::size_t>(hexField(alarmRecord, pos, 2));
        texts.emplace_back(field(alarmRecord, pos + 2, len));
        pos += 2 + len;
    }
    return texts;
}

} // namespace grix
