#pragma once
// Bookkeeping shared by the style dialogs: list rows, description edits and
// the window a preview box shows of a style larger than itself.
#include "core/styles/StyleLibrary.h"

#include <array>
#include <string>
#include <string_view>

namespace grix {

// The preview boxes are 120 x 120 dots.
constexpr int kStylePreviewSize = 120;

// One dimension of a style in a preview box: where it starts in the box,
// where the shown part starts in the style, and how many dots are shown.
struct PreviewSpan {
    int boxStart = 0;
    int styleStart = 0;
    int length = 0;
    bool operator==(const PreviewSpan &) const = default;
};

// A style that fits is centred and shown whole; a larger one shows a box-wide
// window starting at `offset` (clamped).
PreviewSpan previewSpan(int size, int offset, int box = kStylePreviewSize);
// The offset kept between 0 and size - box (0 when the style fits).
int clampPreviewOffset(int size, int offset, int box = kStylePreviewSize);

// The three cells of a style's list row (GBK): " L0000", " 16X12", " text".
std::array<std::string, 3> styleRowCells(StyleKind kind, int index, std::string_view record,
                                         std::string_view description);

// A description cut back to 65 bytes without leaving half a double-byte
// character.
std::string cutStyleDescription(std::string_view gbkText);

// Removes the description of a deleted style: the later ones move up and the
// kind's count shrinks by one. Out-of-range indexes change nothing.
bool removeStyleDescription(StyleIndex &index, StyleKind kind, int row);

} // namespace grix
