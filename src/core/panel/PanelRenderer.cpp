/*
 * Draws the pictures of a download image into dot canvases and encodes a canvas as a grey PNG.
 * Every read goes through ImageReader, whose damaged flag sticks once any read falls off the end.
 * Each render entry point checks the image head, paints, and then fails as a whole if the flag is
 * set. Painter reads the offsets of the fixed glyph table and the string table once, then draws
 * each statement by organ type. It turns object codes into glyphs from the image or from system
 * glyph sets, and takes register values, edits and trend samples from a PanelSource.
 */
#include "core/panel/PanelRenderer.h"

#include "core/model/Organs.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

namespace grix {

namespace {

// Bounds-checked big-endian reads of the image; a read past the end yields 0
// and marks the image damaged.
struct ImageReader {
    std::span<const std::uint8_t> data;
    // mutable lets the const reads that Painter and the render functions share set the flag. It
    // never resets, so callers check it once after drawing.
    mutable bool damaged = false;
    unsigned u8(std::size_t at) const {
        if (at >= data.size()) {
            damaged = true;
            return 0;
        }
        return data[at];
    }
    // Two u8 reads, so a 16-bit read that straddles the end marks the image damaged and yields 0
    // for the missing byte.
    unsigned u16(std::size_t at) const { return u8(at) << 8 | u8(at + 1); }
    // 32-bit values are stored low half first, each half big-endian.
    std::int32_t i32(std::size_t at) const { return static_cast<std::int32_t>(u16(at) | u16(at + 2) << 16); }
};

// Dots off the canvas are dropped, so callers may draw partly outside it.
void put(DotCanvas &c, int x, int y, bool ink) {
    if (x >= 0 && y >= 0 && x < c.width && y < c.height)
        c.dots[static_cast<std::size_t>(y) * static_cast<std::size_t>(c.width) + static_cast<std::size_t>(x)] = ink;
}

// The rectangle is half-open, [left, right) by [top, bottom). It is clipped to the canvas first,
// and an empty or inverted one draws nothing.
void fillRect(DotCanvas &c, int left, int top, int right, int bottom, bool ink) {
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, c.width);
    bottom = std::min(bottom, c.height);
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            put(c, x, y, ink);
}

// A line drawn with a 2-dot pen.
void line(DotCanvas &c, int x0, int y0, int x1, int y1) {
    // Bresenham stepping that includes both end points. Each step inks a 2 x 2 block, so the ink
    // reaches one dot right of and below the end point.
    int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1, err = dx + dy;
    for (;;) {
        fillRect(c, x0, y0, x0 + 2, y0 + 2, true);
        if (x0 == x1 && y0 == y1)
            break;
        int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
}

// The 2-dot pen reaches one dot past each point, so the right and bottom lines sit at right - 2
// and bottom - 2. For example, outline(0, 0, 10, 10) inks columns and rows 0 to 9 only, inside [0,
// 10).
void outline(DotCanvas &c, int left, int top, int right, int bottom) {
    line(c, left, top, right - 2, top);
    line(c, right - 2, top, right - 2, bottom - 2);
    line(c, right - 2, bottom - 2, left, bottom - 2);
    line(c, left, bottom - 2, left, top);
}

class Painter {
public:
    // At 166 and 164 the head holds the offsets of the fixed glyph table and the string table.
    // Each table starts with its entry count, and at most 16 fixed libraries are used.
    Painter(const ImageReader &img, const PanelSource &source, const SystemGlyphSets *system)
        : img_(img), source_(source), system_(system) {
        fixedAt_ = img.u16(166);
        fixedCount_ = std::min(img.u16(fixedAt_), 16u);
        stringsAt_ = img.u16(164);
        stringCount_ = img.u16(stringsAt_);
    }

    // Draws the glyph of an object code with its bottom row on `bottom`;
    // returns its width (0 for an unknown code). `invert` shows it inverse
    // once more (an edit cursor).
    int glyph(unsigned code, int x, int bottom, DotCanvas &c, bool invert = false) {
        DotCanvas g = glyphCanvas(code);
        // Object codes of types 2 and 6 are stored inverse. An edit cursor flips that once more,
        // so an inverse glyph under the cursor shows plainly.
        bool inverse = ((code >> 12) == 2 || (code >> 12) == 6) != invert;
        for (int gy = 0; gy < g.height; ++gy)
            for (int gx = 0; gx < g.width; ++gx)
                put(c, x + gx, bottom - g.height + gy, g.ink(gx, gy) != inverse);
        return g.width;
    }

    // The dots of a glyph as stored (not inverted); 0 x 0 for an unknown code.
    DotCanvas glyphCanvas(unsigned code) {
        // An object code splits into a type in bits 12 to 15, a library in bits 8 to 11 and an
        // index in bits 0 to 7. Types 0 and 2 come from the image's fixed libraries, and types 4
        // and 6 come from the system glyph sets.
        unsigned type = code >> 12, lib = (code >> 8) & 0xF, index = code & 0xFF;
        DotCanvas g(0, 0);
        if (type == 0 || type == 2) {
            if (lib >= fixedCount_)
                return g;
            // Each library entry is 6 bytes: the glyph data offset from fixedAt_, the glyph count,
            // then the height and width bytes. A zero width or height, or an index past the count,
            // gives the empty 0 x 0 canvas.
            std::size_t entry = fixedAt_ + 2 + 6 * lib;
            unsigned count = img_.u16(entry + 2);
            int h = static_cast<int>(img_.u8(entry + 4)), w = static_cast<int>(img_.u8(entry + 5));
            if (index >= count || w == 0 || h == 0)
                return g;
            // Glyph data runs in bands of 8 rows, one byte per column per band, with bit n of a
            // byte giving row 8 * b + n. For example, a 6 x 12 glyph has 2 bands and takes 12
            // bytes, so index 3 starts 36 bytes into the library.
            int bands = (h + 7) / 8;
            std::size_t at = fixedAt_ + img_.u16(entry) + static_cast<std::size_t>(index) * w * bands;
            g = DotCanvas(w, h);
            for (int b = 0; b < bands; ++b)
                for (int gx = 0; gx < w; ++gx) {
                    unsigned byte = img_.u8(at + static_cast<std::size_t>(b * w + gx));
                    for (int n = 0; n < 8; ++n)
                        if (byte >> n & 1)
                            g.set(gx, 8 * b + n);
                }
        } else if ((type == 4 || type == 6) && system_) {
            // The first set with a matching number and at least one glyph is used. Without system
            // sets, or for any other type, the empty canvas is returned.
            const SystemGlyphSet *set = nullptr;
            for (const auto &s : system_->sets)
                if (s.number == static_cast<int>(lib) && s.count() > 0) {
                    set = &s;
                    break;
                }
            if (!set || index >= static_cast<unsigned>(set->count()))
                return g;
            const SystemGlyph &sg = set->glyphs[index];
            g = DotCanvas(set->width, set->height);
            // The rasteriser is created on the first system glyph and then reused for every later
            // glyph this painter draws.
            if (!fonts_)
                fonts_ = std::make_unique<CFontRasterizer>();
            // A two-byte glyph text is drawn at half the cell width, and a one-byte text at the
            // full width.
            int fontWidth = sg.text.size() == 2 ? set->width / 2 : set->width;
            fonts_->drawText(g, sg.text, sg.code, set->height, fontWidth, 0, 0);
        }
        return g;
    }

    // The object codes of a string of the string library.
    std::vector<unsigned> stringCodes(unsigned index) const {
        std::vector<unsigned> codes;
        if (index >= stringCount_)
            return codes;
        // Each string entry is 4 bytes, an offset from stringsAt_ and a code count. The codes are
        // 16-bit values. The loop stops once the image is damaged, so a damaged count of up to
        // 65535 adds no run of zero codes.
        std::size_t entry = stringsAt_ + 2 + 4 * static_cast<std::size_t>(index);
        std::size_t at = stringsAt_ + img_.u16(entry);
        unsigned count = img_.u16(entry + 2);
        for (unsigned i = 0; i < count && !img_.damaged; ++i)
            codes.push_back(img_.u16(at + 2 * i));
        return codes;
    }

    // The glyphs are laid out left to right on one baseline. An unknown code has width 0 and takes
    // no room.
    void string(unsigned index, int x, int bottom, DotCanvas &c) {
        for (unsigned code : stringCodes(index))
            x += glyph(code, x, bottom, c);
    }

    // Height of the tallest glyph of a string.
    int stringHeight(unsigned index) {
        int h = 0;
        for (unsigned code : stringCodes(index))
            h = std::max(h, glyphCanvas(code).height);
        return h;
    }

    bool value(std::size_t statement, unsigned reg, std::int64_t &out) const {
        return source_.value(statement, reg, out);
    }

    void dataDisplay(std::size_t s, int x, int bottom, DotCanvas &c) {
        // Byte s+6 holds the digit count in its high nibble and the decimal count in its low
        // nibble. Flag 0x20 selects hex and 0x40 selects signed. The register is at s+8, and the
        // glyph code of '0' is at s+10.
        int digits = static_cast<int>(img_.u8(s + 6) >> 4), decimals = static_cast<int>(img_.u8(s + 6) & 0xF);
        unsigned flags = img_.u8(s + 7);
        bool hex = flags & 0x20, isSigned = flags & 0x40;
        unsigned zero = img_.u16(s + 10);
        std::int64_t v = 0;
        bool known = value(s, img_.u16(s + 8), v);
        // For example, 4 digits without a value show 1234. The digit count is clamped to 1 through
        // 10 before the substring is taken.
        if (!known) // the editor's sample: the first digits of 1234567890
            v = std::stoll(std::string("1234567890").substr(0, static_cast<std::size_t>(std::clamp(digits, 1, 10))));
        bool point = !hex && decimals > 0 && decimals <= digits;
        int cells = displayCells(digits, decimals, hex);
        std::string text = displayDigits(v, hex);
        // For example, 4 digits, 2 decimals and the value 5 pad "5" to "005" and then to " 005",
        // and cell 1 is dotted, so the display shows " 0.05". Digits 2 and decimals 2 give 3
        // cells, so 7 shows "0.07".
        int minimum = point ? decimals + 1 : 1;
        while (static_cast<int>(text.size()) < std::max(minimum, hex ? digits : 1))
            text.insert(text.begin(), '0');
        if (static_cast<int>(text.size()) > cells)
            text = text.substr(text.size() - static_cast<std::size_t>(cells));
        while (static_cast<int>(text.size()) < cells)
            text.insert(text.begin(), ' ');
        // An unsigned unit scaled onto a range below zero shows its minus too.
        char sign = !hex && (known ? v < 0 : isSigned) ? '-' : ' ';
        const DisplayEdit *edit = source_.edit(s);
        // An active edit replaces the digits, which are padded with '0' to the cell count, and
        // replaces the sign. A cursor of -1 marks the sign cell.
        if (edit) {
            text = edit->digits;
            text.resize(static_cast<std::size_t>(cells), '0');
            sign = edit->negative ? '-' : ' ';
        }
        // The glyph codes that follow the '0' code are offset as follows: 0 to 9 for the digits,
        // 10 to 15 for A to F, 16 to 25 for the dotted digits, 26 for a blank and 27 for a minus.
        auto index = [&](char ch, bool dotted) -> unsigned {
            if (ch == ' ')
                return 26;
            if (ch == '-')
                return 27;
            if (ch >= 'A' && ch <= 'F')
                return 10u + static_cast<unsigned>(ch - 'A');
            return (dotted ? 16u : 0u) + static_cast<unsigned>(ch - '0');
        };
        // The '0' glyph is drawn into a scratch canvas only to learn the cell width. An unknown
        // code draws nothing. The sign takes the first cell, and the digits follow one cell apart.
        int cellWidth = glyph(zero, x, bottom, scratch_);
        if (cellWidth == 0)
            return;
        glyph(zero + index(sign, false), x, bottom, c, edit && edit->cursor < 0);
        for (int i = 0; i < cells; ++i) {
            bool dotted = point && i == cells - decimals - 1;
            char ch = text[static_cast<std::size_t>(i)];
            // A blank in the dotted cell shows as "0." so that the point is never drawn alone.
            if (dotted && ch == ' ')
                ch = '0';
            bool cursor = edit && i == edit->cursor;
            glyph(zero + index(ch, dotted), x + (i + 1) * cellWidth, bottom, c, cursor);
        }
    }

    // Byte s+8 holds the direction bits. Either of 0x30 makes the bar horizontal, 0x20 fills from
    // the left and otherwise it fills from the right. Vertically, 0x40 fills from the top and
    // otherwise it fills from the bottom. The fill fraction defaults to 1/3. For example, a zero
    // of 0, a full scale of 100 and a value of 50 give 0.5, and a width of 41 fills 20 dots.
    void bar(std::size_t s, int x, int bottom, DotCanvas &c) {
        unsigned dirBits = img_.u8(s + 8);
        int w = static_cast<int>(img_.u16(s + 10)), h = static_cast<int>(img_.u16(s + 12));
        int y = bottom - h;
        std::int64_t zero = img_.i32(s + 14), full = img_.i32(s + 18), v = 0;
        double f = 1.0 / 3.0;
        if (value(s, img_.u16(s + 6), v) && full != zero)
            f = std::clamp(static_cast<double>(v - zero) / static_cast<double>(full - zero), 0.0, 1.0);
        fillRect(c, x, y, x + w, y + h, false);
        if (dirBits & 0x30) { // left or right
            outline(c, x + 1, y + 1, x + w, y + h - 6);
            double q = w / 4.0;
            const int at[] = {x + 1, x + static_cast<int>(q), x + static_cast<int>(2 * q), x + static_cast<int>(3 * q),
                              x + w - 1};
            // Five scale ticks sit at the quarter points, and the odd ticks are two dots shorter.
            for (int i = 0; i < 5; ++i)
                line(c, at[i], y + h - 6, at[i], y + h - (i % 2 ? 3 : 1) - 1);
            int span = static_cast<int>(f * (w - 1));
            if (dirBits & 0x20)
                fillRect(c, x + 1, y + 1, x + 1 + span, y + h - 6, true);
            else
                fillRect(c, x + w - span, y + 1, x + w, y + h - 6, true);
        } else {
            outline(c, x + 6, y + 1, x + w, y + h);
            double q = h / 4.0;
            const int at[] = {y + 1, y + static_cast<int>(q), y + static_cast<int>(2 * q), y + static_cast<int>(3 * q),
                              y + h - 1};
            for (int i = 0; i < 5; ++i)
                line(c, x + (i % 2 ? 2 : 0), at[i], x + 3, at[i]);
            int span = static_cast<int>(f * (h - 1));
            if (dirBits & 0x40)
                fillRect(c, x + 6, y + 1, x + w, y + 1 + span, true);
            else
                fillRect(c, x + 6, y + h - span, x + w, y + h, true);
        }
    }

    void trend(std::size_t s, int x, int bottom, DotCanvas &c) {
        int w = static_cast<int>(img_.u16(s + 10)), h = static_cast<int>(img_.u16(s + 12));
        int y = bottom - h;
        fillRect(c, x, y, x + w, y + h, false);
        // The axis is one polyline: an up arrow tip, the vertical axis, the time axis and a right
        // arrow tip. Three ticks mark the quarter heights, and the middle tick is longer.
        const int axes[][2] = {
            {x, y + 6}, {x + 6, y}, {x + 6, y + h - 6}, {x + w - 1, y + h - 6}, {x + w - 6, y + h - 1}};
        for (int i = 0; i + 1 < 5; ++i)
            line(c, axes[i][0], axes[i][1], axes[i + 1][0], axes[i + 1][1]);
        double f = (h - 5) / 4.0;
        line(c, x + 2, y + static_cast<int>(f), x + 4, y + static_cast<int>(f));
        line(c, x + 2, y + static_cast<int>(3 * f), x + 4, y + static_cast<int>(3 * f));
        line(c, x, y + static_cast<int>(2 * f), x + 4, y + static_cast<int>(2 * f));
        if (const std::vector<std::int64_t> *samples = source_.trend(s)) {
            trendSamples(s, x, y, w, h, *samples, c);
            return;
        }
        // A trend shows history the image does not hold: the editor's sample curve.
        double sx = (w - 5) / 3.0, g = (h - 5) / 3.0;
        const int curve[][2] = {{x + 5, y + static_cast<int>(2 * g)},
                                {x + static_cast<int>(sx) + 5, y + static_cast<int>(g)},
                                {x + static_cast<int>(2 * sx) + 5, y + static_cast<int>(2 * g)},
                                {x + w - 1, y + static_cast<int>(g)}};
        for (int i = 0; i + 1 < 4; ++i)
            line(c, curve[i][0], curve[i][1], curve[i + 1][0], curve[i + 1][1]);
    }

    // Samples from the left end of the time axis, one step per sampling
    // interval, scaled between the zero and full scale values.
    void trendSamples(std::size_t s, int x, int y, int w, int h, const std::vector<std::int64_t> &samples,
                      DotCanvas &c) {
        std::int64_t zero = img_.i32(s + 14), full = img_.i32(s + 18);
        // At least 2 points are used, so the step divisor points - 1 is never zero. For example, a
        // width of 100 and 10 points give a step of 91 / 9 dots from x + 7.
        int points = std::max(static_cast<int>(img_.u16(s + 22)), 2);
        int left = x + 7, right = x + w - 2, top = y + 1, base = y + h - 8;
        auto px = [&](std::size_t i) { return left + static_cast<int>(i) * (right - left) / (points - 1); };
        auto py = [&](std::int64_t v) {
            // With equal zero and full scale values every sample sits on the base line. Values
            // outside the scale are clamped to the base or the top.
            double f = full == zero ? 0.0 : static_cast<double>(v - zero) / static_cast<double>(full - zero);
            return base - static_cast<int>(std::lround(std::clamp(f, 0.0, 1.0) * (base - top)));
        };
        for (std::size_t i = 0; i < samples.size(); ++i) {
            // A single sample shows as one 2 x 2 dot. Each further sample is joined to the one
            // before it.
            if (i == 0)
                fillRect(c, px(0), py(samples[0]), px(0) + 2, py(samples[0]) + 2, true);
            else
                line(c, px(i - 1), py(samples[i - 1]), px(i), py(samples[i]));
        }
    }

    void statement(unsigned type, std::size_t s, DotCanvas &c) {
        // Every statement holds its bottom row at s+2 and its x at s+4. The fields after those
        // depend on the organ type.
        int bottom = static_cast<int>(img_.u16(s + 2)), x = static_cast<int>(img_.u16(s + 4));
        std::int64_t v = 0;
        switch (static_cast<OrganType>(type)) {
        case OrganType::StaticInfo:
            string(img_.u16(s + 6), x, bottom, c);
            break;
        case OrganType::DynamicInfo: {
            // The low three bits of the register select one of eight string indexes, stored from
            // s+8. Without a value, state 0 is drawn.
            unsigned state = value(s, img_.u16(s + 6), v) ? static_cast<unsigned>(v) & 7 : 0;
            string(img_.u16(s + 8 + 2 * state), x, bottom, c);
            break;
        }
        case OrganType::DataDisplay:
            dataDisplay(s, x, bottom, c);
            break;
        case OrganType::FunctionKey: {
            if (img_.u8(s + 6) & 0x40)
                break; // an invisible key
            // The key index is checked against the head's key count at 12, which is capped at 64.
            // The key glyph codes follow at 14.
            unsigned key = img_.u16(s + 8);
            if (key < std::min(img_.u16(12), 64u))
                glyph(img_.u16(14 + 2 * key), x, bottom, c);
            break;
        }
        case OrganType::IndicatorLamp: {
            // A missing value draws the glyph at s+8, the same one a value of 0 draws. Any nonzero
            // value draws the glyph at s+10.
            bool on = value(s, img_.u16(s + 6), v) && v != 0;
            glyph(img_.u16(s + (on ? 10 : 8)), x, bottom, c);
            break;
        }
        case OrganType::BarGraph:
            bar(s, x, bottom, c);
            break;
        case OrganType::TrendGraph:
            trend(s, x, bottom, c);
            break;
        default:
            break;
        }
    }

private:
    const ImageReader &img_;
    const PanelSource &source_;
    const SystemGlyphSets *system_;
    std::unique_ptr<CFontRasterizer> fonts_;
    DotCanvas scratch_{256, 256};
    std::size_t fixedAt_ = 0, stringsAt_ = 0;
    unsigned fixedCount_ = 0, stringCount_ = 0;
};

// The byte length of a statement, indexed by organ type. paintPicture adds it to step to the next
// statement.
constexpr std::size_t kStatementSize[] = {8, 24, 28, 18, 12, 22, 26};

// The table-driven CRC-32 that PNG chunks carry, computed from `from` to the end. The table is
// built on the first call.
std::uint32_t crc32(const std::string &bytes, std::size_t from) {
    static const auto table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = from; i < bytes.size(); ++i)
        c = table[(c ^ static_cast<std::uint8_t>(bytes[i])) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

void appendBE32(std::string &out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out += static_cast<char>((v >> shift) & 0xFF);
}

// A PNG chunk: the data length, the type, the data, then a CRC over the type and data only. That
// is why the CRC starts at `start`.
void appendChunk(std::string &png, const char *type, const std::string &data) {
    appendBE32(png, static_cast<std::uint32_t>(data.size()));
    std::size_t start = png.size();
    png += type;
    png += data;
    appendBE32(png, crc32(png, start));
}

} // namespace

// Keys are hex register numbers with an optional 0x or 0X prefix. stoul must consume the whole
// key, and the value must not exceed 0xFFFF. A boolean stores 1 or 0. Anything else that is not an
// integer fails the whole parse.
Result<PanelValues> parsePanelValues(std::string_view json) {
    auto doc = nlohmann::json::parse(json, nullptr, false);
    if (doc.is_discarded() || !doc.is_object())
        return Result<PanelValues>::failure("the values must be a JSON object of hex registers and numbers");
    PanelValues values;
    for (auto it = doc.begin(); it != doc.end(); ++it) {
        std::string key = it.key();
        if (key.rfind("0x", 0) == 0 || key.rfind("0X", 0) == 0)
            key = key.substr(2);
        std::size_t used = 0;
        unsigned long reg = 0;
        try {
            reg = std::stoul(key, &used, 16);
        } catch (const std::exception &) {
            used = 0;
        }
        if (key.empty() || used != key.size() || reg > 0xFFFF)
            return Result<PanelValues>::failure("\"" + it.key() + "\" is not a register (1 to 4 hex digits)");
        if (it->is_boolean())
            values[static_cast<unsigned>(reg)] = it->get<bool>() ? 1 : 0;
        else if (it->is_number_integer())
            values[static_cast<unsigned>(reg)] = it->get<std::int64_t>();
        else
            return Result<PanelValues>::failure("the value of \"" + it.key() + "\" must be an integer or a boolean");
    }
    return values;
}

// A point takes no cell of its own, except when every digit is a decimal, where one extra cell
// holds the leading "0.". For example, 3 digits with 3 decimals give 4 cells.
int displayCells(int digits, int decimals, bool hex) {
    bool point = !hex && decimals > 0 && decimals <= digits;
    return digits + (point && decimals == digits ? 1 : 0);
}

// Decimal shows the magnitude, and the caller draws the sign. Hex shows the low 32 bits, so -1
// gives "FFFFFFFF" and 0 gives "0".
std::string displayDigits(std::int64_t v, bool hex) {
    if (!hex)
        return std::to_string(v < 0 ? -v : v);
    static const char hexDigits[] = "0123456789ABCDEF";
    std::string text;
    for (std::uint64_t u = static_cast<std::uint64_t>(v) & 0xFFFFFFFFu; u != 0; u >>= 4)
        text.insert(text.begin(), hexDigits[u & 0xF]);
    return text.empty() ? "0" : text;
}

bool PanelValuesSource::value(std::size_t, unsigned reg, std::int64_t &out) const {
    auto it = values_.find(reg);
    if (it == values_.end())
        return false;
    out = it->second;
    return true;
}

namespace {

// Checks the head of an image and gives its screen size.
Status checkImage(const ImageReader &img, int &width, int &height) {
    // The head must hold the bytes up to 172, where the picture offset table begins, and carry the
    // user mark at 4 and 6. The screen size is at 8 and 10, and the picture count is at 170.
    if (img.data.size() < 172 || img.u16(4) != 0x1234 || img.u16(6) != 0x5678)
        return Status::failure("not a download image (no user mark 12 34 56 78)");
    width = static_cast<int>(img.u16(8));
    height = static_cast<int>(img.u16(10));
    // Panels have at most 256 x 256 dots and 255 pictures.
    if (width == 0 || height == 0 || width > 256 || height > 256)
        return Status::failure("the image names a screen of " + std::to_string(width) + " x " + std::to_string(height) +
                               " dots");
    if (img.u16(170) > 255)
        return Status::failure("the image names " + std::to_string(img.u16(170)) + " pictures");
    return Status::success();
}

const char *const kDamaged = "the image is damaged: a table points past its end";

void paintPicture(const ImageReader &img, Painter &painter, unsigned p, DotCanvas &canvas) {
    // Picture p's statement offset is stored at 172 + 2p, counted from byte 170. A type beyond the
    // known organ types ends the picture like the end mark does. Painting stops once the image is
    // damaged.
    std::size_t s = 170 + img.u16(172 + 2 * p);
    // Statements up to the end mark 00 FF; at most 255 organs.
    for (int organ = 0; organ < 256 && !img.damaged; ++organ) {
        unsigned type = img.u16(s);
        if (type == 0x00FF || type >= kOrganTypeCount)
            break;
        painter.statement(type, s, canvas);
        s += kStatementSize[type];
    }
}

} // namespace

Result<std::vector<RenderedPicture>> renderImage(std::span<const std::uint8_t> image, const PanelValues &values,
                                                 const SystemGlyphSets *systemGlyphs) {
    ImageReader img{image};
    int width = 0, height = 0;
    if (Status st = checkImage(img, width, height); !st)
        return st;
    PanelValuesSource source(values);
    Painter painter(img, source, systemGlyphs);
    // Every picture shares one painter and one reader. A damaged table anywhere fails the whole
    // result rather than returning the pictures drawn before it.
    unsigned pictures = img.u16(170);
    std::vector<RenderedPicture> out;
    for (unsigned p = 0; p < pictures && !img.damaged; ++p) {
        RenderedPicture picture{static_cast<int>(p + 1), DotCanvas(width, height)};
        paintPicture(img, painter, p, picture.canvas);
        out.push_back(std::move(picture));
    }
    if (img.damaged)
        return Result<std::vector<RenderedPicture>>::failure(kDamaged);
    return out;
}

Result<DotCanvas> renderPicture(std::span<const std::uint8_t> image, int index, const PanelSource &source,
                                const SystemGlyphSets *systemGlyphs) {
    ImageReader img{image};
    int width = 0, height = 0;
    if (Status st = checkImage(img, width, height); !st)
        return st;
    // `index` is zero-based. It must be below the picture count at 170, and the error names it
    // one-based.
    if (index < 0 || static_cast<unsigned>(index) >= img.u16(170))
        return Result<DotCanvas>::failure("the image has no picture " + std::to_string(index + 1));
    Painter painter(img, source, systemGlyphs);
    DotCanvas canvas(width, height);
    paintPicture(img, painter, static_cast<unsigned>(index), canvas);
    if (img.damaged)
        return Result<DotCanvas>::failure(kDamaged);
    return canvas;
}

Result<DotCanvas> renderStringLines(std::span<const std::uint8_t> image, const std::vector<unsigned> &strings,
                                    const SystemGlyphSets *systemGlyphs) {
    ImageReader img{image};
    int width = 0, height = 0;
    if (Status st = checkImage(img, width, height); !st)
        return st;
    PanelValues none;
    PanelValuesSource source(none);
    Painter painter(img, source, systemGlyphs);
    DotCanvas canvas(width, height);
    // The strings are stacked from the top, with each line's bottom at the running sum of the
    // tallest glyph heights. The first line that would pass the screen's bottom ends the stack.
    int bottom = 0;
    for (unsigned index : strings) {
        bottom += painter.stringHeight(index);
        if (bottom > height)
            break;
        painter.string(index, 0, bottom, canvas);
    }
    if (img.damaged)
        return Result<DotCanvas>::failure(kDamaged);
    return canvas;
}

DotCanvas renderGlyph(std::span<const std::uint8_t> image, unsigned code, const SystemGlyphSets *systemGlyphs) {
    ImageReader img{image};
    int width = 0, height = 0;
    // An invalid or damaged image yields the same empty 0 x 0 canvas as an unknown code.
    if (!checkImage(img, width, height))
        return DotCanvas(0, 0);
    PanelValues none;
    PanelValuesSource source(none);
    Painter painter(img, source, systemGlyphs);
    DotCanvas g = painter.glyphCanvas(code);
    return img.damaged ? DotCanvas(0, 0) : g;
}

std::string encodePng(const DotCanvas &canvas, int scale, bool blackOnWhite) {
    // Each canvas dot becomes a scale x scale block of 8-bit grey pixels. Each row is prefixed by
    // filter byte 0. For example, a 128 x 64 canvas at scale 2 gives 256 x 128 pixels and 257 x
    // 128 = 32896 raw bytes.
    scale = std::max(scale, 1);
    std::uint32_t w = static_cast<std::uint32_t>(canvas.width * scale),
                  h = static_cast<std::uint32_t>(canvas.height * scale);
    const char ink = blackOnWhite ? '\x00' : '\x20', paper = blackOnWhite ? '\xFF' : '\xE0';
    std::string raw;
    raw.reserve((w + 1) * h);
    for (std::uint32_t y = 0; y < h; ++y) {
        raw += '\0'; // no filter
        for (std::uint32_t x = 0; x < w; ++x)
            raw += canvas.ink(static_cast<int>(x) / scale, static_cast<int>(y) / scale) ? ink : paper;
    }
    // zlib stream of stored deflate blocks: small pictures need no compressor.
    std::string z = "\x78\x01";
    // The Adler-32 checksum of the raw bytes, which the zlib stream ends with in big-endian order.
    std::uint32_t a = 1, b = 0;
    for (unsigned char ch : raw) {
        a = (a + ch) % 65521;
        b = (b + a) % 65521;
    }
    // Stored blocks hold up to 65535 bytes each. Each block gets a final-block flag byte, the
    // length in little-endian order and its ones' complement. `at == 0` makes sure an empty image
    // still writes one final empty block, after which the loop breaks. For example, 32896 raw
    // bytes fit in one final block.
    for (std::size_t at = 0; at < raw.size() || at == 0; at += 65535) {
        std::size_t n = std::min<std::size_t>(65535, raw.size() - at);
        z += static_cast<char>(at + n >= raw.size() ? 1 : 0);
        z += static_cast<char>(n & 0xFF);
        z += static_cast<char>(n >> 8);
        z += static_cast<char>(~n & 0xFF);
        z += static_cast<char>((~n >> 8) & 0xFF);
        z.append(raw, at, n);
        if (raw.empty())
            break;
    }
    appendBE32(z, b << 16 | a);
    std::string ihdr;
    appendBE32(ihdr, w);
    appendBE32(ihdr, h);
    // Width and height come first, then bit depth 8, colour type 0 (grey), the default compression
    // and filter methods, and no interlace.
    ihdr += std::string("\x08\x00\x00\x00\x00", 5); // 8-bit grey, no interlace
    std::string png = "\x89PNG\r\n\x1a\n";
    appendChunk(png, "IHDR", ihdr);
    appendChunk(png, "IDAT", z);
    appendChunk(png, "IEND", "");
    return png;
}

} // namespace grix
