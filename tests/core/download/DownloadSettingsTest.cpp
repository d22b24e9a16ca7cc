/*
 * Tests for reading download settings, turning a port name into a device path and slot number, and
 * listing the system's serial devices. loadDownloadSettings reads download.ini from a home
 * directory and requires a burn constant there. Its port slots start from the system device list
 * in order, and [PORTS] entries override single slots. resolvePort then looks a name up in those
 * slots. systemSerialDevices builds /dev paths from a sysfs-like tree of tty entries.
 */
#include "core/download/DownloadSettings.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace grix {
namespace {

TEST(DownloadSettings, DefaultsAndOverrides) {
    test::TempDir dir;
    std::string home = dir.path() + "/";
    std::vector<std::string> system{"/dev/ttyS0", "/dev/ttyUSB0"};

    // Without download.ini the load fails, and the message names the file, because the burn
    // constant can come from nowhere else.
    auto none = loadDownloadSettings(home, system);
    ASSERT_FALSE(none) << "no burn constant is built into the program";
    EXPECT_NE(none.message().find("download.ini"), std::string::npos);

    // CRLF line endings are accepted, and the ten hex digits of BURN read back unchanged through
    // formatBurnConstant.
    test::spit(dir.file("download.ini"), "[PANEL]\r\nBURN=5a17c3e80d\r\n");
    auto defaults = loadDownloadSettings(home, system);
    ASSERT_TRUE(defaults) << defaults.message();
    EXPECT_EQ(formatBurnConstant(defaults->burnConstant), "5a17c3e80d");
    EXPECT_EQ(defaults->portPaths[0], "/dev/ttyS0");
    EXPECT_EQ(defaults->portPaths[1], "/dev/ttyUSB0");
    // With two system devices, slots 0 and 1 take them in order, and every later slot stays empty.
    EXPECT_EQ(defaults->portPaths[2], "");

    // The home directory given without a trailing slash must still find the same file.
    auto noSlash = loadDownloadSettings(dir.path(), system);
    ASSERT_TRUE(noSlash) << "a directory named without its slash: " << noSlash.message();
    EXPECT_EQ(formatBurnConstant(noSlash->burnConstant), "5a17c3e80d");

    // Section and key names match in any case; COM2 fills slot index 1 and COM9 slot index 8,
    // while slot 0 keeps its system device.
    test::spit(dir.file("download.ini"), "[panel]\r\nburn=0102030405\r\n[PORTS]\r\nCOM2=/dev/pts/7\r\nCOM9=/tmp/x\r\n");
    auto custom = loadDownloadSettings(home, system);
    ASSERT_TRUE(custom) << custom.message();
    EXPECT_EQ(custom->burnConstant, (BurnConstant{1, 2, 3, 4, 5}));
    EXPECT_EQ(custom->portPaths[0], "/dev/ttyS0");
    EXPECT_EQ(custom->portPaths[1], "/dev/pts/7");
    EXPECT_EQ(custom->portPaths[8], "/tmp/x");

    // Five hex digits instead of ten make the constant invalid, and the failure again names the
    // file.
    test::spit(dir.file("download.ini"), "[PANEL]\nBURN=12345\n");
    auto bad = loadDownloadSettings(home, system);
    ASSERT_FALSE(bad);
    EXPECT_NE(bad.message().find("download.ini"), std::string::npos);
}

// Only slots 0 and 2 are filled, so COM2 (slot index 1) is empty and must fail.
TEST(DownloadSettings, ResolvesSlotsAndPaths) {
    DownloadSettings settings;
    settings.portPaths[0] = "/dev/ttyS0";
    settings.portPaths[2] = "/dev/pts/3";
    struct Case {
        const char *port;
        bool ok;
        const char *path;
        int number;
    } cases[] = {
        {"COM3", true, "/dev/pts/3", 3},     {"com1", true, "/dev/ttyS0", 1}, {"/dev/pts/3", true, "/dev/pts/3", 3},
        {"/dev/ttyX", true, "/dev/ttyX", 0}, {"COM2", false, "", 0},          {"", false, "", 0},
        {"COM10", true, "COM10", 0}, // not a slot name: taken as a path
    };
    // A COMn name gives the path of slot n-1 and number n; a path that equals a slot's path takes
    // that slot's number (3); any other path, COM10 included, is used as is with number 0.
    for (const auto &c : cases) {
        auto r = resolvePort(c.port, settings);
        ASSERT_EQ(r.ok(), c.ok) << c.port;
        if (!c.ok)
            continue;
        EXPECT_EQ(r->devicePath, c.path);
        EXPECT_EQ(r->portNumber, c.number);
    }
}

TEST(DownloadSettings, SystemDevicesInStableOrder) {
    namespace fs = std::filesystem;
    test::TempDir dir;
    // Creates a tty entry, with a device subdirectory only when device is true and a type file
    // only when type is given.
    auto tty = [&](const std::string &name, bool device, const char *type) {
        fs::create_directories(dir.path() + "/" + name + (device ? "/device" : ""));
        if (type)
            test::spit(dir.file(name + "/type"), type);
    };
    tty("ttyUSB1", true, nullptr);
    tty("ttyS10", true, "4\n");
    tty("ttyS2", true, "4\n");
    tty("ttyS3", true, "0\n"); // no UART behind it
    tty("ttyACM0", true, nullptr);
    tty("ttyUSB0", true, nullptr);
    tty("tty1", false, nullptr); // a console, not a serial port
    tty("ttyS4", false, nullptr);
    // Entries without a device directory and the ttyS entry with type 0 are dropped; ttyS2 sorts
    // before ttyS10 by number, then come ttyACM and ttyUSB.
    EXPECT_EQ(systemSerialDevices(dir.path(), "/dev"),
              (std::vector<std::string>{"/dev/ttyS2", "/dev/ttyS10", "/dev/ttyACM0", "/dev/ttyUSB0", "/dev/ttyUSB1"}));
    // A missing root yields an empty list rather than an error.
    EXPECT_TRUE(systemSerialDevices(dir.file("missing")).empty());
}

} // namespace
} // namespace grix
