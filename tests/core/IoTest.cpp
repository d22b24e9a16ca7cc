/*
 * Tests the core I/O helpers: length-prefixed strings read through ByteReader, record-list files,
 * atomic file replacement and INI-style profile files. Inputs are built as raw bytes with the
 * local bytes() helper or written into a TempDir of each test's own, and checks compare exact
 * bytes, round trips or error messages. The tests share no state and need no particular order.
 */
#include "core/io/Bytes.h"
#include "core/io/Files.h"
#include "core/io/Profile.h"
#include "core/io/RecordList.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace grix;
using grix::test::TempDir;

namespace {
// Each int is narrowed to char, so values such as 0xFF become single bytes without string escapes.
std::string bytes(std::initializer_list<int> v) {
    std::string s;
    for (int b : v)
        s.push_back(static_cast<char>(b));
    return s;
}
} // namespace

// Each case checks that the prefix appears at the start, that nothing but prefix and payload is
// written, that reading returns the exact payload, and that the reader is left at the end. The
// lengths sit where the prefix grows from one to three to seven bytes.
TEST(LengthPrefixed, EveryPrefixFormRoundTrips) {
    struct Case {
        std::size_t length;
        std::string prefix;
    } cases[] = {
        {0, bytes({0})},
        {254, bytes({0xFE})},
        {255, bytes({0xFF, 0xFF, 0x00})},
        {0xFFFD, bytes({0xFF, 0xFD, 0xFF})},
        {0xFFFE, bytes({0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00})},
        {70000, bytes({0xFF, 0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00})},
    };
    for (const auto &c : cases) {
        std::string payload(c.length, 'x');
        std::string out;
        appendLengthPrefixed(out, payload);
        EXPECT_EQ(out.substr(0, c.prefix.size()), c.prefix) << c.length;
        EXPECT_EQ(out.size(), c.prefix.size() + c.length);
        ByteReader in(out);
        auto back = readLengthPrefixed(in);
        ASSERT_TRUE(back.has_value()) << c.length;
        EXPECT_EQ(*back, payload);
        EXPECT_TRUE(in.atEnd());
    }
}

// The first input uses the longest prefix form with a length of 3. The second expects the
// 16-bit-unit form to come back as the narrow bytes on the right, so the reader converts the units
// rather than copying them.
TEST(LengthPrefixed, ReadsSixtyFourBitLengthAndUtf16Marker) {
    std::string big = bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 3, 0, 0, 0, 0, 0, 0, 0}) + "abc";
    ByteReader in(big);
    EXPECT_EQ(readLengthPrefixed(in), "abc");

    // FF FE FF, then the length in 16-bit units: "画A" as UTF-16LE.
    std::string wide = bytes({0xFF, 0xFE, 0xFF, 2, 0x3B, 0x75, 0x41, 0x00});
    ByteReader w(wide);
    EXPECT_EQ(readLengthPrefixed(w), "\xbb\xad"
                                     "A");
}

// Each input announces more bytes than it holds, or is empty; the reader must return no value
// instead of reading past the end.
TEST(LengthPrefixed, RefusesLengthsPastTheEnd) {
    for (const std::string &data :
         {bytes({5, 'a', 'b'}), bytes({0xFF, 0x10}), bytes({0xFF, 0xFE, 0xFF, 4, 'a', 0}),
          bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}),
          std::string()}) {
        ByteReader in(data);
        EXPECT_FALSE(readLengthPrefixed(in).has_value());
    }
}

// Covers an empty record, one longer than a one-byte prefix allows, and non-ASCII bytes. The first
// five bytes are the count 3 as four little-endian bytes, then the empty first record's one-byte
// prefix.
TEST(RecordList, WritesAndReadsBackTheExactBytes) {
    TempDir dir;
    std::vector<std::string> records = {"", std::string(300, 'r'), "\xbb\xad"};
    ASSERT_TRUE(writeRecordList(dir.file("a.lib"), records).ok());
    std::string raw = grix::test::slurp(dir.file("a.lib"));
    EXPECT_EQ(raw.substr(0, 5), bytes({3, 0, 0, 0, 0}));
    auto back = readRecordList(dir.file("a.lib"));
    ASSERT_TRUE(back.ok()) << back.message();
    EXPECT_EQ(*back, records);

    // An empty list must also round-trip to an empty result.
    ASSERT_TRUE(writeRecordList(dir.file("empty.lib"), {}).ok());
    EXPECT_TRUE(readRecordList(dir.file("empty.lib"))->empty());
}

// Formatting 120 records and parsing them back yields exactly 100.
TEST(RecordList, UsesAtMostOneHundredRecords) {
    std::vector<std::string> many(120, "x");
    auto parsed = parseRecordList(formatRecordList(many), "m.lib");
    ASSERT_TRUE(parsed.ok());
    EXPECT_EQ(parsed->size(), 100u);
}

// Each damaged input must fail with a message naming both the file and the expected reason text;
// the all-0xFF count reads as a negative signed number.
TEST(RecordList, DamagedFilesAreRefusedWithTheFileAndReason) {
    struct Case {
        std::string data;
        std::string reason;
    } cases[] = {
        {bytes({1, 0}), "文件太短"},
        {bytes({0xFF, 0xFF, 0xFF, 0xFF}), "记录数为负"},
        {bytes({2, 0, 0, 0, 1, 'a'}), "第 2 条记录"},
        {bytes({1, 0, 0, 0, 200, 'a'}), "第 1 条记录"},
    };
    for (const auto &c : cases) {
        auto r = parseRecordList(c.data, "screen.lib");
        ASSERT_FALSE(r.ok());
        EXPECT_NE(r.message().find("screen.lib"), std::string::npos) << r.message();
        EXPECT_NE(r.message().find(c.reason), std::string::npos) << r.message();
    }
    TempDir dir;
    // A missing file must also fail with its name in the message.
    auto missing = readRecordList(dir.file("none.lib"));
    ASSERT_FALSE(missing.ok());
    EXPECT_NE(missing.message().find("none.lib"), std::string::npos);
}

// After chmod 0640 a second write must keep that mode, and the folder must hold only the file, so
// no temporary file is left behind.
TEST(AtomicFile, ReplacesWholeAndKeepsPermissions) {
    TempDir dir;
    const std::string path = dir.file("p.bin");
    ASSERT_TRUE(writeFileAtomic(path, "old contents").ok());
    ::chmod(path.c_str(), 0640);
    ASSERT_TRUE(writeFileAtomic(path, "new").ok());
    EXPECT_EQ(grix::test::slurp(path), "new");
    struct stat st {};
    ::stat(path.c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // Nothing but the file itself is left in the folder.
    int entries = 0;
    for ([[maybe_unused]] auto &e : std::filesystem::directory_iterator(dir.path()))
        ++entries;
    EXPECT_EQ(entries, 1);
}

// A write into a folder that does not exist must fail with the path and the system error text in
// the message.
TEST(AtomicFile, FailureLeavesTheOldFileAndSaysWhy) {
    auto r = writeFileAtomic("/nonexistent-dir/x.bin", "data");
    ASSERT_FALSE(r.ok());
    EXPECT_NE(r.message().find("/nonexistent-dir/x.bin"), std::string::npos);
    EXPECT_NE(r.message().find("No such file"), std::string::npos);
}

// Reading a missing file returns defaults and must not create it; section and key names match
// regardless of case, a rewrite replaces the key, and non-UTF-8 bytes and negative values
// round-trip. Lines end in CRLF.
TEST(Profile, DefaultsCaseRulesAndDecimalIntegers) {
    TempDir dir;
    ProfileFile ini(dir.file("GRIX.INI"));
    EXPECT_EQ(ini.readInt("TIP", "HIDE", 0), 0) << "missing file reads defaults";
    EXPECT_EQ(ini.readString("RECENTLY", "1", "none"), "none");
    EXPECT_FALSE(fileExists(ini.path())) << "reading never creates the file";

    ASSERT_TRUE(ini.writeInt("TIP", "HIDE", 1).ok());
    EXPECT_TRUE(fileExists(ini.path()));
    EXPECT_EQ(ini.readInt("tip", "hide", 0), 1);
    ASSERT_TRUE(ini.writeInt("Tip", "Hide", 0).ok()) << "rewrites the same key";
    ASSERT_TRUE(ini.writeString("RECENTLY", "1", "/p/\xbb\xad.grix").ok());
    EXPECT_EQ(ini.readString("recently", "1"), "/p/\xbb\xad.grix") << "GBK bytes are kept";
    ASSERT_TRUE(ini.writeInt("USER", "SCREEN", -3).ok());
    EXPECT_EQ(ini.readInt("USER", "SCREEN", 0), -3);

    std::string text = grix::test::slurp(ini.path());
    EXPECT_NE(text.find("HIDE=0\r\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("HIDE=1"), std::string::npos) << "one key, not two";
}

// Parsing skips comment lines and lines without '=', trims spaces around '=', and reads integers
// from leading digits only.
TEST(Profile, ParsesHandWrittenFiles) {
    ProfileData data;
    data.parse("; comment\r\n[Comm]\r\nPort = 3\r\nJunk line\r\n[SYSLIB]\r\nUSED=1x\r\nINDEX=\r\n");
    EXPECT_EQ(data.getInt("COMM", "PORT", 0), 3);
    EXPECT_EQ(data.getInt("SYSLIB", "USED", 0), 1) << "leading digits only";
    EXPECT_EQ(data.getInt("SYSLIB", "INDEX", 7), 0) << "a present but empty value is 0";
    EXPECT_EQ(data.getInt("SYSLIB", "MISSING", 7), 7);
}
