// The download image: layout, field order, lengths, checksum and space check.
#include "compiler/CompilerFixture.h"

#include <gtest/gtest.h>

namespace grix::test {
namespace {

TEST(CompileImage, OnePictureWithOneStaticInfo) {
    CompilerFixture f;
    f.addText(8, 4, "AB");
    CompileOutput out = f.compile();
    ASSERT_EQ(out.errorCount, 0) << gbkToUtf8Lossy(out.logGbk);
    const std::string &img = out.image;
    ASSERT_EQ(static_cast<int>(img.size()), out.imageLength);
    EXPECT_EQ(word(img, 0), static_cast<unsigned>(out.imageLength - 8));
    EXPECT_EQ(img.substr(4, 4), "\x12\x34\x56\x78");
    EXPECT_EQ(word(img, 8), 128u);
    EXPECT_EQ(word(img, 10), 64u);
    EXPECT_EQ(word(img, 12), 3u);
    EXPECT_EQ(word(img, 160), 170u);
    EXPECT_EQ(word(img, 170), 1u);
    EXPECT_EQ(word(img, 172), 4u); // 2 + 2N
    // Statement: type 0, y + height, x, string index; then the end statement.
    EXPECT_EQ(word(img, 174), 0u);
    EXPECT_EQ(word(img, 176), 4u + 16u);
    EXPECT_EQ(word(img, 178), 8u);
    EXPECT_EQ(word(img, 180), 0u);
    EXPECT_EQ(word(img, 182), 0x00FFu);
    EXPECT_EQ(word(img, 162), 184u); // the alarm area follows: 10 bytes of statements
}

} // namespace
} // namespace grix::test
