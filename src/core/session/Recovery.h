#pragma once
// Recovery copies: while a project has unsaved changes the editor keeps a
// copy of it in the user's state folder ($XDG_STATE_HOME/grix/recovery, else
// ~/.local/state/grix/recovery), one per editor process: NAME.grix holds the
// project's bytes, NAME.info what the copy is of (the project's path, the
// time, the pictures) and which editor wrote it (host, process and its start
// time, so that a reused process number is not taken for the editor). A copy
// whose editor is gone is offered at the next start.
#include "core/Result.h"

#include <cstdint>
#include <string>
#include <vector>

namespace grix {

// A running editor as other editors see it: host, process and the process's
// start time (so that a reused process number is not taken for the editor).
struct EditorIdentity {
    std::string host;
    long pid = 0;
    std::uint64_t processStart = 0;
};

// This process.
EditorIdentity thisEditor();

// Whether `editor` runs on this host (false for another host: nothing tells).
bool editorRunningHere(const EditorIdentity &editor);

// The identity as lines "host H", "pid P", "start S", for the files that
// name their editor, and one such line read back (false: another key).
std::string editorLines(const EditorIdentity &editor);
bool readEditorLine(const std::string &key, const std::string &value, EditorIdentity &editor);

// The folder for recovery copies ("" when neither variable is set).
std::string recoveryFolder();

struct RecoveryCopy {
    std::string copyPath;    // the project bytes
    std::string infoPath;    // the description
    std::string projectPath; // the project it is a copy of; empty for an untitled one
    EditorIdentity writer;
    std::int64_t time = 0; // seconds since the epoch when written
    int pictures = 0;
};

// Whether the editor that wrote `copy` is still running on this host.
bool writerRunning(const RecoveryCopy &copy);

// The copies in `folder` whose editor is gone, newest first.
std::vector<RecoveryCopy> orphanedCopies(const std::string &folder);

// Removes both files of a copy.
void discardCopy(const RecoveryCopy &copy);

// The copy of this process, in `folder`.
class CRecoveryFile {
public:
    explicit CRecoveryFile(std::string folder);
    const std::string &folder() const { return folder_; }
    // Replaces the copy atomically: the bytes first, then the description.
    Status write(const std::string &projectBytes, const std::string &projectPath, int pictures);
    void remove();
    bool exists() const;

private:
    std::string folder_;
    std::string stem_;
};

} // namespace grix
