#pragma once
// Input filters of the settings dialogs, applied on every change of a field:
// a forbidden character restores the previous text, an empty number becomes
// its default and numbers are clamped into their range at once.
#include <string>
#include <string_view>

namespace grix {

struct FilterResult {
    std::string text;
    bool corrected = false; // the text differs from what was typed
    int caret = -1;         // where the dialog puts the caret when corrected
};

// Decimal digits only; empty becomes `emptyValue`; clamped to lo..hi.
FilterResult filterNumber(const std::string &previous, const std::string &typed, int emptyValue, int lo, int hi,
                          int caret);
// The same in radix 8 or 10 (digits "01234567" or "0123456789").
FilterResult filterNumberInRadix(const std::string &previous, const std::string &typed, int radix, int emptyValue,
                                 int lo, int hi, int caret);
// A number in radix 8 or 10 ("%o" / "%d").
std::string formatInRadix(int value, int radix);

} // namespace grix
