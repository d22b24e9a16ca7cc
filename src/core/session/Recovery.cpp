/*
 * Keeps crash-recovery copies of the open project in a per-user state folder. Each editor process
 * writes editor-PID.grix with the project bytes and editor-PID.info describing it (project path,
 * writer identity, time, picture count). A writer is identified by host, pid and process start
 * time, so a reused pid is not mistaken for the old editor. orphanedCopies offers only pairs whose
 * .info parses, whose .grix exists and whose writer no longer runs here, newest first.
 */
#include "core/session/Recovery.h"

#include "core/io/Files.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fstream>
#include <signal.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace grix {

namespace {

constexpr const char *kInfoHead = "GRIX recovery 1";

std::string hostName() {
    // The buffer is zero-filled and one byte is held back from gethostname, so the name stays
    // terminated even if it is truncated.
    char name[HOST_NAME_MAX + 1] = {};
    if (::gethostname(name, sizeof name - 1) != 0)
        return "localhost";
    return name;
}

// The start time of a process in clock ticks since boot (field 22 of
// /proc/PID/stat), 0 when unknown.
std::uint64_t processStart(long pid) {
    auto text = readFile("/proc/" + std::to_string(pid) + "/stat", kSettingsFileLimit);
    if (!text)
        return 0;
    // The command name (field 2) may hold spaces and parentheses: count after the last ')'.
    const auto close = text->rfind(')');
    if (close == std::string::npos)
        return 0;
    // Field 3 is the first token after ')'. The loop counts on to field 22 and returns 0 if the
    // line ends sooner.
    std::istringstream rest(text->substr(close + 1));
    std::string field;
    for (int i = 3; i <= 22 && rest >> field; ++i)
        if (i == 22)
            return std::strtoull(field.c_str(), nullptr, 10);
    return 0;
}

// Each byte becomes two lowercase digits; for example, '/' (0x2F) becomes "2f". The path can then
// never break the one-line key/value format of the .info file.
std::string toHex(const std::string &bytes) {
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += kHex[c >> 4];
        out += kHex[c & 0xF];
    }
    return out;
}

// Reads pairs of digits in the form toHex writes them. A trailing odd digit is dropped.
std::string fromHex(const std::string &hex) {
    auto nibble = [](char c) { return c <= '9' ? c - '0' : c - 'a' + 10; };
    std::string out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        out += static_cast<char>(nibble(hex[i]) * 16 + nibble(hex[i + 1]));
    return out;
}

// Unknown keys and lines without a space are ignored. host, pid and start go through
// readEditorLine. A description is valid only with a positive pid.
bool readInfo(const std::string &infoPath, RecoveryCopy &copy) {
    auto text = readFile(infoPath, kSettingsFileLimit);
    if (!text)
        return false;
    std::istringstream lines(*text);
    std::string line;
    if (!std::getline(lines, line) || line != kInfoHead)
        return false;
    while (std::getline(lines, line)) {
        const auto space = line.find(' ');
        if (space == std::string::npos)
            continue;
        const std::string key = line.substr(0, space);
        const std::string value = line.substr(space + 1);
        if (key == "path")
            copy.projectPath = fromHex(value);
        else if (readEditorLine(key, value, copy.writer))
            continue;
        else if (key == "time")
            copy.time = std::strtoll(value.c_str(), nullptr, 10);
        else if (key == "pictures")
            copy.pictures = static_cast<int>(std::strtol(value.c_str(), nullptr, 10));
    }
    return copy.writer.pid > 0;
}

} // namespace

// XDG_STATE_HOME counts only when it is an absolute path. Without it or HOME the result is empty,
// and CRecoveryFile::write then refuses.
std::string recoveryFolder() {
    const char *state = std::getenv("XDG_STATE_HOME");
    if (state && *state == '/')
        return std::string(state) + "/grix/recovery";
    const char *home = std::getenv("HOME");
    if (home && *home)
        return std::string(home) + "/.local/state/grix/recovery";
    return {};
}

std::string editorLines(const EditorIdentity &editor) {
    return "host " + editor.host + "\npid " + std::to_string(editor.pid) + "\nstart " +
           std::to_string(editor.processStart) + "\n";
}

bool readEditorLine(const std::string &key, const std::string &value, EditorIdentity &editor) {
    if (key == "host")
        editor.host = value;
    else if (key == "pid")
        editor.pid = std::strtol(value.c_str(), nullptr, 10);
    else if (key == "start")
        editor.processStart = std::strtoull(value.c_str(), nullptr, 10);
    else
        return false;
    return true;
}

EditorIdentity thisEditor() { return {hostName(), static_cast<long>(::getpid()), processStart(::getpid())}; }

bool editorRunningHere(const EditorIdentity &editor) {
    if (editor.host != hostName())
        return false;
    // kill with signal 0 only tests whether the process exists; EPERM means it exists but belongs
    // to someone else.
    if (editor.pid <= 0 || (::kill(static_cast<pid_t>(editor.pid), 0) != 0 && errno != EPERM))
        return false;
    // A start time of 0 is unknown and is taken as the same process. Otherwise a different start
    // time means the pid was reused.
    return editor.processStart == 0 || processStart(editor.pid) == editor.processStart;
}

// A copy of another host's editor is offered: nothing tells whether it runs.
bool writerRunning(const RecoveryCopy &copy) { return editorRunningHere(copy.writer); }

std::vector<RecoveryCopy> orphanedCopies(const std::string &folder) {
    std::vector<RecoveryCopy> found;
    DIR *dir = ::opendir(folder.c_str());
    if (!dir)
        return found;
    while (const dirent *entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        // A name has to be longer than ".info" itself. The copy's path is the same stem with
        // ".grix".
        if (name.size() <= 5 || name.compare(name.size() - 5, 5, ".info") != 0)
            continue;
        RecoveryCopy copy;
        copy.infoPath = folder + "/" + name;
        copy.copyPath = folder + "/" + name.substr(0, name.size() - 5) + ".grix";
        if (readInfo(copy.infoPath, copy) && fileExists(copy.copyPath) && !writerRunning(copy))
            found.push_back(std::move(copy));
    }
    ::closedir(dir);
    // Sorted by the written time, newest first.
    std::sort(found.begin(), found.end(), [](const RecoveryCopy &a, const RecoveryCopy &b) { return a.time > b.time; });
    return found;
}

void discardCopy(const RecoveryCopy &copy) {
    // The description first: a copy without one is never offered.
    ::unlink(copy.infoPath.c_str());
    ::unlink(copy.copyPath.c_str());
}

CRecoveryFile::CRecoveryFile(std::string folder)
    : folder_(std::move(folder)), stem_(folder_ + "/editor-" + std::to_string(::getpid())) {}

Status CRecoveryFile::write(const std::string &projectBytes, const std::string &projectPath, int pictures) {
    if (folder_.empty())
        return Status::failure("恢复副本: 没有可用的状态文件夹 (HOME 未设置)");
    // The folder and its parents, private to the user.
    for (std::size_t slash = folder_.find('/', 1);; slash = folder_.find('/', slash + 1)) {
        const std::string part = folder_.substr(0, slash);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return Status::failure(fileErrorMessage("无法创建文件夹", part, errno));
        if (slash == std::string::npos)
            break;
    }
    // The copy is written before its description, so a .info appears only once a complete copy
    // sits beside it.
    if (Status st = writeFileAtomic(stem_ + ".grix", projectBytes, FileAccess::Private); !st)
        return st;
    std::ostringstream info;
    info << kInfoHead << "\n"
         << "path " << toHex(projectPath) << "\n"
         << editorLines(thisEditor()) << "time " << static_cast<long long>(std::time(nullptr)) << "\n"
         << "pictures " << pictures << "\n";
    return writeFileAtomic(stem_ + ".info", info.str(), FileAccess::Private);
}

void CRecoveryFile::remove() {
    RecoveryCopy mine;
    mine.infoPath = stem_ + ".info";
    mine.copyPath = stem_ + ".grix";
    // Reuses discardCopy, so the description goes first here too.
    discardCopy(mine);
}

// Checks only the description, since that is what makes a copy offered.
bool CRecoveryFile::exists() const { return fileExists(stem_ + ".info"); }

} // namespace grix
