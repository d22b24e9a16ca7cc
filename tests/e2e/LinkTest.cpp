// grix-cli simulate --link: a script walks a project on libmodbus's own slave,
// over TCP on 127.0.0.1 and over an RTU line on a pty pair.
#include "Home.h"
#include "Process.h"
#include "core/model/ProjectFile.h"
#include "link/LinkFixture.h"

#include <gtest/gtest.h>

namespace grix::test {
namespace {

const std::string kCli = GRIX_CLI;

// Writes the script to walk.txt in the home, overwriting any earlier one, and then runs simulate
// against the slave's URL until it exits; the result carries the exit code and both streams.
Finished simulateLinked(const Home &home, const CModbusSlave &slave, const std::string &script) {
    spit(home.file("walk.txt"), script);
    return runToEnd({kCli, "simulate", home.file("P.grix"), "--link", slave.url(), "--script", home.file("walk.txt"),
                     "--home", home.path});
}

// The parameter picks the wire: true gives an RTU slave and false a TCP one, named Rtu and Tcp in
// the instantiation below. Members are built in declaration order, slave before home, and the
// constructor body runs after both, so the project is written into a home that already exists.
class LinkCli : public ::testing::TestWithParam<bool> {
protected:
    LinkCli() { EXPECT_TRUE(writeProject(home.file("P.grix"), LinkFixture().project)); }
    std::unique_ptr<CModbusSlave> slave = GetParam() ? CModbusSlave::rtu() : CModbusSlave::tcp();
    Home home;
};

TEST_P(LinkCli, AScriptWalksTheProjectOnTheController) {
    // The controller's values are seeded before the run, so the script's expect lines can only
    // pass if they were read over the link.
    slave->setHolding(10, 42);
    slave->setInput(5, 9);
    auto done = simulateLinked(home, *slave, R"(expect picture 1
expect 4X999 1      # the panel told the controller its picture
expect 4X10 42      # read from the controller
expect 3X5 9
set 4X10 7          # written to the controller
press F1            # toggles 0X7
expect 0X7 1
wait 0.5            # real time, polling
render )" + home.file("screen.png") + R"(
set 4X999 1
)");
    EXPECT_EQ(done.code, 0) << done.err;
    // The count matches the script's five expect lines: picture 1, 4X999, 4X10, 3X5 and 0X7.
    EXPECT_EQ(done.out, "5 expectations held\n");
    EXPECT_EQ(slave->holding(10), 7);
    EXPECT_TRUE(slave->coil(7));
    // By the Modbus standard, 5, 6, 15 and 16 are the write functions (single coil, single
    // register, multiple coils, multiple registers). Every write must be either a single-coil
    // write at 7 or a single-register write at 10 or 999.
    for (const auto &q : slave->queries())
        if (q.function == 5 || q.function == 6 || q.function == 15 || q.function == 16) {
            EXPECT_TRUE((q.function == 5 && q.first == 7) || ((q.function == 6) && (q.first == 10 || q.first == 999)))
                << "function " << q.function << " at " << q.first;
        }
}

TEST_P(LinkCli, AFaultOrARefusedWriteEndsTheScript) {
    struct Case {
        const char *what;
        CModbusSlave::Mode mode;
        const char *script;
        int code;
        const char *said;
    } cases[] = {
        // Start-up takes a write and one poll of 5 reads; the fault comes
        // during the wait.
        {"no answer", CModbusSlave::Mode::Silent, "wait 10\n", 1, "walk.txt:1: link: "},
        {"an exception", CModbusSlave::Mode::Exception, "wait 10\n", 1, "walk.txt:1: link: "},
        {"a read-only area", CModbusSlave::Mode::Answer, "set 3X5 1\n", 2,
         "walk.txt:1: 3X5 is read-only: nothing can write it over the link"},
    };
    for (const Case &c : cases) {
        // Arms the slave to fall into the case's mode later, so start-up still gets answers and
        // the fault lands during the wait.
        slave->setModeAfter(20, c.mode);
        slave->clearQueries();
        spit(home.file("walk.txt"), c.script);
        // The timeout query on the URL is kept short, so a silent slave ends the script well
        // inside its 10-second wait.
        auto done = runToEnd({kCli, "simulate", home.file("P.grix"), "--link", slave->url() + "?timeout=200",
                              "--script", home.file("walk.txt"), "--home", home.path});
        // Both the pending switch and the current mode are reset, so the next case, and the next
        // test on this slave, start with a slave that answers.
        slave->setModeAfter(-1, CModbusSlave::Mode::Answer);
        slave->setMode(CModbusSlave::Mode::Answer);
        EXPECT_EQ(done.code, c.code) << c.what << "\n" << done.err;
        EXPECT_NE(done.err.find(c.said), std::string::npos) << c.what << "\n" << done.err;
        // Only the two fault cases name the link error. The read-only case runs in Answer mode and
        // is checked by its message alone.
        if (c.mode != CModbusSlave::Mode::Answer) {
            EXPECT_NE(done.err.find(c.mode == CModbusSlave::Mode::Silent ? ": 无应答 (" : ": 异常码 02 ("),
                      std::string::npos)
                << c.what << "\n"
                << done.err;
        }
        // No case may send a single-register write to 5. The refused `set 3X5` must never reach
        // the wire.
        for (const auto &q : slave->queries())
            EXPECT_FALSE(q.function == 6 && q.first == 5) << c.what;
    }
}

// A link that names nothing is refused before anything runs, never taken for
// the simulated memory.
TEST(LinkCliSettings, AnEmptyLinkIsRefusedByName) {
    Home home;
    ASSERT_TRUE(writeProject(home.file("P.grix"), LinkFixture().project));
    spit(home.file("walk.txt"), "expect picture 1\n");
    auto done = runToEnd(
        {kCli, "simulate", home.file("P.grix"), "--link", "", "--script", home.file("walk.txt"), "--home", home.path});
    // Code 2 marks a refused invocation. The missing "expectations held" shows that the script
    // never ran.
    EXPECT_EQ(done.code, 2) << done.out << done.err;
    EXPECT_NE(done.err.find("--link"), std::string::npos) << done.err;
    EXPECT_EQ(done.out.find("expectations held"), std::string::npos) << done.out;
}

INSTANTIATE_TEST_SUITE_P(Wire, LinkCli, ::testing::Bool(),
                         [](const auto &info) { return info.param ? std::string("Rtu") : std::string("Tcp"); });

} // namespace
} // namespace grix::test
