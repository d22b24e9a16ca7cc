// An RTU line that faults once, between the link and libmodbus's own slave:
// whatever the fault, nothing is taken for a value but the answer to the
// request just sent, and the values read after it are the registers' own.
#include "link/FaultLine.h"

#include <gtest/gtest.h>

#include <cctype>

namespace grix::test {
namespace {

using LineFault = CModbusSlave::LineFault;

struct Case {
    const char *what;
    LineFault fault;
    bool noise;
    const char *notice; // what the log says was discarded
};

class LineFaultTest : public ::testing::TestWithParam<Case> {};

TEST_P(LineFaultTest, TheValuesAfterAFaultAreTheRegistersOwn) {
    const Case &c = GetParam();
    FaultLine line(200);
    ASSERT_TRUE(line.master) << line.opened.message();
    std::vector<std::uint16_t> values;
    ASSERT_TRUE(line.master->read(line.units, values));
    ASSERT_EQ(line.wrongValues(values), 0);
    // Three rounds: the fault lands on the first, second or third request.
    for (int round = 0; round < 3; ++round) {
        line.master->takeNotices();
        line.hold(2000 + round);
        if (c.noise)
            line.slave->lineNoise({0x01, 0x03, 0x02, 0x00});
        else
            line.slave->injectFault(c.fault, 300, round); // the link waits 200 ms
        int taken = 0;
        for (int attempt = 0; attempt < 4 && taken < 2; ++attempt) {
            if (!line.master->read(line.units, values))
                continue;
            ++taken;
            EXPECT_EQ(line.wrongValues(values), 0) << c.what << ", round " << round;
        }
        EXPECT_EQ(taken, 2) << c.what << ": the link does not come back";
        bool told = false;
        for (const std::string &n : line.master->takeNotices())
            told = told || n.find(c.notice) != std::string::npos;
        EXPECT_TRUE(told) << c.what << ": nothing logged";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rtu, LineFaultTest,
    ::testing::Values(Case{"a late answer", LineFault::Late, false, "came after the time-out"},
                      Case{"noise on the idle line", LineFault::None, true, "arrived while no request was open"},
                      Case{"a cut answer", LineFault::Cut, false, "a cut frame"},
                      Case{"an answer sent twice", LineFault::Duplicate, false, "more than one frame"},
                      Case{"an answer from another station", LineFault::OtherStation, false, "station 2 answered"}),
    [](const auto &info) {
        std::string name;
        for (const char *p = info.param.what; *p; ++p)
            if (std::isalnum(static_cast<unsigned char>(*p)))
                name += *p;
        return name;
    });

} // namespace
} // namespace grix::test
