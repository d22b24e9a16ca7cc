/*
 * Collects, during a compile, the strings a panel shows and the glyphs they need, then gives each
 * glyph a library slot and each string its list of four-hex-digit object codes. A vector string
 * must be registered before its string is added or its glyphs requested, because both look up its
 * slice names; allocate must run before buildStringCodes and objectCode can name glyphs placed in
 * fixed or custom libraries. Every width and height is rounded up to a multiple of minSpacing_
 * before it keys a request or a library, and a double-byte character is keyed at twice the rounded
 * width. Five-character bitmap and slice names match by text alone, while one- and two-byte
 * characters must also match font and size.
 */
#include "core/compiler/GlyphTables.h"

#include "core/compiler/CompileText.h"
#include "core/text/Fields.h"
#include "core/text/Gbk.h"

#include <algorithm>
#include <cstdio>

namespace grix {

namespace {

// Size reported for any style that is out of range, past its kind's count, or has an unreadable
// name.
constexpr DotSize kUnknownStyle{16, 16};
// Kind index of custom styles in StyleSizeTable, used for inline bitmap tags in text.
constexpr int kStyleCustomKind = 2;

// One or two bytes is a single GBK character, which is matched by font and size; longer texts are
// five-character names matched by text only.
bool isCharacterText(std::string_view text) { return text.size() == 1 || text.size() == 2; }

// Maps a bitmap name's first letter to its StyleSizeTable kind; any other letter, including the
// 'V' of vector slices, gives -1.
int styleKindOfLetter(char c) {
    switch (c) {
    case 'L':
        return 0;
    case 'H':
        return 1;
    case 'U':
        return 2;
    default:
        return -1;
    }
}

// Formats a four-character object code: the type character, one hex digit of library number and
// two of glyph index, so type '0', library 3, glyph 26 gives "031A"; larger values are masked to
// fit.
std::string codeText(char type, int library, int glyph) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%c%X%02X", type, library & 0xF, glyph & 0xFF);
    return buf;
}

} // namespace

// Counts are clamped to 0..999 because each kind owns exactly 999 entries of sizes_.
void StyleSizeTable::setCounts(int lamps, int keys, int customs) {
    counts_ = {std::clamp(lamps, 0, 999), std::clamp(keys, 0, 999), std::clamp(customs, 0, 999)};
}

// Out-of-range kinds or indexes are ignored silently; index is not checked against the current
// count, so sizes can be set before setCounts.
void StyleSizeTable::setSize(int kind, int index, DotSize size) {
    if (kind >= 0 && kind < 3 && index >= 0 && index < 999)
        sizes_[static_cast<std::size_t>(kind * 999 + index)] = size;
}

DotSize StyleSizeTable::size(int kind, int index) const {
    // An index within 999 but at or past the kind's count still reads as unknown.
    if (kind < 0 || kind > 2 || index < 0 || index >= counts_[static_cast<std::size_t>(kind)])
        return kUnknownStyle;
    return sizes_[static_cast<std::size_t>(kind * 999 + index)];
}

// Only five-character names are considered; a negative number from tagStyleNumber or an unknown
// letter falls back to 16 x 16.
DotSize StyleSizeTable::sizeOfName(std::string_view name) const {
    if (name.size() != 5)
        return kUnknownStyle;
    int n = tagStyleNumber(name);
    int kind = styleKindOfLetter(name[0]);
    if (n < 0 || kind < 0)
        return kUnknownStyle;
    return size(kind, n);
}

// A minSpacing of zero or less becomes 1, so roundUp never divides by zero.
CGlyphTables::CGlyphTables(int minSpacing, const StyleSizeTable &styles, const SystemGlyphSets *systemSets)
    : minSpacing_(minSpacing > 0 ? minSpacing : 1), styles_(styles), system_(systemSets) {}

// Vector strings and the slice counter survive this; resetVectors clears them separately.
void CGlyphTables::reset() {
    strings_.clear();
    requests_.clear();
    fixed_.clear();
    custom_.clear();
}

void CGlyphTables::resetVectors() {
    vectors_.clear();
    sliceCounter_ = 0;
}

// With minSpacing 8, 13 becomes 16 and 16 stays 16.
int CGlyphTables::roundUp(int v) const { return v % minSpacing_ ? (v / minSpacing_ + 1) * minSpacing_ : v; }

// A tag adds its custom style's rounded width; plain text adds charWidth per byte, so a two-byte
// character counts double. With charWidth 8, minSpacing 8 and a tag 20 wide, "AB" plus the tag
// measures 16 + 24 = 40.
int CGlyphTables::textWidth(std::string_view text, int charWidth) const {
    int w = 0;
    for (const TextPiece &p : splitTags(text)) {
        if (p.tag)
            w += roundUp(styles_.size(kStyleCustomKind, tagStyleNumber(p.bytes)).width);
        else
            w += static_cast<int>(p.bytes.size()) * charWidth;
    }
    return w;
}

// The height is the tallest tag, raised to charHeight when the text has any plain piece, then
// rounded; a text of tags only keeps its tags' height even if shorter than charHeight.
int CGlyphTables::textHeight(std::string_view text, int charHeight) const {
    int h = 0;
    for (const TextPiece &p : splitTags(text))
        if (p.tag)
            h = std::max(h, styles_.size(kStyleCustomKind, tagStyleNumber(p.bytes)).height);
    if (h < charHeight && !isBitmapOnly(text))
        h = charHeight;
    return roundUp(h);
}

// True only when the text is non-empty and every piece is a tag.
bool CGlyphTables::isBitmapOnly(std::string_view text) const {
    if (text.empty())
        return false;
    auto pieces = splitTags(text);
    bool anyTag = false;
    for (const TextPiece &p : pieces) {
        if (!p.tag)
            return false;
        anyTag = true;
    }
    return anyTag;
}

// Starts from the GBK character count and subtracts 11 for each tag naming an existing custom
// style; other tags keep their full count.
int CGlyphTables::objectCount(std::string_view text) const {
    int n = static_cast<int>(gbkCharCount(text));
    for (const TextPiece &p : splitTags(text)) {
        int s = p.tag ? tagStyleNumber(p.bytes) : -1;
        if (p.tag && s >= 0 && s < styles_.count(kStyleCustomKind))
            n -= 11;
    }
    return n;
}

// Builds the identity a string is stored and found under. Empty text becomes a single space, a
// tags-only text drops font and size, and a vector text becomes its "<i>name</i>" slice list,
// empty when no vector string was registered for it.
CGlyphTables::StringKey CGlyphTables::stringKey(std::string_view text, int font, int width, int height,
                                                bool vector) const {
    std::string t = text.empty() ? std::string(" ") : std::string(text);
    if (isBitmapOnly(t))
        return {t, 0, 0, 0};
    if (vector) {
        // The vector string was registered with the same inverse flag; the
        // slice names are the same for both flags.
        const VectorString *v = findVector(t, font, width, height, false);
        if (!v)
            v = findVector(t, font, width, height, true);
        std::string list;
        if (v)
            for (const VectorSlice &s : v->slices)
                list += "<i>" + s.name + "</i>";
        return {list, 0, 0, 0};
    }
    return {t, font, width, height};
}

// Adding an existing string succeeds without a new entry; a tags-only string matches on text and
// inverse alone. Returns false only when a new entry is needed and kMaxStrings are already stored.
bool CGlyphTables::addString(std::string_view text, int font, int width, int height, bool inverse, bool vector) {
    StringKey key = stringKey(text, font, width, height, vector);
    bool bitmapOnly = !vector && isBitmapOnly(key.text);
    for (const StringEntry &e : strings_) {
        if (e.text != key.text || e.inverse != inverse)
            continue;
        if (bitmapOnly || (e.font == key.font && e.width == key.width && e.height == key.height))
            return true;
    }
    if (static_cast<int>(strings_.size()) >= kMaxStrings)
        return false;
    strings_.push_back({key.text, key.font, key.width, key.height, inverse, vector, {}});
    return true;
}

// Same matching as addString; returns the entry's index, or 0 when no entry matches.
int CGlyphTables::findString(std::string_view text, int font, int width, int height, bool inverse, bool vector) const {
    StringKey key = stringKey(text, font, width, height, vector);
    bool bitmapOnly = !vector && isBitmapOnly(key.text);
    for (std::size_t i = 0; i < strings_.size(); ++i) {
        const StringEntry &e = strings_[i];
        if (e.text != key.text || e.inverse != inverse)
            continue;
        if (bitmapOnly || (e.font == key.font && e.width == key.width && e.height == key.height))
            return static_cast<int>(i);
    }
    return 0;
}

DotSize CGlyphTables::styleSize(std::string_view name) const { return styles_.sizeOfName(name); }

// Dedupes by text, and for characters also by font and rounded size, comparing a double-byte
// character against twice the rounded width. Five-character names dedupe by text alone and take
// their size from the given width and height for 'V' slices, or from the style table otherwise,
// with font 0.
bool CGlyphTables::requestGlyph(std::string_view text, int font, int width, int height) {
    int w = roundUp(width);
    int h = roundUp(height);
    for (const GlyphRequest &r : requests_) {
        if (r.text != text)
            continue;
        if (text.size() == 5)
            return true;
        if (r.font == font && r.height == h && r.width == (text.size() == 2 ? 2 * w : w))
            return true;
    }
    if (static_cast<int>(requests_.size()) >= kMaxGlyphRequests)
        return false;
    GlyphRequest r{std::string(text), font, w, h};
    if (text.size() == 5) {
        DotSize s = text[0] == 'V' ? DotSize{width, height} : styleSize(text);
        r = {std::string(text), 0, roundUp(s.width), roundUp(s.height)};
    } else if (text.size() == 2) {
        r.width = 2 * w;
    }
    requests_.push_back(std::move(r));
    return true;
}

// Requests one glyph per character and per tag of the text, or one per slice of its vector string
// at that slice's width and font height. Stops at the first full table and returns false; requests
// already made stay.
bool CGlyphTables::requestTextGlyphs(std::string_view text, int font, int width, int height, bool vector) {
    std::string t = text.empty() ? std::string(" ") : std::string(text);
    if (vector) {
        const VectorString *v = findVector(t, font, width, height, false);
        if (!v)
            v = findVector(t, font, width, height, true);
        if (v)
            for (const VectorSlice &s : v->slices)
                if (!requestGlyph(s.name, v->font, s.width, s.fontHeight))
                    return false;
        return true;
    }
    for (const TextPiece &p : splitTags(t)) {
        if (p.tag) {
            if (!requestGlyph(p.bytes, 0, 0, 0))
                return false;
            continue;
        }
        for (std::string_view c : splitCharacters(p.bytes))
            if (!requestGlyph(c, font, width, height))
                return false;
    }
    return true;
}

const VectorString *CGlyphTables::findVector(std::string_view text, int font, int charWidth, int charHeight,
                                             bool inverse) const {
    for (const VectorString &v : vectors_)
        if (v.text == text && v.font == font && v.charWidth == charWidth && v.charHeight == charHeight &&
            v.inverse == inverse)
            return &v;
    return nullptr;
}

// A string already registered with the other inverse flag is copied with the same slice names, so
// both flags share one set of slice glyphs. Otherwise the rounded text width is cut into 8-dot
// slices with a 4-dot last slice: 3 bytes at charWidth 6 with minSpacing 4 round to 20 dots,
// giving slices of 8, 8 and 4.
bool CGlyphTables::registerVector(std::string_view text, int font, int charWidth, int charHeight, bool inverse) {
    if (findVector(text, font, charWidth, charHeight, inverse))
        return true;
    if (static_cast<int>(vectors_.size()) >= kMaxVectorStrings)
        return false;
    if (const VectorString *other = findVector(text, font, charWidth, charHeight, !inverse)) {
        VectorString copy = *other;
        copy.inverse = inverse;
        vectors_.push_back(std::move(copy));
        return true;
    }
    VectorString v{std::string(text), font, charWidth, charHeight, inverse, {}};
    int width = roundUp(static_cast<int>(text.size()) * charWidth);
    int slices = width / 8 + (width % 8 ? 1 : 0);
    int fontHeight = roundUp(charHeight);
    for (int i = 0; i < slices; ++i) {
        char name[16];
        // Slice names come from a running counter wrapping at 10000, so they stay five characters
        // like bitmap names.
        std::snprintf(name, sizeof name, "V%04d", sliceCounter_++ % 10000);
        bool half = i == slices - 1 && width % 8 != 0;
        v.slices.push_back({name, fontHeight, charWidth, half ? 4 : 8});
    }
    vectors_.push_back(std::move(v));
    return true;
}

// Returns the first vector string holding a slice of that name.
bool CGlyphTables::findSlice(std::string_view name, const VectorString *&string, int &place) const {
    for (const VectorString &v : vectors_)
        for (std::size_t i = 0; i < v.slices.size(); ++i)
            if (v.slices[i].name == name) {
                string = &v;
                place = static_cast<int>(i);
                return true;
            }
    return false;
}

const std::array<const char *, 28> &CGlyphTables::digitSetTexts() {
    static const std::array<const char *, 28> texts = {"0",  "1",  "2",  "3",  "4",  "5",  "6",  "7",  "8",  "9",
                                                       "A",  "B",  "C",  "D",  "E",  "F",  "0.", "1.", "2.", "3.",
                                                       "4.", "5.", "6.", "7.", "8.", "9.", " ",  "-"};
    return texts;
}

// Reuses the fixed library of the rounded size or opens one while fewer than kGlyphLibraries
// exist. When any glyph of this font is already in that library the set is taken as present;
// otherwise all 28 texts are appended in digitSetTexts order.
bool CGlyphTables::addDigitSet(int font, int charWidth, int charHeight) {
    int w = roundUp(charWidth);
    int h = roundUp(charHeight);
    FixedLibrary *lib = nullptr;
    for (FixedLibrary &f : fixed_)
        if (f.width == w && f.height == h) {
            lib = &f;
            break;
        }
    if (!lib) {
        if (static_cast<int>(fixed_.size()) >= kGlyphLibraries)
            return false;
        fixed_.push_back({w, h, {}});
        lib = &fixed_.back();
    }
    for (const LibraryGlyph &g : lib->glyphs)
        if (g.font == font)
            return true;
    for (const char *t : digitSetTexts())
        lib->glyphs.push_back({font, t});
    return true;
}

// A request is served when a system set of the same size holds its text; for a single character
// the glyph's code must also equal the request's font.
bool CGlyphTables::servedBySystem(const GlyphRequest &r) const {
    if (!system_)
        return false;
    for (const SystemGlyphSet &set : system_->sets) {
        if (set.width != r.width || set.height != r.height)
            continue;
        for (const SystemGlyph &g : set.glyphs)
            if (g.text == r.text && (!isCharacterText(r.text) || g.code == r.font))
                return true;
    }
    return false;
}

// Places requests in three passes. Requests a system set serves are skipped, and the rest go into
// the first fixed library of their size with room. Leftovers then open new fixed libraries while
// fewer than kGlyphLibraries exist, each for the size with the most leftovers, earliest size on a
// tie, filled in request order up to kGlyphsPerLibrary. What remains goes into custom libraries.
bool CGlyphTables::allocate() {
    struct SizeClass {
        DotSize size;
        int count = 0;
    };
    std::vector<SizeClass> histogram;
    std::vector<const GlyphRequest *> left;
    for (const GlyphRequest &r : requests_) {
        if (servedBySystem(r))
            continue;
        bool placed = false;
        for (FixedLibrary &lib : fixed_) {
            if (lib.width != r.width || lib.height != r.height ||
                static_cast<int>(lib.glyphs.size()) >= kGlyphsPerLibrary)
                continue;
            bool present = std::any_of(lib.glyphs.begin(), lib.glyphs.end(), [&](const LibraryGlyph &g) {
                return g.text == r.text && (!isCharacterText(r.text) || g.font == r.font);
            });
            if (!present)
                lib.glyphs.push_back({r.font, r.text});
            placed = true;
            break;
        }
        if (placed)
            continue;
        left.push_back(&r);
        DotSize s{r.width, r.height};
        auto it = std::find_if(histogram.begin(), histogram.end(), [&](const SizeClass &c) { return c.size == s; });
        if (it == histogram.end())
            histogram.push_back({s, 1});
        else
            ++it->count;
    }
    while (static_cast<int>(fixed_.size()) < kGlyphLibraries) {
        auto best = histogram.end();
        for (auto it = histogram.begin(); it != histogram.end(); ++it)
            if (it->count > 0 && (best == histogram.end() || it->count > best->count))
                best = it;
        if (best == histogram.end())
            break;
        FixedLibrary lib{best->size.width, best->size.height, {}};
        for (auto &r : left) {
            if (!r || r->width != lib.width || r->height != lib.height)
                continue;
            if (static_cast<int>(lib.glyphs.size()) >= kGlyphsPerLibrary)
                break;
            lib.glyphs.push_back({r->font, r->text});
            // Clearing the pointer marks the request as placed, so later passes skip it.
            r = nullptr;
            --best->count;
        }
        fixed_.push_back(std::move(lib));
    }
    bool anyCustom = false;
    for (const GlyphRequest *r : left) {
        if (!r)
            continue;
        anyCustom = true;
        auto it = std::find_if(custom_.begin(), custom_.end(), [](const std::vector<CustomGlyph> &lib) {
            return static_cast<int>(lib.size()) < kGlyphsPerLibrary;
        });
        if (it == custom_.end()) {
            // When every custom library is full and none can be added, the remaining requests stay
            // unplaced, and the result is still false.
            if (static_cast<int>(custom_.size()) >= kGlyphLibraries)
                break;
            custom_.emplace_back();
            it = custom_.end() - 1;
        }
        it->push_back({r->width, r->height, r->font, r->text});
    }
    return !anyCustom;
}

// Searches fixed libraries, then system sets, then custom libraries, returning the first match
// with type '0', '4' or '1', or '2', '6' or '3' when inverse. Characters must match the rounded
// size and font; names match text anywhere. Anything unmatched is "0000".
std::string CGlyphTables::objectCode(std::string_view text, int font, int width, int height, bool inverse) const {
    int w = roundUp(width);
    int h = roundUp(height);
    bool character = isCharacterText(text);
    for (std::size_t l = 0; l < fixed_.size(); ++l) {
        const FixedLibrary &lib = fixed_[l];
        if (character && (lib.width != w || lib.height != h))
            continue;
        for (std::size_t g = 0; g < lib.glyphs.size(); ++g)
            if (lib.glyphs[g].text == text && (!character || lib.glyphs[g].font == font))
                return codeText(inverse ? '2' : '0', static_cast<int>(l), static_cast<int>(g));
    }
    if (system_) {
        for (const SystemGlyphSet &set : system_->sets) {
            if (character && (set.width != w || set.height != h))
                continue;
            for (std::size_t g = 0; g < set.glyphs.size(); ++g)
                if (set.glyphs[g].text == text && (!character || set.glyphs[g].code == font))
                    return codeText(inverse ? '6' : '4', set.number, static_cast<int>(g));
        }
    }
    for (std::size_t l = 0; l < custom_.size(); ++l) {
        const auto &lib = custom_[l];
        for (std::size_t g = 0; g < lib.size(); ++g)
            if (lib[g].text == text && (!character || (lib[g].font == font && lib[g].width == w && lib[g].height == h)))
                return codeText(inverse ? '3' : '1', static_cast<int>(l), static_cast<int>(g));
    }
    return "0000";
}

void CGlyphTables::buildStringCodes() {
    for (StringEntry &e : strings_) {
        e.codes.clear();
        // A vector entry's text holds only slice names, so each name between "<i>" and "</i>" is
        // looked up as a name; parsing stops at an unclosed tag.
        if (e.vector) {
            // The text is the slice list "<i>V0000</i><i>V0001</i>...".
            std::string_view rest = e.text;
            for (std::size_t open = rest.find("<i>"); open != std::string_view::npos; open = rest.find("<i>")) {
                std::size_t close = rest.find("</i>", open);
                if (close == std::string_view::npos)
                    break;
                e.codes += objectCode(rest.substr(open + 3, close - open - 3), 0, 0, 0, e.inverse);
                rest = rest.substr(close + 4);
            }
            continue;
        }
        for (const TextPiece &p : splitTags(e.text)) {
            if (p.tag) {
                e.codes += objectCode(p.bytes, 0, 0, 0, e.inverse);
                continue;
            }
            for (std::string_view c : splitCharacters(p.bytes))
                // A double-byte glyph is twice the rounded width wide, as it was requested.
                e.codes += objectCode(c, e.font, c.size() == 2 ? 2 * roundUp(e.width) : e.width, e.height, e.inverse);
        }
    }
}

} // namespace grix
