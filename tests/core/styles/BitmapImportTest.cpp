/*
 * Checks convertBitmap, which turns the bytes of a BMP file into a style record text, and
 * importBitmap, which does the same for a file on disk. Test files are built by makeBmp from a
 * BmpSpec. Records are read back either with parseStyleRecord, into packed row bytes, or with
 * decodeStyleRecord, into an image queried dot by dot. For colour depths each pixel is classed
 * light or dark by isLightPixel, and light dots become set bits. Refused files are checked by
 * their exact message.
 */
#include "core/styles/BitmapImport.h"
#include "BmpBuilder.h"
#include "core/styles/StyleRecord.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace grix;
using grix::test::BmpSpec;
using grix::test::makeBmp;
using grix::test::rows24;

namespace {

// Each int is stored as one char, so values from 128 to 255 keep their byte value.
std::string bytes(std::initializer_list<int> v) {
    std::string s;
    for (int b : v)
        s.push_back(static_cast<char>(b));
    return s;
}

// Two lower-case hex digits per byte, high nibble first.
std::string hexOf(const std::vector<std::uint8_t> &data) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (auto b : data) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// Converts and parses. A failure at either step is reported and an empty bitmap is returned, so
// the comparison that follows fails rather than reading a missing result.
StyleBitmap converted(const std::string &file) {
    auto record = convertBitmap(file);
    EXPECT_TRUE(record.ok()) << record.message();
    if (!record)
        return {};
    auto bitmap = parseStyleRecord(*record);
    EXPECT_TRUE(bitmap.ok()) << bitmap.message();
    return bitmap ? *bitmap : StyleBitmap{};
}

// Colours as 0xRRGGBB, the form rows24 takes.
constexpr std::uint32_t kWhite = 0xffffff, kBlack = 0, kRed = 0xff0000, kGreen = 0x00ff00, kBlue = 0x0000ff;

} // namespace

// The case comments are the weighted sums 0.299 R + 0.587 G + 0.144 B. The sum is capped at 255
// and truncated, and 128 or more is light, so 127.966 is dark and 128.553 is light.
TEST(BitmapImport, GreyValueUsesTheBlueWeightOfThePanel) {
    struct Case {
        int r, g, b;
        bool light;
    } cases[] = {
        {0, 0, 255, false},                         // 36.72
        {0, 255, 0, true},                          // 149.685
        {255, 0, 0, false},                         // 76.245
        {255, 255, 255, true},                      // 262.65, capped at 255
        {124, 124, 124, false},                     // 127.72: truncated, dark
        {125, 125, 125, true},                      // 128.75
        {0, 0, 0, false},       {0, 218, 0, false}, // 127.966
        {0, 219, 0, true},                          // 128.553
    };
    for (const Case &c : cases)
        EXPECT_EQ(isLightPixel(c.r, c.g, c.b), c.light) << c.r << "," << c.g << "," << c.b;
}

TEST(BitmapImport, TwentyFourBitRowsArePackedBottomUpWithPaddingRules) {
    // Width 3: source rows of 9 data bytes and 3 padding bytes.
    BmpSpec spec;
    spec.width = 3;
    spec.height = 2;
    spec.pixels = rows24(3, {{kWhite, kBlack, kGreen}, {kBlue, kWhite, kRed}});
    ASSERT_EQ(spec.pixels.size(), 24u);
    // Converted rows are 4 bytes each: one byte of dots with its unused low bits set, then three
    // zero bytes.
    StyleBitmap bmp = converted(makeBmp(spec));
    EXPECT_EQ(bmp.width, 3);
    EXPECT_EQ(bmp.height, 2);
    // Row 0 (the file's first, the picture's lowest): light, dark, light, then
    // five set low bits: 1010 0000 | 0001 1111 = 0xbf. Row 1: 0101 1111 = 0x5f.
    EXPECT_EQ(hexOf(bmp.bytes), "bf0000005f000000");

    // Width 10: one full byte and the two high bits of the next, whose six low
    // bits are set; two zero bytes of padding follow.
    BmpSpec wide;
    wide.width = 10;
    wide.height = 1;
    std::vector<std::uint32_t> row(10, kWhite);
    // Pixels 1 and 9 are dark. The first byte reads 1011 1111, and the second holds 10 followed by
    // six set bits; both are 0xbf.
    row[1] = kBlack;
    row[9] = kBlack;
    wide.pixels = rows24(10, {row});
    EXPECT_EQ(hexOf(converted(makeBmp(wide)).bytes), "bfbf0000");
}

TEST(BitmapImport, RecordSizesAtTheLimits) {
    BmpSpec one;
    one.pixels = rows24(1, {{kWhite}});
    auto record = convertBitmap(makeBmp(one));
    ASSERT_TRUE(record.ok());
    // The 1 x 1 record is width 0001, height 0001, byte count 0004, then the data in hex. One
    // light dot plus seven set padding bits make ff.
    EXPECT_EQ(*record, "000100010004ff000000\n");

    BmpSpec big;
    big.width = 256;
    big.height = 256;
    big.bitCount = 1;
    // Palette entry 0 is black and entry 1 is white.
    big.palette = bytes({0, 0, 0, 0, 255, 255, 255, 0});
    // At 1 bit, 256 dots fill exactly 32 bytes per row, so no padding is needed.
    big.pixels.assign(32 * 256, '\x5a');
    record = convertBitmap(makeBmp(big));
    ASSERT_TRUE(record.ok());
    // 256 is 0100 in hex for both sides, and the 8192 data bytes are 2000.
    EXPECT_EQ(record->substr(0, 12), "010001002000");
    // Twelve header characters, two per data byte, and the closing newline.
    EXPECT_EQ(record->size(), 12u + 2 * 8192 + 1);
}

TEST(BitmapImport, PaletteAndPackedDepths) {
    // Two-entry palettes that say black is white must not matter at 1 bit.
    BmpSpec mono;
    mono.width = 5;
    mono.height = 1;
    mono.bitCount = 1;
    // At 1 bit the file's bytes pass through as they stand, padding included, whatever the palette
    // says. Index 0 is white here, yet 0xa8 comes through unchanged.
    mono.palette = bytes({255, 255, 255, 0, 0, 0, 0, 0});
    mono.pixels = bytes({0xa8, 0x01, 0x02, 0x03});
    EXPECT_EQ(hexOf(converted(makeBmp(mono)).bytes), "a8010203");

    // 4 bits: palette 0 black, 1 white, 2 pure blue, 3 pure green; index 9 is
    // beyond the four entries in use and reads as black.
    BmpSpec nibble;
    nibble.width = 5;
    nibble.height = 1;
    nibble.bitCount = 4;
    // Only four palette entries are read. Each is stored blue, green, red, then a spare byte.
    nibble.coloursUsed = 4;
    nibble.palette = bytes({0, 0, 0, 0, 255, 255, 255, 0, 255, 0, 0, 0, 0, 255, 0, 0});
    nibble.pixels = bytes({0x12, 0x39, 0x10, 0x00}); // 1,2,3,9,1 then padding
    // light, dark, light, dark, light -> 1010 1 + 111 set = 0xaf
    EXPECT_EQ(hexOf(converted(makeBmp(nibble)).bytes), "af000000");

    // 8 bits with colours-used 0: a full 256-entry palette.
    BmpSpec byte8;
    byte8.width = 2;
    byte8.height = 1;
    byte8.bitCount = 8;
    for (int i = 0; i < 256; ++i)
        byte8.palette += bytes({i, i, i, 0});
    byte8.pixels = bytes({200, 100, 0, 0});
    // Grey 200 sums to 206 and is light; grey 100 sums to 103 and is dark. 10 plus six set bits is
    // 0xbf.
    EXPECT_EQ(hexOf(converted(makeBmp(byte8)).bytes), "bf000000");

    // 32 bits: blue, green, red, unused.
    BmpSpec quad;
    quad.width = 2;
    quad.height = 1;
    quad.bitCount = 32;
    quad.pixels = bytes({0, 255, 0, 0, 255, 0, 0, 0});
    // Green is light and blue is dark, giving 0xbf again.
    EXPECT_EQ(hexOf(converted(makeBmp(quad)).bytes), "bf000000");
}

TEST(BitmapImport, SixteenBitLayouts) {
    // Two pixels: pure green in 5-5-5 is 0x03e0, in 5-6-5 0x07e0.
    auto pixels = [](int first, int second) { return bytes({first & 0xff, first >> 8, second & 0xff, second >> 8}); };
    struct Case {
        const char *what;
        std::uint32_t compression;
        std::vector<std::uint32_t> masks;
        std::string pixels;
        const char *expected;
    } cases[] = {
        {"plain 5-5-5", 0, {}, pixels(0x03e0, 0x001f), "bf000000"},
        {"bit fields 5-5-5", 3, {0x7c00, 0x03e0, 0x001f}, pixels(0x03e0, 0x7c00), "bf000000"},
        // 0x03e0 is full green in 5-5-5 but green 31 of 63 in 5-6-5: dark.
        {"bit fields 5-6-5", 3, {0xf800, 0x07e0, 0x001f}, pixels(0x07e0, 0x03e0), "bf000000"},
        {"other mask leaves the bitmap clear", 3, {0x0f00, 0x00f0, 0x000f}, pixels(0xffff, 0xffff), "00000000"},
        {"alpha bit fields leave it clear", 6, {0x7c00, 0x03e0, 0x001f}, pixels(0xffff, 0xffff), "00000000"},
    };
    // The cases with other masks or compression 6 still convert, but the bitmap comes out all
    // zero, padding bits included.
    for (const Case &c : cases) {
        BmpSpec spec;
        spec.width = 2;
        spec.height = 1;
        spec.bitCount = 16;
        spec.compression = c.compression;
        spec.masks = c.masks;
        spec.pixels = c.pixels;
        EXPECT_EQ(hexOf(converted(makeBmp(spec)).bytes), c.expected) << c.what;
    }
}

TEST(BitmapImport, RefusedFilesGiveTheirMessage) {
    // Each case changes one field of this valid 2 x 2 file. Damage that is not one of the named
    // unsupported forms gives the shared damaged message, while a PNG signature gives its own.
    BmpSpec ok;
    ok.width = 2;
    ok.height = 2;
    ok.pixels = rows24(2, {{kWhite, kWhite}, {kWhite, kWhite}});
    // Copies the valid spec, applies the change and builds the file.
    auto with = [&](auto change) {
        BmpSpec spec = ok;
        change(spec);
        return makeBmp(spec);
    };
    const std::string damaged = kBitmapDamagedMessage;
    struct Case {
        const char *what;
        std::string file;
        std::string message;
    } cases[] = {
        {"text file", "hello, this is not a picture", damaged},
        {"empty file", "", damaged},
        {"png renamed", std::string("\x89PNG\r\n\x1a\n") + std::string(40, '\0'), kNotBitmapMessage},
        {"257 wide", with([](BmpSpec &s) { s.width = 257; }), bitmapTooLargeMessage()},
        {"257 high", with([](BmpSpec &s) { s.height = 257; }), bitmapTooLargeMessage()},
        {"zero width", with([](BmpSpec &s) { s.width = 0; }), damaged},
        {"pixels cut short", with([](BmpSpec &s) { s.pixels.resize(10); }), damaged},
        {"file size smaller than the pixels", with([](BmpSpec &s) { s.fileSizeOverride = 60; }), damaged},
        {"top-down", with([](BmpSpec &s) { s.height = -2; }),
         "不支持自上而下存储的位图(高度为负)，请另存为普通位图后再导入。"},
        {"two bits", with([](BmpSpec &s) {
             s.bitCount = 2;
             s.palette = std::string(16, '\0');
         }),
         "不支持每像素2位的位图，请另存为单色、16色或256色位图后再导入。"},
        {"run-length 8", with([](BmpSpec &s) {
             s.bitCount = 8;
             s.compression = 1;
             s.palette = std::string(1024, '\0');
         }),
         "不支持压缩格式的位图，请另存为未压缩的位图后再导入。"},
        {"core header",
         std::string("BM") + std::string(12, '\0') + std::string("\x0c\0\0\0", 4) + std::string(40, '\0'),
         "不支持OS/2格式的位图，请另存为Windows位图后再导入。"},
        {"palette larger than the room before the pixels", with([](BmpSpec &s) {
             s.bitCount = 8;
             s.coloursUsed = 200;
             s.palette = std::string(16, '\0');
         }),
         damaged},
    };
    for (const Case &c : cases) {
        auto result = convertBitmap(c.file);
        ASSERT_FALSE(result.ok()) << c.what;
        EXPECT_EQ(result.message(), c.message) << c.what;
    }
    // The too-large message comes from a function, and its text states the 256 x 256 limit.
    EXPECT_EQ(bitmapTooLargeMessage(), "指定位图的尺寸不得大于256X256。");
}

TEST(BitmapImport, EveryCutOfAFileIsRefusedWithoutReadingPastIt) {
    // A valid 7 x 3, 4-bit file with two palette entries. Each row of 7 nibbles pads to 4 bytes,
    // so the 3 rows take the 12 pixel bytes.
    BmpSpec spec;
    spec.width = 7;
    spec.height = 3;
    spec.bitCount = 4;
    spec.coloursUsed = 2;
    spec.palette = bytes({0, 0, 0, 0, 255, 255, 255, 0});
    spec.pixels = std::string(12, '\x10');
    const std::string file = makeBmp(spec);
    ASSERT_TRUE(convertBitmap(file).ok());
    // Every length from 0 up to one byte short of the whole file is refused.
    for (std::size_t cut = 0; cut < file.size(); ++cut) {
        // A copy of exactly `cut` bytes, so a sanitizer sees any read past it.
        std::string prefix = file.substr(0, cut);
        EXPECT_FALSE(convertBitmap(prefix).ok()) << cut;
    }
}

TEST(BitmapImport, ImportReadsFilesAndReportsUnreadableOnes) {
    auto fixture = importBitmap(std::string(GRIX_TEST_DATA) + "/styles/arrow-8x6-24bit.bmp");
    ASSERT_TRUE(fixture.ok()) << fixture.message();
    auto image = decodeStyleRecord(*fixture);
    ASSERT_TRUE(image.ok());
    // The fixture is a dark arrow pointing up on white.
    std::string drawn;
    // Light dots draw as '.' and dark ones as '#', top row first.
    for (int y = 0; y < image->height; ++y) {
        for (int x = 0; x < image->width; ++x)
            drawn += image->light(x, y) ? '.' : '#';
        drawn += '\n';
    }
    EXPECT_EQ(drawn, "...##...\n"
                     "..####..\n"
                     ".######.\n"
                     "...##...\n"
                     "...##...\n"
                     "...##...\n");

    grix::test::TempDir dir;
    // A file that does not exist gives the damaged message, the same as a file whose content is
    // not a bitmap.
    auto missing = importBitmap(dir.file("none.bmp"));
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.message(), kBitmapDamagedMessage);
    auto notImage = importBitmap(std::string(GRIX_TEST_DATA) + "/styles/not-a-picture.bmp");
    ASSERT_FALSE(notImage.ok());
    EXPECT_EQ(notImage.message(), kBitmapDamagedMessage);
}
