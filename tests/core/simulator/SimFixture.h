#pragma once
// A small project for the simulated panel: the test screen with the editing
// keys, the test device, and helpers that press keys and read the screen.
#include "compiler/CompilerFixture.h"
#include "core/simulator/PanelSimulator.h"
#include "support/Dots.h"

#include <gtest/gtest.h>

namespace grix::test {

// The project settings record: initial picture, passphrase, saver delay and
// the picture register D`picture`; the passphrase register is D998.
inline std::string settings(int initial, int passphrase, int saver, int picture) {
    return hex2(initial) + hex4(passphrase) + hex2(saver) + "101" + "0" + hex4(998) + "0" + hex4(picture);
}

// Test keys: ∧ ∨ F1 from the fixture plus the editing keys; D (read/write)
// is the first byte variable, T (read-only) the second.
struct SimFixture : CompilerFixture {
    SimFixture() {
        ScreenModel m = testScreen();
        for (const char *name : {"←", "→", "ESC", "ENT", "SET", "F2"})
            m.keys.push_back({false, 0, gbk(name)});
        activateScreenModel(project, m);
        CommDevice d = testDevice();
        d.variables = {d.variables[1], d.variables[0], d.variables[2]};
        activateCommDevice(project, d);
        project.projectSettings = settings(1, 0xFFFF, 0, 999);
    }
    std::unique_ptr<CPanelSimulator> start() {
        auto setup = buildSimulatorSetup(project, options);
        EXPECT_TRUE(setup) << setup.message();
        auto sim = CPanelSimulator::create(std::move(*setup));
        EXPECT_TRUE(sim) << sim.message();
        return std::move(*sim);
    }
    // A settable data display of 8 x 16 cells at the top left, on D`address`.
    std::string &settableDisplay(int digits, int address = 0) {
        std::string &r = addDisplay(0, 0, 0, 8, 16);
        setField(r, dataDisplay::digits, digits);
        setField(r, dataDisplay::settable, 1);
        setField(r, dataDisplay::address, address);
        return r;
    }
    std::string &key(const char *name, int function, int picture = 1) {
        std::string &r = add(OrganType::FunctionKey, 0, 48, picture);
        int index = 0;
        for (int k = 0; k < project.screen.keyCount; ++k)
            if (project.screen.keyName[static_cast<std::size_t>(k)] == gbk(name))
                index = k;
        setField(r, functionKey::keyIndex, index);
        setField(r, functionKey::keyFunction, function);
        return r;
    }
};

// Input limits, checked on entry.
inline void checkLimits(std::string &display, int lower, int upper) {
    setField(display, dataDisplay::limitCheck, 1);
    setField(display, dataDisplay::inputUpper, upper);
    setField(display, dataDisplay::inputLower, lower);
}

inline VarAddress at(const CPanelSimulator &sim, const char *name) {
    auto a = sim.memory().parse(name);
    EXPECT_TRUE(a) << a.message();
    return a ? *a : VarAddress{};
}
inline void press(CPanelSimulator &sim, const char *name) {
    int k = sim.keyIndex(name);
    ASSERT_GE(k, 0) << name;
    sim.press(k);
}
inline std::int64_t get(const CPanelSimulator &sim, const char *name) {
    return sim.memory().read(at(sim, name), 1, true);
}

// The dots of one data display cell are those of the glyph the image holds
// for that character.
inline bool cellShows(const CPanelSimulator &sim, const DotCanvas &screen, int x, int bottom, char ch,
                      bool inverse = false) {
    // The digit set of the (only) data display: its "0" glyph code is in the statement.
    const auto &img = sim.setup().image;
    std::size_t s = 170 + (img[172] << 8 | img[173]);
    unsigned zero = static_cast<unsigned>(img[s + 10] << 8 | img[s + 11]);
    unsigned index = ch == ' '   ? 26
                     : ch == '-' ? 27
                     : ch >= 'A' ? 10 + static_cast<unsigned>(ch - 'A')
                                 : static_cast<unsigned>(ch - '0');
    DotCanvas g = renderGlyph(img, zero + index);
    for (int y = 0; y < g.height; ++y)
        for (int gx = 0; gx < g.width; ++gx)
            if (screen.ink(x + gx, bottom - g.height + y) != (g.ink(gx, y) != inverse))
                return false;
    return true;
}
inline std::string shownDigits(const CPanelSimulator &sim, int x, int bottom, int cells) {
    DotCanvas screen = sim.screen();
    std::string out;
    for (int i = 0; i <= cells; ++i) {
        char found = '?';
        for (char ch : std::string(" -0123456789ABCDEF"))
            if (cellShows(sim, screen, x + 8 * i, bottom, ch))
                found = ch;
        out += found;
    }
    return out;
}

} // namespace grix::test
