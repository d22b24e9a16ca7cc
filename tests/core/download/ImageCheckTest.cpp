// The checks send makes before a byte goes to the panel, against an image the
// compiler wrote (a golden of the compiler tests) and its damaged variants.
#include "core/download/ImageCheck.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace grix {
namespace {

// Copies each char of the string into one byte, in order.
std::vector<std::uint8_t> bytesOf(const std::string &s) { return {s.begin(), s.end()}; }

TEST(ImageCheck, CompiledImagePassesAndDamagedOnesSayWhy) {
    const std::string dir = std::string(GRIX_TEST_DATA) + "/compiler/";
    const std::string demo = test::slurp(dir + "demo.bin");
    // The demo must be longer than the 170-byte system area, so the 100-byte cut fails on size and
    // the one-byte cut fails on the length field.
    ASSERT_GT(demo.size(), 170u);
    for (const char *name : {"demo.bin", "minimal.bin", "integrated.bin"}) {
        Status st = checkDownloadImage(bytesOf(test::slurp(dir + name)));
        EXPECT_TRUE(st) << name << ": " << st.message();
    }

    std::string flipped = demo;
    // XOR with 0x10 flips one bit in the middle, so the length still matches and only the checksum
    // can catch it.
    flipped[demo.size() / 2] = static_cast<char>(flipped[demo.size() / 2] ^ 0x10);
    // One extra byte makes the file longer than its length field says.
    std::string longer = demo + std::string(1, '\xFF');
    const struct {
        const char *what;
        std::string bytes;
        std::string message;
    } cases[] = {
        {"empty file", "", "不是下载画面数据: 文件是空的"},
        {"a 100-byte cut", demo.substr(0, 100), "不是下载画面数据: 只有 100 字节, 不够系统区的 170 字节"},
        {"a project file", test::slurp(dir + "demo.grix"), "不是下载画面数据: 偏移 4 处没有用户标志 12 34 56 78"},
        {"cut behind the system area", demo.substr(0, demo.size() - 1),
         "下载画面数据不完整: 长度字段说 " + std::to_string(demo.size()) + " 字节, 文件却有 " +
             std::to_string(demo.size() - 1) + " 字节"},
        {"a byte too many", longer,
         "下载画面数据不完整: 长度字段说 " + std::to_string(demo.size()) + " 字节, 文件却有 " +
             std::to_string(demo.size() + 1) + " 字节"},
    };
    // Each damaged case must fail with the exact message, so both the reason and the numbers in it
    // are checked.
    for (const auto &c : cases) {
        Status st = checkDownloadImage(bytesOf(c.bytes));
        ASSERT_FALSE(st) << c.what;
        EXPECT_EQ(st.message(), c.message) << c.what;
    }
    // The expected checksum in the message depends on the data, so only its start is compared;
    // rfind at position 0 returning 0 means the message begins with it.
    Status st = checkDownloadImage(bytesOf(flipped));
    ASSERT_FALSE(st);
    EXPECT_EQ(st.message().rfind("下载画面数据已损坏: 校验和应为 ", 0), 0u) << st.message();
}

} // namespace
} // namespace grix
