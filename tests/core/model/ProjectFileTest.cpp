/*
 * Checks the binary project file: its byte layout, and writing and reading it through the program
 * directory's screen.lib and device.lib. It also checks how damaged or unmatched files are
 * refused. The fixture writes both libraries before each test. Reads must find the saved screen
 * model and device names in those lists, or they fail with the matching message. Failed parses
 * must leave the target project as it was.
 */
#include "core/model/ProjectFile.h"
#include "core/io/Bytes.h"
#include "core/io/Files.h"
#include "core/io/RecordList.h"
#include "core/model/Organs.h"
#include "model/ModelFixtures.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace grix;
using namespace grix::test;

namespace {

// A program directory holding screen.lib and device.lib.
class ProjectFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // ZT-S0 and the four-character device are second in their lists, so a read reports index 1
        // for both.
        screens = {formatScreenModel(screenModel("ZT-A", 3)), formatScreenModel(screenModel("ZT-S0", 2))};
        devices = {formatCommDevice(commDevice("OTHER")), formatCommDevice(commDevice(gbk("四字设备")))};
        ASSERT_TRUE(writeRecordList(paths.screenLib, screens));
        ASSERT_TRUE(writeRecordList(paths.deviceLib, devices));
    }

    std::unique_ptr<CProject> project() { return newProject(screenModel("ZT-S0", 2), commDevice(gbk("四字设备"))); }

    TempDir dir;
    // dir is declared first, so it exists before paths is built from its path.
    ProgramPaths paths = ProgramPaths::inDirectory(dir.path() + "/");
    std::vector<std::string> screens;
    std::vector<std::string> devices;
};

std::string i32(std::int32_t v) {
    // Gives the bytes that appendI32 writes for one integer, so expected files can be put together
    // piece by piece.
    std::string s;
    appendI32(s, v);
    return s;
}

} // namespace

TEST_F(ProjectFileTest, ByteLayoutOfASmallProject) {
    auto p = project();
    p->screen.keyStyle[0] = 9999;
    p->screen.keyStyle[1] = 7;
    // Names and the header carry a one-byte length: 5 for ZT-S0, 8 for four double-byte
    // characters, and 16 for the header with its description; the key styles set above appear as
    // 9999 and 7.
    const std::string expected = std::string("\x05ZT-S0") + "\x08" + gbk("四字设备") + i32(1) + i32(9600) + i32(1) +
                                 i32(0) + i32(0) + std::string(3, '\0') + i32(9999) + i32(7) + i32(1) + "\x10" +
                                 gbk("01020008画面描述");
    EXPECT_EQ(formatProject(*p), expected);

    ASSERT_TRUE(writeProject(dir.file("a.grix"), *p));
    EXPECT_EQ(slurp(dir.file("a.grix")), expected);
}

TEST_F(ProjectFileTest, LongRecordsTakeTheWidePrefix) {
    auto p = project();
    p->organCount = 1;
    // 3 + 297 = 300 bytes, too long for a one-byte length.
    p->current()[1] = "000" + std::string(297, 'a');
    p->commitPicture();
    const std::string bytes = formatProject(*p);
    // The wide form is FF followed by 300 = 0x012C written as 2C 01.
    const std::string tail = std::string("\xFF\x2C\x01", 3) + p->current()[1];
    EXPECT_EQ(bytes.substr(bytes.size() - tail.size()), tail);
}

TEST_F(ProjectFileTest, SavedAndReadBackRecordsAreIdentical) {
    auto p = project();
    p->newOrgan(0, 45, 20);
    p->newOrgan(1, 90, 45);
    p->addPicture(1);
    p->newOrgan(6, 0, 0);
    p->newOrgan(3, 0, 0);
    p->projectSettings = "0100ffff00101000000000";
    p->commitPicture();
    // Picture 1 with its two organs is made current again before the final commit, and the
    // read-back expects exactly that picture and count.
    p->currentPicture = 1;
    p->organCount = 2;
    p->commitPicture();
    ASSERT_TRUE(writeProject(dir.file("b.grix"), *p));

    auto q = std::make_unique<CProject>();
    ReadProjectInfo info;
    ASSERT_TRUE(readProject(dir.file("b.grix"), paths, *q, &info));
    EXPECT_EQ(info.screenIndex, 1);
    EXPECT_EQ(info.deviceIndex, 1);
    EXPECT_EQ(q->pictureCount, 2);
    EXPECT_EQ(q->currentPicture, 1);
    EXPECT_EQ(q->organCount, 2);
    EXPECT_EQ(q->deviceName, gbk("四字设备"));
    EXPECT_EQ(q->screen.keyCount, 2);
    EXPECT_EQ(q->projectSettings, p->projectSettings);
    // Slots 0 to 2 exist in both pictures, and every organ comes back unselected.
    for (int pic = 0; pic < 2; ++pic)
        for (int i = 0; i <= 2; ++i) {
            EXPECT_EQ(q->organs[pic][i], p->organs[pic][i]);
            if (i > 0) {
                EXPECT_EQ(q->organs[pic][i][0], '0');
            }
        }
    // Formatting the project that was read reproduces the file byte for byte.
    EXPECT_EQ(formatProject(*q), slurp(dir.file("b.grix")));
}

TEST_F(ProjectFileTest, RefusedFilesLeaveTheProjectAlone) {
    auto p = project();
    p->newOrgan(2, 0, 0);
    p->newOrgan(5, 0, 0);
    p->commitPicture();
    const std::string good = formatProject(*p);

    auto other = project();
    other->baudRate = 38400;
    setHeaderDescription(other->organs[0][0], "keep me");
    const std::string before = formatProject(*other);

    // Cut at every length: the file ends early everywhere but at its end.
    for (std::size_t n = 0; n < good.size(); ++n) {
        Status st = parseProject(std::string_view(good).substr(0, n), screens, devices, *other);
        ASSERT_FALSE(st) << n;
        EXPECT_EQ(st.message(), kProjectDamaged) << n;
    }
    // None of the failed parses changed other, so its bytes and baud rate are as set before.
    EXPECT_EQ(formatProject(*other), before);
    EXPECT_EQ(other->baudRate, 38400);
    // Bytes after a complete project are ignored.
    ASSERT_TRUE(parseProject(good + "trailing", screens, devices, *other));
    EXPECT_EQ(formatProject(*other), good);
}

TEST_F(ProjectFileTest, FailureMessages) {
    auto p = project();
    const std::string good = formatProject(*p);
    struct Case {
        std::string bytes;
        std::string message;
    };
    std::string noScreen = good;
    // Byte 0 is the name length, so index 1 is the first letter of the screen model name.
    noScreen[1] = 'z'; // "zT-S0"
    std::string noDevice = good;
    // Index 7 is the first byte of the device name, after the 1 + 5 screen name bytes and the
    // device name's length byte.
    noDevice[7] = 'x';
    std::string badCount = good;
    // The last 17 bytes are the header's length byte and its 16 bytes; the four-byte integer just
    // before them is set to 256 or 0.
    badCount.replace(good.size() - 17 - 4, 4, i32(256));
    std::string zeroCount = good;
    zeroCount.replace(good.size() - 17 - 4, 4, i32(0));
    const Case cases[] = {
        {noScreen, kScreenModelNotFound},
        {noDevice, kCommDeviceNotFound},
        {badCount, kProjectDamaged},
        {zeroCount, kProjectDamaged},
        {std::string("\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 7), kProjectDamaged},
    };
    for (const Case &c : cases) {
        auto q = std::make_unique<CProject>();
        Status st = parseProject(c.bytes, screens, devices, *q);
        EXPECT_EQ(st.message(), c.message);
    }
}

TEST_F(ProjectFileTest, MissingFilesGiveTheFileError) {
    auto q = std::make_unique<CProject>();
    Status st = readProject(dir.file("none.grix"), paths, *q);
    ASSERT_FALSE(st);
    // The message names the file that could not be read.
    EXPECT_NE(st.message().find("none.grix"), std::string::npos);

    ASSERT_TRUE(writeProject(dir.file("c.grix"), *project()));
    // With device.lib gone, reading an otherwise good file fails with a message naming the
    // library.
    std::remove(paths.deviceLib.c_str());
    st = readProject(dir.file("c.grix"), paths, *q);
    ASSERT_FALSE(st);
    EXPECT_NE(st.message().find("device.lib"), std::string::npos);
}

TEST_F(ProjectFileTest, KeyStylesFollowTheLibraryKeyCount) {
    auto p = project();
    p->screen.keyStyle[0] = 11;
    p->screen.keyStyle[1] = 12;
    const std::string bytes = formatProject(*p);
    auto q = std::make_unique<CProject>();
    // The library entry for ZT-S0 has 2 keys, so both styles are read back.
    ASSERT_TRUE(parseProject(bytes, screens, devices, *q));
    EXPECT_EQ(q->screen.keyStyle[0], 11);
    EXPECT_EQ(q->screen.keyStyle[1], 12);
}
