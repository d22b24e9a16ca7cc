// Writers and readers facing paths that are not plain files: links are
// written through, FIFOs and devices are written as streams and never
// replaced, folders are refused; readers take regular files only, within
// their format's size limit. A pseudo-terminal stands in for a device node,
// so no test touches a real device.
#include "core/download/PanelLink.h"
#include "core/io/Files.h"
#include "core/io/Profile.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <future>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace grix::test {
namespace {

using namespace std::chrono_literals;

mode_t kindOf(const std::string &path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? (st.st_mode & S_IFMT) : 0;
}

std::string linkText(const std::string &path) {
    char buf[4096];
    ssize_t n = ::readlink(path.c_str(), buf, sizeof buf);
    return n < 0 ? std::string() : std::string(buf, static_cast<std::size_t>(n));
}

// A pseudo-terminal in raw mode: the device the writer is given is its slave.
struct Pty {
    PanelPty pty;
    std::string slave;
    Pty() {
        if (auto opened = openPanelPty()) {
            pty = std::move(*opened);
            slave = pty.slavePath;
        }
    }
    std::string receive(std::size_t count) const {
        std::string out;
        auto deadline = std::chrono::steady_clock::now() + 5s;
        while (out.size() < count && std::chrono::steady_clock::now() < deadline) {
            pollfd p{pty.master, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0)
                continue;
            char buf[256];
            ssize_t n = ::read(pty.master, buf, std::min(sizeof buf, count - out.size()));
            if (n > 0)
                out.append(buf, static_cast<std::size_t>(n));
        }
        return out;
    }
};

TEST(FileKinds, SymlinkIsWrittenThroughToItsTargetAtomically) {
    TempDir dir;
    ASSERT_EQ(::mkdir(dir.file("real").c_str(), 0700), 0);
    const std::string target = dir.file("real/p.grix");
    spit(target, "old");
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    ASSERT_EQ(::symlink("real/p.grix", dir.file("p.grix").c_str()), 0);             // relative
    ASSERT_EQ(::symlink(dir.file("p.grix").c_str(), dir.file("again").c_str()), 0); // a chain
    ASSERT_EQ(::symlink("real/new.grix", dir.file("dangling").c_str()), 0);         // names a file to create

    for (const char *link : {"p.grix", "again"}) {
        SCOPED_TRACE(link);
        const std::string bytes = std::string("new through ") + link;
        ASSERT_TRUE(writeFileAtomic(dir.file(link), bytes)) << link;
        EXPECT_EQ(kindOf(dir.file(link)), mode_t(S_IFLNK)) << "the link stays a link";
        EXPECT_EQ(slurp(target), bytes);
    }
    EXPECT_EQ(linkText(dir.file("p.grix")), "real/p.grix");
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u) << "the target keeps its permissions";

    ASSERT_TRUE(writeFileAtomic(dir.file("dangling"), "created"));
    EXPECT_EQ(kindOf(dir.file("dangling")), mode_t(S_IFLNK));
    EXPECT_EQ(slurp(dir.file("real/new.grix")), "created");

    // The private writer (passphrases) goes through a link the same way.
    ASSERT_TRUE(writeFileAtomic(dir.file("p.grix"), "secret", FileAccess::Private));
    EXPECT_EQ(kindOf(dir.file("p.grix")), mode_t(S_IFLNK));
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(entries(dir.file("real")), (std::vector<std::string>{"new.grix", "p.grix"}));

    // The two-step replacement (style library and style.lib together) as well.
    auto prepared = prepareReplacement(dir.file("p.grix"), "two steps");
    ASSERT_TRUE(prepared) << prepared.message();
    ASSERT_TRUE(commitReplacement(*prepared, dir.file("p.grix")));
    EXPECT_EQ(kindOf(dir.file("p.grix")), mode_t(S_IFLNK));
    EXPECT_EQ(slurp(target), "two steps");
    EXPECT_EQ(entries(dir.file("real")), (std::vector<std::string>{"new.grix", "p.grix"}));
}

TEST(FileKinds, FifoBeingReadGetsTheBytesAndStaysAFifo) {
    TempDir dir;
    const std::string fifo = dir.file("out.bin");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string bytes(100000, 'x'); // more than a pipe holds at once
    // Held open for the reader's sake: its open returns at once, and its read
    // ends when this closes, whatever the writer did.
    int keeper = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(keeper, 0);
    auto reader = std::async(std::launch::async, [&] {
        int fd = ::open(fifo.c_str(), O_RDONLY);
        std::string got;
        char buf[4096];
        for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;)
            got.append(buf, static_cast<std::size_t>(n));
        ::close(fd);
        return got;
    });
    Status st = writeFileAtomic(fifo, bytes);
    ::close(keeper);
    ASSERT_TRUE(st) << st.message();
    EXPECT_EQ(reader.get(), bytes);
    EXPECT_EQ(kindOf(fifo), mode_t(S_IFIFO));
    EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"out.bin"});
}

TEST(FileKinds, FifoWithoutReaderIsRefusedWithoutWaiting) {
    TempDir dir;
    const std::string fifo = dir.file("out.bin");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    Status st = writeFileAtomic(fifo, "bytes");
    EXPECT_FALSE(st);
    EXPECT_EQ(st.message(), fifo + " 是一个管道, 但没有程序在读它");
    EXPECT_EQ(kindOf(fifo), mode_t(S_IFIFO));
}

TEST(FileKinds, DeviceNodeIsWrittenAsAStreamAndNeverReplaced) {
    TempDir dir;
    Pty pty;
    ASSERT_FALSE(pty.slave.empty());
    struct stat before {};
    ASSERT_EQ(::stat(pty.slave.c_str(), &before), 0);
    ASSERT_TRUE(S_ISCHR(before.st_mode));
    // Directly and through a link in a folder the writer could create files in.
    ASSERT_EQ(::symlink(pty.slave.c_str(), dir.file("dev").c_str()), 0);
    for (const std::string &path : {pty.slave, dir.file("dev")}) {
        SCOPED_TRACE(path);
        ASSERT_TRUE(writeFileAtomic(path, "image-bytes")) << path;
        EXPECT_EQ(pty.receive(11), "image-bytes");
    }
    struct stat after {};
    ASSERT_EQ(::stat(pty.slave.c_str(), &after), 0);
    EXPECT_TRUE(S_ISCHR(after.st_mode));
    EXPECT_EQ(after.st_ino, before.st_ino) << "the same node, not a file put in its place";
    EXPECT_EQ(after.st_rdev, before.st_rdev);
    EXPECT_EQ(linkText(dir.file("dev")), pty.slave);
    EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"dev"});
    // The two-step replacement of the program-directory files refuses a device.
    EXPECT_FALSE(prepareReplacement(dir.file("dev"), "x"));
}

TEST(FileKinds, FolderIsRefusedWithAClearMessage) {
    TempDir dir;
    ASSERT_EQ(::mkdir(dir.file("out").c_str(), 0700), 0);
    ASSERT_EQ(::symlink("out", dir.file("link").c_str()), 0);
    for (const std::string &path : {dir.file("out"), dir.file("link")}) {
        Status st = writeFileAtomic(path, "bytes");
        ASSERT_FALSE(st);
        EXPECT_EQ(st.message(), path + " 是一个文件夹, 不能当作文件写入");
    }
    EXPECT_EQ(kindOf(dir.file("out")), mode_t(S_IFDIR));
    EXPECT_TRUE(entries(dir.file("out")).empty());
}

TEST(FileKinds, StandardOutputIsTheDash) {
    // Standard output goes to a pipe for the length of the write.
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    std::fflush(stdout);
    int saved = ::dup(STDOUT_FILENO);
    ::dup2(fds[1], STDOUT_FILENO);
    Status st = writeOutput("-", "to stdout");
    std::fflush(stdout);
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);
    ::close(fds[1]);
    char buf[64];
    ssize_t n = ::read(fds[0], buf, sizeof buf);
    ::close(fds[0]);
    ASSERT_TRUE(st) << st.message();
    EXPECT_EQ(std::string(buf, static_cast<std::size_t>(std::max<ssize_t>(n, 0))), "to stdout");
    // writeFileAtomic itself knows no "-": that is a file of that name.
    TempDir dir;
    ASSERT_EQ(::chdir(dir.path().c_str()), 0);
    ASSERT_TRUE(writeFileAtomic("-", "a file"));
    EXPECT_EQ(slurp(dir.file("-")), "a file");
    ASSERT_EQ(::chdir("/"), 0);
}

TEST(FileKinds, ReadersTakeRegularFilesOnlyAndNeverWait) {
    TempDir dir;
    ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0); // no writer: an open would block
    Pty pty;                                                // a device that never ends
    ASSERT_FALSE(pty.slave.empty());
    const struct {
        std::string path;
        std::string message;
    } cases[] = {
        {dir.file("fifo"), dir.file("fifo") + " 不是普通文件(设备、管道或套接字), 不能读取"},
        {pty.slave, pty.slave + " 不是普通文件(设备、管道或套接字), 不能读取"},
        {dir.path(), dir.path() + " 是一个文件夹, 不是文件"},
    };
    for (const auto &c : cases) {
        auto read = std::async(std::launch::async, [&] { return readFile(c.path); });
        ASSERT_EQ(read.wait_for(10s), std::future_status::ready) << c.path << " blocks the reader";
        auto bytes = read.get();
        ASSERT_FALSE(bytes) << c.path;
        EXPECT_EQ(bytes.message(), c.message);
    }
    EXPECT_EQ(kindOf(dir.file("fifo")), mode_t(S_IFIFO));
}

TEST(FileKinds, SizeLimitNamesTheLimitHit) {
    TempDir dir;
    const SizeLimit limit{16, "测试文件"};
    spit(dir.file("ok"), std::string(16, 'a'));
    spit(dir.file("big"), std::string(17, 'a'));
    auto ok = readFile(dir.file("ok"), limit);
    ASSERT_TRUE(ok) << ok.message();
    EXPECT_EQ(ok->size(), 16u);
    auto big = readFile(dir.file("big"), limit);
    ASSERT_FALSE(big);
    EXPECT_EQ(big.message(), dir.file("big") + ": 文件太大(17 字节以上), 测试文件最多 16 字节");

    // A project larger than any project can be: refused before it is read
    // (the file is sparse, it takes no room).
    const std::string huge = dir.file("huge.grix");
    int fd = ::open(huge.c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(kProjectFileLimit.bytes + 1)), 0);
    ::close(fd);
    auto project = readFileBytes(huge, kProjectFileLimit);
    ASSERT_FALSE(project);
    EXPECT_NE(project.message().find(std::string("工程文件最多 ") + std::to_string(kProjectFileLimit.bytes) + " 字节"),
              std::string::npos)
        << project.message();
}

// A settings file that exists but cannot be read is not rewritten from
// nothing: what it holds would be lost.
TEST(FileKinds, UnreadableSettingsFileIsNotRewritten) {
    TempDir dir;
    const std::string path = dir.file("GRIX.key");
    // Readable by no reader of ours: larger than a settings file may be.
    const std::string held = "[MANAGE]\r\nADMIN=$argon2id$kept\r\n" + std::string(kSettingsFileLimit.bytes, ';');
    spit(path, held);
    ProfileFile file(path, FileAccess::Private);
    Status st = file.writeString("MANAGE", "DISPLAY", "new");
    ASSERT_FALSE(st);
    EXPECT_NE(st.message().find("不改写该文件"), std::string::npos) << st.message();
    EXPECT_EQ(slurp(path), held);

    // A missing file is created by the first write, as before.
    ProfileFile fresh(dir.file("GRIX.INI"));
    ASSERT_TRUE(fresh.writeInt("TIP", "HIDE", 1));
    EXPECT_EQ(fresh.readInt("TIP", "HIDE", 0), 1);
}

} // namespace
} // namespace grix::test
