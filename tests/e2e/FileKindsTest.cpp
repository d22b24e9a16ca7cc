// The command line at the edges where a path is not a plain file or a port is
// not a port: outputs through links, into FIFOs and devices and to "-",
// inputs that are not regular files, images that are not images, and the
// exit codes of file errors. A pseudo-terminal stands in for every device.
#include "Fixtures.h"

#include "core/download/PanelLink.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <future>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace grix::test {
namespace {

using namespace std::chrono_literals;

Finished cli(const Home &home, std::vector<std::string> args) {
    args.insert(args.begin(), {kCli, "--home", home.path});
    return runToEnd(args);
}

mode_t kindOf(const std::string &path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? (st.st_mode & S_IFMT) : 0;
}

// A project of the shipped models written to `name` in the home.
std::string writeShipped(const Home &home, const std::string &name) {
    std::unique_ptr<CProject> project = shippedProject(home);
    EXPECT_TRUE(project);
    if (project) {
        EXPECT_TRUE(writeProject(home.file(name), *project));
    }
    return home.file(name);
}

std::string readAll(int fd, std::chrono::milliseconds quiet) {
    std::string out;
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(quiet.count())) <= 0)
            return out;
        char buf[4096];
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0)
            return out;
        out.append(buf, static_cast<std::size_t>(n));
    }
}

TEST(OutputKinds, LinkFifoDeviceDashAndFolder) {
    Home home;
    const std::string project = writeShipped(home, "p.grix");
    Finished plain = cli(home, {"compile", project, "-o", home.file("plain.bin")});
    ASSERT_EQ(plain.code, 0) << plain.out << plain.err;
    const std::string image = slurp(home.file("plain.bin"));
    ASSERT_GT(image.size(), 170u);

    // A link: its target gets the image, the link stays.
    std::filesystem::create_directory(home.file("out"));
    ASSERT_EQ(::symlink("out/real.bin", home.file("link.bin").c_str()), 0);
    Finished linked = cli(home, {"compile", project, "-o", home.file("link.bin")});
    EXPECT_EQ(linked.code, 0) << linked.err;
    EXPECT_EQ(kindOf(home.file("link.bin")), mode_t(S_IFLNK));
    EXPECT_EQ(slurp(home.file("out/real.bin")), image);

    // "-": the image on standard output, the compile log on standard error.
    Finished dash = cli(home, {"compile", project, "-o", "-"});
    EXPECT_EQ(dash.code, 0) << dash.err;
    EXPECT_EQ(dash.out, image);
    EXPECT_EQ(dash.err.rfind("开始编译工程", 0), 0u) << dash.err;
    EXPECT_FALSE(std::filesystem::exists("-"));

    // load -o - writes the project file to standard output.
    Finished dumped = cli(home, {"dump", project});
    ASSERT_EQ(dumped.code, 0) << dumped.err;
    spit(home.file("p.json"), dumped.out);
    ASSERT_EQ(cli(home, {"load", home.file("p.json"), "-o", home.file("loaded.grix")}).code, 0);
    const std::string loadedBytes = slurp(home.file("loaded.grix"));
    Finished loaded = cli(home, {"load", home.file("p.json"), "-o", "-"});
    EXPECT_EQ(loaded.code, 0) << loaded.err;
    EXPECT_EQ(loaded.out, loadedBytes);
    // And reads its JSON from standard input.
    Finished piped = runToEnd({"/bin/sh", "-c", "\"$0\" --home \"$1\" load - -o \"$2\" < \"$3\"", kCli, home.path,
                               home.file("in.grix"), home.file("p.json")});
    EXPECT_EQ(piped.code, 0) << piped.err;
    EXPECT_EQ(slurp(home.file("in.grix")), loadedBytes);

    // A FIFO being read gets the bytes and stays a FIFO (the image fits the
    // pipe, so the reader may read it after the writer is done).
    ASSERT_EQ(::mkfifo(home.file("fifo").c_str(), 0600), 0);
    int reader = ::open(home.file("fifo").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    Finished fifo = cli(home, {"compile", project, "-o", home.file("fifo")});
    EXPECT_EQ(fifo.code, 0) << fifo.err;
    EXPECT_EQ(readAll(reader, 200ms), image);
    ::close(reader);
    EXPECT_EQ(kindOf(home.file("fifo")), mode_t(S_IFIFO));

    // A device (a pseudo-terminal), directly and through a link: written as a
    // stream, never replaced.
    auto pty = openPanelPty();
    ASSERT_TRUE(pty) << pty.message();
    struct stat before {};
    ASSERT_EQ(::stat(pty->slavePath.c_str(), &before), 0);
    ASSERT_EQ(::symlink(pty->slavePath.c_str(), home.file("dev").c_str()), 0);
    for (const std::string &path : {pty->slavePath, home.file("dev")}) {
        Finished dev = cli(home, {"compile", project, "-o", path, "--listing", home.file("dev.dx")});
        EXPECT_EQ(dev.code, 0) << dev.err;
        EXPECT_EQ(readAll(pty->master, 500ms), image);
    }
    struct stat after {};
    ASSERT_EQ(::stat(pty->slavePath.c_str(), &after), 0);
    EXPECT_TRUE(S_ISCHR(after.st_mode));
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(kindOf(home.file("dev")), mode_t(S_IFLNK));

    // A folder is refused, and nothing is put into it.
    Finished folder = cli(home, {"compile", project, "-o", home.file("out")});
    EXPECT_EQ(folder.code, 2);
    EXPECT_NE(folder.err.find(home.file("out") + " 是一个文件夹, 不能当作文件写入"), std::string::npos) << folder.err;
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(home.file("out")), {}), 1);
}

// Inputs that are no regular files are refused at once, with exit code 2.
TEST(InputKinds, FifoDeviceAndFolderAreRefusedWithoutWaiting) {
    Home home;
    ASSERT_EQ(::mkfifo(home.file("fifo").c_str(), 0600), 0); // nobody writes
    auto pty = openPanelPty();
    ASSERT_TRUE(pty) << pty.message();
    const std::string project = writeShipped(home, "p.grix");
    for (const std::string &path : {home.file("fifo"), pty->slavePath, home.path.substr(0, home.path.size() - 1)}) {
        for (const std::vector<std::string> &args : std::vector<std::vector<std::string>>{
                 {"dump", path}, {"check", path}, {"load", path, "-o", "x.grix"}, {"send", path, "--port", "COM1"}}) {
            SCOPED_TRACE(args[0] + " " + path);
            std::vector<std::string> argv{kCli, "--home", home.path};
            argv.insert(argv.end(), args.begin(), args.end());
            Process run(argv);
            EXPECT_EQ(run.wait(10s), 2) << "refused at once";
            EXPECT_NE(run.err().find(path), std::string::npos) << run.err();
        }
    }
    EXPECT_FALSE(std::filesystem::exists("x.grix"));
}

TEST(FileErrors, ExitCodesAndWhoIsBlamed) {
    Home home;
    const std::string project = writeShipped(home, "p.grix");
    spit(home.file("garbage.grix"), std::string("\x05garbage and more garbage that is no project", 44));

    // A missing input is a file error for dump and load alike.
    EXPECT_EQ(cli(home, {"dump", home.file("missing.grix")}).code, 2);
    EXPECT_EQ(cli(home, {"load", home.file("missing.json"), "-o", home.file("x.grix")}).code, 2);
    EXPECT_EQ(cli(home, {"load", home.file("garbage.grix"), "-o", home.path.substr(0, home.path.size() - 1)}).code, 1)
        << "a refused JSON is the input's fault";

    // Garbage is a damaged project, not a project of an unknown screen model.
    Finished garbage = cli(home, {"dump", home.file("garbage.grix")});
    EXPECT_EQ(garbage.code, 2);
    EXPECT_EQ(garbage.err, home.file("garbage.grix") + ": 工程文件已损坏或不完整\n");

    // A damaged key record of the project's screen model is the library's fault.
    auto screens = readRecordList(home.file("screen.lib"));
    ASSERT_TRUE(screens && !screens->empty());
    std::string &record = (*screens)[0];
    auto model = parseScreenModel(record);
    ASSERT_TRUE(model && !model->keys.empty());
    record.resize(record.size() - 3); // the last key record runs short
    ASSERT_TRUE(writeRecordList(home.file("screen.lib"), *screens));
    Finished damagedLib = cli(home, {"dump", project});
    EXPECT_EQ(damagedLib.code, 2);
    EXPECT_EQ(damagedLib.err.rfind(home.file("screen.lib") + " 已损坏: 第 1 个显示器型号的", 0), 0u) << damagedLib.err;
    EXPECT_EQ(damagedLib.err.find(project), std::string::npos) << damagedLib.err;
    Finished info = cli(home, {"info"});
    EXPECT_EQ(info.code, 1) << info.out << info.err;
    EXPECT_NE(info.err.find(home.file("screen.lib") + ": 第 1 条记录已损坏"), std::string::npos) << info.err;
}

TEST(FileErrors, SyslibItemOutOfRangeIsRefused) {
    Home home;
    std::filesystem::copy_file(std::string(GRIX_PROGRAM_DIR) + "/GRIX.slm", home.file("GRIX.slm"));
    const std::string project = writeShipped(home, "p.grix");
    EXPECT_EQ(cli(home, {"check", project, "--syslib", "1"}).code, 0);
    for (const char *item : {"2", "99", "256"}) {
        Finished run = cli(home, {"check", project, "--syslib", item});
        EXPECT_EQ(run.code, 2) << item;
        EXPECT_EQ(run.err, std::string("--syslib ") + item + ": " + home.file("GRIX.slm") + " 只有 2 项 (0 到 1)\n");
    }
    Finished negative = cli(home, {"check", project, "--syslib", "-5"});
    EXPECT_EQ(negative.code, 2);
    EXPECT_EQ(negative.err, "--syslib -5: 不是 " + home.file("GRIX.slm") + " 的项号\n");
    // download takes a named item the same way (before any port is looked at).
    Finished download = cli(home, {"download", project, "--syslib", "99", "--port", home.file("none")});
    EXPECT_EQ(download.code, 2);
    EXPECT_NE(download.err.find("只有 2 项"), std::string::npos) << download.err;
}

// A listing the user named survives a compile that fails; download.dx, the
// compiler's own, is removed as before.
TEST(FileErrors, FailedCompileKeepsTheNamedListing) {
    Home home;
    std::unique_ptr<CProject> project = shippedProject(home);
    ASSERT_TRUE(project);
    setStaticText(project->organs[0][1], std::string(200, 'W')); // cannot fit the screen
    ASSERT_TRUE(writeProject(home.file("bad.grix"), *project));
    spit(home.file("mine.dx"), "my listing");
    spit(home.file("download.dx"), "the last listing");
    Finished named =
        cli(home, {"compile", home.file("bad.grix"), "-o", home.file("x.bin"), "--listing", home.file("mine.dx")});
    EXPECT_EQ(named.code, 1) << named.out;
    EXPECT_EQ(slurp(home.file("mine.dx")), "my listing");
    Finished own = cli(home, {"compile", home.file("bad.grix"), "-o", home.file("x.bin")});
    EXPECT_EQ(own.code, 1);
    EXPECT_FALSE(std::filesystem::exists(home.file("download.dx")));
}

// send looks at the image before a byte goes out; the panel sees nothing.
TEST(SendChecks, WhatIsNoImageNeverReachesThePanel) {
    Home home;
    const std::string project = writeShipped(home, "p.grix");
    ASSERT_EQ(cli(home, {"compile", project, "-o", home.file("good.bin")}).code, 0);
    const std::string good = slurp(home.file("good.bin"));
    spit(home.file("empty.bin"), "");
    spit(home.file("cut.bin"), good.substr(0, 100));
    std::string flipped = good;
    flipped[200] = static_cast<char>(flipped[200] ^ 1);
    spit(home.file("flipped.bin"), flipped);
    // A project (with bytes after its last record, which readers ignore) is as
    // long as an image could be.
    spit(home.file("long.grix"), slurp(project) + std::string(300, '\0'));
    const struct {
        std::string file;
        std::string reason;
    } cases[] = {
        {home.file("empty.bin"), "文件是空的"},
        {home.file("cut.bin"), "只有 100 字节"},
        {home.file("long.grix"), "没有用户标志"},
        {home.file("flipped.bin"), "校验和应为"},
    };
    Panel panel({"--no-wire-delay"});
    ASSERT_FALSE(panel.port.empty());
    for (const auto &c : cases) {
        Finished run = send(home, c.file, panel.port);
        EXPECT_EQ(run.code, 1) << c.file;
        EXPECT_EQ(run.out.find(kDone), std::string::npos) << run.out;
        EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
    }
    panel.finish();
    EXPECT_NE(panel.process->err().find(" 0 frames"), std::string::npos) << panel.process->err();
}

// A regular file given as the port was read as the panel's replies: the
// download "succeeded" with nothing sent. It is no port.
TEST(SendChecks, PlainFileAsThePortFailsAtOnce) {
    Home home;
    spit(home.file("img.bin"), image(300));
    spit(home.file("replies.bin"), std::string(8192, '\0'));
    for (bool fast : {false, true}) {
        std::vector<std::string> extra;
        if (fast)
            extra.push_back("--fast");
        Finished run = send(home, home.file("img.bin"), home.file("replies.bin"), extra);
        EXPECT_EQ(run.code, 1);
        EXPECT_EQ(lines(run.out).back(), "下载停止!") << run.out;
        EXPECT_NE(run.out.find(home.file("replies.bin") + "不是串口设备"), std::string::npos) << run.out;
        EXPECT_EQ(slurp(home.file("replies.bin")), std::string(8192, '\0'));
    }
}

#ifdef GRIX_EDITOR
// The editor answers --version and --help like the other programs, without
// a window and without a display.
TEST(Editor, VersionAndHelpNeedNoWindow) {
    for (const char *option : {"--version", "--help"}) {
        Finished run = runToEnd(
            {"/usr/bin/env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u", "QT_QPA_PLATFORM", GRIX_EDITOR, option});
        EXPECT_EQ(run.code, 0) << option << run.err;
        EXPECT_EQ(run.out.rfind(std::string(option) == "--version" ? "grix " GRIX_VERSION "\n" : "grix: ", 0), 0u)
            << run.out;
    }
}
#endif

} // namespace
} // namespace grix::test
