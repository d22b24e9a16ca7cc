/*
 * Checks GBK conversion in both directions and cutting text at byte limits without splitting
 * characters. Also checks the hex formatters and the readers and writers that work on fixed
 * offsets inside records.
 */
#include "core/text/Fields.h"
#include "core/text/Gbk.h"

#include <gtest/gtest.h>

using namespace grix;

TEST(Gbk, ConvertsBothWaysAndRefusesWhatDoesNotConvert) {
    auto g = utf8ToGbk("画面描述");
    ASSERT_TRUE(g.ok());
    EXPECT_EQ(*g, "\xbb\xad\xc3\xe6\xc3\xe8\xca\xf6");
    EXPECT_EQ(*gbkToUtf8(*g), "画面描述");
    EXPECT_EQ(*utf8ToGbk("∧"), "\xa1\xc4");

    auto bad = gbkToUtf8("ab\xff\x01");
    ASSERT_FALSE(bad.ok());
    // The first byte that fails to convert is at offset 2, and the error message must include it.
    EXPECT_NE(bad.message().find("2"), std::string::npos) << "the message names the offset";
    EXPECT_FALSE(gbkToUtf8("ab\xb0").ok()) << "a lone lead byte at the end is not dropped";
    EXPECT_FALSE(utf8ToGbk("\xF0\x9F\x98\x80").ok()) << "an emoji has no GBK form";
    EXPECT_EQ(gbkToUtf8Lossy("a\xff"), "a\xEF\xBF\xBD");
}

TEST(Gbk, CutsAtByteLimitsWithoutSplittingACharacter) {
    const std::string text = gbk("ab画面c"); // a b [2] [2] c = 7 bytes
    struct Case {
        std::size_t limit;
        std::size_t expected;
    } cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 2}, {4, 4}, {5, 4}, {6, 6}, {7, 7}, {100, 7}};
    for (auto c : cases)
        EXPECT_EQ(gbkCutLength(text, c.limit), c.expected) << "limit " << c.limit;
    EXPECT_EQ(gbkCut(text, 5), gbk("ab画"));
    // A lead byte with no trail byte is dropped from the cut.
    EXPECT_EQ(gbkCutLength("a\xb0", 2), 1u) << "a truncated double-byte character is not kept";
    EXPECT_EQ(gbkCharCount(text), 5u);
}

TEST(Fields, HexFormatters) {
    EXPECT_EQ(hex2(0), "00");
    EXPECT_EQ(hex2(15), "0f");
    EXPECT_EQ(hex2(16), "10");
    EXPECT_EQ(hex2(255), "ff");
    EXPECT_EQ(hex4(0), "0000");
    EXPECT_EQ(hex4(0xabcd), "abcd");
    // Values outside 0..0xffff give an empty string instead of a wrong-width field.
    EXPECT_EQ(hex4(0x10000), "");
    EXPECT_EQ(hex4(-1), "");
    EXPECT_EQ(hex8(-128), "ffffff80");
    EXPECT_EQ(hex8(127), "0000007f");
    EXPECT_EQ(hex8(INT32_MIN), "80000000");
    EXPECT_EQ(pad8("7f"), "0000007f");
    // Longer input is returned unchanged, never truncated.
    EXPECT_EQ(pad8("123456789"), "123456789");
}

TEST(Fields, ReadersStayInsideShortRecords) {
    const std::string rec = "0102ff";
    EXPECT_EQ(field(rec, 4, 2), "ff");
    // A field running past the end is clipped to the bytes that exist.
    EXPECT_EQ(field(rec, 5, 4), "f");
    EXPECT_EQ(field(rec, 6, 2), "");
    EXPECT_EQ(field(rec, 600, 2), "");
    EXPECT_EQ(hexField(rec, 4, 2), 255);
    EXPECT_EQ(hexField(rec, 10, 2), 0) << "a field beyond the record reads as 0";
    EXPECT_EQ(hexField("1g", 0, 2), 1) << "digits stop at the first non-digit";
    EXPECT_EQ(decField("0999902", 1, 4), 9999);
    EXPECT_EQ(hex8Field("ffffff80", 0), -128);
    EXPECT_EQ(hex8Field("7f", 0), 127);
}

TEST(Fields, ReplaceFieldInPlaceAndPastTheEnd) {
    std::string rec = "0102000800";
    replaceField(rec, 4, 4, "0010");
    EXPECT_EQ(rec, "0102001000");
    // A two-byte GBK character replaces two bytes, so the record length stays 10.
    replaceField(rec, 8, 2, gbk("画"));
    EXPECT_EQ(rec.size(), 10u);
    std::string shortRec = "01";
    // The short record is padded with '0' up to offset 4 before writing, so "01" becomes "0100ab".
    replaceField(shortRec, 4, 2, "ab");
    EXPECT_EQ(shortRec, "0100ab");
}
