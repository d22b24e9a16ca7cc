// The temporary files of an atomic replacement: their names fit any file name
// the folder takes, are recognisable, and a killed writer's are removed by
// the next write in that folder.
#include "core/io/Files.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

namespace grix::test {
namespace {

std::string repeat(const std::string &s, int n) {
    std::string out;
    while (n-- > 0)
        out += s;
    return out;
}

TEST(TemporaryFiles, EveryNameTheFolderTakesCanBeSaved) {
    const std::string longest(250, 'p');
    const struct {
        const char *what;
        std::string name;
    } cases[] = {
        {"255 bytes", longest + ".grix"},
        {"82 Chinese characters", repeat("温", 82) + ".grix"},
        {"83 Chinese characters and more", repeat("温", 83) + "a.grix"},
        {"short", "p.grix"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string path = dir.file(c.name);
        ASSERT_LE(c.name.size(), 255u);
        ASSERT_TRUE(writeFileAtomic(path, "old").ok());
        Status st = writeFileAtomic(path, "new bytes");
        EXPECT_TRUE(st.ok()) << st.message();
        EXPECT_EQ(slurp(path), "new bytes");
        EXPECT_EQ(entries(dir.path()), std::vector<std::string>{c.name});
    }
}

TEST(TemporaryFiles, NamesAreRecognisable) {
    TempDir dir;
    auto prepared = prepareReplacement(dir.file("p.grix"), "bytes");
    ASSERT_TRUE(prepared) << prepared.message();
    const std::string name = std::filesystem::path(*prepared).filename().string();
    long writer = 0;
    EXPECT_TRUE(isTemporaryName(name, &writer)) << name;
    EXPECT_EQ(writer, static_cast<long>(::getpid()));
    EXPECT_EQ(name.rfind(".p.grix.", 0), 0u) << name;
    discardReplacement(*prepared);
    for (const char *other : {"p.grix", ".p.grix", "p.grix.grix-tmp.12.abcdef", ".p.grix-tmp.x1.abcdef",
                              ".p.grix-tmp.12.abc", ".p.grix-tmp..abcdef"})
        EXPECT_FALSE(isTemporaryName(other)) << other;
}

// A writer killed between its temporary file and the rename: the next write
// in the folder removes what it left; a running writer's file stays.
TEST(TemporaryFiles, KilledWritersLeftoversGoAtTheNextWrite) {
    TempDir dir;
    ASSERT_TRUE(writeFileAtomic(dir.file("a.grix"), "a").ok());
    auto mine = prepareReplacement(dir.file("c.grix"), "in progress");
    ASSERT_TRUE(mine);
    // Three writers stopped for good between their temporary file and the rename.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    std::vector<pid_t> writers;
    for (const char *name : {"a.grix", "a.grix", "b.lib"}) {
        std::fflush(nullptr);
        const pid_t child = ::fork();
        if (child == 0) {
            const bool left = prepareReplacement(dir.file(name), "half").ok();
            (void)!::write(ready[1], left ? "y" : "n", 1);
            for (;;)
                ::pause();
        }
        char answer = 0;
        ASSERT_EQ(::read(ready[0], &answer, 1), 1);
        ASSERT_EQ(answer, 'y');
        writers.push_back(child);
    }
    for (pid_t child : writers) {
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
    }
    ::close(ready[0]);
    ::close(ready[1]);
    ASSERT_EQ(entries(dir.path()).size(), 5u);

    ASSERT_TRUE(writeFileAtomic(dir.file("a.grix"), "a2").ok());
    const std::string myName = std::filesystem::path(*mine).filename().string();
    EXPECT_EQ(entries(dir.path()), (std::vector<std::string>{myName, "a.grix"}));
    EXPECT_EQ(removeStaleTemporaries(dir.path()), 0u);
    ASSERT_TRUE(commitReplacement(*mine, dir.file("c.grix")).ok());
    EXPECT_EQ(entries(dir.path()), (std::vector<std::string>{"a.grix", "c.grix"}));
}

} // namespace
} // namespace grix::test
