// Strings, glyph requests, vector strings, digit sets, allocation and object codes.
#include "compiler/CompilerFixture.h"
#include "core/compiler/GlyphTables.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace grix::test {
namespace {

using ::testing::HasSubstr;

// Shared setup. The size table gives bitmaps U0000, U0001 and U0002 the sizes 16x16, 8x12 and 24x8
// that the measuring and allocation tests rely on. The system glyph sets are handed to the tables
// only when asked for.
struct Tables {
    StyleSizeTable sizes;
    SystemGlyphSets system;
    CGlyphTables tables;
    // sizes and system are declared before tables, so they exist when tables takes the reference
    // and the pointer; the sizes are filled in afterwards.
    explicit Tables(bool withSystem = false, int spacing = 4) : tables(spacing, sizes, withSystem ? &system : nullptr) {
        sizes.setCounts(2, 2, 3);
        sizes.setSize(2, 0, {16, 16});
        sizes.setSize(2, 1, {8, 12});
        sizes.setSize(2, 2, {24, 8});
    }
};

TEST(CompileTables, InverseTextsAreTwoStringsSharingGlyphs) {
    Tables t;
    ASSERT_TRUE(t.tables.addString("AB", 0, 8, 16, false, false));
    ASSERT_TRUE(t.tables.addString("AB", 0, 8, 16, true, false));
    // The inverse flag makes a second string, and this repeat of the first call adds nothing, so
    // two strings remain.
    ASSERT_TRUE(t.tables.addString("AB", 0, 8, 16, false, false));
    EXPECT_EQ(t.tables.strings().size(), 2u);
    EXPECT_EQ(t.tables.findString("AB", 0, 8, 16, true, false), 1);
    EXPECT_EQ(t.tables.findString("AB", 1, 8, 16, true, false), 0); // absent
    ASSERT_TRUE(t.tables.requestTextGlyphs("AB", 0, 8, 16, false));
    ASSERT_TRUE(t.tables.requestTextGlyphs("AB", 0, 8, 16, false));
    // Requests are kept per glyph, not per call: asking twice for "AB" leaves just A and B.
    EXPECT_EQ(t.tables.requests().size(), 2u);
}

TEST(CompileTables, BitmapOnlyTextsIgnoreFontAndSize) {
    Tables t;
    // A text made only of bitmap tags is stored with font and width zeroed, so a second add with
    // another font and size merges with it, and findString matches it under any font and size.
    ASSERT_TRUE(t.tables.addString("<i>U0001</i><i>U0000</i>", 1, 8, 16, false, false));
    ASSERT_TRUE(t.tables.addString("<i>U0001</i><i>U0000</i>", 2, 12, 24, false, false));
    ASSERT_EQ(t.tables.strings().size(), 1u);
    EXPECT_EQ(t.tables.strings()[0].font, 0);
    EXPECT_EQ(t.tables.strings()[0].width, 0);
    EXPECT_EQ(t.tables.findString("<i>U0001</i><i>U0000</i>", 3, 4, 4, false, false), 0);
    // An empty text is stored as a single space.
    EXPECT_TRUE(t.tables.addString("", 0, 8, 16, false, false));
    EXPECT_EQ(t.tables.strings()[1].text, " ");
}

TEST(CompileTables, MeasuresOfTexts) {
    Tables t;
    // Two characters at 8 dots plus U0002, which is 24 wide: 16 + 24.
    EXPECT_EQ(t.tables.textWidth("ab<i>U0002</i>", 8), 16 + 24);
    // A stray closing tag is measured as four plain characters, so with "a" it is 5 x 8 = 40.
    EXPECT_EQ(t.tables.textWidth("</i>a", 8), 40);
    EXPECT_EQ(t.tables.textHeight("<i>U0001</i>", 16), 12); // tags alone: the bitmap's height
    // The taller of text and bitmap wins: 16 against U0001's 12. In the next line, 10 rounds up to
    // 12 but U0000 is 16.
    EXPECT_EQ(t.tables.textHeight("a<i>U0001</i>", 16), 16);
    EXPECT_EQ(t.tables.textHeight("a<i>U0000</i>", 10), 16);
    EXPECT_EQ(t.tables.textHeight("a", 10), 12); // rounded up
    // Objects: characters (a double-byte one counts once), a tag counts one.
    EXPECT_EQ(t.tables.objectCount(std::string(30, 'a')), 30);
    EXPECT_EQ(t.tables.objectCount(std::string(29, 'a') + "<i>U0000</i>"), 30);
    // Two double-byte characters and one single one make three objects.
    EXPECT_EQ(t.tables.objectCount(gbk("温度") + "a"), 3);
}

TEST(CompileTables, ObjectLimitOfThirty) {
    struct Case {
        std::string text;
        bool ok;
    };
    const Case cases[] = {
        {std::string(31, 'a'), false}, {std::string(30, 'a'), true}, {std::string(29, 'a') + "<i>U0000</i>", true}};
    for (const Case &c : cases) {
        CompilerFixture f;
        f.project.screen.canvasWidth = 1024; // wide enough to pass the display check
        std::string &r = f.add(OrganType::StaticInfo, 0, 0);
        // At 4 dots a character, even 31 characters need only 124 dots, so only the object limit
        // decides.
        setField(r, textAttr::charWidth, 4);
        setStaticText(r, c.text);
        std::string log = f.log();
        // The message must be missing exactly for the cases marked ok.
        EXPECT_EQ(log.find("错误:画面 1 元件 1 的长度不能超过 30 个单字符、双字符或位图!\r\n") == std::string::npos,
                  c.ok)
            << c.text << "\n"
            << log;
    }
}

TEST(CompileTables, DigitSetsAreSharedBySize) {
    Tables t;
    ASSERT_TRUE(t.tables.addDigitSet(0, 8, 16));
    // Font 1 at the same size joins the same library, and the repeated font-0 set adds nothing.
    ASSERT_TRUE(t.tables.addDigitSet(1, 8, 16));
    ASSERT_TRUE(t.tables.addDigitSet(0, 8, 16));
    ASSERT_TRUE(t.tables.addDigitSet(0, 6, 14)); // rounds up to the same size
    ASSERT_EQ(t.tables.fixedLibraries().size(), 1u);
    const FixedLibrary &lib = t.tables.fixedLibraries()[0];
    // Two fonts of 28 glyphs each: index 16 holds "0.", 27 holds "-", and font 1 starts at 28.
    EXPECT_EQ(lib.glyphs.size(), 56u);
    EXPECT_EQ(lib.glyphs[16].text, "0.");
    EXPECT_EQ(lib.glyphs[27].text, "-");
    EXPECT_EQ(lib.glyphs[28].font, 1);
    // In these codes the high byte is the library and the low byte the glyph index. Font 1's "0"
    // is glyph 28 (0x1C). Font 0's inverse "-" is glyph 27 (0x1B), with 0x20 added to the high
    // byte.
    EXPECT_EQ(t.tables.objectCode("0", 1, 8, 16, false), "001C");
    EXPECT_EQ(t.tables.objectCode("-", 0, 8, 16, true), "201B");
}

TEST(CompileTables, SixteenSizeCombinationsAtMost) {
    CompilerFixture f;
    f.project.screen.canvasWidth = 1024;
    f.project.screen.canvasHeight = 1024;
    for (int i = 0; i < 17; ++i)
        f.addDisplay(0, 0, 0, 4 + 4 * (i % 8), 4 + 4 * (i / 8));
    std::string log = f.log();
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 5) << log;
    EXPECT_THAT(log, HasSubstr("寄存器元件的显示尺寸的不同组合不能超过16种!\r\n检查出 1 处错误!\r\n"));
}

TEST(CompileTables, VectorTextsAreSlicedIntoEightDotColumns) {
    Tables t;
    // Five characters at 4 dots make 20 dots, sliced into 8, 8 and 4.
    ASSERT_TRUE(t.tables.registerVector("abcde", 1, 4, 8, false));
    ASSERT_TRUE(t.tables.registerVector("abcde", 1, 4, 8, true)); // copies the slices
    // "xy" is 8 dots, so one slice, numbered on after the earlier three: V0003.
    ASSERT_TRUE(t.tables.registerVector("xy", 1, 4, 8, false));
    const auto &v = t.tables.vectorStrings();
    ASSERT_EQ(v.size(), 3u);
    ASSERT_EQ(v[0].slices.size(), 3u);
    EXPECT_EQ(v[0].slices[0].name, "V0000");
    EXPECT_EQ(v[0].slices[1].width, 8);
    EXPECT_EQ(v[0].slices[2].width, 4);
    // The inverse copy keeps the slice names of the first registration.
    EXPECT_EQ(v[1].slices[2].name, "V0002");
    EXPECT_EQ(v[2].slices[0].name, "V0003");
    // As a string, a vector text is stored as the tags of its slices.
    ASSERT_TRUE(t.tables.addString("abcde", 1, 4, 8, true, true));
    EXPECT_EQ(t.tables.strings()[0].text, "<i>V0000</i><i>V0001</i><i>V0002</i>");
    ASSERT_TRUE(t.tables.requestTextGlyphs("abcde", 1, 4, 8, true));
    // One request per slice; the last is the 4-wide slice at height 8.
    ASSERT_EQ(t.tables.requests().size(), 3u);
    EXPECT_EQ(t.tables.requests()[2].width, 4);
    EXPECT_EQ(t.tables.requests()[2].height, 8);
}

TEST(CompileTables, AllocationFillsLargestClassesFirst) {
    Tables t;
    ASSERT_TRUE(t.tables.requestTextGlyphs("ab", 0, 8, 16, false));
    // Double-byte characters are requested at twice the width, 16x16, three of them.
    ASSERT_TRUE(t.tables.requestTextGlyphs(gbk("温度压"), 0, 8, 16, false)); // 16 x 16
    ASSERT_TRUE(t.tables.requestGlyph("U0002", 0, 0, 0));
    ASSERT_TRUE(t.tables.allocate());
    const auto &libs = t.tables.fixedLibraries();
    ASSERT_EQ(libs.size(), 3u);
    // Libraries are ordered by request count: three 16x16, two 8x16, one 24x8.
    EXPECT_EQ(libs[0].width, 16); // three requests
    EXPECT_EQ(libs[1].width, 8);  // two
    EXPECT_EQ(libs[2].width, 24); // one
    // "度" is glyph 1 of library 0. The inverse "b" is glyph 1 of library 1, plus 0x20. U0002 sits
    // alone in library 2. "c" was never requested and gets 0000.
    EXPECT_EQ(t.tables.objectCode(gbk("度"), 0, 16, 16, false), "0001");
    EXPECT_EQ(t.tables.objectCode("b", 0, 8, 16, true), "2101");
    EXPECT_EQ(t.tables.objectCode("U0002", 0, 0, 0, false), "0200");
    EXPECT_EQ(t.tables.objectCode("c", 0, 8, 16, false), "0000");
}

TEST(CompileTables, SizesBeyondSixteenLibrariesEndInACustomLibrary) {
    Tables t;
    for (int i = 0; i < 16; ++i)
        ASSERT_TRUE(t.tables.addDigitSet(0, 4 + 4 * (i % 8), 4 + 4 * (i / 8)));
    ASSERT_TRUE(t.tables.requestGlyph("x", 0, 8, 12));
    // allocate reports failure but still places the glyph in a custom library, whose codes carry
    // 0x10 in the high byte.
    EXPECT_FALSE(t.tables.allocate());
    ASSERT_EQ(t.tables.customLibraries().size(), 1u);
    EXPECT_EQ(t.tables.objectCode("x", 0, 8, 12, false), "1000");
}

TEST(CompileTables, SystemGlyphSetsServeMatchingRequests) {
    Tables t(true);
    t.system.sets[0] = {3, 8, 16, {{0, "A"}, {1, "B"}}};
    ASSERT_TRUE(t.tables.requestTextGlyphs("AB", 0, 8, 16, false));
    ASSERT_TRUE(t.tables.allocate());
    ASSERT_EQ(t.tables.fixedLibraries().size(), 1u); // "B" of font 0 is not in the set
    EXPECT_EQ(t.tables.fixedLibraries()[0].glyphs.size(), 1u);
    // A glyph from system set 3 gets 0x43 in the high byte, or 0x63 when inverse. "B" falls to
    // fixed library 0, glyph 0.
    EXPECT_EQ(t.tables.objectCode("A", 0, 8, 16, false), "4300");
    EXPECT_EQ(t.tables.objectCode("A", 0, 8, 16, true), "6300");
    EXPECT_EQ(t.tables.objectCode("B", 0, 8, 16, false), "0000");
}

TEST(CompileTables, AlarmTextsArePaddedToOneWidth) {
    CompilerFixture f;
    // Widths 40, 32 and 24 dots at cw 8.
    f.project.alarmSettings = "03"
                              "2"
                              "0010"
                              "00"
                              "08"
                              "10"
                              "05abcde"
                              "04abcd"
                              "03abc";
    // The widest alarm text has five characters, so the listing shows "abcd" padded with one space
    // and "abc" with two.
    CCompiler &c = f.run();
    ASSERT_TRUE(c.succeeded()) << c.log().utf8();
    // The listing names each string with its padded text.
    for (const char *line : {"0号字符串对象(abcde)", "1号字符串对象(abcd )", "2号字符串对象(abc  )"})
        EXPECT_NE(c.listing().find(gbk(line)), std::string::npos) << line;
}

} // namespace
} // namespace grix::test

namespace grix::test {
namespace {

TEST(CompileTables, VectorStringsAreMadeOfTheirSlices) {
    CompilerFixture f;
    // The vector and reverse flags together produce an inverse vector string in the compiled
    // image.
    f.addText(0, 0, "abcde", 4, 8, textAttr::kVector | textAttr::kReverse);
    CCompiler &c = f.run();
    ASSERT_TRUE(c.succeeded()) << c.log().utf8();
    std::string img = c.image();
    // The word at 164 gives the string table's offset. The table's first word is the string count,
    // the next is the offset from there to the object codes, and the one after that is the slice
    // count.
    int strings = static_cast<int>(word(img, 164));
    ASSERT_EQ(word(img, strings), 1u);
    EXPECT_EQ(word(img, strings + 4), 3u); // three slices
    int objects = strings + static_cast<int>(word(img, strings + 2));
    // Slices of 8, 8 and 4 dots at height 8: the two 8-wide ones fill the
    // largest class (library 0); the key bitmaps requested earlier come next
    // on the tie, so the half slice gets library 3.
    EXPECT_EQ(word(img, objects), 0x2000u);
    EXPECT_EQ(word(img, objects + 2), 0x2001u);
    EXPECT_EQ(word(img, objects + 4), 0x2300u);
}

} // namespace
} // namespace grix::test
