#pragma once
// The management dialogs keep their fields as texts: input filters applied
// on every change, and the conversions between those texts and the records
// of screen.lib and device.lib.
#include "core/libraries/Records.h"
#include "core/libraries/Validation.h"
#include "core/text/Filters.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace grix {

constexpr std::size_t kScreenNameBytes = 65;
constexpr std::size_t kKeyNameBytes = 65;
constexpr std::size_t kDeviceNameBytes = 16;
constexpr std::size_t kVariableNameBytes = 2;
// The convention text's length is stored in four hex digits.
constexpr std::size_t kConventionBytes = 0xffff;

extern const std::string_view kDecimalDigits; // "1234567890"
extern const std::string_view kHexDigits;     // "1234567890AaBbCcDdEeFf"

// Accepts only characters of `allowed`; any other restores `previous`. A text
// longer than maxLength is cut to its first maxLength characters.
FilterResult filterCharacters(const std::string &previous, const std::string &typed, std::string_view allowed,
                              std::size_t maxLength);
// The lower value of a byte variable: digits and a minus sign as the first
// character only, at most 11 characters.
FilterResult filterLowerValue(const std::string &previous, const std::string &typed);
// A GBK name cut back to `limit` bytes without leaving half a character.
FilterResult filterNameBytes(const std::string &typedGbk, std::size_t limit);

// Screen-model fields: width, height and spacing in decimal, the download
// window in lower-case hex without leading zeros.
struct ScreenModelTexts {
    std::string name; // GBK
    int pixelRatio = 0;
    std::string width = "1";
    std::string height = "1";
    std::string minSpacing = "1";
    std::string downloadStart = "0";
    std::string downloadEnd = "0";
};
ScreenModelTexts screenModelTexts(const ScreenModel &model);
ScreenModel screenModelFromTexts(const ScreenModelTexts &texts, std::vector<ScreenKey> keys);

// A key made in the add-key dialog: no style yet.
std::string newKeyRecord(const std::string &nameGbk, bool systemKey);
// The key list's cells: " *name" for a system key, " name" otherwise; the
// style as " H" and four digits, empty without one (UTF-8).
std::string keyNameCell(const ScreenKey &key);
std::string keyStyleCell(const ScreenKey &key);
// Takes the number of a function-key style reference ("H0012") into the key;
// false when the reference is not one.
bool applyKeyStyle(ScreenKey &key, std::string_view reference);

// The value range of a unit size, as the texts the byte-variable dialog shows.
struct ValueRangeTexts {
    std::string lower;
    std::string upper;
};
ValueRangeTexts fullRangeTexts(int unitBytes);
// A fresh byte or bit variable: read/write, one byte, decimal, lower -128
// and upper 127.
VariableFields newVariableFields(bool isByte);
// The record made of the dialog's texts (addresses decimal, encoding hex,
// values decimal); a bit variable takes no values and one byte per unit.
DeviceVariable variableFromFields(const VariableFields &fields, bool readOnly, int radix);

// The cells of one row of the device dialog's variable list, UTF-8, in
// column order (position, kind, name, multi-select, access, unit bytes,
// radix, start, end, encoding, lower, upper).
std::vector<std::string> variableCells(const DeviceVariable &variable, int position);

// The convention text as the multi-line field shows it ("\n" lines) and
// back to the stored form ("\r\n" lines).
std::string conventionForDisplay(std::string_view stored);
std::string conventionForRecord(std::string_view shown);

} // namespace grix
