#pragma once
// The style libraries beside the program: the index "style.lib" (three counts
// and every description) and one library per kind ("lamp.lib", "funckey.lib",
// "user.lib") holding length-prefixed style records and no count of its own.
#include "core/Result.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace grix {

enum class StyleKind { Lamp = 0, FunctionKey = 1, Custom = 2 };

constexpr int kStyleKindCount = 3;
constexpr int kMaxStylesPerKind = 999;
constexpr std::size_t kMaxStyleDescription = 65;
inline constexpr const char *kStyleIndexFileName = "style.lib";
inline constexpr const char *kStyleScratchFileName = "temp.lib";

constexpr std::array<StyleKind, kStyleKindCount> kStyleKinds = {StyleKind::Lamp, StyleKind::FunctionKey,
                                                                StyleKind::Custom};

char styleLetter(StyleKind kind);                 // 'L', 'H', 'U'
const char *styleLibraryFileName(StyleKind kind); // "lamp.lib", "funckey.lib", "user.lib"
const char *styleKindCaption(StyleKind kind);     // UTF-8: "指示灯", "功能按键", "自定义"
std::optional<StyleKind> styleKindFromLetter(char letter);

// "L0000": the kind letter and the 0-based index as four digits.
std::string styleReference(StyleKind kind, int index);
struct StyleRef {
    StyleKind kind = StyleKind::Lamp;
    int index = 0;
    bool operator==(const StyleRef &) const = default;
};
// Accepts exactly a kind letter and four decimal digits below 999.
std::optional<StyleRef> parseStyleReference(std::string_view text);

// Counts and descriptions of style.lib; the count of a kind is the number of
// its descriptions.
struct StyleIndex {
    std::array<std::vector<std::string>, kStyleKindCount> descriptions; // GBK
    int count(StyleKind kind) const { return static_cast<int>(descriptions[static_cast<int>(kind)].size()); }
    std::vector<std::string> &of(StyleKind kind) { return descriptions[static_cast<int>(kind)]; }
    const std::vector<std::string> &of(StyleKind kind) const { return descriptions[static_cast<int>(kind)]; }
    bool operator==(const StyleIndex &) const = default;
};

// A negative count or descriptions that run past the end are refused.
Result<StyleIndex> parseStyleIndex(std::string_view data);
std::string formatStyleIndex(const StyleIndex &index);

// Every operation works on the files in `dir` (the program directory).
Result<StyleIndex> readStyleIndex(const std::string &dir);
Status writeStyleIndex(const std::string &dir, const StyleIndex &index);

// The style record at `index` of the kind's library; an empty text when
// `index` is not below the kind's count in style.lib. A library with fewer
// records than style.lib counts is refused with a message.
Result<std::string> readStyle(const std::string &dir, StyleKind kind, int index);

// Every record of a kind (count taken from style.lib), for lists and previews.
Result<std::vector<std::string>> readStyles(const std::string &dir, StyleKind kind);

// Adds the record after the kind's counted records (count from style.lib), so
// it gets the number `count`; the caller then raises the count and rewrites
// style.lib. The record must be a valid style record; a library with fewer
// records than counted, or a kind already holding 999 styles, is refused.
Status appendStyle(const std::string &dir, StyleKind kind, std::string_view record);

// Rewrite the first `count` records of the library, with the one at `index`
// replaced or left out. The new library is written to temp.lib and renamed
// over the old one, so a failure leaves the library as it was. The caller
// updates style.lib.
Status replaceStyle(const std::string &dir, StyleKind kind, int count, int index, std::string_view record);
Status deleteStyle(const std::string &dir, StyleKind kind, int count, int index);
// Deletes the style at `index` together with its description in `styleIndex`
// (counts and descriptions as the caller holds them): the library and
// style.lib are both replaced, or on any failure both left as they were and
// `styleIndex` unchanged, so the count never parts from the library.
Status deleteStyleAndDescription(const std::string &dir, StyleKind kind, StyleIndex &styleIndex, int index);

// Whole libraries, for the tools that build the shipped set.
std::string formatStyleLibrary(const std::vector<std::string> &records);
// Reads `count` records; fewer is refused with a message naming `name`.
Result<std::vector<std::string>> parseStyleLibrary(std::string_view data, int count, const std::string &name);

} // namespace grix
