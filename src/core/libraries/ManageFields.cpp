/*
 * Sits between the management dialogs' text fields and the screen-model and device-variable
 * records. The filter functions check each edit and return either the typed text, a cut version of
 * it, or the previous text with a flag set. The conversion functions turn records into field texts
 * (decimal, or lower-case hex) and turn texts back into records. Each number is clamped to the
 * width its field has in the record, so a record can always be formatted.
 */
#include "core/libraries/ManageFields.h"

#include "core/text/Fields.h"
#include "core/text/Gbk.h"

#include <algorithm>
#include <cstdio>
#include <limits>

namespace grix {

const std::string_view kDecimalDigits = "1234567890";
const std::string_view kHexDigits = "1234567890AaBbCcDdEeFf";

namespace {

// The cast to unsigned prints a negative value as its 32-bit pattern. For example, 255 gives "ff"
// and -1 gives "ffffffff", and sixteen bytes hold either.
std::string lowerHex(int value) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%x", static_cast<unsigned>(value));
    return buf;
}

// Decimal text to a 32-bit value; out-of-range texts are refused by the
// checks before a record is made, so saturating here only keeps it defined.
std::int32_t decimal32(std::string_view text) {
    // The sign is taken off here and applied after parsing. For example, "-128" parses as 128 and
    // becomes -128, while "-3000000000" clamps to the smallest 32-bit value.
    const bool negative = !text.empty() && text.front() == '-';
    const std::int64_t magnitude = parseDec(negative ? text.substr(1) : text);
    const std::int64_t value = negative ? -magnitude : magnitude;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

int boundedDecimal(std::string_view text, int hi) {
    // The value is clamped to 0..hi. A width of "70000" gives 65535, and a spacing of "300" with
    // hi 0xff gives 255.
    return static_cast<int>(std::clamp<std::int64_t>(parseDec(text), 0, hi));
}

// The limit of 0xffff matches the four hex digits these fields take in a record.
int boundedHex(std::string_view text) { return static_cast<int>(std::clamp<std::int64_t>(parseHex(text), 0, 0xffff)); }

} // namespace

FilterResult filterCharacters(const std::string &previous, const std::string &typed, std::string_view allowed,
                              std::size_t maxLength) {
    // The character check comes before the length check. An over-long text that has one bad
    // character therefore restores previous instead of being cut.
    if (typed.find_first_not_of(allowed) != std::string::npos)
        return {previous, true, -1};
    if (typed.size() > maxLength)
        return {typed.substr(0, maxLength), true, -1};
    return {typed, false, -1};
}

FilterResult filterLowerValue(const std::string &previous, const std::string &typed) {
    // A minus sign is skipped only in the first position. "-12" passes, but "1-2" and "--1" find a
    // non-digit and restore previous. The limit of 11 characters fits "-2147483648".
    const std::size_t digits = typed.find_first_not_of(kDecimalDigits, typed.starts_with('-') ? 1 : 0);
    if (digits != std::string::npos)
        return {previous, true, -1};
    return filterCharacters(previous, typed, "-1234567890", 11);
}

FilterResult filterNameBytes(const std::string &typedGbk, std::size_t limit) {
    if (typedGbk.size() <= limit)
        return {typedGbk, false, -1};
    // gbkCut shortens the name to the byte limit; a name already within the limit passes
    // unchanged.
    return {gbkCut(typedGbk, limit), true, -1};
}

ScreenModelTexts screenModelTexts(const ScreenModel &m) {
    ScreenModelTexts t;
    t.name = m.name;
    t.pixelRatio = m.pixelRatio;
    t.width = std::to_string(m.width);
    t.height = std::to_string(m.height);
    t.minSpacing = std::to_string(m.minSpacing);
    t.downloadStart = lowerHex(m.downloadStart);
    t.downloadEnd = lowerHex(m.downloadEnd);
    return t;
}

ScreenModel screenModelFromTexts(const ScreenModelTexts &t, std::vector<ScreenKey> keys) {
    ScreenModel m;
    m.name = t.name;
    // Any ratio other than 1 is stored as 0.
    m.pixelRatio = t.pixelRatio == 1 ? 1 : 0;
    m.width = boundedDecimal(t.width, 0xffff);
    m.height = boundedDecimal(t.height, 0xffff);
    // The spacing is limited to 0xff because the record keeps it in two hex digits; width and
    // height keep four.
    m.minSpacing = boundedDecimal(t.minSpacing, 0xff);
    m.downloadStart = boundedHex(t.downloadStart);
    m.downloadEnd = boundedHex(t.downloadEnd);
    m.keys = std::move(keys);
    return m;
}

std::string newKeyRecord(const std::string &nameGbk, bool systemKey) {
    // Style 9999 means "no style". keyStyleCell shows nothing for it, and defaultScreenKeys uses
    // the same value.
    return formatScreenKey(ScreenKey{systemKey, 9999, nameGbk});
}

std::string keyNameCell(const ScreenKey &key) { return (key.systemKey ? " *" : " ") + gbkToUtf8Lossy(key.name); }

std::string keyStyleCell(const ScreenKey &key) {
    if (key.style == 9999)
        return {};
    char buf[16];
    // %04d pads the style number: style 12 becomes " H0012".
    std::snprintf(buf, sizeof buf, " H%04d", key.style);
    return buf;
}

bool applyKeyStyle(ScreenKey &key, std::string_view reference) {
    // Only "H" followed by four characters that isDecText accepts is taken. "H0012" sets style 12,
    // while "h0012" or "H12" return false and leave the key unchanged.
    if (reference.size() != 5 || reference.front() != 'H' || !isDecText(reference.substr(1)))
        return false;
    key.style = static_cast<int>(parseDec(reference.substr(1)));
    return true;
}

ValueRangeTexts fullRangeTexts(int unitBytes) {
    switch (unitBytes) {
    case 2:
        return {"-32768", "32767"};
    case 4:
        return {"-2147483648", "2147483647"};
    // Unit size 1 and any size that is not 2 or 4 get the one-byte range.
    default:
        return {"-128", "127"};
    }
}

VariableFields newVariableFields(bool isByte) {
    VariableFields f;
    f.isByte = isByte;
    const ValueRangeTexts range = fullRangeTexts(1);
    f.lower = range.lower;
    f.upper = range.upper;
    return f;
}

DeviceVariable variableFromFields(const VariableFields &f, bool readOnly, int radix) {
    DeviceVariable v;
    v.isByte = f.isByte;
    v.name = f.name;
    v.readOnly = readOnly;
    // Any radix other than 8 is stored as 10.
    v.radix = radix == 8 ? 8 : 10;
    v.start = boundedDecimal(f.start, 0xffff);
    v.end = boundedDecimal(f.end, 0xffff);
    v.encoding = boundedHex(f.encoding);
    // Only a byte variable copies multi-select, unit size and value range from the fields. A bit
    // variable keeps DeviceVariable's own values for these.
    if (f.isByte) {
        v.multiSelect = f.multiSelect;
        // A unit size other than 2 or 4 becomes 1, which matches fullRangeTexts.
        v.unitBytes = f.unitBytes == 2 || f.unitBytes == 4 ? f.unitBytes : 1;
        v.lower = decimal32(f.lower);
        v.upper = decimal32(f.upper);
    }
    return v;
}

std::vector<std::string> variableCells(const DeviceVariable &v, int position) {
    const auto number = [](long long n) { return " " + std::to_string(n); };
    // Lower and upper values are shown only for a read/write byte variable; every other row shows
    // " --". Each cell starts with a space.
    const bool values = v.isByte && !v.readOnly;
    return {
        number(position),
        v.isByte ? " 字节" : " 位",
        " " + gbkToUtf8Lossy(v.name),
        !v.isByte       ? " --"
        : v.multiSelect ? " 是"
                        : " 否",
        v.readOnly ? " 只读" : " 读写",
        number(v.isByte ? v.unitBytes : 1),
        number(v.radix),
        number(v.start),
        number(v.end),
        " " + lowerHex(v.encoding),
        values ? number(v.lower) : " --",
        values ? number(v.upper) : " --",
    };
}

std::string conventionForDisplay(std::string_view stored) {
    std::string out;
    out.reserve(stored.size());
    for (std::size_t i = 0; i < stored.size(); ++i) {
        // A '\r' is dropped only when '\n' follows it, so a lone '\r' stays. For example, "a\r\nb"
        // becomes "a\nb".
        if (stored[i] == '\r' && i + 1 < stored.size() && stored[i + 1] == '\n')
            continue;
        out += stored[i];
    }
    return out;
}

std::string conventionForRecord(std::string_view shown) {
    std::string out;
    out.reserve(shown.size() + shown.size() / 16);
    for (char c : shown) {
        // Every '\n' gets a '\r' in front of it: "a\nb" becomes "a\r\nb". This is the reverse of
        // conventionForDisplay.
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

} // namespace grix
