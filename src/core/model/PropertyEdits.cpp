/*
 * Implements the property panel's rules, which need no window. These rules cover text cutting,
 * ranges derived from a comm-device variable, limit text parsing and normalising, typed positions
 * and sizes fitted against the canvas scale, the cell of a vector font and stored state texts.
 * applyEditToSelection copies the fixed-field changes of one edited organ to the other selected
 * organs of the same type.
 */
#include "core/model/PropertyEdits.h"

#include "core/model/Extents.h"
#include "core/model/Organs.h"
#include "core/text/Gbk.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace grix {

namespace {
// The magnitude cap of parseLimitText, 2^40 = 1099511627776. It lies far outside every 32-bit
// range, and value * 10 + 9 never overflows int64 while the value stays below it.
constexpr std::int64_t kSaturate = std::int64_t{1} << 40;
constexpr int kMinGraphPixels = 36;
constexpr int kMaxVectorHeight = 254; // largest even value of a two-hex-digit field
} // namespace

std::string cutTypedText(std::string_view gbkText, std::size_t limit) { return gbkCut(gbkText, limit); }

std::string descriptionToStore(std::string_view gbkText) {
    if (gbkText.empty())
        return gbk(kDefaultDescription);
    return cutTypedText(gbkText, kDescriptionLimit);
}

// For example, a multi-select variable with start 0 and end 100 whose name does not start with 'D'
// gives 0..99 for a data display, a bar graph or a trend graph. Every other organ type keeps
// 0..100.
ValueRange addressRange(const Variable &v, int organType) {
    ValueRange r{v.start, v.end};
    const bool unitPair =
        organType == OrganType::DataDisplay || organType == OrganType::BarGraph || organType == OrganType::TrendGraph;
    if (unitPair && v.multiSelect && !v.name.starts_with('D'))
        r.max = v.end - 1;
    return r;
}

// For example, lower -100 and upper 100 give 0..200. The subtraction is done in int64, so the
// extreme int values do not overflow.
ValueRange setValueRange(const Variable &v) {
    if (v.lower < 0)
        return {0, static_cast<std::int64_t>(v.upper) - v.lower};
    return {v.lower, v.upper};
}

// A pair of units makes a wider value, so the variable's own bounds no longer apply. One-byte
// units give a 16-bit range and wider units give a 32-bit range. The unsigned wide range tops out
// at 2147483647.
ValueRange limitRange(const Variable &v, bool isSigned, int unitCount) {
    const bool oneUnit = !v.multiSelect || unitCount == 1;
    if (isSigned) {
        if (oneUnit)
            return {v.lower, v.upper};
        return v.unitBytes == 1 ? ValueRange{-32768, 32767} : ValueRange{-2147483648LL, 2147483647LL};
    }
    if (oneUnit)
        return setValueRange(v);
    return v.unitBytes == 1 ? ValueRange{0, 65535} : ValueRange{0, 2147483647LL};
}

// For example, upper 10, lower 20 and range 0..15 give {10, 10}. With an inverted range of 50..10,
// hi becomes 50 and both values clamp to 50.
LimitPair normaliseLimits(std::int64_t upper, std::int64_t lower, ValueRange range) {
    if (lower > upper)
        lower = upper;
    // A range read from a damaged library may be inverted: clamp never sees it so.
    const std::int64_t hi = std::max(range.min, range.max);
    return {std::clamp(upper, range.min, hi), std::clamp(lower, range.min, hi)};
}

// An empty text and texts such as "--" or "1-2" also pass. parseLimitText then reads them as far
// as they go.
bool isLimitText(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c == '-' || (c >= '0' && c <= '9'); });
}

// Reading stops at the first character that is not a digit, so "12-3" reads 12. Only a leading '-'
// counts as a sign.
std::int64_t parseLimitText(std::string_view text) {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && text[i] == '-') {
        negative = true;
        ++i;
    }
    std::int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = std::min(value * 10 + (text[i] - '0'), kSaturate);
    return negative ? -value : value;
}

// For example, dots 103 with a spacing of 4 becomes 100, and at scale 1.5 that is 150 pixels,
// which a 128-pixel canvas rejects. An organ wider than the canvas is accepted wherever its start
// lies on the canvas. The fitted pixel value is divided by the scale and truncated back to dots.
std::optional<int> fitTypedPosition(int dots, int sizePixels, int limitPixels, int minSpacing, float scale) {
    if (minSpacing > 0)
        dots -= dots % minSpacing;
    const float pixels = static_cast<float>(dots) * scale;
    if (pixels < 0 || pixels >= static_cast<float>(limitPixels))
        return std::nullopt;
    if (sizePixels <= limitPixels && pixels + static_cast<float>(sizePixels) > static_cast<float>(limitPixels))
        return std::nullopt;
    const float fitted = fitPosition(pixels, sizePixels, limitPixels, minSpacing, scale);
    return static_cast<int>(fitted / scale);
}

// A negative value and one under 36 pixels both fail the lower bound. An accepted size is stored
// in dots, already reduced to the grid.
std::optional<int> fitTypedSize(int dots, int limitPixels, int minSpacing, float scale) {
    if (minSpacing > 0)
        dots -= dots % minSpacing;
    const float pixels = static_cast<float>(dots) * scale;
    if (pixels < static_cast<float>(kMinGraphPixels) || pixels > static_cast<float>(limitPixels))
        return std::nullopt;
    return dots;
}

namespace {
// Every value an edit can hold (0..9999) tried against its rule; the range
// of the values it stores.
template <typename Fit> DotRange acceptedDots(Fit fit) {
    DotRange r;
    for (int dots = 0; dots <= 9999; ++dots) {
        const std::optional<int> stored = fit(dots);
        if (!stored)
            continue;
        r.min = r.any ? std::min(r.min, *stored) : *stored;
        r.max = r.any ? std::max(r.max, *stored) : *stored;
        r.any = true;
    }
    return r;
}
} // namespace

DotRange typedPositionRange(int sizePixels, int limitPixels, int minSpacing, float scale) {
    return acceptedDots([&](int dots) { return fitTypedPosition(dots, sizePixels, limitPixels, minSpacing, scale); });
}

DotRange typedSizeRange(int limitPixels, int minSpacing, float scale) {
    return acceptedDots([&](int dots) { return fitTypedSize(dots, limitPixels, minSpacing, scale); });
}

// The width in dots minus 2, at least 1. For example, 150 pixels at scale 1.5 give 98. A scale of
// zero or below returns 1 rather than dividing.
int maxTrendPoints(float extentWidth, float scale) {
    if (scale <= 0)
        return 1;
    return std::max(1, static_cast<int>(extentWidth / scale) - 2);
}

// For example, -15 becomes 16 and gives {16, 8}. A height of 0 is raised to {2, 1}, and 300 is
// capped at {254, 127}.
VectorCell vectorFontCell(int chosenHeight) {
    int h = std::abs(chosenHeight);
    if (h % 2 != 0)
        ++h;
    h = std::clamp(h, 2, kMaxVectorHeight);
    return {h, h / 2};
}

std::string stateTextToStore(const std::array<std::string, 8> &cells, int row) {
    const bool allEmpty = std::all_of(cells.begin(), cells.end(), [](const std::string &c) { return c.empty(); });
    if (allEmpty)
        return " ";
    return cells[static_cast<std::size_t>(std::clamp(row, 0, 7))];
}

// Returns 0 when the focus organ is out of range, has an unknown type or changed type. It also
// returns 0 when no fixed-field character changed. Only the changed indexes are written into other
// selected organs of that type, and only organs long enough to hold them qualify. An organ that
// already held the new characters is not counted.
int applyEditToSelection(CProject &project, const std::string &before) {
    CProject &p = project;
    if (p.focusOrgan < 1 || p.focusOrgan > std::clamp(p.organCount, 0, kMaxOrgans))
        return 0;
    const std::string &after = p.current()[static_cast<std::size_t>(p.focusOrgan)];
    const int type = organType(after);
    if (type < 0 || type != organType(before))
        return 0;
    const std::size_t end = std::min({fixedFieldsEnd(type), before.size(), after.size()});
    std::vector<std::size_t> changed;
    for (std::size_t i = 1; i < end; ++i) // 0 is the selection mark
        if (before[i] != after[i])
            changed.push_back(i);
    if (changed.empty())
        return 0;
    int count = 0;
    for (int i = 1; i <= p.organCount; ++i) {
        std::string &other = p.current()[static_cast<std::size_t>(i)];
        if (i == p.focusOrgan || !isSelected(other) || organType(other) != type || other.size() < end)
            continue;
        bool differs = false;
        for (std::size_t k : changed) {
            differs |= other[k] != after[k];
            other[k] = after[k];
        }
        count += differs ? 1 : 0;
    }
    return count;
}

} // namespace grix
