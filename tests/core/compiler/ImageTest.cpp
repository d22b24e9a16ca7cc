// The download image: layout, field order, lengths, checksum and space check.
#include "compiler/CompilerFixture.h"
#include "core/compiler/CompilerState.h"
#include "core/settings/ProjectSettings.h"

#include <gtest/gtest.h>

namespace grix::test {
namespace {

// The length word at 0 counts everything after the first 8 bytes (length, checksum and the four
// fixed bytes). Screen width and height sit at 8 and 10, and the key count, 3 for the fixture's
// keys, at 12.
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
    // The word at 160 points to 170, where the picture count (1) lies. Picture 1's statement
    // offset from 170 is at 172: 2 + 2N with N = 1 gives 4, so the statements start at 174.
    EXPECT_EQ(word(img, 160), 170u);
    EXPECT_EQ(word(img, 170), 1u);
    EXPECT_EQ(word(img, 172), 4u); // 2 + 2N
    // Statement: type 0, y + height, x, string index; then the end statement.
    EXPECT_EQ(word(img, 174), 0u);
    // The text's y of 4 plus a character height of 16 gives 20.
    EXPECT_EQ(word(img, 176), 4u + 16u);
    EXPECT_EQ(word(img, 178), 8u);
    EXPECT_EQ(word(img, 180), 0u);
    EXPECT_EQ(word(img, 182), 0x00FFu);
    // One 8-byte statement plus the 2-byte end statement run from 174 to 184, where the alarm area
    // begins.
    EXPECT_EQ(word(img, 162), 184u); // the alarm area follows: 10 bytes of statements
}

} // namespace
} // namespace grix::test

namespace grix::test {
namespace {

std::string bytesAt(const std::string &img, std::size_t at, std::size_t n) { return img.substr(at, n); }

// Statement type 2 begins at 174. Its second word is y 8 plus height 16, which is 24.
TEST(CompileImage, DataDisplayFieldsAndThirtyTwoBitOrder) {
    CompilerFixture f;
    std::string &r = f.addDisplay(4, 8, 0, 8, 16);
    setField(r, dataDisplay::digits, 6);
    setField(r, dataDisplay::decimals, 2);
    setField(r, dataDisplay::displayMode, 1); // HEX of one unit shows 4 digits
    setField(r, dataDisplay::settable, 1);
    setField(r, dataDisplay::isSigned, 1);
    // Ordinal 1 is D because the fixture device lists the read-only T first, at ordinal 0.
    setField(r, dataDisplay::varOrdinal, 1); // D, counted over every byte variable
    setField(r, dataDisplay::address, 0x10);
    setField(r, dataDisplay::inputUpper, -1);
    setField(r, dataDisplay::inputLower, 74565);
    setField(r, dataDisplay::engUpper, 0x7fffffff);
    setField(r, dataDisplay::engLower, -2);
    CompileOutput out = f.compile();
    ASSERT_EQ(out.errorCount, 0) << gbkToUtf8Lossy(out.logGbk);
    const std::string &img = out.image;
    std::size_t st = 174;
    EXPECT_EQ(word(img, st), 2u);
    EXPECT_EQ(word(img, st + 2), 8u + 16u);
    EXPECT_EQ(static_cast<unsigned char>(img[st + 6]), 0x42);
    EXPECT_EQ(static_cast<unsigned char>(img[st + 7]), 0x08 | 0x20 | 0x40);
    // The address 0x10 is ORed with D's encoding 0x84.
    EXPECT_EQ(word(img, st + 8), 0x0010u | 0x0084u);
    EXPECT_EQ(word(img, st + 10), 0x0000u); // "0" is the first glyph of fixed library 0
    EXPECT_EQ(bytesAt(img, st + 12, 4), std::string(4, '\xFF'));
    // The 32-bit values go low word first, each word big-endian. 74565 is 0x00012345, which gives
    // 23 45 then 00 01; 0x7fffffff gives FF FF 7F FF; -2 (0xFFFFFFFE) gives FF FE FF FF.
    EXPECT_EQ(bytesAt(img, st + 16, 4), std::string("\x23\x45\x00\x01", 4));
    EXPECT_EQ(bytesAt(img, st + 20, 4), std::string("\xFF\xFF\x7F\xFF", 4));
    EXPECT_EQ(bytesAt(img, st + 24, 4), std::string("\xFF\xFE\xFF\xFF", 4));
}

// The key slots run from 14 to 142 as 64 words: three for the screen's keys, and 0xFF bytes for
// the rest. The settings fields follow from 142 on.
TEST(CompileImage, KeySlotsAndSettingsFields) {
    CompilerFixture f;
    f.project.baudRate = 38400;
    f.project.station = 7;
    f.options.deviceIndex = 0x105;
    f.add(OrganType::StaticInfo, 0, 0, 2);
    f.project.projectSettings = "02"
                                "04d2"
                                "03"
                                "1"
                                "01"
                                "0"
                                "0020"
                                "0"
                                "0030";
    f.project.rationSettings = "0010"
                               "1"
                               "0040"
                               "0"
                               "0050";
    CompileOutput out = f.compile();
    ASSERT_EQ(out.errorCount, 0) << gbkToUtf8Lossy(out.logGbk);
    const std::string &img = out.image;
    // H0000 shares the 16 x 16 library with the four characters of picture 2;
    // H0001 (24 x 12) has a library of its own.
    EXPECT_EQ(word(img, 14), 0x0000u);
    EXPECT_EQ(word(img, 16), 0x0100u);
    EXPECT_EQ(word(img, 18), 0x0000u);
    EXPECT_EQ(bytesAt(img, 20, 122), std::string(122, '\xFF')); // slots 3..63 unused
    EXPECT_EQ(word(img, 142), 1u);
    EXPECT_EQ(word(img, 144), 0x0030u | 0x0084u); // read/write byte ordinal 0: D
    EXPECT_EQ(word(img, 146), 1234u);
    EXPECT_EQ(word(img, 148), 0x0020u | 0x0084u); // read/write byte ordinal 0: D
    // Only the low byte of deviceIndex 0x105 reaches the image.
    EXPECT_EQ(static_cast<unsigned char>(img[150]), 0x05);
    EXPECT_EQ(static_cast<unsigned char>(img[151]), 0x03);
    EXPECT_EQ(static_cast<unsigned char>(img[152]), 2);
    // The project's station 7 is written as one byte.
    EXPECT_EQ(static_cast<unsigned char>(img[153]), 7);
    // Words 154 to 158 come from rationSettings: each address is ORed with D's encoding, and 0x10
    // is taken as written.
    EXPECT_EQ(word(img, 154), 0x0040u | 0x0084u);
    EXPECT_EQ(word(img, 156), 0x10u);
    EXPECT_EQ(word(img, 158), 0x0050u | 0x0084u);
}

// The settings dialog lists the read/write byte variables and stores the
// position in that list: each choice reaches the panel as that variable, also
// when a read-only byte variable comes first in the device.
TEST(CompileImage, ControlRegistersAreTheSettingsDialogsChoice) {
    // The device is rebuilt with the read-only AI first, then AQ and VW, then M. The association
    // list therefore holds two entries, and stored position p has to select the variable at
    // list[p], not ordinal p over every byte variable.
    CompilerFixture f;
    CommDevice device = testDevice();
    DeviceVariable ai = device.variables[1];
    ai.name = "AI";
    ai.readOnly = true;
    ai.encoding = 0x0010;
    DeviceVariable aq = ai;
    aq.name = "AQ";
    aq.readOnly = false;
    aq.encoding = 0x0020;
    DeviceVariable vw = aq;
    vw.name = "VW";
    vw.encoding = 0x0030;
    device.variables = {ai, aq, vw, device.variables[2]};
    activateCommDevice(f.project, device);
    const std::vector<int> list = associationVariables(f.project);
    ASSERT_EQ(list.size(), 2u);
    for (int position = 0; position < 2; ++position) {
        ProjectSettings s;
        s.passAssoc = s.picAssoc = position;
        s.passAddress = 0x11;
        s.picAddress = 0x22;
        f.project.projectSettings = formatProjectSettings(s);
        CompileOutput out = f.compile();
        ASSERT_EQ(out.errorCount, 0) << gbkToUtf8Lossy(out.logGbk);
        const unsigned encoding =
            static_cast<unsigned>(f.project.variables[static_cast<std::size_t>(list[position])].encoding);
        // The pass address lands at 148 and the picture address at 144, each ORed with the chosen
        // variable's encoding.
        EXPECT_EQ(word(out.image, 148), 0x11u | encoding) << position;
        EXPECT_EQ(word(out.image, 144), 0x22u | encoding) << position;
    }
}

// A device named as integrated makes the compiler write 0xFF into bytes 150, 152 and 153. The
// compiler works on the fixture's compiled copy, so projectSettings is checked there.
TEST(CompileImage, IntegratedDeviceBytesAndSpace) {
    CompilerFixture f;
    f.project.deviceName = gbk("一体化机");
    f.project.screen.downloadSize = 0x8000;
    CCompiler &c = f.run();
    ASSERT_TRUE(c.succeeded()) << c.log().utf8();
    std::string img = c.image();
    EXPECT_EQ(static_cast<unsigned char>(img[150]), 0xFF);
    EXPECT_EQ(static_cast<unsigned char>(img[152]), 0xFF);
    EXPECT_EQ(static_cast<unsigned char>(img[153]), 0xFF);
    EXPECT_NE(c.log().utf8().find("工程画面下载数据可用空间: 14336 字节。"), std::string::npos);
    EXPECT_EQ(f.compiled.projectSettings, "01ffff0010101b5601b57");
    // No alarms: the start address is 960 with the first bit variable's encoding.
    int alarm = static_cast<int>(word(img, 162));
    EXPECT_EQ(word(img, alarm), 0u);
    // The first bit variable is M, encoding 0x0088, so the word reads 960 | 0x88.
    EXPECT_EQ(word(img, alarm + 2), 960u | 0x0088u);
    const std::string &listing = c.listing();
    EXPECT_NE(listing.find(gbk("DB\t0FFH\t;1B数据保留\r\nDB\t000H\t;屏保时间模式\r\nDB\t0FFH,0FFH\t;2B数据保留\r\n")),
              std::string::npos);
    // The listing for an integrated device never mentions PLC.
    EXPECT_EQ(listing.find("PLC"), std::string::npos);
}

// An allowed size equal to the image length compiles. One byte less yields exactly one error, the
// overflow message and an empty image.
TEST(CompileImage, SpaceCheckAdmitsExactlyTheAvailableBytes) {
    CompilerFixture f;
    f.addText(0, 0, "A");
    int length = f.compile().imageLength;
    ASSERT_GT(length, 0);
    for (int extra : {0, -1}) {
        CompilerFixture g;
        g.addText(0, 0, "A");
        g.project.screen.downloadSize = length + extra;
        CompileOutput out = g.compile();
        std::string log = gbkToUtf8Lossy(out.logGbk);
        EXPECT_EQ(out.errorCount, extra == 0 ? 0 : 1) << log;
        EXPECT_EQ(log.find("错误!下载数据地址溢出。\r\n") != std::string::npos, extra != 0);
        EXPECT_EQ(out.image.empty(), extra != 0);
    }
}

// The model claims 0x20000 bytes, but the log reports 32768 bytes available.
TEST(CompileImage, ImagesNeverExceedTheBuffer) {
    CompilerFixture f;
    f.project.screen.downloadSize = 0x20000; // a model claiming more than the buffer
    CompileOutput out = f.compile();
    EXPECT_NE(gbkToUtf8Lossy(out.logGbk).find("可用空间: 32768 字节"), std::string::npos);
}

// The checksum is the byte sum from offset 8 to the end, kept to 16 bits, stored at word 2. The
// last 10 bytes are reserve, counted in the length and left at 0xFF.
TEST(CompileImage, ChecksumCoversEverythingFromTheScreenWidthOn) {
    CompilerFixture f;
    f.addText(0, 0, gbk("温度"));
    CompileOutput out = f.compile();
    ASSERT_EQ(out.errorCount, 0);
    unsigned sum = 0;
    for (std::size_t i = 8; i < out.image.size(); ++i)
        sum += static_cast<unsigned char>(out.image[i]);
    EXPECT_EQ(word(out.image, 2), sum & 0xFFFF);
    // The reserve bytes at the end are counted in the length and stay 0xFF.
    EXPECT_EQ(out.image.substr(out.image.size() - 10), std::string(10, '\xFF'));
}

// Covers every organ type plus an alarm text with an inline style. The raw buffer is read so the
// walk below can step through statements directly.
TEST(CompileImage, LengthMatchesTheWrittenBytesForEveryOrganType) {
    CompilerFixture f;
    f.addText(0, 0, "AB", 8, 16, textAttr::kVector);
    f.add(OrganType::DynamicInfo, 0, 20);
    f.addDisplay(40, 0, 1, 8, 16);
    f.add(OrganType::FunctionKey, 64, 0);
    f.add(OrganType::IndicatorLamp, 88, 0);
    f.add(OrganType::BarGraph, 100, 0);
    f.add(OrganType::TrendGraph, 0, 0, 2);
    f.project.alarmSettings = "02"
                              "0"
                              "0010"
                              "00"
                              "08"
                              "10"
                              "02ab"
                              "0c<i>U0001</i>";
    CCompiler &c = f.run();
    ASSERT_TRUE(c.succeeded()) << c.log().utf8();
    const auto &buf = c.buffer();
    int length = c.imageLength();
    // The custom library count is the last field written before the reserve.
    int custom = buf[168] << 8 | buf[169];
    EXPECT_EQ(custom + 2 + 10, length);
    // The reordered first picture: data display, lamp, key, dynamic, static, bar.
    std::vector<unsigned> types;
    // The walk starts at 170 plus the offset at 172 and steps by the size of the type just read,
    // stopping after 0xFF. The types come out in a fixed order by type, not in the order they were
    // added.
    for (int at = 170 + (buf[172] << 8 | buf[173]);; at += statementSize(static_cast<int>(types.back()))) {
        types.push_back(static_cast<unsigned>(buf[at] << 8 | buf[at + 1]));
        if (types.back() == 0xFF)
            break;
    }
    EXPECT_EQ(types, (std::vector<unsigned>{2, 4, 3, 1, 0, 5, 0xFF}));
}

// The listing goes to a directory that does not exist. The compile still succeeds and keeps its
// image, and only listingWritten reports the failure.
TEST(CompileImage, ListingWriteFailureKeepsTheImage) {
    CompilerFixture f;
    f.options.listingPath = "/nonexistent-dir/download.dx";
    CCompiler &c = f.run();
    EXPECT_TRUE(c.succeeded());
    EXPECT_FALSE(c.listingWritten().ok());
    EXPECT_FALSE(c.image().empty());
}

} // namespace
} // namespace grix::test

namespace grix::test {
namespace {

// The word at 164 is the string library's base. Entry `index` has its code offset from that base
// at lib + 2 + 4 * index and its code count two bytes later; the count is returned and the codes
// are copied out.
int stringObjects(const std::string &img, int index, std::vector<unsigned> &codes) {
    int lib = static_cast<int>(word(img, 164));
    int at = lib + static_cast<int>(word(img, static_cast<std::size_t>(lib + 2 + 4 * index)));
    int count = static_cast<int>(word(img, static_cast<std::size_t>(lib + 4 + 4 * index)));
    codes.clear();
    for (int i = 0; i < count; ++i)
        codes.push_back(word(img, static_cast<std::size_t>(at + 2 * i)));
    return count;
}

// System set 0 serves B as entry 0 and A as entry 1 at 8 x 16, so "AB" encodes as 0x4201, 0x4200.
// Without the set the image grows by two 16-byte glyphs and one 6-byte library entry.
TEST(CompileImage, GlyphsServedByTheSystemLibraryAreNotDownloaded) {
    CompilerFixture f;
    f.addText(0, 0, "AB");
    auto sets = std::make_shared<SystemGlyphSets>();
    sets->sets[0] = {2, 8, 16, {{0, "B"}, {0, "A"}}};
    f.options.systemGlyphs = sets;
    CompileOutput with = f.compile();
    ASSERT_EQ(with.errorCount, 0);
    std::vector<unsigned> codes;
    ASSERT_EQ(stringObjects(with.image, 0, codes), 2);
    EXPECT_EQ(codes, (std::vector<unsigned>{0x4201, 0x4200}));
    f.options.systemGlyphs.reset();
    CompileOutput without = f.compile();
    EXPECT_EQ(without.imageLength - with.imageLength, 2 * 16 + 6); // two glyphs and one library entry
}

// With spacing 8 the 4-dot width is rounded up and the hanzi land in the 16 x 16 library. H0000
// already takes glyph 0 there, so the characters get codes 1 and 2.
TEST(CompileImage, DoubleByteGlyphsAreFoundWhenTheWidthIsRoundedUp) {
    CompilerFixture f;
    f.project.screen.minSpacing = 8;
    f.addText(0, 0, "温度", 4, 16);
    CompileOutput out = f.compile();
    ASSERT_EQ(out.errorCount, 0) << gbkToUtf8Lossy(out.logGbk);
    std::vector<unsigned> codes;
    ASSERT_EQ(stringObjects(out.image, 0, codes), 2);
    // 16 x 16: the key bitmap H0000 is glyph 0 of that library.
    EXPECT_EQ(codes, (std::vector<unsigned>{0x0001, 0x0002}));
}

// Picture 1 has no organs and the lamp is on picture 2. Picture 0's statement table in the listing
// therefore holds only the end statement, and the listing opens with ";*".
TEST(CompileImage, PictureWithoutOrgansListsOnlyItsEndStatement) {
    CompilerFixture f;
    f.add(OrganType::IndicatorLamp, 0, 0, 2);
    CCompiler &c = f.run();
    ASSERT_TRUE(c.succeeded()) << c.log().utf8();
    EXPECT_NE(c.listing().find(gbk(";画面0语句表\r\nDW\t000FFH\t;画面结束语句\r\n;画面1语句表\r\nDW\t00004H,")),
              std::string::npos);
    EXPECT_EQ(c.listing().substr(0, 2), ";*");
}

} // namespace
} // namespace grix::test
