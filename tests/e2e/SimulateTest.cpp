// grix-cli simulate: a walk through the shipped demo project on a simulated
// panel, and the exit codes a test script relies on.
#include "Home.h"
#include "Process.h"

#include <gtest/gtest.h>

namespace grix::test {
namespace {

const std::string kCli = GRIX_CLI;
const std::string kDemo = std::string(GRIX_PROGRAM_DIR) + "/demo.grix";

// Each call overwrites walk.txt in the home. The project defaults to the shipped demo.
Finished simulate(const Home &home, const std::string &script, const std::string &project = kDemo) {
    spit(home.file("walk.txt"), script);
    return runToEnd({kCli, "simulate", project, "--script", home.file("walk.txt"), "--home", home.path});
}

// Reads four bytes big-endian from `at`; for example, bytes 00 00 00 C0 give 192. In a PNG, the
// 8-byte signature and the IHDR length and type come first, so width is at 16 and height at 20.
unsigned be32(const std::string &s, std::size_t at) {
    unsigned v = 0;
    for (std::size_t i = 0; i < 4; ++i)
        v = v << 8 | static_cast<unsigned char>(s[at + i]);
    return v;
}

TEST(Simulate, WalkThroughTheDemoProject) {
    Home home;
    std::string script = R"(# keys, jumps, a settable value, a lamp, a trend after simulated time
expect picture 1
expect D6999 1            # the panel reports the picture it shows
set D100 253              # 25.3 degrees on the main picture
press F1                  # 参数
expect picture 2
press ←                   # SET and ENT carry function keys here: ← opens the entry
press ←
press ∧
press ∧
press ENT
expect D200 20
press SET                 # 启停 toggles M10
expect M10 1
press SET
expect M10 0
press ENT                 # 复位 writes 100 to D300
expect D300 100
render )" + home.file("lamp-off.png") +
                         R"(
set Y10 1                 # the fan lamp (Y is octal)
render )" + home.file("lamp-on.png") +
                         R"(
press ESC
expect picture 1
press F2                  # 趋势
expect picture 3
render )" + home.file("trend-0.png") +
                         R"(
set D100 500
wait 50
set D100 900
wait 50
render )" + home.file("trend-100.png") +
                         R"(
press ESC
press ∨
expect picture 2
press ∧
expect picture 1
press F4                  # 配方
set D1000 7
press F2                  # ration download
expect D2000 7
set M961 1                # 水位低
expect picture alarm
press ESC
expect picture 4
set D6999 3               # the controller asks for picture 3
expect picture 3
)";
    Finished run = simulate(home, script);
    ASSERT_EQ(run.code, 0) << run.out << run.err;
    // Fifteen is the number of expect lines in the script above.
    EXPECT_NE(run.out.find("15 expectations held"), std::string::npos) << run.out;
    // The lamp of picture 2 (16 x 16 at 140, 32) and the trend of picture 3
    // (96 x 48 at 0, 16) are the only places that change.
    struct Change {
        const char *before, *after;
        int left, top, right, bottom;
    } changes[] = {{"lamp-off.png", "lamp-on.png", 140, 32, 156, 48}, {"trend-0.png", "trend-100.png", 0, 16, 96, 64}};
    for (const Change &c : changes) {
        std::string a = slurp(home.file(c.before)), b = slurp(home.file(c.after));
        // More than 24 bytes keeps the reads at 16 and 20 in range. Because the rows are stored
        // uncompressed, equal sizes are required before comparing byte by byte.
        ASSERT_GT(a.size(), 24u);
        ASSERT_EQ(a.size(), b.size());
        EXPECT_EQ(be32(a, 16), 192u) << "one pixel per dot";
        EXPECT_EQ(be32(a, 20), 64u);
        // Rows are stored uncompressed: IDAT, zlib head, block head, then 1 + 192 bytes a row.
        std::size_t rows = a.find("IDAT") + 4 + 2 + 5;
        int inside = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 192; ++x) {
                // Each row starts with a filter byte, hence the +1 and the stride of 193. For
                // example, x 140 and y 32 give rows + 6176 + 1 + 140.
                std::size_t at = rows + static_cast<std::size_t>(y) * 193 + 1 + static_cast<std::size_t>(x);
                if (a[at] == b[at])
                    continue;
                bool in = x >= c.left && x < c.right && y >= c.top && y < c.bottom;
                EXPECT_TRUE(in) << c.after << " changed at " << x << "," << y;
                inside += in ? 1 : 0;
            }
        // More than 20 changed bytes inside the rectangle show that the change really happened,
        // not just that nothing changed outside it.
        EXPECT_GT(inside, 20) << c.after;
    }
}

TEST(Simulate, ExitCodesNameTheLine) {
    Home home;
    struct Case {
        std::string script;
        int code;
        std::string err;
    } cases[] = {
        {"press F1\nexpect picture 3\n", 1, "walk.txt:2: expect picture 3: the panel shows picture 2"},
        {"set D100 5\n\nexpect D100 6\n", 1, "walk.txt:3: expect D100 6: found 5"},
        {"press F9\n", 2, "walk.txt:1: unknown key \"F9\""},
        {"# fine\nset Q5 1\n", 2, "walk.txt:2: unknown variable \"Q5\""},
        {"press F1\nclick 3\n", 2, "walk.txt:2: unknown command \"click\""},
    };
    for (const Case &c : cases) {
        Finished run = simulate(home, c.script);
        EXPECT_EQ(run.code, c.code) << c.script << run.err;
        EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
    }
    // An empty script keeps the failure on the missing project alone.
    Finished missingProject = simulate(home, "", home.file("none.grix"));
    EXPECT_EQ(missingProject.code, 2);
    EXPECT_NE(missingProject.err.find("none.grix"), std::string::npos) << missingProject.err;
    Finished missingScript =
        runToEnd({kCli, "simulate", kDemo, "--script", home.file("none.txt"), "--home", home.path});
    EXPECT_EQ(missingScript.code, 2);
    EXPECT_NE(missingScript.err.find("none.txt"), std::string::npos) << missingScript.err;
}

TEST(Simulate, ArrowsFollowThePictureOrderAsInTheEditor) {
    // The demo with picture 1's stored ∨ target changed to picture 4: the
    // editor renumbers it on open, and so does the command line.
    Home home;
    Finished dump = runToEnd({kCli, "--home", home.path, "dump", kDemo});
    ASSERT_EQ(dump.code, 0) << dump.err;
    std::string json = dump.out;
    std::size_t header = json.find("\"header\": \"0102");
    ASSERT_NE(header, std::string::npos);
    // The match ends in "0102". The two characters at offsets 13 and 14 are "02", which become
    // "04", the ∨ target named in the comment above.
    json.replace(header + 13, 2, "04");
    spit(home.file("chain.json"), json);
    Finished load =
        runToEnd({kCli, "--home", home.path, "load", home.file("chain.json"), "-o", home.file("chain.grix")});
    ASSERT_EQ(load.code, 0) << load.err;
    // After load renumbers the chain, ∨ from picture 1 still reaches picture 2.
    Finished run = simulate(home, "press ∨\nexpect picture 2\n", home.file("chain.grix"));
    EXPECT_EQ(run.code, 0) << run.err;
}

TEST(Simulate, PanelNotesComeAsTheyHappenWithTheirLine) {
    Home home;
    Finished run = simulate(home, "expect picture 1\nwait 300   # the saver\nexpect picture 9\n");
    EXPECT_EQ(run.code, 1) << run.err;
    // The note carries the line of the wait that produced it.
    std::size_t note = run.err.find("walk.txt:2: panel: 屏保：背光关闭\n");
    std::size_t failed = run.err.find("walk.txt:3: expect picture 9");
    ASSERT_NE(note, std::string::npos) << run.err;
    ASSERT_NE(failed, std::string::npos) << run.err;
    // The note must come before the later failure, which shows that notes are written as they
    // happen rather than at the end.
    EXPECT_LT(note, failed);
}

} // namespace
} // namespace grix::test
