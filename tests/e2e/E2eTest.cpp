// grix-cli downloads to grix-panelsim over a pseudo-terminal.
#include "Fixtures.h"
#include "Home.h"
#include "Process.h"
#include "support/TempDir.h"

#include "core/insight/References.h"
#include "core/io/RecordList.h"
#include "core/libraries/Records.h"
#include "core/model/Activation.h"
#include "core/model/Organs.h"
#include "core/model/ProjectFile.h"
#include "core/settings/ProjectSettings.h"
#include "core/text/Gbk.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace grix::test {
namespace {

// Compiles the shipped project to x.bin, then downloads it to the simulated panel twice, once
// tick-paced and once with --fast. Each pass checks the burnt bytes, the rendered picture and the
// log.
TEST(Download, CleanDownloadOfACompiledProjectInBothPacings) {
    Home home;
    std::unique_ptr<CProject> project = shippedProject(home);
    ASSERT_TRUE(project);
    std::string projectPath = home.file("p.grix");
    ASSERT_TRUE(writeProject(projectPath, *project));

    // The compiled file is the reference for what the panel must burn.
    Finished compiled = runToEnd({kCli, "--home", home.path, "compile", projectPath, "-o", home.file("x.bin")});
    ASSERT_EQ(compiled.code, 0) << compiled.out << compiled.err;
    std::string expected = slurp(home.file("x.bin"));
    ASSERT_GT(expected.size(), 170u);
    // A page is 128 bytes, and the count adds one page to the rounded-up size: a 1000-byte image
    // gives (1000 + 127) / 128 + 1 = 9 pages.
    std::size_t pages = (expected.size() + 127) / 128 + 1;
    // The burnt image is the data followed by 0xFF up to the end of the last page.
    std::string pagesExpected = expected + std::string(pages * 128 - expected.size(), '\xFF');

    for (bool fast : {false, true}) {
        SCOPED_TRACE(fast ? "reply-paced" : "tick-paced");
        // Each pass starts a fresh panel, which saves what it burnt and renders its pictures into
        // "shown".
        Panel panel({"--no-wire-delay", "--once", "--save", home.file("burnt.bin"), "--render", home.file("shown")});
        ASSERT_FALSE(panel.port.empty());
        std::vector<std::string> argv{kCli, "--home", home.path, "download", projectPath, "--port", panel.port};
        if (fast)
            argv.push_back("--fast");
        Finished run = runToEnd(argv);
        EXPECT_EQ(run.code, 0) << run.out << run.err;
        // The panel must end by itself with code 0 once the download is done.
        EXPECT_EQ(panel.process->wait(), 0) << panel.process->err();
        EXPECT_EQ(slurp(home.file("burnt.bin")), pagesExpected);
        // What the panel shows of the burnt image, and the same from the compiled file.
        EXPECT_EQ(slurp(home.file("shown/picture-001.png")).substr(0, 8), "\x89PNG\r\n\x1a\n");
        // Rendering x.bin straight from the file must give the same PNG bytes as the panel drew
        // from what it burnt.
        Finished drawn = runToEnd({kPanel, "--image", home.file("x.bin"), "--render", home.file("fromfile")});
        EXPECT_EQ(drawn.code, 0) << drawn.err;
        EXPECT_EQ(slurp(home.file("fromfile/picture-001.png")), slurp(home.file("shown/picture-001.png")));

        // The compile log, then the download log exactly.
        std::vector<std::string> out = lines(run.out);
        ASSERT_GE(out.size(), 7u) << run.out;
        // Only the last seven lines are compared exactly. The compile log before them is checked
        // only by its opening text.
        std::vector<std::string> tail(out.end() - 7, out.end());
        EXPECT_EQ(tail, (std::vector<std::string>{"", "开始下载画面数据,请等待...",
                                                  "数据画面共有" + std::to_string(pages) + "页数据,下载完成!",
                                                  "与上位机比较画面数据...", "比较完成!",
                                                  "校验画面数据成功,开始固化...", kDone}))
            << run.out;
        // download compiles the project first, so stdout opens with the compile log.
        EXPECT_EQ(run.out.rfind("开始编译工程", 0), 0u) << run.out;
        // The download leaves download.dx in the home directory.
        EXPECT_TRUE(std::filesystem::exists(home.file("download.dx")));
        EXPECT_EQ(run.err, "");
    }
}

// Sends a raw 1000-byte image to panels told to misbehave in set ways. Each case checks the exit
// code, the last log line and what was burnt.
TEST(Download, PanelFaults) {
    Home home;
    spit(home.file("img.bin"), image(1000)); // 9 pages
    const std::string timeout = "通讯超时,下载停止!";
    struct Case {
        const char *name;
        std::vector<std::string> panelArgs;
        int code;
        std::string lastLine;
        std::vector<std::string> sendArgs;
    } cases[] = {
        {"three rejections, then success",
         {"--fault", "reject@w1", "--fault", "reject@w2", "--fault", "reject@w5"},
         0,
         kDone,
         {}},
        {"the fourth rejection stops",
         {"--fault", "reject@w1", "--fault", "reject@w2", "--fault", "reject@w5", "--fault", "checksum@w8"},
         1,
         "下载错误!请重新尝试!",
         {}},
        {"a wrong byte read back stops", {"--fault", "readback@r4"}, 1, "比较画面数据错误!请重新尝试!", {}},
        {"the wrong burn constant", {"--burn-constant", "0000000000"}, 1, "画面数据固化错误!请重新下载!", {}},
        {"noise before the first frame and bytes after every reply are ignored",
         {"--noise", "40", "--fault", "extra@*:3", "--seed", "7"},
         0,
         kDone,
         {}},
        {"with --fast, a stray byte after every reply is ignored as well",
         {"--fault", "extra@*:1"},
         0,
         kDone,
         {"--fast"}},
        {"a lost byte is healed by the resend", {"--fault", "drop@w3"}, 0, kDone, {"--tick-ms", "40"}},
        {"no answer ends in the time-out", {"--fault", "silence@*"}, 1, "请检查后尝试重新下载。", {"--tick-ms", "10"}},
        {"answers stop during the compare",
         {"--fault", "silence@r3+"},
         1,
         "请检查后尝试重新下载。",
         {"--tick-ms", "10"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args{"--no-wire-delay", "--save", home.file("burnt.bin")};
        args.insert(args.end(), c.panelArgs.begin(), c.panelArgs.end());
        // The file is removed first, so a failing case cannot find the burnt image of the case
        // before it.
        std::filesystem::remove(home.file("burnt.bin"));
        Panel panel(args);
        ASSERT_FALSE(panel.port.empty()) << panel.process->err();
        Finished run = send(home, home.file("img.bin"), panel.port, c.sendArgs);
        // finish stops the panel and returns its exit code, which must be 0 even when the download
        // fails.
        EXPECT_EQ(panel.finish(), 0) << panel.process->err();
        EXPECT_EQ(run.code, c.code) << run.out << run.err;
        std::vector<std::string> out = lines(run.out);
        ASSERT_FALSE(out.empty());
        EXPECT_EQ(out.back(), c.lastLine) << run.out;
        // A time-out ends with the retry line, and the line before it must end with the time-out
        // text.
        if (c.lastLine == "请检查后尝试重新下载。") {
            ASSERT_GE(out.size(), 2u);
            EXPECT_EQ(out[out.size() - 2].substr(out[out.size() - 2].size() - timeout.size()), timeout);
        }
        if (c.code == 0) {
            // 1000 bytes make 9 pages, so the burnt image is padded with 1152 − 1000 = 152 bytes
            // of 0xFF.
            std::string expected = image(1000) + std::string(1152 - 1000, '\xFF');
            EXPECT_EQ(slurp(home.file("burnt.bin")), expected);
        } else {
            // A failed download burns nothing, so the panel saves no file.
            EXPECT_FALSE(std::filesystem::exists(home.file("burnt.bin")));
        }
    }
}

TEST(Download, NoPeerTimesOutAfterFifteenSeconds) {
    // A line where nobody answers, at the real 150 ms pacing.
    Home home;
    // 200 bytes give (200 + 127) / 128 + 1 = 3 pages, the count the log names.
    spit(home.file("img.bin"), image(200));
    // Without --no-wire-delay the panel keeps the real timing, and it never answers.
    Panel panel({"--fault", "silence@*"});
    // Wall-clock time is taken around the whole send, so the check below is a lower bound on the
    // time-out.
    auto start = std::chrono::steady_clock::now();
    Finished run = send(home, home.file("img.bin"), panel.port);
    auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    panel.finish();
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(lines(run.out),
              (std::vector<std::string>{"", "开始下载画面数据,请等待...", "数据画面共有3页数据,正在下载第1页...",
                                        "通讯超时,下载停止!", "请检查后尝试重新下载。"}));
    // 101 ticks of 150 ms: the exchange cannot end sooner.
    EXPECT_GE(seconds, 15.0);
}

// The panel is given its home without a trailing slash and must still find download.ini there.
TEST(Download, PanelFindsItsSettingsInAHomeNamedWithoutSlash) {
    Home home;
    spit(home.file("download.ini"), "[PANEL]\nBURN=0102030405\n");
    // home.path ends in a slash, so dropping its last character gives the bare form.
    std::string bare = home.path.substr(0, home.path.size() - 1);
    Panel panel({"--no-wire-delay", "--home", bare});
    // A port path under /dev/ shows that the panel started and opened its terminal.
    EXPECT_EQ(panel.port.rfind("/dev/", 0), 0u) << panel.process->err();
    panel.finish();
    // No complaint naming download.ini on stderr shows that the settings file was found and read.
    EXPECT_EQ(panel.process->err().find("download.ini"), std::string::npos) << panel.process->err();
}

TEST(Download, BadInvocations) {
    Home home;
    // 32769 bytes is one over the 32768 that the error message must name.
    spit(home.file("big.bin"), std::string(32769, '\0'));
    spit(home.file("small.bin"), image(200));
    struct Case {
        std::vector<std::string> argv;
        int code;
        const char *err;
    } cases[] = {
        {{kCli, "--home", home.path, "send", home.file("missing.bin"), "--port", "/dev/null"}, 2, "missing.bin"},
        {{kCli, "--home", home.path, "send", home.file("big.bin"), "--port", "/dev/null"}, 2, "32768"},
        {{kCli, "--home", home.path, "send", home.file("small.bin"), "--port", "COM9"}, 2, "COM9"},
        {{kCli, "--home", home.path, "download", home.file("missing.grix"), "--port", "/dev/null"}, 2, "missing.grix"},
        // An empty port is refused, never taken for the default slot.
        {{kCli, "--home", home.path, "send", home.file("small.bin"), "--port", ""}, 2, "--port"},
    };
    // Written once before the loop. COM9 is listed with an empty value, and the error for that
    // port must name COM9.
    spit(home.file("download.ini"), "[PANEL]\nBURN=5a17c3e80d\n[PORTS]\nCOM9=\n");
    for (const auto &c : cases) {
        Finished run = runToEnd(c.argv);
        // Every case is a usage or file error: it exits with 2 and names the offending argument on
        // stderr.
        EXPECT_EQ(run.code, c.code) << run.out << run.err;
        EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
    }
}

// lint, xref and diff as a script sees them: output and exit codes.
TEST(Insight, LintXrefAndDiff) {
    Home home;
    std::unique_ptr<CProject> clean = shippedProject(home);
    ASSERT_TRUE(clean);
    ASSERT_TRUE(writeProject(home.file("clean.grix"), *clean));
    // A copy of the clean project in which picture 1 is changed.
    CProject broken = *clean;
    auto &slots = broken.organs[0];
    // Slot 0 holds the picture header, so slot 3 is organ 3. The organ count is raised to 3 below
    // so that the new organ is read.
    slots[3] = makeOrganRecord(broken, OrganType::FunctionKey, 100, 40);
    setField(slots[3], functionKey::keyFunction, 2);
    // The project has one picture, so a jump to picture 9 is the L001 error. The empty text given
    // to organ 2 next is the L050 warning.
    setField(slots[3], functionKey::jumpPicture, 9);
    setStaticText(slots[2], "");
    setField(slots[0], header::organCount, 3);
    ASSERT_TRUE(writeProject(home.file("broken.grix"), broken));
    // Prepends the program and --home to each command line.
    auto cli = [&](std::vector<std::string> args) {
        args.insert(args.begin(), {kCli, "--home", home.path});
        return runToEnd(args);
    };

    Finished lint = cli({"lint", home.file("clean.grix")});
    EXPECT_EQ(lint.code, 0) << lint.out << lint.err;
    EXPECT_EQ(lint.out, "");
    // Any error finding makes lint exit with 1 and print one line per finding.
    lint = cli({"lint", home.file("broken.grix")});
    EXPECT_EQ(lint.code, 1);
    EXPECT_NE(lint.out.find("L050 warning 画面 1 元件 2: 静态信息的文字为空\n"), std::string::npos) << lint.out;
    EXPECT_NE(lint.out.find("L001 error 画面 1 元件 3: 功能按键跳转到画面 9,工程只有 1 个画面\n"), std::string::npos)
        << lint.out;
    // The JSON output is indented by four spaces per level, which the searched text relies on.
    lint = cli({"lint", "--json", home.file("broken.grix")});
    EXPECT_EQ(lint.code, 1);
    EXPECT_NE(
        lint.out.find("\"code\": \"L001\",\n    \"severity\": \"error\",\n    \"picture\": 1,\n    \"organ\": 3,"),
        std::string::npos)
        << lint.out;

    // The key sets its coil when its function is "set coil": one write.
    setField(slots[3], functionKey::keyFunction, 0);
    ASSERT_TRUE(writeProject(home.file("coil.grix"), broken));
    // The key's bit ordinal and bit address give the variable and the address name that xref must
    // print.
    const int coil = variableForOrdinal(broken, {kBitVariable, true}, getField(slots[3], functionKey::bitOrdinal));
    ASSERT_GE(coil, 0);
    const std::string coilName =
        addressName(broken.variables[static_cast<std::size_t>(coil)], getField(slots[3], functionKey::bitAddress));
    // CSV rows end in CRLF. The single row is one write to the coil by organ 3 of picture 1.
    Finished xref = cli({"xref", "--csv", home.file("coil.grix")});
    EXPECT_EQ(xref.code, 0) << xref.err;
    EXPECT_EQ(xref.out, "address,picture,organ,type,access,units,first\r\n" + coilName + ",1,3,功能按键,写,1," +
                            coilName + "\r\n");
    xref = cli({"xref", "--json", home.file("coil.grix")});
    EXPECT_NE(xref.out.find("\"address\": \"" + coilName + "\""), std::string::npos) << xref.out;

    Finished diff = cli({"diff", home.file("clean.grix"), home.file("clean.grix")});
    EXPECT_EQ(diff.code, 0);
    EXPECT_EQ(diff.out, "");
    // diff exits with 1 on any difference and prints one line per changed organ, with old and new
    // values.
    diff = cli({"diff", home.file("clean.grix"), home.file("broken.grix")});
    EXPECT_EQ(diff.code, 1);
    EXPECT_EQ(diff.out, "画面 1 元件 2 静态信息: 文字: \"GRIX 2\" → \"\"\n"
                        "画面 1 元件 3 功能按键: 新增 (位置 (100,40))\n")
        << diff.out;

    // The report runs without a display and embeds the pictures.
    Finished report = cli({"report", home.file("clean.grix"), "-o", home.file("r.html"), "--pdf", home.file("r.pdf")});
    // The report writes HTML with the pictures embedded as images, and a PDF.
    EXPECT_EQ(report.code, 0) << report.err;
    EXPECT_NE(slurp(home.file("r.html")).find("<img class=\"picture\" alt=\"picture-1.png\""), std::string::npos);
    EXPECT_EQ(slurp(home.file("r.pdf")).substr(0, 5), "%PDF-");

    // Usage and file errors.
    for (const auto &args :
         std::vector<std::vector<std::string>>{{"lint", home.file("missing.grix")},
                                               {"xref", "--json", "--csv", home.file("clean.grix")},
                                               {"diff", home.file("clean.grix")},
                                               {"diff", home.file("clean.grix"), home.file("nope.grix")}}) {
        // Each of these is a usage or file error and must exit with 2.
        Finished bad = cli(args);
        EXPECT_EQ(bad.code, 2) << args[0] << bad.err;
    }
}

// What the commissioning report tells an engineer: compile faults first and
// in red, each picture's key map, trend sampling, engineering limits, only
// whether a passphrase is set, bitmap tags by style name; and nothing on the
// console without a runtime directory.
TEST(Insight, ReportTellsWhatCommissioningNeeds) {
    Home home;
    std::unique_ptr<CProject> project = shippedProject(home);
    ASSERT_TRUE(project);
    // A controller with trend graphs: the integrated device has none.
    auto devices = readRecordList(home.file("device.lib"));
    // Device 2 is used because it offers trend graphs.
    ASSERT_TRUE(devices && devices->size() > 2);
    ASSERT_TRUE(activateCommDevice(*project, (*devices)[2]));
    project->deviceName = parseCommDevice((*devices)[2])->name;
    auto &slots = project->organs[0];
    // The <i>U0001</i> tag must appear in the report as [U0001] before the text, never as escaped
    // markup.
    setStaticText(slots[2], "<i>U0001</i>" + gbk("温度"));
    // 30 points every 7 seconds, which the report states as the sampling line checked below.
    slots[3] = makeOrganRecord(*project, OrganType::TrendGraph, 0, 40);
    setField(slots[3], graph::points, 30);
    setField(slots[3], graph::interval, 7);
    setField(slots[3], graph::fullScale, 100);
    setField(slots[3], graph::width, 32);
    setField(slots[3], graph::height, 16);
    // A data display with an input upper bound of 1000 and an engineering range of −50 to 150.
    slots[4] = makeOrganRecord(*project, OrganType::DataDisplay, 100, 0);
    setField(slots[4], dataDisplay::dataKind, 1);
    setField(slots[4], dataDisplay::inputUpper, 1000);
    setField(slots[4], dataDisplay::engLower, -50);
    setField(slots[4], dataDisplay::engUpper, 150);
    // A hidden, encrypted key that jumps to picture 1. Its key-table row shows organ 5, the jump
    // target, and yes for both flags.
    slots[5] = makeOrganRecord(*project, OrganType::FunctionKey, 100, 40);
    setField(slots[5], functionKey::keyFunction, 2);
    setField(slots[5], functionKey::jumpPicture, 1);
    setField(slots[5], functionKey::hidden, 1);
    setField(slots[5], functionKey::encrypted, 1);
    // With the count at 5, slots 1 to 5 are all read as organs.
    setField(slots[0], header::organCount, 5);
    ProjectSettings s = defaultProjectSettings(*project);
    // A passphrase is set, and the report may only say that one is set.
    s.panelPassphrase = 4660;
    s.picAddress = s.passAddress + 1;
    project->projectSettings = formatProjectSettings(s);
    ASSERT_TRUE(writeProject(home.file("p.grix"), *project));
    // The key name is stored in GBK, and the HTML is UTF-8.
    const std::string keyName = gbkToUtf8Lossy(project->screen.keyName[0]);

    // env -u XDG_RUNTIME_DIR runs the report without a runtime directory, and stderr must then
    // stay empty.
    auto report = [&](const std::string &grix) {
        return runToEnd({"/usr/bin/env", "-u", "XDG_RUNTIME_DIR", kCli, "--home", home.path, "report", grix, "-o",
                         home.file("r.html"), "--pdf", home.file("r.pdf")});
    };
    Finished run = report(home.file("p.grix"));
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const std::string html = slurp(home.file("r.html"));
    EXPECT_NE(html.find("30 点, 每 7 秒"), std::string::npos);
    EXPECT_NE(html.find("工程量 -50~150"), std::string::npos);
    EXPECT_NE(html.find("<table class=\"keys\" data-picture=\"1\">"), std::string::npos);
    EXPECT_NE(html.find("<tr><td>" + keyName +
                        "</td><td>5</td><td>画面跳转 → 画面 1 &quot;主画面&quot;</td><td>是</td>"
                        "<td>是</td></tr>"),
              std::string::npos)
        << html.substr(html.find("class=\"keys\""), 600);
    EXPECT_NE(html.find("<tr><td>口令</td><td>已设置</td></tr>"), std::string::npos);
    EXPECT_NE(html.find("<td>[U0001]温度</td>"), std::string::npos);
    EXPECT_EQ(html.find("&lt;i&gt;U0001"), std::string::npos);
    // A clean compile gives no compile-errors block at all.
    EXPECT_EQ(html.find("compile-errors"), std::string::npos) << html.substr(0, html.find("<h2"));

    // Lint has nothing to say about nine digits, the compile has.
    setField(slots[4], dataDisplay::digits, 9);
    // Lint accepts nine digits, but the compile refuses them, so the report must carry a compile
    // error.
    ASSERT_TRUE(writeProject(home.file("fault.grix"), *project));
    run = report(home.file("fault.grix"));
    ASSERT_EQ(run.code, 0) << run.err;
    const std::string faulty = slurp(home.file("r.html"));
    const std::size_t errors = faulty.find("<div class=\"compile-errors\">");
    ASSERT_NE(errors, std::string::npos);
    // The compile errors must come before the first heading of the report.
    EXPECT_LT(errors, faulty.find("<h2"));
    EXPECT_NE(faulty.find("<li class=\"error\">错误:画面 1 元件 4 的显示位数不能超过8位!</li>"), std::string::npos);
    // The no-problems text must not appear once there is an error.
    EXPECT_EQ(faulty.find("没有发现问题。"), std::string::npos);

    // Two hundred texts of two distinct characters each at 32 × 32 dots: the
    // glyphs overflow the download area, which only the compile can tell.
    setField(slots[4], dataDisplay::digits, 5);
    // A second picture filled with 200 static texts at 32 × 32 dots.
    auto &second = project->organs[1];
    project->pictureCount = 2;
    second[0] = makeHeader(1, 2, 200, gbk("溢出"));
    for (int k = 1; k <= 200; ++k) {
        second[static_cast<std::size_t>(k)] = makeOrganRecord(*project, OrganType::StaticInfo, 0, 0);
        setField(second[static_cast<std::size_t>(k)], textAttr::charWidth, 32);
        setField(second[static_cast<std::size_t>(k)], textAttr::charHeight, 32);
        // Text k uses codes 2(k − 1) and 2(k − 1) + 1, so the 200 texts need 400 distinct glyphs.
        const int first = 2 * (k - 1);
        std::string text;
        for (int c = first; c < first + 2; ++c) {
            // Code c becomes the two bytes 0xb0 + c / 94 and 0xa1 + c % 94. For example, c = 95
            // gives b1 a2, and c = 399 gives b4 b8 (399 = 4 × 94 + 23).
            text += static_cast<char>(0xb0 + c / 94);
            text += static_cast<char>(0xa1 + c % 94);
        }
        setStaticText(second[static_cast<std::size_t>(k)], text);
    }
    setField(slots[0], header::downPicture, 2);
    ASSERT_TRUE(writeProject(home.file("full.grix"), *project));
    run = report(home.file("full.grix"));
    ASSERT_EQ(run.code, 0) << run.err;
    const std::string full = slurp(home.file("r.html"));
    const std::size_t top = full.find("<div class=\"compile-errors\">");
    ASSERT_NE(top, std::string::npos);
    EXPECT_LT(top, full.find("<h2"));
    EXPECT_NE(full.find("<li class=\"error\">错误!下载数据地址溢出。</li>"), std::string::npos)
        << full.substr(top, 800);
    // The share of the download area used is also marked as an error.
    EXPECT_NE(full.find("<p class=\"share error\">下载数据 "), std::string::npos);
}

// The git textconv route shows no more of the panel passphrase than diff:
// only whether one is set.
TEST(Insight, RedactedDumpHidesThePassphrase) {
    Home home;
    std::unique_ptr<CProject> project = shippedProject(home);
    ASSERT_TRUE(project);
    ProjectSettings s = defaultProjectSettings(*project);
    s.panelPassphrase = 4660; // "1234" in the record
    project->projectSettings = formatProjectSettings(s);
    ASSERT_TRUE(writeProject(home.file("a.grix"), *project));
    s.panelPassphrase = 22136; // "5678"
    project->projectSettings = formatProjectSettings(s);
    ASSERT_TRUE(writeProject(home.file("b.grix"), *project));
    s.panelPassphrase = kNoPassphrase;
    project->projectSettings = formatProjectSettings(s);
    ASSERT_TRUE(writeProject(home.file("none.grix"), *project));
    auto cli = [&](std::vector<std::string> args) {
        args.insert(args.begin(), {kCli, "--home", home.path});
        return runToEnd(args);
    };
    // Without --redact the dump shows the digits of the passphrase.
    Finished plain = cli({"dump", home.file("a.grix")});
    ASSERT_EQ(plain.code, 0) << plain.err;
    ASSERT_NE(plain.out.find("1234"), std::string::npos); // the fault the option is for
    Finished a = cli({"dump", "--redact", home.file("a.grix")});
    Finished b = cli({"dump", "--redact", home.file("b.grix")});
    Finished none = cli({"dump", "--redact", home.file("none.grix")});
    EXPECT_EQ(a.code, 0) << a.err;
    EXPECT_EQ(a.out.find("1234"), std::string::npos) << a.out;
    EXPECT_NE(a.out.find("****"), std::string::npos) << a.out;
    EXPECT_EQ(b.out.find("5678"), std::string::npos) << b.out;
    // Redacted dumps of two different passphrases are identical, so nothing of the value leaks.
    EXPECT_EQ(a.out, b.out);
    // With no passphrase set, the redacted dump still shows the unset value ffff.
    EXPECT_NE(none.out.find("ffff"), std::string::npos) << none.out;
    Finished diff = cli({"diff", home.file("a.grix"), home.file("b.grix")});
    EXPECT_EQ(diff.code, 1);
    // diff reports only that the passphrase changed, without either value.
    EXPECT_EQ(diff.out, "工程 口令: 已更改\n");
}

} // namespace
} // namespace grix::test
