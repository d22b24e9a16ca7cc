#pragma once
// The tables a compile turns texts into: strings (lists of object codes),
// glyph requests, vector strings, the fixed and custom glyph libraries, and
// the object codes that name glyphs in them. Widths and heights are dots.
#include "core/libraries/SystemLibrary.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace grix {

constexpr int kMaxStrings = 255;
constexpr int kMaxGlyphRequests = 4080;
constexpr int kMaxVectorStrings = 255;
constexpr int kGlyphLibraries = 16;
constexpr int kGlyphsPerLibrary = 255;
constexpr int kMaxStringObjects = 30;

struct DotSize {
    int width = 0;
    int height = 0;
    bool operator==(const DotSize &) const = default;
};

// Width and height of every style: entries 0-998 lamps, 999-1997 function
// keys, 1998-2996 custom styles. A style past its kind's count measures 16 x 16.
class StyleSizeTable {
public:
    void setCounts(int lamps, int keys, int customs);
    void setSize(int kind, int index, DotSize size);
    int count(int kind) const { return counts_[static_cast<std::size_t>(kind)]; }
    DotSize size(int kind, int index) const;
    // Size of a named bitmap "L", "H" or "U" + 4 digits (16 x 16 when unknown).
    DotSize sizeOfName(std::string_view name) const;

private:
    std::array<int, 3> counts_{};
    std::array<DotSize, 2997> sizes_{};
};

struct StringEntry {
    std::string text;
    int font = 0;
    int width = 0;
    int height = 0;
    bool inverse = false;
    bool vector = false;
    std::string codes; // 4 upper-case hex digits per object
};

struct GlyphRequest {
    std::string text;
    int font = 0;
    int width = 0;
    int height = 0;
};

struct VectorSlice {
    std::string name; // "V" + 4 digits
    int fontHeight = 0;
    int fontWidth = 0;
    int width = 0; // 8, or 4 for a last half slice
};

struct VectorString {
    std::string text;
    int font = 0;
    int charWidth = 0;
    int charHeight = 0;
    bool inverse = false;
    std::vector<VectorSlice> slices;
};

struct LibraryGlyph {
    int font = 0;
    std::string text;
};

struct FixedLibrary {
    int width = 0;
    int height = 0;
    std::vector<LibraryGlyph> glyphs;
};

struct CustomGlyph {
    int width = 0;
    int height = 0;
    int font = 0;
    std::string text;
};

class CGlyphTables {
public:
    CGlyphTables(int minSpacing, const StyleSizeTable &styles, const SystemGlyphSets *systemSets);

    void reset();             // strings, requests, fixed and custom libraries
    void resetVectors();      // the vector strings and their slice counter
    int roundUp(int v) const; // to the next multiple of minSpacing
    // Bytes of a glyph dot matrix: width rounded up, height to a multiple of 8.
    int glyphBytes(int width, int height) const { return roundUp(width) * ((height + 7) / 8); }

    // Text measures.
    int textWidth(std::string_view text, int charWidth) const;
    int textHeight(std::string_view text, int charHeight) const;
    int objectCount(std::string_view text) const;
    bool isBitmapOnly(std::string_view text) const;

    // False when the table is full.
    bool addString(std::string_view text, int font, int width, int height, bool inverse, bool vector);
    int findString(std::string_view text, int font, int width, int height, bool inverse, bool vector) const;
    bool requestGlyph(std::string_view text, int font, int width, int height);
    bool requestTextGlyphs(std::string_view text, int font, int width, int height, bool vector);
    bool registerVector(std::string_view text, int font, int charWidth, int charHeight, bool inverse);
    const VectorString *findVector(std::string_view text, int font, int charWidth, int charHeight, bool inverse) const;
    // The vector string and slice place of a slice name, or false.
    bool findSlice(std::string_view name, const VectorString *&string, int &place) const;

    // Digit set of a data display (28 glyphs); false when all 16 fixed
    // libraries are taken by other sizes.
    bool addDigitSet(int font, int charWidth, int charHeight);
    // Places every request in a library; false when any had to go to a custom
    // library.
    bool allocate();
    std::string objectCode(std::string_view text, int font, int width, int height, bool inverse) const;
    void buildStringCodes();

    const std::vector<StringEntry> &strings() const { return strings_; }
    const std::vector<GlyphRequest> &requests() const { return requests_; }
    const std::vector<FixedLibrary> &fixedLibraries() const { return fixed_; }
    const std::vector<std::vector<CustomGlyph>> &customLibraries() const { return custom_; }
    const std::vector<VectorString> &vectorStrings() const { return vectors_; }
    int minSpacing() const { return minSpacing_; }
    const StyleSizeTable &styles() const { return styles_; }

    static const std::array<const char *, 28> &digitSetTexts();

private:
    struct StringKey {
        std::string text;
        int font, width, height;
    };
    StringKey stringKey(std::string_view text, int font, int width, int height, bool vector) const;
    DotSize styleSize(std::string_view name) const;
    bool servedBySystem(const GlyphRequest &r) const;

    int minSpacing_;
    const StyleSizeTable &styles_;
    const SystemGlyphSets *system_;
    std::vector<StringEntry> strings_;
    std::vector<GlyphRequest> requests_;
    std::vector<VectorString> vectors_;
    int sliceCounter_ = 0;
    std::vector<FixedLibrary> fixed_;
    std::vector<std::vector<CustomGlyph>> custom_;
};

} // namespace grix
