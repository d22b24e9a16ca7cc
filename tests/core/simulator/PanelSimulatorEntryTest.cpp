// The simulated panel where a person relies on it: a change of picture ends
// the passphrase prompt and the entry, an entry writes only what was typed and
// what the unit can hold, long waits jump in time.
#include "simulator/SimFixture.h"

#include <functional>
#include <sstream>

namespace grix::test {
namespace {

// Presses the space-separated key names in order, so a case's key string reads like what a person
// types.
void keys(CPanelSimulator &sim, const std::string &names) {
    std::istringstream in(names);
    for (std::string name; in >> name;)
        press(sim, name.c_str());
}

// Counts log entries marked as writes. Tests compare counts around a step, so writes made while
// setting up are left out.
std::size_t writes(const CPanelSimulator &sim) {
    std::size_t n = 0;
    for (const PanelLogEntry &e : sim.log())
        n += e.write ? 1 : 0;
    return n;
}

// Passphrase 1, an encrypted settable display on D10, the alarm list on
// M960, a picture 2, the picture register D999 and a one-minute saver.
struct GuardedFixture : SimFixture {
    // The alarm record reads as one text, resource 0, start 960 in hex, font 0, an 8 by 16 cell
    // and the text HI.
    GuardedFixture() {
        setField(settableDisplay(3, 10), dataDisplay::encrypted, 1);
        add(OrganType::StaticInfo, 0, 0, 2);
        project.projectSettings = settings(1, 1, 1, 999);
        project.alarmSettings = "010" + hex4(960) + "000810" + "02HI";
    }
};

// Each change of picture is made once with the passphrase prompt open and once with the entry
// opened after passphrase 1. Afterwards neither may stay open, and keys typed then must not reach
// D10.
TEST(PanelSimulatorEntry, EveryChangeOfPictureEndsThePromptAndTheEntry) {
    struct Case {
        const char *change;
        std::function<void(CPanelSimulator &)> act;
    } cases[] = {
        {"controller", [](CPanelSimulator &s) { ASSERT_TRUE(s.set(at(s, "D999"), 2)); }},
        {"alarm", [](CPanelSimulator &s) { ASSERT_TRUE(s.set(at(s, "M960"), 1)); }},
        {"saver", [](CPanelSimulator &s) { s.advance(60000); }},
    };
    for (const Case &c : cases)
        for (const char *opened : {"SET", "SET → → → ∧ ENT"}) { // the prompt; the entry after it
            GuardedFixture f;
            auto sim = f.start();
            keys(*sim, opened);
            // Exactly one of prompt and entry is open before the change.
            ASSERT_TRUE(sim->askingPassphrase() != sim->editing()) << c.change << ", " << opened;
            c.act(*sim);
            EXPECT_FALSE(sim->askingPassphrase()) << c.change << ", " << opened;
            EXPECT_FALSE(sim->editing()) << c.change << ", " << opened;
            keys(*sim, "→ → → ∧ ENT ∧ ENT");
            EXPECT_EQ(get(*sim, "D10"), 0) << c.change << ", " << opened << ": nothing written by an entry nobody sees";
        }
}

TEST(PanelSimulatorEntry, PassphraseGivenOnTheAlarmPictureOpensNoEntry) {
    GuardedFixture f;
    auto sim = f.start();
    press(*sim, "SET");
    ASSERT_TRUE(sim->set(at(*sim, "M960"), 1));
    ASSERT_EQ(sim->picture(), CPanelSimulator::kAlarmPicture);
    // Passphrase typed while the alarm list shows, then SET ∧ ENT: no entry opens behind the list.
    keys(*sim, "→ → → ∧ ENT SET ∧ ENT");
    EXPECT_EQ(sim->picture(), CPanelSimulator::kAlarmPicture);
    EXPECT_FALSE(sim->editing());
    EXPECT_EQ(get(*sim, "D10"), 0);
    // The alarm list is drawn, not the prompt: no dot of "口令:" at the top left.
    SimFixture reference;
    reference.addText(0, 0, "HI");
    auto hi = reference.start();
    // Comparing the top-left 72 by 16 dots with a panel showing only HI proves the prompt is not
    // drawn over the list.
    DotCanvas a = sim->screen(), b = hi->screen();
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 72; ++x)
            ASSERT_EQ(a.ink(x, y), b.ink(x, y)) << x << "," << y;
}

// The prompt comes from F1 on the first picture. Once D999 moves to picture 2, the given
// passphrase must not run that key, so M1 stays 0.
TEST(PanelSimulatorEntry, PassphraseRunsOnlyTheKeyOfThePictureShown) {
    SimFixture f;
    std::string &k = f.key("F1", 0);
    setField(k, functionKey::encrypted, 1);
    setField(k, functionKey::bitAddress, 1);
    f.add(OrganType::StaticInfo, 0, 0, 2);
    f.project.projectSettings = settings(1, 1, 0, 999);
    auto sim = f.start();
    press(*sim, "F1");
    ASSERT_TRUE(sim->askingPassphrase());
    ASSERT_TRUE(sim->set(at(*sim, "D999"), 2));
    keys(*sim, "→ → → ∧ ENT");
    EXPECT_EQ(get(*sim, "M1"), 0) << "the key of picture 1 does not act on picture 2";
}

// One settable display on D0 (and D1 for two units) with the editing keys.
TEST(PanelSimulatorEntry, AnEntryWritesOnlyWhatWasTypedAndFits) {
    // ∨ on 0 gives 9 and ← moves left, so the first case types 99999, past 16 bits: refused, still
    // editing. The second builds 65535, which D0 reads back as -1, the same 16 bits as signed. A
    // value too wide for the digits shows dashes, and ENT alone writes nothing, while one typed
    // digit writes just that digit. Engineering mode scales 0..4000 onto 0..999, so 2000 shows as
    // 500, and with no net change nothing is written back from 500.
    struct Case {
        const char *what;
        int digits, hex, twoUnits, engineering;
        int low, high;     // D0, D1 before
        const char *shown; // the display before SET (sign cell first)
        const char *keys;  // after SET
        int wantLow, wantHigh;
        bool written, stillEditing;
    } cases[] = {
        {"99999 in a 16-bit unit", 5, 0, 0, 0, 0, 0, "     0", "∨ ← ∨ ← ∨ ← ∨ ← ∨ ENT", 0, 0, false, true},
        {"65535 in a 16-bit unit", 5, 0, 0, 0, 0, 0, "     0",
         "∧ ∧ ∧ ∧ ∧ ← ∧ ∧ ∧ ← ∧ ∧ ∧ ∧ ∧ ← ∧ ∧ ∧ ∧ ∧ ← ∧ ∧ ∧ ∧ ∧ ∧ ENT", -1, 0, true, false},
        {"12345 on three digits", 3, 0, 0, 0, 12345, 0, " ---", "ENT", 12345, 0, false, false},
        {"12345 on three digits, a digit typed", 3, 0, 0, 0, 12345, 0, " ---", "∧ ENT", 1, 0, true, false},
        {"32-bit HEX on eight digits", 8, 1, 1, 0, 0x5678, 0x1234, " 12345678", "∧ ENT", 0x5679, 0x1234, true, false},
        {"32-bit HEX on four digits", 4, 1, 1, 0, 0x5678, 0x1234, " ----", "ENT", 0x5678, 0x1234, false, false},
        {"ENT without a change, engineering", 3, 0, 0, 1, 2000, 0, " 500", "ENT", 2000, 0, false, false},
        {"a change undone, engineering", 3, 0, 0, 1, 2000, 0, " 500", "∧ ∨ ENT", 2000, 0, false, false},
    };
    for (const Case &c : cases) {
        SimFixture f;
        std::string &r = f.settableDisplay(c.digits);
        setField(r, dataDisplay::displayMode, c.hex);
        setField(r, dataDisplay::unitCount, c.twoUnits ? 2 : 1);
        setField(r, dataDisplay::dataKind, c.engineering);
        setField(r, dataDisplay::inputUpper, 4000);
        setField(r, dataDisplay::inputLower, 0);
        setField(r, dataDisplay::engUpper, 999);
        setField(r, dataDisplay::engLower, 0);
        auto sim = f.start();
        // Registers are set before the write count is taken, so only the entry's own write is
        // counted.
        ASSERT_TRUE(sim->set(at(*sim, "D0"), c.low));
        ASSERT_TRUE(sim->set(at(*sim, "D1"), c.high));
        EXPECT_EQ(shownDigits(*sim, 0, 16, c.digits), c.shown) << c.what;
        std::size_t before = writes(*sim);
        press(*sim, "SET");
        ASSERT_TRUE(sim->editing()) << c.what;
        keys(*sim, c.keys);
        EXPECT_EQ(get(*sim, "D0"), c.wantLow) << c.what;
        EXPECT_EQ(get(*sim, "D1"), c.wantHigh) << c.what;
        EXPECT_EQ(sim->editing(), c.stillEditing) << c.what;
        EXPECT_EQ(writes(*sim), before + (c.written ? 1 : 0)) << c.what;
    }
}

// A value beyond 16 bits is refused with a log line giving the unit's range, and that line is not
// a write.
TEST(PanelSimulatorEntry, AValueBeyondTheUnitIsRefusedLikeOneBeyondTheLimits) {
    SimFixture f;
    f.settableDisplay(5);
    auto sim = f.start();
    keys(*sim, "SET ∨ ← ∨ ← ∨ ← ∨ ← ∨ ENT");
    ASSERT_FALSE(sim->log().empty());
    EXPECT_EQ(sim->log().back().text, "D0: 99999 超出范围 0 至 65535");
    EXPECT_FALSE(sim->log().back().write);
}

// With limits 0..5, a typed 9 is refused. The digits stay dark for 500 ms and return at exactly
// 500 with the cursor, then four ∨ steps bring 9 down to an accepted 5.
TEST(PanelSimulatorEntry, ARefusedEntryBlinksOffThenShowsTheDigitsAgain) {
    SimFixture f;
    checkLimits(f.settableDisplay(3), 0, 5);
    auto sim = f.start();
    keys(*sim, "SET ∨ ENT"); // 9 > 5
    ASSERT_TRUE(sim->editing());
    EXPECT_EQ(shownDigits(*sim, 0, 16, 3), "    ") << "the refused digits go dark";
    sim->advance(499);
    EXPECT_EQ(shownDigits(*sim, 0, 16, 3), "    ");
    sim->advance(1);
    EXPECT_TRUE(cellShows(*sim, sim->screen(), 24, 16, '9', true)) << "then the entry as typed, cursor and all";
    keys(*sim, "∨ ∨ ∨ ∨ ENT"); // 5
    EXPECT_EQ(get(*sim, "D0"), 5);
}

// With SET and ENT defined as function keys on this picture, ← opens the entry and the log says
// why.
TEST(PanelSimulatorEntry, AnEntryOpenedByAnotherKeyThanSetSaysWhy) {
    SimFixture f;
    f.settableDisplay(3);
    f.key("SET", 0);
    f.key("ENT", 0);
    auto sim = f.start();
    press(*sim, "←");
    ASSERT_TRUE(sim->editing());
    ASSERT_FALSE(sim->log().empty());
    EXPECT_EQ(sim->log().back().text, "← 键进入数据设定(SET 键在本画面是功能键)");
    EXPECT_FALSE(sim->log().back().write);
}

// Three trend graphs of 3, 7 and 11 points sample D1 at intervals 0, 1 and 2. One jump of 123457
// ms must match 1000 steps of 123 ms plus 457 in time, dots and log.
TEST(PanelSimulatorEntry, AJumpInTimeSamplesAsSmallSteps) {
    auto make = [] {
        SimFixture f;
        for (int i = 0; i < 3; ++i) {
            std::string &t = f.add(OrganType::TrendGraph, 40 * i, 0);
            setField(t, graph::width, 40);
            setField(t, graph::height, 40);
            setField(t, graph::zeroScale, 0);
            setField(t, graph::fullScale, 100);
            setField(t, graph::points, 3 + 4 * i);
            setField(t, graph::interval, i); // 0 counts as 1 s
            setField(t, graph::address, 1);
        }
        f.project.projectSettings = settings(1, 0xFFFF, 1, 999);
        return f.start();
    };
    auto jumping = make(), stepping = make();
    for (int value : {10, 80, 40}) {
        ASSERT_TRUE(jumping->set(at(*jumping, "D1"), value));
        ASSERT_TRUE(stepping->set(at(*stepping, "D1"), value));
        jumping->advance(123457);
        for (int i = 0; i < 1000; ++i)
            stepping->advance(123);
        stepping->advance(457);
        ASSERT_EQ(jumping->timeMs(), stepping->timeMs());
        EXPECT_TRUE(jumping->screen().dots == stepping->screen().dots) << value;
    }
    ASSERT_EQ(jumping->log().size(), stepping->log().size());
    for (std::size_t i = 0; i < jumping->log().size(); ++i) {
        EXPECT_EQ(jumping->log()[i].timeMs, stepping->log()[i].timeMs);
        EXPECT_EQ(jumping->log()[i].text, stepping->log()[i].text);
    }
}

#if 0
TEST(TrendRing, KeepsTheLastSamplesOldestFirst) {
    CTrendRing ring(3);
    std::vector<std::int64_t> out;
    ring.copyTo(out);
    EXPECT_TRUE(out.empty());
    for (int v = 1; v <= 5; ++v)
        ring.push(v);
    ring.copyTo(out);
    EXPECT_EQ(out, (std::vector<std::int64_t>{3, 4, 5}));
    ring.pushRepeated(9, 1000000000000ULL);
    ring.push(1);
    ring.copyTo(out);
    EXPECT_EQ(out, (std::vector<std::int64_t>{9, 9, 1}));
}
#endif

} // namespace
} // namespace grix::test
