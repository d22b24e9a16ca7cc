// Writes longer than one request holds, and an RTU port that goes away and
// comes back, against libmodbus's own slave.
#include "core/link/ModbusMaster.h"
#include "link/ModbusSlave.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace grix::test {
namespace {

std::unique_ptr<CModbusMaster> openMaster(const std::string &url) {
    auto settings = parseModbusUrl(url, 9600, 1);
    if (!settings)
        return nullptr;
    auto link = CModbusMaster::open(*settings);
    return link ? std::move(*link) : nullptr;
}

struct LongWrite {
    int area; // the link's encoding: 1 coils, 3 holding registers
    int first;
    int count;
    std::vector<int> parts; // the counts of the requests, in order
};

class LongWriteTest : public ::testing::TestWithParam<LongWrite> {};

// A ration block longer than one request goes out in several, in order, at
// the limits of the protocol (123 registers, 1968 coils a write), and every
// unit lands at its own address.
TEST_P(LongWriteTest, GoesOutInOrderedPartsEachAtItsAddress) {
    const LongWrite &c = GetParam();
    auto slave = CModbusSlave::rtu();
    auto master = openMaster(slave->url());
    ASSERT_TRUE(master);
    std::vector<std::uint16_t> values;
    for (int i = 0; i < c.count; ++i)
        values.push_back(static_cast<std::uint16_t>(c.area == 3 ? 7000 + i : (i * 7) % 3 == 0));
    slave->clearQueries();
    ASSERT_TRUE(master->write({c.area, c.first}, values)) << master->fault().reason;
    auto queries = slave->queries();
    ASSERT_EQ(queries.size(), c.parts.size());
    int at = c.first;
    for (std::size_t q = 0; q < queries.size(); ++q) {
        // One unit goes out as a single write, more as a multiple write.
        const int function = c.area == 3 ? (c.parts[q] == 1 ? 6 : 16) : (c.parts[q] == 1 ? 5 : 15);
        EXPECT_EQ(queries[q].function, function) << "request " << q;
        EXPECT_EQ(queries[q].first, at) << "request " << q;
        EXPECT_EQ(queries[q].count, c.parts[q]) << "request " << q;
        at += c.parts[q];
    }
    for (int i = 0; i < c.count; ++i)
        EXPECT_EQ(c.area == 3 ? slave->holding(c.first + i) : slave->coil(c.first + i),
                  values[static_cast<std::size_t>(i)])
            << "unit " << c.first + i;
}

INSTANTIATE_TEST_SUITE_P(Rtu, LongWriteTest,
                         ::testing::Values(LongWrite{3, 100, 123, {123}}, LongWrite{3, 100, 124, {123, 1}},
                                           LongWrite{3, 1, 300, {123, 123, 54}}, LongWrite{1, 10, 1968, {1968}},
                                           LongWrite{1, 10, 2000, {1968, 32}}),
                         [](const auto &info) {
                             return std::string(info.param.area == 3 ? "Registers" : "Coils") +
                                    std::to_string(info.param.count);
                         });

// The port's path is a link the test owns: the pty behind it closes (a USB
// adapter pulled), a new one opens under the same path (plugged in again),
// and the link reads through it without being opened again by hand.
TEST(RtuPortTest, APortThatGoesAwayAndComesBackIsOpenedAgain) {
    TempDir dir;
    const std::filesystem::path port = std::filesystem::path(dir.path()) / "ttyGRIX0";
    auto slave = CModbusSlave::rtu();
    const std::string prefix = "modbus-rtu:";
    std::filesystem::create_symlink(slave->url().substr(prefix.size()), port);
    auto master = openMaster(prefix + port.string() + "?timeout=200");
    ASSERT_TRUE(master);
    std::vector<std::uint16_t> values;
    slave->setHolding(5, 55);
    ASSERT_TRUE(master->read({{3, 5}}, values));
    EXPECT_EQ(values[0], 55);

    slave.reset();
    std::filesystem::remove(port);
    EXPECT_FALSE(master->read({{3, 5}}, values));
    EXPECT_NE(master->fault().kind, LinkFaultKind::None);
    EXPECT_FALSE(master->read({{3, 5}}, values)) << "no port under the path: nothing to read";

    slave = CModbusSlave::rtu();
    slave->setHolding(5, 66);
    std::filesystem::create_symlink(slave->url().substr(prefix.size()), port);
    bool back = false;
    for (int attempt = 0; attempt < 3 && !back; ++attempt)
        back = static_cast<bool>(master->read({{3, 5}}, values));
    ASSERT_TRUE(back) << linkFaultText(master->fault());
    EXPECT_EQ(values[0], 66);
    EXPECT_EQ(master->fault().kind, LinkFaultKind::None);
}

} // namespace
} // namespace grix::test
