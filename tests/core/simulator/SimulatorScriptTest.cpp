// Walk-through scripts: commands, exit codes and the line of the first failure.
#include "core/simulator/SimulatorScript.h"
#include "compiler/CompilerFixture.h"

#include <gtest/gtest.h>

namespace grix::test {
namespace {

// One picture with the text A and an F1 key whose coil action 2 flips M4, plus a static item that
// makes picture 2 exist.
struct ScriptFixture : CompilerFixture {
    std::map<std::string, std::string> files;
    ScriptFixture() {
        addText(0, 0, "A");
        std::string &k = add(OrganType::FunctionKey, 0, 40);
        setField(k, functionKey::keyIndex, 2); // F1
        setField(k, functionKey::coilAction, 2);
        setField(k, functionKey::bitAddress, 4);
        add(OrganType::StaticInfo, 0, 0, 2);
        project.organs[0][0] = makeHeader(2, 2, 2, ""); // both arrows lead to picture 2
    }
    // Each note the script passes out, with the script line it came from.
    std::vector<std::pair<int, std::string>> notes;
    // A new simulator is built from the project on each call, so settings changed on the fixture
    // before run take effect.
    ScriptOutcome run(std::string_view script) {
        auto setup = buildSimulatorSetup(project, options);
        EXPECT_TRUE(setup) << setup.message();
        auto sim = CPanelSimulator::create(std::move(*setup));
        EXPECT_TRUE(sim) << sim.message();
        return runSimulatorScript(
            **sim, script,
            [this](const std::string &path, const std::string &png) {
                // Any path with a slash is refused, so a script can be made to fail when writing a
                // render.
                if (path.find('/') != std::string::npos)
                    return Status::failure(path + ": cannot write");
                files[path] = png;
                return Status::success();
            },
            [this](int line, const std::string &note) { notes.emplace_back(line, note); });
    }
};

TEST(SimulatorScript, ExitCodesAndLines) {
    struct Case {
        std::string script;
        int code, line;
        const char *message;
    } cases[] = {
        {"# nothing but comments\n\n  \n", 0, 0, ""},
        {"press F1\nexpect M4 1\nset D7 -1\nexpect D7 65535\nexpect D7 -1\nwait 0.5\nexpect picture 1\n", 0, 0, ""},
        {"press ∨  # down\nexpect picture 2\npress UP\nexpect picture 1\n", 0, 0, ""},
        {"press F1\nexpect M4 0\n", 1, 2, "expect M4 0: found 1"},
        {"expect picture 2", 1, 1, "expect picture 2: the panel shows picture 1"},
        {"\npress F9\n", 2, 2, "unknown key \"F9\""},
        {"set Q1 1\n", 2, 1, "unknown variable \"Q1\""},
        {"set M1 2\n", 2, 1, "M1 holds 0 to 1"},
        {"set D1 x\n", 2, 1, "\"x\" is not a whole number"},
        {"expect D1000 0\n", 2, 1, "\"D1000\" is outside D (D0 to D999)"},
        {"jump 3\n", 2, 1, "unknown command \"jump\""},
        {"wait -1\n", 2, 1, "usage: wait SECONDS"},
        {"render a/b.png\n", 2, 1, "a/b.png: cannot write"},
        {"\xEF\xBB\xBFpress F1\nexpect M4 1\n", 0, 0, ""}, // a byte-order mark
        {"wait 0x10\n", 2, 1, "usage: wait SECONDS"},
        {"wait inf\n", 2, 1, "usage: wait SECONDS"},
        {"wait 1e3\nwait .5\n", 0, 0, ""},
        {std::string("\n\x7f"
                     "ELF\x01\x00\xff\xfe 2\n",
                     11),
         2, 2, "unknown command \"\\x7FELF\\x01\\x00\\xFF\\xFE\""},
        {"press 按键\n", 2, 1, "unknown key \"按键\""},
        {"set bit:D5 1\n", 2, 1, "\"bit:D5\": D is a byte variable, not a bit variable"},
        {"set bit:Q5 1\n", 2, 1, "unknown variable \"bit:Q5\""},
    };
    // A new fixture per case, as each script changes the memory.
    for (const Case &c : cases) {
        ScriptFixture f;
        ScriptOutcome out = f.run(c.script);
        EXPECT_EQ(out.exitCode, c.code) << c.script;
        EXPECT_EQ(out.line, c.line) << c.script;
        EXPECT_EQ(out.message, c.message) << c.script;
    }
}

TEST(SimulatorScript, NotesComeWithTheLineThatCausedThem) {
    ScriptFixture f;
    // A one-minute screen saver.
    f.project.projectSettings = hex2(1) + hex4(0xFFFF) + hex2(1) + "101" + "0" + hex4(998) + "0" + hex4(999);
    ASSERT_EQ(f.run("press F1\n\nwait 61 # dark now\npress F1\nexpect M4 1\n").exitCode, 0);
    ASSERT_EQ(f.notes.size(), 1u);
    EXPECT_EQ(f.notes[0].first, 3);
    EXPECT_EQ(f.notes[0].second, "屏保：背光关闭");
}

TEST(SimulatorScript, RenderWritesBlackOnWhiteOneDotPerPixel) {
    ScriptFixture f;
    ASSERT_EQ(f.run("render screen.png\n").exitCode, 0);
    ASSERT_EQ(f.files.count("screen.png"), 1u);
    const std::string &png = f.files["screen.png"];
    ASSERT_GT(png.size(), 33u);
    // Width and height are big-endian 32-bit values at bytes 16 and 20. They sit in the header
    // chunk that follows the 8-byte signature.
    EXPECT_EQ(word(png, 16) << 16 | word(png, 18), 128u) << "width in dots";
    EXPECT_EQ(word(png, 20) << 16 | word(png, 22), 64u) << "height in dots";
    EXPECT_NE(png.find('\x00', 41), std::string::npos);
    // Only pure black and white occur in the stored rows (after the 0 filter byte).
    std::size_t idat = png.find("IDAT") + 4 + 2 + 5; // zlib head, stored block head
    for (std::size_t i = idat; i < idat + 129 * 64; i += 1) {
        unsigned char b = static_cast<unsigned char>(png[i]);
        if ((i - idat) % 129 == 0)
            ASSERT_EQ(b, 0u);
        else
            ASSERT_TRUE(b == 0x00 || b == 0xFF) << i;
    }
}

} // namespace
} // namespace grix::test
