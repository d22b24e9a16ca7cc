#pragma once
// The size of an organ on the canvas (window pixels, float) and its rectangle,
// computed from its record, the active screen model and the picture's
// bitmaps. Shared by the canvas, hit testing, alignment and the checks.
#include "core/model/BitmapList.h"
#include "core/model/Project.h"

#include <string>
#include <string_view>
#include <vector>

namespace grix {

constexpr int kMissingBitmapDots = 16;

struct OrganExtent {
    float width = 0;
    float height = 0;
};

struct OrganRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// One piece of an info text: plain text, or a bitmap tag "<i>U...</i>" whose
// name is "U...". A closing tag before any opening tag stays plain text, as
// does an opening tag that is never closed.
struct InfoPiece {
    bool isBitmap = false;
    std::string text; // the plain bytes, or the bitmap name
};
std::vector<InfoPiece> splitInfoText(std::string_view text);
bool hasBitmapTag(std::string_view text);

// v raised to the next multiple of spacing (spacing <= 0: unchanged).
int alignUp(int v, int spacing);

OrganExtent organExtent(std::string_view record, const ActiveScreen &screen, const BitmapList &bitmaps);
OrganRect organRect(std::string_view record, const ActiveScreen &screen, const BitmapList &bitmaps);

// The bitmap names an organ needs in the picture's list (lamp styles, the
// key's style, user bitmaps of info texts), without repeats.
std::vector<std::string> organBitmapNames(std::string_view record, const ActiveScreen &screen);
// Bitmap name of a key style number: "H" and four digits.
std::string keyBitmapName(int style);

// Fits a candidate pixel position v of an organ of pixel size `size` into a
// canvas of `limit` pixels: 0 below 0, flush with the far edge when it would
// cross it, else snapped down to the minSpacing grid in pixels.
float fitPosition(float v, int size, int limit, int minSpacing, float scale);

} // namespace grix
