// The simulated panel: every organ type live against the controller memory,
// keys, pictures, alarms, passphrase and simulated time.
#include "simulator/SimFixture.h"

#include <gtest/gtest.h>

namespace grix::test {
namespace {

// Each table entry gives a variable name, whether it is a unit (true) or bit (false) variable, the
// base its addresses are written in, and its lowest and highest address, as the cases below bear
// out. The two IR entries share a name, and the "bit:" prefix picks the bit one.
TEST(ControllerMemory, AddressesAsTheDeviceNamesThem) {
    CControllerMemory m({{"D", true, 10, false, 2, 0, 999},
                         {"4X", true, 10, false, 2, 1, 9999},
                         {"X", false, 8, true, 1, 0, 63},
                         {"IR", true, 10, false, 2, 0, 255},
                         {"IR", false, 10, false, 1, 0, 4095}});
    struct Case {
        const char *text;
        int variable, address;
    } ok[] = {{"D100", 0, 100}, {"4X12", 1, 12}, {"X17", 2, 15}, {"IR5", 3, 5}, {"bit:IR4000", 4, 4000}};
    // Each case parses to the index of its table entry and a decimal address. X17 is read in base
    // 8, so it lands on 15. bit:IR4000 reaches the second IR entry, whose range runs to 4095.
    for (const Case &c : ok) {
        auto a = m.parse(c.text);
        ASSERT_TRUE(a) << c.text << ": " << a.message();
        EXPECT_EQ(a->variable, c.variable) << c.text;
        EXPECT_EQ(a->address, c.address) << c.text;
        // Formatting gives back the text without any "bit:" prefix. When the text has no colon,
        // rfind returns npos and npos + 1 wraps to 0, so the whole text is expected.
        EXPECT_EQ(m.format(*a), std::string(c.text).substr(std::string(c.text).rfind(':') + 1)) << c.text;
    }
    // These are refused in turn: 8 is no base-8 digit, 1000 is past D's 999, 4X starts at 1, Q is
    // no variable, a name with no number, trailing letters, and 4000 past the 255 of IR's unit
    // entry when no prefix asks for the bit one.
    for (const char *bad : {"X18", "D1000", "4X0", "Q1", "D", "D1a", "IR4000"})
        EXPECT_FALSE(m.parse(bad)) << bad;

    VarAddress d{0, 10};
    m.write(d, 2, -70000); // two 16-bit units, low unit first
    EXPECT_EQ(m.read(d, 2, true), -70000);
    // One unit read unsigned is only the low half. -70000 is 0xFFFEEE90 in two's complement, so
    // the low unit holds 0xEE90, which is 61072.
    EXPECT_EQ(m.read(d, 1, false), (-70000) & 0xFFFF);
    // A unit accepts any value that fits 16 bits either signed or unsigned. The range is therefore
    // -32768 to 65535, and 65536 is the first value refused.
    EXPECT_TRUE(m.checkUnitValue(d, 65535));
    EXPECT_TRUE(m.checkUnitValue(d, -32768));
    EXPECT_FALSE(m.checkUnitValue(d, 65536));
    EXPECT_FALSE(m.checkUnitValue({2, 0}, 2)) << "a bit holds 0 or 1";
}

// Each case is {value, digits, decimals, signed, data kind, display mode}. All cases share scaling
// from raw 0..1000 onto -100..100, but only the kind-1 cases use it. Raw 750 maps to -100 + 750 *
// 200 / 1000 = 50, and raw 0 to -100, which is shown with its sign even for an unsigned unit.
TEST(PanelSimulator, DataDisplayShowsScaledSignedValues) {
    struct Case {
        int value, digits, decimals, isSigned, kind, hex;
        const char *shown; // sign cell, then the digit cells
    } cases[] = {
        {1234, 4, 0, 0, 0, 0, " 1234"},
        {-56, 4, 0, 1, 0, 0, "-  56"},
        {253, 4, 1, 1, 0, 0, "  253"},
        // engineering: 0..1000 raw onto -100..100
        {750, 4, 0, 1, 1, 0, "   50"},
        {0, 4, 0, 1, 1, 0, "- 100"},
        {0, 4, 0, 0, 1, 0, "- 100"}, // an unsigned unit shown below zero
        // HEX shows the unit's bits, zero-padded, never a sign
        {0x1A3, 4, 0, 0, 0, 1, " 01A3"},
        {-1, 4, 0, 1, 0, 1, " FFFF"},
    };
    for (const Case &c : cases) {
        // A fresh fixture per case, so no field set for one case carries over to the next.
        SimFixture f;
        std::string &r = f.addDisplay(0, 0, 0, 8, 16);
        setField(r, dataDisplay::digits, c.digits);
        setField(r, dataDisplay::decimals, c.decimals);
        setField(r, dataDisplay::isSigned, c.isSigned);
        setField(r, dataDisplay::dataKind, c.kind);
        setField(r, dataDisplay::displayMode, c.hex);
        setField(r, dataDisplay::inputUpper, 1000);
        setField(r, dataDisplay::inputLower, 0);
        setField(r, dataDisplay::engUpper, 100);
        setField(r, dataDisplay::engLower, -100);
        auto sim = f.start();
        // The display reads D0, as no address field is set on it.
        ASSERT_TRUE(sim->set(at(*sim, "D0"), c.value));
        // Digits with a point use the dotted glyphs; compare plain cells only.
        std::string shown = shownDigits(*sim, 0, 16, c.digits);
        std::string want = c.shown;
        // With one decimal in "  253", the masked index is 5 - 1 - 1 = 3, the cell of the 5, which
        // carries the point. Both strings then read "  2.3", so only the plain cells are compared.
        for (std::size_t i = 0; i < want.size(); ++i)
            if (c.decimals && i == want.size() - 1 - static_cast<std::size_t>(c.decimals))
                shown[i] = want[i] = '.';
        EXPECT_EQ(shown, want) << c.value;
    }
}

TEST(PanelSimulator, SettableDisplayIsEditedFromTheKeys) {
    SimFixture f;
    // Three digits on D7; entries outside 0 to 500 are refused when ENT is pressed.
    checkLimits(f.settableDisplay(3, 7), 0, 500);
    auto sim = f.start();
    ASSERT_TRUE(sim->set(at(*sim, "D7"), 42));

    press(*sim, "SET");
    ASSERT_TRUE(sim->editing());
    // The last of the three digit cells sits at x 24 (sign cell at 0, digits at 8, 16 and 24). It
    // is drawn inverse to mark the cursor.
    EXPECT_TRUE(cellShows(*sim, sim->screen(), 24, 16, '2', true)) << "the cursor starts on the last digit";
    press(*sim, "∧");   // 043
    press(*sim, "←");   // cursor on the tens
    press(*sim, "∨");   // 033
    press(*sim, "ESC"); // nothing written
    EXPECT_FALSE(sim->editing());
    // ESC leaves the edit with D7 unchanged, even though the digits were stepped.
    EXPECT_EQ(get(*sim, "D7"), 42);

    // Two ← presses move the cursor from the units to the hundreds, where six ∧ presses step 0 up
    // to 6.
    press(*sim, "SET");
    press(*sim, "←");
    press(*sim, "←");
    for (int i = 0; i < 6; ++i)
        press(*sim, "∧"); // 642: over the limit of 500
    press(*sim, "ENT");
    // ENT with 642 does not end the edit and writes nothing, so the digits can still be corrected.
    EXPECT_TRUE(sim->editing()) << "a value outside the limits is refused";
    EXPECT_EQ(get(*sim, "D7"), 42);
    press(*sim, "∨");
    press(*sim, "∨"); // 442
    press(*sim, "ENT");
    EXPECT_FALSE(sim->editing());
    EXPECT_EQ(get(*sim, "D7"), 442);
    ASSERT_FALSE(sim->log().empty());
    // The accepted entry lands in the panel's log as the address and the new value.
    EXPECT_EQ(sim->log().back().text, "D7 = 442");
    // Three digits give four cells, and the sign cell is blank for a positive value.
    EXPECT_EQ(shownDigits(*sim, 0, 16, 3), " 442");
}

// Raw 0..4000 maps onto 0..100. An entry of 10 (cursor moved to the tens and stepped once) is
// therefore written back as 10 * 4000 / 100 = 400.
TEST(PanelSimulator, EngineeringEntryIsScaledBackAndReadOnlyIsRefused) {
    SimFixture f;
    std::string &r = f.addDisplay(0, 0, 0, 8, 16);
    setField(r, dataDisplay::digits, 3);
    setField(r, dataDisplay::settable, 1);
    setField(r, dataDisplay::dataKind, 1);
    setField(r, dataDisplay::inputUpper, 4000);
    setField(r, dataDisplay::inputLower, 0);
    setField(r, dataDisplay::engUpper, 100);
    setField(r, dataDisplay::engLower, 0);
    setField(r, dataDisplay::address, 5);
    auto sim = f.start();
    press(*sim, "SET");
    press(*sim, "←");
    press(*sim, "∧");
    press(*sim, "ENT"); // 10 in engineering units
    EXPECT_EQ(get(*sim, "D5"), 400);

    // varOrdinal 1 picks T, the fixture's second, read-only variable. The entry is refused, T0
    // stays 0, and the last log entry is marked as not a write.
    SimFixture g;
    std::string &t = g.addDisplay(0, 0, 0, 8, 16);
    setField(t, dataDisplay::settable, 1);
    setField(t, dataDisplay::varOrdinal, 1); // T, read-only
    auto ro = g.start();
    press(*ro, "SET");
    press(*ro, "∧");
    press(*ro, "ENT");
    EXPECT_EQ(get(*ro, "T0"), 0);
    ASSERT_FALSE(ro->log().empty());
    EXPECT_FALSE(ro->log().back().write);
}

// Each case is {coil action, bit before, while held, after release}. Action 0 sets M5 and leaves
// it set, 1 clears it, 2 flips it either way, and 3 holds it on only while the key is down.
TEST(PanelSimulator, FunctionKeysDoWhatTheirStatementSays) {
    struct Case {
        int action;
        int before;
        int whileHeld, after;
    } coils[] = {{0, 0, 1, 1}, {1, 1, 0, 0}, {2, 1, 0, 0}, {2, 0, 1, 1}, {3, 0, 1, 0}};
    for (const Case &c : coils) {
        SimFixture f;
        std::string &k = f.key("F1", 0);
        setField(k, functionKey::coilAction, c.action);
        setField(k, functionKey::bitAddress, 5);
        auto sim = f.start();
        ASSERT_TRUE(sim->set(at(*sim, "M5"), c.before));
        // keyDown and keyUp are called separately, rather than press, so the state while the key
        // is held can be checked.
        int key = sim->keyIndex("F1");
        sim->keyDown(key);
        EXPECT_EQ(get(*sim, "M5"), c.whileHeld) << "action " << c.action;
        sim->keyUp(key);
        EXPECT_EQ(get(*sim, "M5"), c.after) << "action " << c.action;
    }

    // Key function 1 writes setValue into the unit at byteAddress, and function 2 jumps to
    // jumpPicture. The hidden F1 still writes.
    SimFixture f;
    std::string &reg = f.key("F1", 1);
    setField(reg, functionKey::byteAddress, 20);
    setField(reg, functionKey::setValue, 1234);
    setField(reg, functionKey::hidden, 1); // not drawn, still acts
    std::string &jump = f.key("F2", 2);
    setField(jump, functionKey::jumpPicture, 2);
    // A static item on picture 2 makes that picture exist for the jump to reach.
    f.add(OrganType::StaticInfo, 0, 0, 2);
    auto sim = f.start();
    press(*sim, "F1");
    EXPECT_EQ(get(*sim, "D20"), 1234);
    press(*sim, "F2");
    // picture() counts from 0, so picture number 2 shows as 1.
    EXPECT_EQ(sim->picture(), 1);
}

// Items on pictures 1 and 3 give the project three pictures. The settings start on picture 2 with
// D9 as the picture register, which holds the number counted from 1 while picture() counts from 0.
TEST(PanelSimulator, PicturesFollowTheChainAndThePictureRegister) {
    SimFixture f;
    f.addText(0, 0, "ONE");
    f.add(OrganType::StaticInfo, 0, 0, 3);
    f.project.organs[0][0] = makeHeader(3, 2, 1, "");
    f.project.organs[1][0] = makeHeader(1, 3, 0, "");
    f.project.organs[2][0] = makeHeader(2, 1, 1, "");
    f.project.projectSettings = settings(2, 0xFFFF, 0, 9);
    auto sim = f.start();
    EXPECT_EQ(sim->picture(), 1);
    EXPECT_EQ(get(*sim, "D9"), 2) << "the panel reports the picture it shows";
    // The targets the headers hold are not used: ∧ and ∨ follow the picture
    // order, as the editor renumbers them when it opens the file.
    press(*sim, "∨");
    EXPECT_EQ(sim->picture(), 2);
    press(*sim, "∨");
    EXPECT_EQ(sim->picture(), 2) << "the last picture leads nowhere further";
    press(*sim, "∧");
    EXPECT_EQ(sim->picture(), 1);
    // From the first picture a further ∧ stays put, so two presses from index 1 end at 0.
    press(*sim, "∧");
    press(*sim, "∧");
    EXPECT_EQ(sim->picture(), 0);
    EXPECT_EQ(get(*sim, "D9"), 1);
    ASSERT_TRUE(sim->set(at(*sim, "D9"), 3)); // the controller asks for picture 3
    // Writing the register moves the panel: number 3 is index 2.
    EXPECT_EQ(sim->picture(), 2);
    ASSERT_TRUE(sim->set(at(*sim, "D9"), 9)); // no such picture: stays
    EXPECT_EQ(sim->picture(), 2);
}

TEST(PanelSimulator, DynamicInfoAndLampShowTheirState) {
    SimFixture f;
    std::string &dyn = f.add(OrganType::DynamicInfo, 0, 0);
    // State texts "A" to "H" go to states 0 to 7, read from D3.
    for (int s = 0; s < 8; ++s)
        setStateText(dyn, s, std::string(1, static_cast<char>('A' + s)));
    setField(dyn, dynamicInfo::address, 3);
    // The lamp at x 40 follows M2; style 1 is drawn fully inked.
    std::string &lamp = f.add(OrganType::IndicatorLamp, 40, 0);
    setField(lamp, lamp::style0, 0);
    setField(lamp, lamp::style1, 1); // all dark
    setField(lamp, lamp::bitAddress, 2);
    auto sim = f.start();

    // The expected dots: a static text of the same letter in the same place.
    SimFixture g;
    g.addText(0, 0, "C");
    auto reference = g.start();
    // Value 2 selects the third state text, "C", which must match the reference dot for dot in its
    // 8 x 16 cell.
    ASSERT_TRUE(sim->set(at(*sim, "D3"), 2));
    DotCanvas a = sim->screen(), b = reference->screen();
    EXPECT_EQ(inkIn(a, 0, 0, 8, 16), inkIn(b, 0, 0, 8, 16));
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 8; ++x)
            ASSERT_EQ(a.ink(x, y), b.ink(x, y)) << x << "," << y;
    // A blank cell on both screens would also match, so some ink is required as well.
    EXPECT_GT(inkIn(a, 0, 0, 8, 16), 0);

    // The lamp spans x 40 to 56 and y 0 to 16. With M2 off nothing there is inked; with M2 on all
    // 16 x 16 = 256 dots are.
    EXPECT_EQ(inkIn(sim->screen(), 40, 0, 56, 16), 0);
    ASSERT_TRUE(sim->set(at(*sim, "M2"), 1));
    EXPECT_EQ(inkIn(sim->screen(), 40, 0, 56, 16), 256);
}

// The bar is 20 by 41 dots, rising from 0 to 100 on D0. The trend at x 30 keeps 5 samples of D1,
// one every 2 seconds of simulated time; advance counts in milliseconds.
TEST(PanelSimulator, BarFillsByValueAndTrendSamplesInSimulatedTime) {
    SimFixture f;
    std::string &bar = f.add(OrganType::BarGraph, 0, 0);
    setField(bar, graph::width, 20);
    setField(bar, graph::height, 41);
    setField(bar, graph::direction, 0);
    setField(bar, graph::zeroScale, 0);
    setField(bar, graph::fullScale, 100);
    std::string &trend = f.add(OrganType::TrendGraph, 30, 0);
    setField(trend, graph::width, 47);
    setField(trend, graph::height, 40);
    setField(trend, graph::zeroScale, 0);
    setField(trend, graph::fullScale, 100);
    setField(trend, graph::points, 5);
    setField(trend, graph::interval, 2);
    setField(trend, graph::address, 1);
    auto sim = f.start();

    ASSERT_TRUE(sim->set(at(*sim, "D0"), 50));
    // Upward bar: 50 % of the 40 inner rows from the bottom, right of the scale.
    DotCanvas s = sim->screen();
    int filled = 0;
    for (int y = 1; y < 41; ++y)
        filled += s.ink(12, y) ? 1 : 0;
    EXPECT_EQ(filled, 2 + 20) << "the top outline and half the 40 rows";

    // Trend: the first sample (0) was taken at the start; now 100 for the next two.
    ASSERT_TRUE(sim->set(at(*sim, "D1"), 100));
    // After 3999 ms only the samples at 0 s and 2 s are taken. The first holds 0, as D1 was 0 at
    // the start; the second holds 100.
    sim->advance(3999);
    s = sim->screen();
    int left = 30 + 7, right = 30 + 47 - 2, top = 1, base = 40 - 8;
    // The five samples spread over 38 dots from x 37 to 75, so px gives 37, 46, 56, 65 and 75.
    auto px = [&](int i) { return left + i * (right - left) / 4; };
    EXPECT_TRUE(s.ink(px(0), base)) << "sample 0 at the base";
    EXPECT_TRUE(s.ink(px(1), top)) << "sample 1 at full scale";
    // Three dots right of where the third sample will go, the top row is still blank, so no line
    // runs there yet.
    EXPECT_FALSE(s.ink(px(2) + 3, top)) << "no sample yet at 4 s";
    // At 4000 ms the third sample appears.
    sim->advance(1);
    EXPECT_TRUE(sim->screen().ink(px(2), top));
    // Another minute takes 30 more samples of 100, far more than the 5 kept.
    sim->advance(60000); // older samples scroll out: the curve is flat at the top
    s = sim->screen();
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(s.ink(px(i), top)) << i;
    // From two dots right of the axis to the right edge, the rows around the base hold no ink.
    EXPECT_EQ(inkIn(s, left + 2, base - 1, right, base + 1), 0) << "nothing left at the base, right of the axis";
}

TEST(PanelSimulator, AlarmBitShowsItsTextAndEscReturns) {
    SimFixture f;
    f.addText(0, 0, "X");
    // Raising M17 shows its text on the alarm picture. The result is compared with a static "LO"
    // over its first two 8-dot cells.
    f.project.alarmSettings = "020" + hex4(16) + "000810" + "02HI" + "02LO"; // M16, M17
    auto sim = f.start();
    SimFixture g;
    g.addText(0, 0, "LO");
    auto reference = g.start();
    ASSERT_TRUE(sim->set(at(*sim, "M17"), 1));
    EXPECT_EQ(sim->picture(), CPanelSimulator::kAlarmPicture);
    DotCanvas a = sim->screen(), b = reference->screen();
    EXPECT_GT(inkIn(a, 0, 0, 16, 16), 0);
    EXPECT_EQ(inkIn(a, 0, 16, 128, 64), 0) << "one active alarm, on the first line";
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            ASSERT_EQ(a.ink(x, y), b.ink(x, y)) << x << "," << y;
    // ESC leaves the alarm picture for picture index 0, where the project started.
    press(*sim, "ESC");
    EXPECT_EQ(sim->picture(), 0);
    // M17 is already 1, so setting it again is no change, and the alarm picture stays away.
    ASSERT_TRUE(sim->set(at(*sim, "M17"), 1));
    EXPECT_EQ(sim->picture(), 0) << "only a bit that turns on brings up the alarms";
}

TEST(PanelSimulator, EncryptedKeyAsksForThePassphrase) {
    SimFixture f;
    std::string &k = f.key("F1", 0);
    setField(k, functionKey::encrypted, 1);
    setField(k, functionKey::bitAddress, 1);
    // The second field of the settings record sets the passphrase to 18. The encrypted F1 sets M1
    // only once the passphrase has been entered.
    f.project.projectSettings = settings(1, 18, 0, 999);
    auto sim = f.start();
    press(*sim, "F1");
    ASSERT_TRUE(sim->askingPassphrase());
    // Entry starts at 0000, so pressing ENT at once gives the wrong passphrase: the prompt closes
    // and M1 stays 0.
    press(*sim, "ENT"); // 0000: wrong
    EXPECT_FALSE(sim->askingPassphrase());
    EXPECT_EQ(get(*sim, "M1"), 0);
    press(*sim, "F1");
    // The passphrase cursor starts on the leftmost digit. Two → presses reach the tens, where one
    // ∧ makes 0010, and one more → reaches the units for the eight steps to 0018.
    press(*sim, "→");
    press(*sim, "→");
    press(*sim, "∧"); // 0010
    press(*sim, "→");
    for (int i = 0; i < 8; ++i)
        press(*sim, "∧"); // 0018
    press(*sim, "ENT");
    EXPECT_EQ(get(*sim, "M1"), 1);
    ASSERT_TRUE(sim->set(at(*sim, "M1"), 0));
    // Once the right passphrase has been given, F1 acts without asking again.
    press(*sim, "F1"); // unlocked now
    EXPECT_EQ(get(*sim, "M1"), 1);
}

TEST(PanelSimulator, ScreenSaverBlanksAndTheFirstKeyOnlyWakes) {
    SimFixture f;
    f.addText(0, 0, "ON");
    std::string &k = f.key("F1", 0);
    setField(k, functionKey::bitAddress, 3);
    // The saver delay field is 1, a minute. Since advance counts milliseconds, the saver starts at
    // exactly 60000.
    f.project.projectSettings = settings(1, 0xFFFF, 1, 999); // one minute
    auto sim = f.start();
    sim->advance(59999);
    EXPECT_FALSE(sim->saverActive());
    sim->advance(1);
    EXPECT_TRUE(sim->saverActive());
    // The whole 128 x 64 screen is blank while the saver runs.
    EXPECT_EQ(inkIn(sim->screen(), 0, 0, 128, 64), 0);
    // The first press only wakes the panel and M3 stays 0; the second press acts.
    press(*sim, "F1");
    EXPECT_FALSE(sim->saverActive());
    EXPECT_EQ(get(*sim, "M3"), 0);
    press(*sim, "F1");
    EXPECT_EQ(get(*sim, "M3"), 1);
}

TEST(PanelSimulator, RationKeysCopyTheBlock) {
    SimFixture f;
    // Key function 3 copies a block. rationDir 1 copies from the first block to the second, and 0
    // copies back.
    std::string &down = f.key("F1", 3);
    setField(down, functionKey::rationDir, 1);
    std::string &up = f.key("F2", 3);
    setField(up, functionKey::rationDir, 0);
    // 6 bytes = 3 units of D from D100 to D200.
    f.project.rationSettings = "0006" + std::string("0") + hex4(100) + "0" + hex4(200);
    auto sim = f.start();
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(sim->set({at(*sim, "D100").variable, 100 + i}, 7 + i));
    press(*sim, "F1");
    EXPECT_EQ(get(*sim, "D200"), 7);
    EXPECT_EQ(get(*sim, "D202"), 9);
    // The copy stops after the 3 units the record gives, so D203 is untouched.
    EXPECT_EQ(get(*sim, "D203"), 0);
    ASSERT_TRUE(sim->set(at(*sim, "D201"), 5));
    // F2 copies back, so the 5 written into D201 reaches D101.
    press(*sim, "F2");
    EXPECT_EQ(get(*sim, "D101"), 5);
    // Both blocks are in the variable table, so a ration can be fed and looked at.
    std::vector<std::string> used;
    // Every unit of both blocks is listed among the used addresses, and D103, past the first
    // block, is not.
    for (VarAddress a : sim->usedAddresses())
        used.push_back(sim->memory().format(a));
    for (const char *name : {"D100", "D101", "D102", "D200", "D201", "D202"})
        EXPECT_NE(std::find(used.begin(), used.end(), name), used.end()) << name;
    EXPECT_EQ(std::find(used.begin(), used.end(), "D103"), used.end());
    // The last entry, from F2, names the block written first, then the block read.
    EXPECT_EQ(sim->log().back().text, "D100..D102 = D200..D202 (配方上传)");
}

} // namespace
} // namespace grix::test
