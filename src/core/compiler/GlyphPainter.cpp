/*
 * Turns a glyph name from the glyph tables into dots and packs them for the image. paint() chooses
 * the source by the name's shape: style bitmaps by letter and number, vector slices through the
 * tables, and a digit with its point or a one- or two-byte character through the font rasterizer.
 * drawGlyph() then packs that canvas into bands of 8 rows.
 */
#include "core/compiler/GlyphPainter.h"

#include "core/compiler/CompileText.h"
#include "core/styles/StyleRecord.h"

namespace grix {

namespace {

bool isNamedBitmap(std::string_view t) {
    return t.size() == 5 && (t[0] == 'L' || t[0] == 'H' || t[0] == 'U') && tagStyleNumber(t) >= 0;
}

bool isDigitWithPoint(std::string_view t) { return t.size() == 2 && t[0] >= '0' && t[0] <= '9' && t[1] == '.'; }

} // namespace

DotCanvas CGlyphPainter::paint(std::string_view text, int font, int width, int height) {
    DotCanvas canvas(width, height);
    if (isNamedBitmap(text)) {
        int kind = text[0] == 'L' ? kStyleLamp : text[0] == 'H' ? kStyleFunctionKey : kStyleCustom;
        int n = tagStyleNumber(text);
        if (n < styles_.count(kind)) {
            // Style bitmaps are bottom-aligned and only their dark dots become ink: a 16-row
            // bitmap on a 24-row canvas fills rows 8 to 23. A number past the loaded styles leaves
            // the canvas blank.
            auto bm = decodeStyleRecord(styles_.records[static_cast<std::size_t>(kind)][static_cast<std::size_t>(n)]);
            int top = bm ? height - bm->height : 0; // bottom rows meet
            for (int y = 0; bm && y < bm->height; ++y)
                for (int x = 0; x < bm->width; ++x)
                    if (!bm->light(x, y))
                        canvas.set(x, top + y);
        }
    } else if (text.size() == 5 && text[0] == 'V') {
        const VectorString *v = nullptr;
        int place = 0;
        // A 'V' name is one 8-column slice of a vector string: the whole string is drawn shifted
        // left 8 columns per place, so place 2 shows its columns 16 to 23.
        if (tables_.findSlice(text, v, place))
            fonts_.drawText(canvas, v->text, v->font, v->charHeight, v->charWidth, -8 * place, 0);
    } else if (isDigitWithPoint(text)) {
        // The whole digit and a point of its own (docs/glyphs.md); a size
        // without room for both is refused by the compile for a display that
        // shows decimals.
        canvas = fonts_.digitWithPoint(text[0], font, height, width).canvas;
    } else if (text.size() == 2) {
        // A two-byte character spans two cells, so each byte gets half the glyph width.
        fonts_.drawText(canvas, text, font, height, width / 2, 0, 0);
    } else if (text.size() == 1) {
        fonts_.drawText(canvas, text, font, height, width, 0, 0);
    }
    return canvas;
}

int CGlyphPainter::drawGlyph(std::string_view text, int font, int width, int height, unsigned char *dest) {
    DotCanvas canvas = paint(text, font, width, height);
    int w = tables_.roundUp(width);
    // Height rounds up to whole bands: 12 rows make 2 bands, so a glyph w columns wide takes 2 × w
    // bytes.
    int h = (height + 7) / 8 * 8;
    int out = 0;
    for (int band = 0; band < h / 8; ++band)
        for (int x = 0; x < w; ++x) {
            unsigned char byte = 0;
            for (int bit = 0; bit < 8; ++bit) {
                int y = band * 8 + bit;
                bool outside = x >= width || y >= height;
                if (outside || canvas.ink(x, y))
                    byte |= static_cast<unsigned char>(1u << bit);
            }
            dest[out++] = byte;
        }
    return out;
}

} // namespace grix
