#pragma once
// Rules of the property panel's edits that need no window: ranges taken from
// the comm device's variables, the normalising of limit pairs, the fitting of
// typed positions and sizes, and the byte limits of typed texts.
#include "core/model/Project.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace grix {

// Messages and fixed texts of the panel (UTF-8).
inline constexpr const char *kVectorBitmapMessage = "选择矢量字体模式,信息中不允许包含BMP位图!";
inline constexpr const char *kDefaultDescription = "画面描述";

constexpr std::size_t kInfoTextLimit = 128;   // static info text, each dynamic info state
constexpr std::size_t kDescriptionLimit = 65; // picture description

// A typed GBK text cut to `limit` bytes, never ending in half a double-byte
// character.
std::string cutTypedText(std::string_view gbkText, std::size_t limit);

// The description to store for a typed one: an emptied description becomes
// the default, a long one is cut to kDescriptionLimit bytes.
std::string descriptionToStore(std::string_view gbkText);

struct ValueRange {
    std::int64_t min = 0;
    std::int64_t max = 0;
};

// Range of the address edit for an organ type bound to `v`: start..end, but
// end - 1 for a data display or graph on a multi-unit byte variable whose
// name does not begin with "D" (its second unit must exist too).
ValueRange addressRange(const Variable &v, int organType);

// Range of a function key's set value: lower..upper, or 0..upper - lower when
// lower is negative (the panel stores the raw register pattern).
ValueRange setValueRange(const Variable &v);

// Range of a limit pair for a variable shown signed or unsigned over one or
// two units.
ValueRange limitRange(const Variable &v, bool isSigned, int unitCount);

struct LimitPair {
    std::int64_t upper = 0;
    std::int64_t lower = 0;
};
// A lower limit above the upper one becomes equal to it; both are then
// clamped into the range.
LimitPair normaliseLimits(std::int64_t upper, std::int64_t lower, ValueRange range);

// The limit edits accept only "-" and decimal digits while typing.
bool isLimitText(std::string_view text);
// A signed decimal number read as far as it goes ("-" alone and "" read 0);
// very large values saturate well outside every range.
std::int64_t parseLimitText(std::string_view text);

// A position typed in dots for an organ `sizePixels` wide (or high) on a
// canvas `limitPixels` wide: reduced to the spacing grid and accepted when its
// pixel position lies on the canvas and, for an organ no larger than the
// canvas, keeps the organ inside it; then fitted as a drag fits it. Returns
// the dot value to store, or nothing when it does not fit.
std::optional<int> fitTypedPosition(int dots, int sizePixels, int limitPixels, int minSpacing, float scale);

// A graph width (or height) typed in dots: reduced to the spacing grid and
// accepted when 36 <= pixels <= limitPixels.
std::optional<int> fitTypedSize(int dots, int limitPixels, int minSpacing, float scale);

// The dots a position or size edit accepts (for telling the user why a typed
// value was not taken); `any` is false when no value fits.
struct DotRange {
    int min = 0;
    int max = 0;
    bool any = false;
};
DotRange typedPositionRange(int sizePixels, int limitPixels, int minSpacing, float scale);
DotRange typedSizeRange(int limitPixels, int minSpacing, float scale);

// Largest number of trend samples for an organ extent width in pixels.
int maxTrendPoints(float extentWidth, float scale);

// Character cell of a vector font from the chosen font height in pixels: an
// odd height is raised by one, and the height stays inside the two-hex-digit
// field (2..254); the width is half the height.
struct VectorCell {
    int height = 0;
    int width = 0;
};
VectorCell vectorFontCell(int chosenHeight);

// The text to store for state `row` after an in-place edit of the eight state
// cells: when every cell is empty the edited state gets one blank, so the
// organ keeps something to show.
std::string stateTextToStore(const std::array<std::string, 8> &cells, int row);

// After a property edit of the focus organ while several organs are
// selected (`before`: the focus organ's record before the edit): the same
// change for every other selected organ of its type. Only the characters the
// edit changed in the fields all organs of the type share (position, size,
// font, colours, variable, limits, key function...) are copied; each organ
// keeps its own texts and everything the edit did not touch. Returns how
// many other organs changed.
int applyEditToSelection(CProject &project, const std::string &before);

} // namespace grix
