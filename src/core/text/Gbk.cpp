/*
 * Converts text between GBK and UTF-8 through iconv and measures GBK byte strings. One convert
 * routine serves all four public conversions, reusing a per-thread converter for each direction.
 * The conversions differ only in whether a bad sequence fails or is replaced. The cut and count
 * helpers walk the bytes, taking a lead byte and the byte after it as one character.
 */
#include "core/text/Gbk.h"

#include <cerrno>
#include <iconv.h>
#include <string_view>

namespace grix {
namespace {

struct Converter {
    iconv_t cd;
    // iconv_open reports failure as (iconv_t)-1, which the destructor and the callers test before
    // use.
    Converter(const char *to, const char *from) : cd(iconv_open(to, from)) {}
    ~Converter() {
        if (cd != reinterpret_cast<iconv_t>(-1))
            iconv_close(cd);
    }
    // Copying is deleted so one handle is never closed by two objects.
    Converter(const Converter &) = delete;
    Converter &operator=(const Converter &) = delete;
};

// Opening a converter costs more than converting a record, so each thread
// keeps one per direction; every conversion starts from its initial state.
Converter &converter(std::string_view to) {
    thread_local Converter toUtf8("UTF-8", "GBK");
    thread_local Converter toGbk("GBK", "UTF-8");
    // Any target other than "UTF-8" selects the GBK direction.
    Converter &conv = to == "UTF-8" ? toUtf8 : toGbk;
    if (conv.cd != reinterpret_cast<iconv_t>(-1))
        iconv(conv.cd, nullptr, nullptr, nullptr, nullptr);
    return conv;
}

bool isAscii(std::string_view s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

// Converts in one pass. On an unconvertible sequence either fails (strict) or
// writes `replacement` and skips one input byte. ASCII reads the same in both
// encodings and is copied as it is.
Result<std::string> convert(const char *to, const char *from, std::string_view in, bool strict,
                            std::string_view replacement, const char *what) {
    // Pure ASCII returns before a converter is needed, so it converts even where no converter
    // opens.
    if (isAscii(in))
        return std::string(in);
    Converter &conv = converter(to);
    if (conv.cd == reinterpret_cast<iconv_t>(-1))
        return Result<std::string>::failure(std::string("no converter from ") + from + " to " + to);
    std::string out;
    out.reserve(in.size() * 2 + 4);
    char buffer[1024];
    char *inPtr = const_cast<char *>(in.data());
    size_t inLeft = in.size();
    while (inLeft > 0) {
        char *outPtr = buffer;
        size_t outLeft = sizeof buffer;
        // iconv advances inPtr and inLeft past what it read; whatever it wrote into the buffer is
        // kept even when it stops with an error.
        size_t rc = iconv(conv.cd, &inPtr, &inLeft, &outPtr, &outLeft);
        out.append(buffer, static_cast<size_t>(outPtr - buffer));
        if (rc != static_cast<size_t>(-1))
            continue;
        // E2BIG only means the 1024-byte buffer filled; the loop goes on with a fresh buffer.
        if (errno == E2BIG)
            continue;
        // EILSEQ or EINVAL (truncated sequence at the end)
        if (strict) {
            size_t offset = static_cast<size_t>(inPtr - in.data());
            return Result<std::string>::failure(std::string(what) + " at byte " + std::to_string(offset));
        }
        out.append(replacement);
        // One byte is skipped and the state reset, so a lone lead byte at the end becomes a single
        // replacement.
        ++inPtr;
        --inLeft;
        iconv(conv.cd, nullptr, nullptr, nullptr, nullptr);
    }
    return out;
}

} // namespace

Result<std::string> gbkToUtf8(std::string_view gbk) {
    return convert("UTF-8", "GBK", gbk, true, {}, "invalid GBK text");
}

Result<std::string> utf8ToGbk(std::string_view utf8) {
    return convert("GBK", "UTF-8", utf8, true, {}, "character without a GBK form");
}

std::string gbkToUtf8Lossy(std::string_view gbk) { return *convert("UTF-8", "GBK", gbk, false, "\xEF\xBF\xBD", ""); }

std::string utf8ToGbkLossy(std::string_view utf8) { return *convert("GBK", "UTF-8", utf8, false, "?", ""); }

std::size_t gbkCutLength(std::string_view s, std::size_t maxBytes) {
    std::size_t pos = 0;
    while (pos < s.size()) {
        std::size_t step = isGbkLeadByte(static_cast<unsigned char>(s[pos])) ? 2 : 1;
        // With "a" followed by one double-byte character and maxBytes 2, the result is 1; a lead
        // byte ending s is also left out.
        if (pos + step > maxBytes || pos + step > s.size())
            break;
        pos += step;
    }
    return pos;
}

std::string gbkCut(std::string_view s, std::size_t maxBytes) {
    return std::string(s.substr(0, gbkCutLength(s, maxBytes)));
}

std::size_t gbkCharCount(std::string_view s) {
    std::size_t count = 0;
    for (std::size_t pos = 0; pos < s.size(); ++count)
        pos += isGbkLeadByte(static_cast<unsigned char>(s[pos])) ? 2 : 1;
    return count;
}

} // namespace grix
