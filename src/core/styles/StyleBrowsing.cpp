/*
 * Small helpers for the style dialogs. previewSpan relies on clampPreviewOffset to place one
 * dimension of a style in a preview box, styleRowCells builds list cells from a record, and the
 * last two helpers trim or remove descriptions.
 */
#include "core/styles/StyleBrowsing.h"

#include "core/styles/StyleRecord.h"
#include "core/text/Gbk.h"

#include <algorithm>

namespace grix {

int clampPreviewOffset(int size, int offset, int box) {
    if (size <= box)
        return 0;
    return std::clamp(offset, 0, size - box);
}

// For size 40 in box 120, the result is {40, 0, 40}. For size 200 with offset 150, the offset is
// clamped to 80, giving {0, 80, 120}. A size of zero or below gives all zeros.
PreviewSpan previewSpan(int size, int offset, int box) {
    if (size <= 0)
        return {};
    if (size <= box)
        return {(box - size) / 2, 0, size};
    return {0, clampPreviewOffset(size, offset, box), box};
}

std::array<std::string, 3> styleRowCells(StyleKind kind, int index, std::string_view record,
                                         std::string_view description) {
    std::string size = " ";
    // A record that does not parse leaves the size cell as a single space.
    if (auto bitmap = parseStyleRecord(record))
        size += std::to_string(bitmap->width) + "X" + std::to_string(bitmap->height);
    return {" " + styleReference(kind, index), size, " " + std::string(description)};
}

std::string cutStyleDescription(std::string_view gbkText) { return gbkCut(gbkText, kMaxStyleDescription); }

bool removeStyleDescription(StyleIndex &index, StyleKind kind, int row) {
    auto &descriptions = index.of(kind);
    if (row < 0 || row >= static_cast<int>(descriptions.size()))
        return false;
    descriptions.erase(descriptions.begin() + row);
    return true;
}

} // namespace grix
