/*
 * Keeps a lock file beside the project that names the editor holding it. writeLock stores a head
 * line followed by the editor's host, pid and start lines. readLock accepts only a file with that
 * head and a positive pid. lockHolder discards this process's own lock and, on this host, locks
 * whose editor no longer runs. CProjectLock acquires and releases the lock, and removes the file
 * only while it still names this process.
 */
#include "core/session/ProjectLock.h"

#include "core/io/Files.h"

#include <sstream>
#include <unistd.h>

namespace grix {

namespace {

constexpr const char *kLockHead = "GRIX lock 1";

// Returns nothing for a missing file, a different head line or a pid that is not positive. Lines
// without a space are skipped.
std::optional<EditorIdentity> readLock(const std::string &projectPath) {
    auto text = readFile(lockPathFor(projectPath), kSettingsFileLimit);
    if (!text)
        return std::nullopt;
    std::istringstream lines(*text);
    std::string line;
    if (!std::getline(lines, line) || line != kLockHead)
        return std::nullopt; // not ours to judge: a damaged lock locks nothing
    EditorIdentity editor;
    while (std::getline(lines, line)) {
        const auto space = line.find(' ');
        if (space != std::string::npos)
            readEditorLine(line.substr(0, space), line.substr(space + 1), editor);
    }
    if (editor.pid <= 0)
        return std::nullopt;
    return editor;
}

bool isThisEditor(const EditorIdentity &editor) {
    const EditorIdentity me = thisEditor();
    return editor.host == me.host && editor.pid == me.pid && editor.processStart == me.processStart;
}

} // namespace

// For example, "/a/b/p.grix" gives "/a/b/.p.grix.lock", and "p.grix" gives ".p.grix.lock".
std::string lockPathFor(const std::string &projectPath) {
    const auto slash = projectPath.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : projectPath.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? projectPath : projectPath.substr(slash + 1);
    return folder + "." + name + ".lock";
}

Status writeLock(const std::string &projectPath, const EditorIdentity &editor) {
    return writeFileAtomic(lockPathFor(projectPath), std::string(kLockHead) + "\n" + editorLines(editor));
}

std::optional<EditorIdentity> lockHolder(const std::string &projectPath) {
    auto editor = readLock(projectPath);
    if (!editor || isThisEditor(*editor))
        return std::nullopt;
    // Whether the holder still runs can only be checked on this host.
    if (editor->host == thisEditor().host && !editorRunningHere(*editor))
        return std::nullopt; // stale
    return editor;
}

Status CProjectLock::acquire(const std::string &projectPath) {
    // Any lock held for an earlier path is dropped first. After a failed write, projectPath_ stays
    // empty, so release does nothing.
    release();
    if (Status st = writeLock(projectPath, thisEditor()); !st)
        return st;
    projectPath_ = projectPath;
    return Status::success();
}

void CProjectLock::release() {
    if (projectPath_.empty())
        return;
    // The file is re-read first, so a lock that another editor has since written is not deleted.
    if (auto editor = readLock(projectPath_); editor && isThisEditor(*editor))
        ::unlink(lockPathFor(projectPath_).c_str());
    projectPath_.clear();
}

} // namespace grix
