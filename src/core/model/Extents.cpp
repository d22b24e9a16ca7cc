/*
 * Measures organs on the canvas from their records. Info texts are split into plain bytes and
 * bitmap tags, and each piece is sized in dots from the character width or from the picture's
 * bitmaps. Those sizes are raised to the minSpacing grid and then scaled to window pixels.
 * organExtent feeds organRect. organBitmapNames lists the same bitmaps that the sizes read, and
 * fitPosition places a sized organ inside the canvas. A bitmap absent from the list counts as a
 * kMissingBitmapDots square, so a missing bitmap never makes an organ measure zero.
 */
#include "core/model/Extents.h"

#include "core/model/Organs.h"

#include <algorithm>
#include <cstdio>

namespace grix {

namespace {

constexpr std::string_view kOpenTag = "<i>U";
constexpr std::string_view kCloseTag = "</i>";

struct TextMeasure {
    int widthDots = 0; // Σ segment bytes × cw + Σ tag widths aligned up, not aligned
    int tagHeight = 0; // largest tag height aligned up (0 without tags)
    bool hasTag = false;
    bool hasPlain = false;
};

struct BitmapSize {
    int width;
    int height;
};

// Looks the name up in the picture's list. An absent name yields a kMissingBitmapDots square (16 x
// 16) instead of zero.
BitmapSize bitmapSize(const BitmapList &bitmaps, std::string_view name) {
    const int i = bitmaps.find(name);
    if (i < 0)
        return {kMissingBitmapDots, kMissingBitmapDots};
    return {bitmaps.width(i), bitmaps.height(i)};
}

// Plain bytes take cw dots each, and tags take their width aligned up; the total is left unaligned
// for the caller. Example: "AB<i>U1</i>" with cw 8, spacing 8 and a 12 x 20 bitmap gives 16 + 16 =
// 32 dots wide and tagHeight 24.
TextMeasure measureText(std::string_view text, int cw, int spacing, const BitmapList &bitmaps) {
    TextMeasure m;
    const std::string blank = " ";
    // An empty text is measured as one blank, so it still has one character's width and counts as
    // plain.
    for (const InfoPiece &piece : splitInfoText(text.empty() ? std::string_view(blank) : text)) {
        if (piece.isBitmap) {
            const BitmapSize size = bitmapSize(bitmaps, piece.text);
            m.widthDots += alignUp(size.width, spacing);
            m.tagHeight = std::max(m.tagHeight, alignUp(size.height, spacing));
            m.hasTag = true;
        } else if (!piece.text.empty()) {
            m.widthDots += static_cast<int>(piece.text.size()) * cw;
            m.hasPlain = true;
        }
    }
    return m;
}

float px(int dots, float scale) { return static_cast<float>(dots) * scale; }

} // namespace

// Walks the text one closing tag at a time. Each pass finds the first opening and the first
// closing tag, then drops everything through that closing tag.
std::vector<InfoPiece> splitInfoText(std::string_view text) {
    std::vector<InfoPiece> out;
    while (!text.empty()) {
        const std::size_t a = text.find(kOpenTag);
        const std::size_t b = text.find(kCloseTag);
        // Without both tags nothing more can be split. The rest, including an opening tag that is
        // never closed, becomes one plain piece below.
        if (a == std::string_view::npos || b == std::string_view::npos)
            break;
        // The opening tag comes first. The text before it is plain, and the name runs from the "U"
        // (three bytes past the tag start) up to the closing tag.
        if (a < b) {
            if (a > 0)
                out.push_back({false, std::string(text.substr(0, a))});
            out.push_back({true, std::string(text.substr(a + 3, b - a - 3))});
        } else {
            out.push_back({false, std::string(text.substr(0, b + kCloseTag.size()))});
        }
        text.remove_prefix(b + kCloseTag.size());
    }
    if (!text.empty())
        out.push_back({false, std::string(text)});
    return out;
}

bool hasBitmapTag(std::string_view text) {
    for (const InfoPiece &p : splitInfoText(text))
        if (p.isBitmap)
            return true;
    return false;
}

// Example: alignUp(10, 8) is 16 and alignUp(-5, 4) is -4, because in C++ the remainder of a
// negative value is negative.
int alignUp(int v, int spacing) {
    if (spacing <= 0 || v % spacing == 0)
        return v;
    if (v < 0)
        return v - v % spacing;
    return v + spacing - v % spacing;
}

// The style is clamped to 0..9999, so the name always fits the buffer; style 7 gives "H0007".
std::string keyBitmapName(int style) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "H%04d", std::clamp(style, 0, 9999));
    return buf;
}

namespace {
// The key field indexes the screen's key styles. An index below 0, or at or past keyCount or
// kMaxKeys, gives -1, which callers treat as no style.
int keyStyleOf(std::string_view record, const ActiveScreen &screen) {
    const int key = getField(record, functionKey::keyIndex);
    if (key < 0 || key >= screen.keyCount || key >= kMaxKeys)
        return -1;
    return screen.keyStyle[static_cast<std::size_t>(key)];
}
} // namespace

// Dot sizes are raised to the minSpacing grid before scaling, except for data displays and graphs,
// whose sizes are used as they are.
OrganExtent organExtent(std::string_view record, const ActiveScreen &screen, const BitmapList &bitmaps) {
    const float scale = screen.scale;
    const int spacing = screen.minSpacing;
    const int cw = getField(record, textAttr::charWidth);
    const int ch = getField(record, textAttr::charHeight);
    switch (static_cast<OrganType>(organType(record))) {
    case OrganType::StaticInfo: {
        const TextMeasure m = measureText(staticText(record), cw, spacing, bitmaps);
        // With plain text the height is at least one aligned character. A text made only of tags
        // is as high as its tallest tag.
        const int h = m.hasPlain ? std::max(alignUp(ch, spacing), m.tagHeight) : m.tagHeight;
        return {px(alignUp(m.widthDots, spacing), scale), px(h, scale)};
    }
    case OrganType::DynamicInfo: {
        int widest = 0;
        int height = 0;
        bool anyTag = false;
        // The width is that of the widest state. The height counts only states with tags, and
        // falls back to one aligned character when no state has any.
        for (int s = 0; s < dynamicInfo::kStateCount; ++s) {
            const TextMeasure m = measureText(stateText(record, s), cw, spacing, bitmaps);
            widest = std::max(widest, m.widthDots);
            if (m.hasTag) {
                anyTag = true;
                height = std::max(height, m.hasPlain ? std::max(m.tagHeight, alignUp(ch, spacing)) : m.tagHeight);
            }
        }
        return {px(alignUp(widest, spacing), scale), px(anyTag ? height : alignUp(ch, spacing), scale)};
    }
    case OrganType::DataDisplay: {
        const int digits = getField(record, dataDisplay::digits);
        const int decimals = getField(record, dataDisplay::decimals);
        // Example: 3 digits, 3 decimals and display mode 0 give 5 characters. Any other
        // combination gives digits plus one.
        const bool leadingZero = getField(record, dataDisplay::displayMode) == 0 && decimals != 0 && decimals == digits;
        const int n = digits + (leadingZero ? 2 : 1);
        return {static_cast<float>(n) * (static_cast<float>(cw) * scale), px(ch, scale)};
    }
    case OrganType::FunctionKey: {
        // A key without a valid style measures as a missing bitmap.
        const int style = keyStyleOf(record, screen);
        const BitmapSize size =
            style < 0 ? BitmapSize{kMissingBitmapDots, kMissingBitmapDots} : bitmapSize(bitmaps, keyBitmapName(style));
        return {px(alignUp(size.width, spacing), scale), px(alignUp(size.height, spacing), scale)};
    }
    case OrganType::IndicatorLamp: {
        // The lamp takes the larger of its two state bitmaps in each direction, so one rectangle
        // holds both states.
        const BitmapSize s0 = bitmapSize(bitmaps, lampBitmapName(record, 0));
        const BitmapSize s1 = bitmapSize(bitmaps, lampBitmapName(record, 1));
        return {px(alignUp(std::max(s0.width, s1.width), spacing), scale),
                px(alignUp(std::max(s0.height, s1.height), spacing), scale)};
    }
    case OrganType::BarGraph:
    case OrganType::TrendGraph:
        return {px(getField(record, graph::width), scale), px(getField(record, graph::height), scale)};
    // Unknown types have a zero extent.
    default:
        return {};
    }
}

// Position and size are added in float before truncation. Example: x 3 dots, scale 1.5 and width
// 10 give left 4 and right 14.
OrganRect organRect(std::string_view record, const ActiveScreen &screen, const BitmapList &bitmaps) {
    const OrganExtent e = organExtent(record, screen, bitmaps);
    const float x = px(getField(record, organ::x), screen.scale);
    const float y = px(getField(record, organ::y), screen.scale);
    return {static_cast<int>(x), static_cast<int>(y), static_cast<int>(x + e.width), static_cast<int>(y + e.height)};
}

// Lists the same bitmaps organExtent reads, each once, in first-seen order. Data displays and
// graphs add none.
std::vector<std::string> organBitmapNames(std::string_view record, const ActiveScreen &screen) {
    std::vector<std::string> names;
    auto addName = [&names](std::string name) {
        if (std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(std::move(name));
    };
    auto addTags = [&](std::string_view text) {
        for (const InfoPiece &p : splitInfoText(text))
            if (p.isBitmap)
                addName(p.text);
    };
    switch (static_cast<OrganType>(organType(record))) {
    case OrganType::StaticInfo:
        addTags(staticText(record));
        break;
    case OrganType::DynamicInfo:
        for (int s = 0; s < dynamicInfo::kStateCount; ++s)
            addTags(stateText(record, s));
        break;
    case OrganType::FunctionKey:
        if (const int style = keyStyleOf(record, screen); style >= 0)
            addName(keyBitmapName(style));
        break;
    case OrganType::IndicatorLamp:
        addName(lampBitmapName(record, 0));
        addName(lampBitmapName(record, 1));
        break;
    default:
        break;
    }
    return names;
}

// Example: minSpacing 8 and scale 2 give a 16-pixel grid, so v 37 snaps to 32. A size larger than
// the canvas skips the far-edge check and is only snapped.
float fitPosition(float v, int size, int limit, int minSpacing, float scale) {
    if (v < 0)
        return 0;
    // A position flush with the far edge is not snapped, so an organ there may sit off the grid.
    if (size <= limit && v + static_cast<float>(size) > static_cast<float>(limit))
        return static_cast<float>(limit - size);
    const int step = static_cast<int>(static_cast<float>(minSpacing) * scale);
    // A step that truncates to zero leaves v unchanged, which avoids a modulo by zero.
    if (step <= 0)
        return v;
    return v - static_cast<float>(static_cast<int>(v) % step);
}

} // namespace grix
