// The simulated panel on libmodbus's own slave, over TCP and over an RTU
// line on a pty pair: what the slave holds is what the screen shows, keys and
// entries arrive in the slave, faults show and pass.
#include "link/LinkFixture.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace grix::test {
namespace {

bool isWrite(const CModbusSlave::Query &q) {
    return q.function == 5 || q.function == 6 || q.function == 15 || q.function == 16;
}

bool logged(const CPanelSimulator &sim, const std::string &text) {
    for (const PanelLogEntry &e : sim.log())
        if (e.text.find(text) != std::string::npos)
            return true;
    return false;
}

class LinkTest : public ::testing::TestWithParam<bool> {
protected:
    std::unique_ptr<CModbusSlave> slave = GetParam() ? CModbusSlave::rtu() : CModbusSlave::tcp();
    LinkFixture f;
};

TEST_P(LinkTest, WhatTheSlaveHoldsIsWhatTheScreenShows) {
    slave->setHolding(10, 42);
    slave->setHolding(20, 4464); // 70000, low word first as the device orders it
    slave->setHolding(21, 1);
    slave->setInput(5, 7);
    slave->setDiscrete(3, true);
    auto sim = f.startLinked(*slave);
    ASSERT_TRUE(sim->poll());
    EXPECT_EQ(shownDigits(*sim, 0, 16, 3), "  42");
    EXPECT_EQ(sim->memory().read(at(*sim, "4X20"), 2, false), 70000);
    // The same screen as a panel whose memory was set by hand.
    auto alone = f.start();
    for (auto [name, value] : {std::pair{"4X10", 42}, {"4X20", 4464}, {"4X21", 1}, {"3X5", 7}, {"1X3", 1}})
        ASSERT_TRUE(alone->set(at(*alone, name), value));
    EXPECT_EQ(sim->screen().dots, alone->screen().dots);
    // The panel wrote the picture it shows at the start, and the log says so once.
    EXPECT_EQ(slave->holding(999), 1);
    const std::string pictureWrite = sim->memory().format(sim->pictureRegister()) + " = 1";
    EXPECT_EQ(std::count_if(sim->log().begin(), sim->log().end(),
                            [&](const PanelLogEntry &e) { return e.write && e.text == pictureWrite; }),
              1);
}

TEST_P(LinkTest, KeysAndEntriesWriteTheSlave) {
    auto sim = f.startLinked(*slave);
    slave->clearQueries();
    press(*sim, "F1"); // toggles 0X7
    EXPECT_TRUE(slave->coil(7));
    // 70000 into the 32-bit display: both words in one request, low word first.
    press(*sim, "SET");
    press(*sim, "SET");
    ASSERT_TRUE(sim->editing());
    for (const char *k : {"←", "←", "←", "←", "∧", "∧", "∧", "∧", "∧", "∧", "∧", "ENT"})
        press(*sim, k);
    EXPECT_EQ(slave->holding(20), 4464);
    EXPECT_EQ(slave->holding(21), 1);
    auto q = slave->queries();
    ASSERT_EQ(q.size(), 2u);
    EXPECT_EQ(q[0].function, 5);
    EXPECT_EQ(q[0].first, 7);
    EXPECT_EQ(q[1].function, 16);
    EXPECT_EQ(q[1].first, 20);
    EXPECT_EQ(q[1].count, 2);
}

TEST_P(LinkTest, NothingGoesOnTheWireThatTheControllerMustNotGet) {
    auto sim = f.startLinked(*slave);
    slave->clearQueries();
    struct Case {
        const char *unit;
        std::int64_t value;
    } cases[] = {{"3X5", 1}, {"1X3", 1}, {"4X10", 70000}, {"4X10", -32769}, {"0X7", 2}};
    for (const Case &c : cases) {
        EXPECT_FALSE(sim->set(at(*sim, c.unit), c.value)) << c.unit << " " << c.value;
        EXPECT_FALSE(sim->memory().send(at(*sim, c.unit), 1, c.value)) << c.unit << " " << c.value;
    }
    EXPECT_FALSE(sim->memory().send(at(*sim, "4X10"), 2, 1LL << 32)) << "two units hold 32 bits";
    for (const auto &q : slave->queries())
        EXPECT_FALSE(isWrite(q)) << "function " << q.function << " at " << q.first;
    // The link itself refuses the read-only areas.
    ASSERT_NE(sim->memory().link(), nullptr);
    EXPECT_FALSE(sim->memory().link()->write({4, 5}, {1}));
    EXPECT_FALSE(sim->memory().link()->write({2, 3}, {1}));
    EXPECT_TRUE(slave->queries().empty());
}

TEST_P(LinkTest, AFaultShowsOnTheScreenAndPassesWhenTheSlaveAnswersAgain) {
    struct Case {
        const char *what;
        std::function<void(CModbusSlave &, bool)> make;
        const char *cause;
        bool rtuOnly;
    } cases[] = {
        {"no answer",
         [](CModbusSlave &s, bool on) { s.setMode(on ? CModbusSlave::Mode::Silent : CModbusSlave::Mode::Answer); },
         "无应答", false},
        {"an exception",
         [](CModbusSlave &s, bool on) { s.setMode(on ? CModbusSlave::Mode::Exception : CModbusSlave::Mode::Answer); },
         "异常码 02", false},
        {"a bad CRC", [](CModbusSlave &s, bool on) { s.spoilCrc(on); }, "校验错误", true},
    };
    for (const Case &c : cases) {
        if (c.rtuOnly && !GetParam())
            continue;
        slave->setHolding(10, 5);
        auto sim = f.startLinked(*slave);
        DotCanvas fine = sim->screen();
        c.make(*slave, true);
        EXPECT_FALSE(sim->poll()) << c.what;
        ASSERT_EQ(linkFaultPanelLines(sim->linkFault()), (std::vector<std::string>{"通讯故障", c.cause}))
            << c.what << [&] {
                   std::string all;
                   for (const PanelLogEntry &e : sim->log())
                       all += e.text + "\n";
                   return all;
               }();
        // The first request of a poll reads the coil of F1.
        EXPECT_TRUE(logged(*sim, std::string("通讯故障: 0X7: ") + c.cause + " (")) << c.what;
        DotCanvas faulty = sim->screen();
        EXPECT_NE(faulty.dots, fine.dots) << c.what;
        // The picture below the two lines is still there.
        for (int y = 32; y < faulty.height; ++y)
            for (int x = 0; x < faulty.width; ++x)
                ASSERT_EQ(faulty.ink(x, y), fine.ink(x, y)) << c.what;
        c.make(*slave, false);
        slave->setHolding(10, 6);
        // A late answer to the failed request may still be on its way: the
        // link gets a few polls to come back.
        bool back = false;
        for (int i = 0; i < 10 && !back; ++i)
            back = sim->poll().ok();
        EXPECT_TRUE(back) << c.what;
        EXPECT_FALSE(sim->linkFault()) << c.what;
        EXPECT_TRUE(logged(*sim, "通讯恢复")) << c.what;
        EXPECT_EQ(shownDigits(*sim, 0, 16, 3), "   6") << c.what;
    }
}

INSTANTIATE_TEST_SUITE_P(Wire, LinkTest, ::testing::Bool(),
                         [](const auto &info) { return info.param ? std::string("Rtu") : std::string("Tcp"); });

} // namespace
} // namespace grix::test
