/*
 * Checks a numeric field's text after each edit and returns the text to show, with a caret
 * position for corrections.
 */
#include "core/text/Filters.h"

#include <algorithm>
#include <cstdio>

namespace grix {

FilterResult filterNumberInRadix(const std::string &previous, const std::string &typed, int radix, int emptyValue,
                                 int lo, int hi, int caret) {
    const char maxDigit = radix == 8 ? '7' : '9';
    // Any other character, a sign or space included, gives back the previous text.
    if (!std::all_of(typed.begin(), typed.end(), [maxDigit](char c) { return c >= '0' && c <= maxDigit; }))
        return {previous, true, -1};
    if (typed.empty())
        return {formatInRadix(emptyValue, radix), true, caret};
    long long value = 0;
    for (char c : typed)
        value = std::min<long long>(value * radix + (c - '0'), 1LL << 40);
    if (value < lo || value > hi)
        return {formatInRadix(static_cast<int>(std::clamp<long long>(value, lo, hi)), radix), true, caret};
    return {typed, false, -1};
}

FilterResult filterNumber(const std::string &previous, const std::string &typed, int emptyValue, int lo, int hi,
                          int caret) {
    return filterNumberInRadix(previous, typed, 10, emptyValue, lo, hi, caret);
}

std::string formatInRadix(int value, int radix) {
    char buf[24];
    // Octal output prints the value as unsigned.
    std::snprintf(buf, sizeof buf, radix == 8 ? "%o" : "%d", radix == 8 ? static_cast<unsigned>(value) : value);
    return buf;
}

} // namespace grix
