/*
 * Checks the system library file format byte by byte and how it is read back, refused and loaded.
 * A small two-item library from sample() is formatted, compared with hand-built bytes and parsed
 * back into an equal value. Damaged, foreign and truncated inputs must fail to parse, and the
 * writer must refuse values that do not fit the fixed-width fields. The last test writes a file
 * and loads single items into a SystemGlyphSets, checking which slots are filled, emptied or left
 * alone.
 */
#include "core/libraries/SystemLibrary.h"
#include "core/text/Gbk.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace grix;
using grix::test::spit;
using grix::test::TempDir;

namespace {

// Splits chars into one glyph per character: a GBK lead byte starts a two-byte glyph, any other
// byte is a glyph of its own. For example, gbk("温度") gives two glyphs of two bytes each. Every
// glyph gets the same code byte.
SystemGlyphSet set(int number, int w, int h, std::uint8_t code, const std::string &chars) {
    SystemGlyphSet s;
    s.number = number;
    s.width = w;
    s.height = h;
    for (std::size_t i = 0; i < chars.size();) {
        std::size_t len = isGbkLeadByte(static_cast<unsigned char>(chars[i])) ? 2 : 1;
        s.glyphs.push_back({code, chars.substr(i, len)});
        i += len;
    }
    return s;
}

// The first item holds two sets, of two glyphs and of one glyph. The second item holds one set of
// two GBK glyphs, so both text widths appear in the bytes.
SystemLibrary sample() {
    SystemLibrary lib;
    lib.items.push_back({1, gbk("标准字库"), {set(0, 8, 16, 0, "AB"), set(1, 6, 8, 0, "0")}});
    lib.items.push_back({513, "second", {set(3, 16, 16, 1, gbk("温度"))}});
    return lib;
}

} // namespace

TEST(SystemLibraryFile, ExactBytesAndRoundTrip) {
    auto bytes = formatSystemLibrary(sample());
    ASSERT_TRUE(bytes.ok()) << bytes.message();
    // The header is 64 bytes: the eight letters and 56 NULs.
    std::string header = std::string("SLM FILE") + std::string(56, '\0');
    ASSERT_GE(bytes->size(), 66u);
    EXPECT_EQ(bytes->substr(0, 64), header);
    EXPECT_EQ(bytes->substr(64, 4), std::string("\x02\x00\x01\x00", 4)); // 2 items, version 1
    // Item 1: name (64), 2 sets; set 0: number, width, height, count, then
    // glyphs of code byte + 3-byte NUL-terminated text.
    std::size_t set0 = 68 + 64;
    // The name field starts at byte 68. Four GBK characters take 8 bytes, and the rest of the
    // 64-byte field is NUL.
    EXPECT_EQ(bytes->substr(set0 - 64, 8), gbk("标准字库"));
    // Read as: set count 2, then number 0, width 8, height 16 and glyph count 2, then code 0 with
    // "A" and code 0 with "B".
    EXPECT_EQ(bytes->substr(set0, 1 + 4 + 8), std::string("\x02\x00\x08\x10\x02\x00"
                                                          "A\0\0\x00"
                                                          "B\0\0",
                                                          13));
    // Each item is a 2-byte field, a 64-byte name and a 1-byte set count. Each set is a 4-byte
    // head plus 4 bytes a glyph. That gives 66 + 87 + 79 = 232 bytes.
    EXPECT_EQ(bytes->size(), 64u + 2 + (2 + 64 + 1 + 4 + 8 + 4 + 4) + (2 + 64 + 1 + 4 + 8));

    auto back = parseSystemLibrary(*bytes);
    ASSERT_TRUE(back.ok()) << back.message();
    EXPECT_EQ(*back, sample());

    // A header followed by a zero item count is a valid, empty library.
    auto empty = parseSystemLibrary(header + std::string(2, '\0'));
    ASSERT_TRUE(empty.ok());
    EXPECT_TRUE(empty->items.empty());
}

TEST(SystemLibraryFile, ForeignAndDamagedFilesAreRefused) {
    std::string good = *formatSystemLibrary(sample());
    // The bare eight letters, without the rest of the 64-byte header, are not taken for a header.
    EXPECT_FALSE(hasSystemLibraryHeader("SLM FILE"));
    std::string foreign = good;
    foreign[3] = 'X';
    EXPECT_FALSE(parseSystemLibrary(foreign).ok());
    std::string longer = good;
    longer[8] = 'S'; // "SLM FILES" is another text
    EXPECT_FALSE(parseSystemLibrary(longer).ok());
    std::string trailing = good;
    // Byte 20 lies in the NUL padding after the header text, so changing it leaves the file valid.
    trailing[20] = 'x'; // bytes after the NUL do not matter
    EXPECT_TRUE(parseSystemLibrary(trailing).ok());
    // Every proper prefix must be refused, including the empty string and the 66 bytes that
    // promise two items but hold none.
    for (std::size_t cut = 0; cut < good.size(); ++cut)
        EXPECT_FALSE(parseSystemLibrary(good.substr(0, cut)).ok()) << cut;
}

TEST(SystemLibraryFile, WriterRefusesWhatTheFormatCannotHold) {
    auto refused = [](auto change) {
        SystemLibrary lib = sample();
        change(lib);
        return !formatSystemLibrary(lib).ok();
    };
    // A 64-byte name leaves no room for the terminating NUL, while 63 bytes fit.
    EXPECT_TRUE(refused([](SystemLibrary &l) { l.items[0].name = std::string(64, 'n'); }));
    EXPECT_FALSE(refused([](SystemLibrary &l) { l.items[0].name = std::string(63, 'n'); }));
    // Glyph text must be exactly one character: two single-byte characters are refused, and so is
    // none.
    EXPECT_TRUE(refused([](SystemLibrary &l) { l.items[0].sets[0].glyphs[0].text = "AB"; }));
    EXPECT_TRUE(refused([](SystemLibrary &l) { l.items[0].sets[0].glyphs[0].text = ""; }));
    // 256 glyphs, 255 more than width 256 or a version of 70000, overflow the counts and sizes
    // stored in the fixed fields.
    EXPECT_TRUE(refused([](SystemLibrary &l) { l.items[0].sets[0].glyphs.resize(256, {0, "A"}); }));
    EXPECT_TRUE(refused([](SystemLibrary &l) { l.items[0].sets[0].width = 256; }));
    EXPECT_TRUE(refused([](SystemLibrary &l) { l.items[0].version = 70000; }));
}

TEST(SystemLibraryFile, LoadingAnItem) {
    TempDir dir;
    const std::string path = dir.file("GRIX.slm");
    SystemLibrary lib = sample();
    // A third item with more sets than the download dialog holds.
    SystemLibraryItem many{7, "many", {}};
    // Set i holds the single letter 'a' + i, so slot 15 can be checked for 'p'.
    for (int i = 0; i < 18; ++i)
        many.sets.push_back(set(i % 16, 8, 16, 0, std::string(1, static_cast<char>('a' + i))));
    lib.items.push_back(many);
    ASSERT_TRUE(writeSystemLibrary(path, lib).ok());

    SystemGlyphSets sets;
    // Item 1's only set carries number 3 yet lands in slot 0, so sets are placed in order, not by
    // number. Slot 1 is emptied.
    ASSERT_TRUE(loadSystemItem(path, 1, sets).ok());
    EXPECT_EQ(sets.sets[0], lib.items[1].sets[0]);
    EXPECT_EQ(sets.sets[1].count(), 0);

    // Only the low byte of the index counts; earlier sets are cleared.
    ASSERT_TRUE(loadSystemItem(path, 256, sets).ok());
    EXPECT_EQ(sets.sets[0], lib.items[0].sets[0]);
    EXPECT_EQ(sets.sets[1], lib.items[0].sets[1]);

    ASSERT_TRUE(loadSystemItem(path, 2, sets).ok());
    EXPECT_EQ(sets.sets[15].glyphs[0].text, "p");

    // Index 5 is past the three items: the load succeeds and every slot is emptied.
    ASSERT_TRUE(loadSystemItem(path, 5, sets).ok());
    for (const auto &s : sets.sets)
        EXPECT_EQ(s.count(), 0);

    // A missing or foreign file leaves the sets as they are.
    ASSERT_TRUE(loadSystemItem(path, 0, sets).ok());
    // Eighty bytes are long enough to hold a header but carry the wrong text.
    spit(dir.file("foreign.slm"), std::string(80, 'x'));
    EXPECT_FALSE(loadSystemItem(dir.file("foreign.slm"), 0, sets).ok());
    EXPECT_FALSE(loadSystemItem(dir.file("missing.slm"), 0, sets).ok());
    EXPECT_EQ(sets.sets[0], lib.items[0].sets[0]);
}
