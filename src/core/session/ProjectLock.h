#pragma once
// The project lock: an editor that opens a project writes ".NAME.grix.lock"
// beside it naming itself (host, process, the process's start time), so that
// a second editor opening the same project is warned before the two saves
// overwrite each other. A lock whose editor is gone from this host is stale
// and taken over without a word; a lock of another host counts as held, as
// nothing here tells whether that editor still runs.
#include "core/Result.h"
#include "core/session/Recovery.h"

#include <optional>
#include <string>

namespace grix {

// The lock file of a project.
std::string lockPathFor(const std::string &projectPath);

// Writes the lock of `projectPath` for `editor`, atomically.
Status writeLock(const std::string &projectPath, const EditorIdentity &editor);

// The editor holding the project: one that runs (here or, as far as is known,
// on another host) and is not this process; nothing for a free, stale or own lock.
std::optional<EditorIdentity> lockHolder(const std::string &projectPath);

// The lock this editor holds, at most one at a time; released when it ends.
class CProjectLock {
public:
    CProjectLock() = default;
    CProjectLock(const CProjectLock &) = delete;
    CProjectLock &operator=(const CProjectLock &) = delete;
    ~CProjectLock() { release(); }

    // Releases the lock held so far and locks `projectPath` for this process.
    // A failure (a read-only folder, a name too long for ".lock") leaves the
    // project unlocked; it still opens.
    Status acquire(const std::string &projectPath);
    // Removes the lock file while it still names this process (another
    // editor opened the project anyway since: its lock stays).
    void release();
    const std::string &projectPath() const { return projectPath_; }

private:
    std::string projectPath_;
};

} // namespace grix
