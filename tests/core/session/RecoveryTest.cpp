// Recovery copies: written privately and atomically with what they are a copy
// of, offered only once their editor is gone, and removed for good.
#include "core/session/Recovery.h"
#include "core/io/Files.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace grix::test {
namespace {

TEST(Recovery, FolderFollowsTheStateVariables) {
    const char *oldState = std::getenv("XDG_STATE_HOME");
    const std::string savedState = oldState ? oldState : "";
    ::setenv("HOME", "/home/x", 1);
    ::setenv("XDG_STATE_HOME", "/s", 1);
    EXPECT_EQ(recoveryFolder(), "/s/grix/recovery");
    ::setenv("XDG_STATE_HOME", "relative", 1); // not absolute: ignored
    EXPECT_EQ(recoveryFolder(), "/home/x/.local/state/grix/recovery");
    ::unsetenv("XDG_STATE_HOME");
    EXPECT_EQ(recoveryFolder(), "/home/x/.local/state/grix/recovery");
    if (oldState)
        ::setenv("XDG_STATE_HOME", savedState.c_str(), 1);
}

// A copy written by a process that then ends is offered with its path,
// pictures and bytes; a running editor's copy is not.
TEST(Recovery, OnlyCopiesOfEditorsThatAreGoneAreOffered) {
    TempDir dir;
    const std::string folder = dir.file("state/grix/recovery");
    const std::string path = std::string("/projects/plant\n\xB9\xA4.grix"); // any bytes a name may hold
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        CRecoveryFile theirs(folder);
        ::_exit(theirs.write("their bytes", path, 7) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_EQ(WEXITSTATUS(status), 0);

    CRecoveryFile mine(folder);
    ASSERT_TRUE(mine.write("my bytes", "/projects/mine.grix", 2).ok());
    EXPECT_TRUE(mine.exists());

    const std::vector<RecoveryCopy> offered = orphanedCopies(folder);
    ASSERT_EQ(offered.size(), 1u);
    EXPECT_EQ(offered[0].projectPath, path);
    EXPECT_EQ(offered[0].pictures, 7);
    EXPECT_EQ(offered[0].writer.pid, static_cast<long>(child));
    EXPECT_EQ(slurp(offered[0].copyPath), "their bytes");
    EXPECT_LE(std::abs(offered[0].time - static_cast<std::int64_t>(std::time(nullptr))), 60);
    struct stat st {};
    ASSERT_EQ(::stat(offered[0].copyPath.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    discardCopy(offered[0]);
    EXPECT_TRUE(orphanedCopies(folder).empty());
    mine.remove();
    EXPECT_FALSE(mine.exists());
    EXPECT_TRUE(std::filesystem::is_empty(folder));
}

// A copy whose process number now belongs to another process (a reused
// number) is the copy of an editor that is gone.
TEST(Recovery, ReusedProcessNumberIsNotTheEditor) {
    TempDir dir;
    CRecoveryFile mine(dir.path());
    ASSERT_TRUE(mine.write("bytes", "", 1).ok());
    const std::string info = dir.file("editor-" + std::to_string(::getpid()) + ".info");
    std::string text = slurp(info);
    const auto start = text.find("start ");
    ASSERT_NE(start, std::string::npos);
    text.replace(start, text.find('\n', start) - start, "start 1");
    spit(info, text);
    EXPECT_EQ(orphanedCopies(dir.path()).size(), 1u);
}

} // namespace
} // namespace grix::test
