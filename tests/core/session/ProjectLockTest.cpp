// The project lock: a running editor's lock holds the project, a lock whose
// editor is gone is stale, another host's lock holds it as nothing tells
// otherwise; an editor removes only its own lock.
#include "core/session/ProjectLock.h"
#include "core/io/Files.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace grix::test {
namespace {

// A process that writes its own lock of `project` and waits to be killed.
pid_t lockingChild(const std::string &project) {
    int ready[2];
    if (::pipe(ready) != 0)
        return -1;
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        const char byte = writeLock(project, thisEditor()) ? 'y' : 'n';
        (void)!::write(ready[1], &byte, 1);
        for (;;)
            ::pause();
    }
    ::close(ready[1]);
    char byte = 0;
    const bool ok = ::read(ready[0], &byte, 1) == 1 && byte == 'y';
    ::close(ready[0]);
    return ok ? child : -1;
}

TEST(ProjectLock, BesideTheProjectAsAHiddenFile) {
    EXPECT_EQ(lockPathFor("/p/plant.grix"), "/p/.plant.grix.lock");
    EXPECT_EQ(lockPathFor("plant.grix"), ".plant.grix.lock");
}

TEST(ProjectLock, ARunningEditorHoldsTheProjectUntilItIsGone) {
    TempDir dir;
    const std::string project = dir.file("P.grix");
    EXPECT_FALSE(lockHolder(project)); // no lock
    const pid_t child = lockingChild(project);
    ASSERT_GT(child, 0);
    const auto holder = lockHolder(project);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(holder);
    EXPECT_EQ(holder->pid, static_cast<long>(child));
    EXPECT_EQ(holder->host, thisEditor().host);
    EXPECT_FALSE(lockHolder(project)) << "the editor is gone: the lock is stale";

    // The stale lock is taken over; this editor's own lock holds nothing for it.
    CProjectLock mine;
    ASSERT_TRUE(mine.acquire(project).ok());
    EXPECT_FALSE(lockHolder(project));
    mine.release();
    EXPECT_FALSE(fileExists(lockPathFor(project)));
}

TEST(ProjectLock, WhoHoldsTheProject) {
    struct Case {
        const char *name;
        EditorIdentity editor;
        bool held;
    };
    const EditorIdentity parent{thisEditor().host, static_cast<long>(::getppid()), 0};
    EditorIdentity reused = thisEditor(); // this process number, another start: a reused number
    reused.processStart += 1;
    const Case cases[] = {
        {"another host's editor", {"elsewhere.invalid", 1, 7}, true},
        {"a running process here", parent, true},
        {"a reused process number", reused, false},
        {"this editor", thisEditor(), false},
    };
    for (const Case &c : cases) {
        TempDir dir;
        const std::string project = dir.file("P.grix");
        ASSERT_TRUE(writeLock(project, c.editor).ok());
        EXPECT_EQ(lockHolder(project).has_value(), c.held) << c.name;
    }
}

// An editor that took the project over since keeps its lock when the first
// one closes the project.
TEST(ProjectLock, ReleaseLeavesAnotherEditorsLock) {
    TempDir dir;
    const std::string project = dir.file("P.grix");
    {
        CProjectLock mine;
        ASSERT_TRUE(mine.acquire(project).ok());
        ASSERT_TRUE(writeLock(project, {"elsewhere.invalid", 1, 7}).ok());
    } // released on destruction
    ASSERT_TRUE(lockHolder(project));
    EXPECT_EQ(lockHolder(project)->host, "elsewhere.invalid");
}

} // namespace
} // namespace grix::test
