/*
 * Tests the style record text, style references, the style index file and the per-kind library
 * files in a temporary program directory. A record is one hex line: four digits each for width,
 * height and byte count, then the packed dots with the bottom row first, ending in a line feed.
 * Readers take their counts from the index, so after appendStyle or deleteStyle the caller writes
 * the new index itself. Rewrites go through temp.lib, and a refused change must leave the library
 * byte for byte as it was.
 */
#include "core/styles/StyleLibrary.h"
#include "core/io/Bytes.h"
#include "core/styles/StyleRecord.h"
#include "core/text/Gbk.h"
#include "support/TempDir.h"

#include <filesystem>
#include <gtest/gtest.h>

using namespace grix;
using grix::test::slurp;
using grix::test::spit;
using grix::test::TempDir;

namespace {

// A w x h style whose dots are light where (x + y + seed) is even.
std::string pattern(int w, int h, int seed) {
    // Checkerboard dots: with seed 0 the top-left dot is lit and with seed 1 it is dark, so two
    // patterns of the same size still differ.
    std::vector<bool> dots;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            dots.push_back((x + y + seed) % 2 == 0);
    return formatStyleRecord(packStyleDots(w, h, dots));
}

// A program directory with three lamp styles, one function-key style and no
// custom style.
struct Library {
    TempDir dir;
    std::vector<std::string> lamps{pattern(3, 2, 0), pattern(16, 16, 1), pattern(40, 5, 0)};
    // The index is written first, then the libraries. It holds three lamp descriptions (one of
    // them empty), one function-key description and no custom one. user.lib is created empty.
    Library() {
        StyleIndex index;
        index.of(StyleKind::Lamp) = {gbk("圆灯"), "", gbk("方灯")};
        index.of(StyleKind::FunctionKey) = {"ESC"};
        EXPECT_TRUE(writeStyleIndex(dir.path(), index).ok());
        spit(dir.file("lamp.lib"), formatStyleLibrary(lamps));
        spit(dir.file("funckey.lib"), formatStyleLibrary({pattern(24, 16, 0)}));
        spit(dir.file("user.lib"), "");
    }
    // Parses lamp.lib for count records; the name passed along is the one that error messages use.
    std::vector<std::string> lampRecords(int count) {
        auto records = parseStyleLibrary(slurp(dir.file("lamp.lib")), count, "lamp.lib");
        EXPECT_TRUE(records.ok()) << records.message();
        return records ? *records : std::vector<std::string>{};
    }
};

} // namespace

TEST(StyleRecord, FormatParseAndDecode) {
    // Top-down picture: row 0 "#.#", row 1 "..#".
    StyleBitmap packed = packStyleDots(3, 2, {false, true, false, true, true, false});
    // Stored bottom-up; the five low bits after the three dots are set.
    EXPECT_EQ(formatStyleRecord(packed), "000300020008df0000005f000000\n");
    // In the expected record, 000300020008 means 3 wide, 2 high and 8 bytes, because each row's
    // single byte is padded to a stride of 4. The bottom row (lit, lit, dark) is stored first as
    // 11011111 = df, and the top row (dark, lit, dark) as 01011111 = 5f.
    auto parsed = parseStyleRecord(formatStyleRecord(packed));
    ASSERT_TRUE(parsed.ok());
    EXPECT_EQ(*parsed, packed);
    MonoImage image = decodeStyleBitmap(packed);
    EXPECT_EQ(image.stride, 4);
    EXPECT_FALSE(image.light(0, 0));
    EXPECT_TRUE(image.light(1, 0));
    EXPECT_FALSE(image.light(2, 0));
    EXPECT_TRUE(image.light(0, 1));
    EXPECT_TRUE(image.light(1, 1));
    EXPECT_FALSE(image.light(2, 1));

    // A single dot still fills a 4-byte row, hence 0004. 256 × 256 takes 32 bytes per row × 256
    // rows = 8192 = 0x2000.
    EXPECT_EQ(pattern(1, 1, 0).substr(0, 12), "000100010004");
    EXPECT_EQ(pattern(256, 256, 0).substr(0, 12), "010001002000");
    // Upper-case hex digits are accepted and decode to the same byte as lower case.
    auto upper = parseStyleRecord("000100010004FF000000\n");
    ASSERT_TRUE(upper.ok());
    EXPECT_EQ(upper->bytes[0], 0xff);
}

TEST(StyleRecord, DamagedRecordsAreRefused) {
    const char *records[] = {
        "",
        "00010001",
        "000100010004ff000000",           // no line feed
        "000100010004ff00000\n",          // one digit short
        "000100010004ff0000000\n",        // one digit long
        "000100010008ff000000ff000000\n", // n does not match 1 x 1
        "000000010004ff000000\n",         // width 0
        "010100010024"
        "ff\n",                   // width 257
        "000100010004fg000000\n", // not hex
        "0001000100-4ff000000\n",
    };
    for (const char *record : records)
        EXPECT_FALSE(parseStyleRecord(record).ok()) << record;
}

TEST(StyleReference, LettersAndNumbers) {
    EXPECT_EQ(styleReference(StyleKind::Lamp, 0), "L0000");
    EXPECT_EQ(styleReference(StyleKind::FunctionKey, 12), "H0012");
    EXPECT_EQ(styleReference(StyleKind::Custom, 998), "U0998");
    EXPECT_EQ(parseStyleReference("U0998"), (StyleRef{StyleKind::Custom, 998}));
    EXPECT_EQ(parseStyleReference("H0000"), (StyleRef{StyleKind::FunctionKey, 0}));
    // Only a known upper-case letter followed by exactly four decimal digits passes, and L0999 is
    // refused although U0998 is accepted.
    for (const char *bad : {"L0999", "X0001", "L001", "L00001", "L00a1", "", "l0001"})
        EXPECT_FALSE(parseStyleReference(bad).has_value()) << bad;
}

TEST(StyleIndex, RoundTripAndDamage) {
    StyleIndex index;
    index.of(StyleKind::Lamp) = {gbk("圆灯 亮"), ""};
    index.of(StyleKind::Custom) = {std::string(65, 'x')};
    std::string data = formatStyleIndex(index);
    // Counts first, then lamp, function-key and custom descriptions.
    EXPECT_EQ(data.substr(0, 12), std::string("\x02\0\0\0\0\0\0\0\x01\0\0\0", 12));
    auto back = parseStyleIndex(data);
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(*back, index);
    EXPECT_EQ(back->count(StyleKind::Lamp), 2);

    // Every proper prefix of the file is refused, so a file cut short anywhere never reads as a
    // smaller index.
    for (std::size_t cut = 0; cut < data.size(); ++cut)
        EXPECT_FALSE(parseStyleIndex(data.substr(0, cut)).ok()) << cut;
    std::string negative = data;
    // Bytes 4 to 7 hold the function-key count; setting all four to 0xff gives a count the parser
    // must refuse.
    negative[4] = '\xff';
    negative[5] = '\xff';
    negative[6] = '\xff';
    negative[7] = '\xff';
    EXPECT_FALSE(parseStyleIndex(negative).ok());

    TempDir dir;
    StyleIndex tooLong;
    tooLong.of(StyleKind::Lamp) = {std::string(66, 'x')};
    // A 66-byte description is one over the 65 the round trip accepted. The write is refused
    // before style.lib is created.
    EXPECT_FALSE(writeStyleIndex(dir.path(), tooLong).ok());
    EXPECT_FALSE(std::filesystem::exists(dir.file("style.lib")));
}

TEST(StyleLibrary, ReadStyleUpToTheCount) {
    Library lib;
    for (int i = 0; i < 3; ++i) {
        auto record = readStyle(lib.dir.path(), StyleKind::Lamp, i);
        ASSERT_TRUE(record.ok()) << record.message();
        EXPECT_EQ(*record, lib.lamps[static_cast<std::size_t>(i)]);
    }
    // A number at or past the count, or any number of a kind whose count is 0, reads as an empty
    // record rather than an error.
    auto past = readStyle(lib.dir.path(), StyleKind::Lamp, 3);
    ASSERT_TRUE(past.ok());
    EXPECT_EQ(*past, "");
    auto none = readStyle(lib.dir.path(), StyleKind::Custom, 0);
    ASSERT_TRUE(none.ok());
    EXPECT_EQ(*none, "");
    auto all = readStyles(lib.dir.path(), StyleKind::Lamp);
    ASSERT_TRUE(all.ok());
    EXPECT_EQ(*all, lib.lamps);

    // Without style.lib there is no count, so even record 0 cannot be read.
    std::filesystem::remove(lib.dir.file("style.lib"));
    EXPECT_FALSE(readStyle(lib.dir.path(), StyleKind::Lamp, 0).ok());
}

TEST(StyleLibrary, ALibraryCutShortIsRefused) {
    Library lib;
    std::string full = slurp(lib.dir.file("lamp.lib"));
    // Cutting 5 bytes damages only the last record.
    spit(lib.dir.file("lamp.lib"), full.substr(0, full.size() - 5));
    // The records before the damage still read.
    EXPECT_TRUE(readStyle(lib.dir.path(), StyleKind::Lamp, 1).ok());
    auto last = readStyle(lib.dir.path(), StyleKind::Lamp, 2);
    ASSERT_FALSE(last.ok());
    EXPECT_NE(last.message().find("lamp.lib"), std::string::npos) << last.message();
    auto all = readStyles(lib.dir.path(), StyleKind::Lamp);
    ASSERT_FALSE(all.ok());
    // The whole-library read fails, and its message says that only 2 records were found.
    EXPECT_NE(all.message().find("只有 2 个"), std::string::npos) << all.message();

    // A rewrite of a damaged library is refused and leaves it as it was.
    EXPECT_FALSE(deleteStyle(lib.dir.path(), StyleKind::Lamp, 3, 0).ok());
    EXPECT_EQ(slurp(lib.dir.file("lamp.lib")), full.substr(0, full.size() - 5));
}

TEST(StyleLibrary, AppendReplaceDeleteKeepOrderAndCounts) {
    Library lib;
    const std::string dir = lib.dir.path();
    const std::string added = pattern(8, 8, 1);

    // Add: the caller raises the count and stores the description.
    ASSERT_TRUE(appendStyle(dir, StyleKind::Lamp, added).ok());
    // appendStyle only writes the library. The count goes up when the caller writes the index with
    // one more description.
    auto index = readStyleIndex(dir);
    ASSERT_TRUE(index.ok());
    index->of(StyleKind::Lamp).push_back(gbk("新灯"));
    ASSERT_TRUE(writeStyleIndex(dir, *index).ok());
    EXPECT_EQ(*readStyle(dir, StyleKind::Lamp, 3), added);
    EXPECT_EQ(lib.lampRecords(4)[0], lib.lamps[0]);

    // Replace record 1; the others stay.
    const std::string replacement = pattern(5, 5, 0);
    // The count is 4 and the record replaced is number 1.
    ASSERT_TRUE(replaceStyle(dir, StyleKind::Lamp, 4, 1, replacement).ok());
    EXPECT_EQ(lib.lampRecords(4), (std::vector<std::string>{lib.lamps[0], replacement, lib.lamps[2], added}));

    // Delete record 0: later styles move down one place.
    ASSERT_TRUE(deleteStyle(dir, StyleKind::Lamp, 4, 0).ok());
    // The caller removes the description too, so the empty description of L0001 becomes that of
    // L0000.
    index->of(StyleKind::Lamp).erase(index->of(StyleKind::Lamp).begin());
    ASSERT_TRUE(writeStyleIndex(dir, *index).ok());
    EXPECT_EQ(*readStyles(dir, StyleKind::Lamp), (std::vector<std::string>{replacement, lib.lamps[2], added}));
    auto reread = readStyleIndex(dir);
    ASSERT_TRUE(reread.ok());
    EXPECT_EQ(reread->of(StyleKind::Lamp), (std::vector<std::string>{"", gbk("方灯"), gbk("新灯")}));
    EXPECT_EQ(reread->of(StyleKind::FunctionKey), std::vector<std::string>{"ESC"});
    // The rewrites leave no temp.lib behind.
    EXPECT_FALSE(std::filesystem::exists(lib.dir.file("temp.lib")));

    // Records beyond the count are dropped by a rewrite, not carried along.
    ASSERT_TRUE(deleteStyle(dir, StyleKind::Lamp, 2, 1).ok());
    // With a count of 2, the third record in the file is not read. Deleting record 1 leaves only
    // the first record, and the rewrite drops the rest.
    EXPECT_EQ(slurp(lib.dir.file("lamp.lib")), formatStyleLibrary({replacement}));

    // Stray bytes after the counted records do not shift a new style's number.
    spit(lib.dir.file("lamp.lib"), slurp(lib.dir.file("lamp.lib")) + formatStyleLibrary({pattern(2, 2, 1)}) + "\x07");
    index = readStyleIndex(dir);
    index->of(StyleKind::Lamp).resize(1);
    ASSERT_TRUE(writeStyleIndex(dir, *index).ok());
    // The count is now 1, so the new style goes right after the first record, and the stray record
    // and byte are gone.
    ASSERT_TRUE(appendStyle(dir, StyleKind::Lamp, added).ok());
    EXPECT_EQ(slurp(lib.dir.file("lamp.lib")), formatStyleLibrary({replacement, added}));

    // The first custom style goes into an empty library.
    ASSERT_TRUE(appendStyle(dir, StyleKind::Custom, added).ok());
    EXPECT_EQ(slurp(lib.dir.file("user.lib")), formatStyleLibrary({added}));
}

TEST(StyleLibrary, RefusedChangesLeaveTheLibraryAsItWas) {
    Library lib;
    const std::string dir = lib.dir.path();
    const std::string before = slurp(lib.dir.file("lamp.lib"));
    // Each call is refused before lamp.lib is touched: text that is not a record, a damaged
    // replacement, record 3 with a count of 3, record −1, and a count of 4 for a file of three.
    EXPECT_FALSE(appendStyle(dir, StyleKind::Lamp, "not a style").ok());
    EXPECT_FALSE(replaceStyle(dir, StyleKind::Lamp, 3, 1, "00010001").ok());
    EXPECT_FALSE(replaceStyle(dir, StyleKind::Lamp, 3, 3, pattern(2, 2, 0)).ok());
    EXPECT_FALSE(deleteStyle(dir, StyleKind::Lamp, 3, -1).ok());
    EXPECT_FALSE(deleteStyle(dir, StyleKind::Lamp, 4, 0).ok()); // only three records
    EXPECT_EQ(slurp(lib.dir.file("lamp.lib")), before);

    // temp.lib cannot be created: the change is abandoned with a message.
    std::filesystem::create_directory(lib.dir.file("temp.lib"));
    // A non-empty directory now stands where temp.lib would be written.
    std::filesystem::create_directory(lib.dir.file("temp.lib/x"));
    auto failed = deleteStyle(dir, StyleKind::Lamp, 3, 0);
    EXPECT_FALSE(failed.ok());
    EXPECT_FALSE(failed.message().empty());
    // The failed delete reports a message, and lamp.lib keeps its bytes.
    EXPECT_EQ(slurp(lib.dir.file("lamp.lib")), before);
}
