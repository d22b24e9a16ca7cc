/*
 * Decides which folder is the program directory and, for an installed program that works in the
 * user data folder, keeps that folder filled from the shipped set. locateProgramHome chooses the
 * folder in this order: the option, GRIX_HOME, the user data folder (installed programs only),
 * then the executable's own folder. prepareProgramHome then creates the folder and compares the
 * SHA-256 of each shipped file with the user's copy and with the sums in kShippedSums. From that
 * it copies, refreshes or keeps each file. The told column is set only by noteKeptFilesTold, so
 * until the caller runs it after showing keptFilesNotice, the same names are reported as kept
 * again on each start. The record file is rewritten only when its formatted text changes.
 */
#include "core/app/ProgramHome.h"

#include "core/io/Files.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <pwd.h>
#include <sodium.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#ifndef GRIX_SHIPPED_FROM_BIN
#define GRIX_SHIPPED_FROM_BIN "../share/grix"
#endif
#ifndef GRIX_DOC_FROM_BIN
#define GRIX_DOC_FROM_BIN "../share/doc/grix"
#endif

namespace grix {

namespace {

// An empty folder becomes "./", so appending a file name gives a path relative to the current
// folder. Otherwise a slash is added only when missing: "/opt/grix" becomes "/opt/grix/", and
// "/a/" stays as it is.
std::string withSlash(std::string dir) {
    if (dir.empty())
        return "./";
    if (dir.back() != '/')
        dir.push_back('/');
    return dir;
}

// Any of the libraries tested at start-up marks a folder that holds the set.
bool holdsLibraries(const std::string &dir) { return fileExists(dir + "lamp.lib"); }

// An unset variable reads as empty, and every caller treats that the same as a variable set to an
// empty value.
std::string envValue(const char *name) {
    const char *v = std::getenv(name);
    return v ? v : "";
}

// Example: XDG_DATA_HOME "/x/data" gives "/x/data/grix/". An empty or relative value falls back to
// HOME, then to the passwd entry of the real user id. If both are empty, the result is
// "./.local/share/grix/".
std::string userDataDir(const HomeEnvironment &env) {
    // Relative values of XDG_DATA_HOME are invalid and ignored.
    if (!env.xdgDataHome.empty() && env.xdgDataHome.front() == '/')
        return withSlash(env.xdgDataHome) + "grix/";
    std::string home = env.home;
    if (home.empty())
        if (const passwd *pw = ::getpwuid(::getuid()); pw && pw->pw_dir)
            home = pw->pw_dir;
    return withSlash(home) + ".local/share/grix/";
}

std::string besideProgram(const std::string &exeDir, const char *relative) {
    // lexically_normal folds the ".." on paper only, without touching the disk or resolving
    // symlinks: "/usr/bin/" + "../share/grix" gives "/usr/share/grix", and withSlash then adds the
    // final slash.
    const std::filesystem::path path = std::filesystem::path(withSlash(exeDir) + relative).lexically_normal();
    return withSlash(path.string());
}

// Gives the 32-byte digest as 64 lowercase hex characters, high nibble first; the record file
// stores and compares these strings.
std::string sha256Hex(std::string_view bytes) {
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size());
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    for (unsigned char b : digest) {
        out += hex[b >> 4];
        out += hex[b & 15];
    }
    return out;
}

// Per shipped file: the checksum of the bytes last copied into the user
// folder, and of the shipped version the user was told about when a changed
// copy was kept ("-" for none).
struct CopyRecord {
    // "-" marks a checksum that is not known; it can never equal a 64-character hex sum, so every
    // comparison with it fails.
    std::string copied = "-";
    std::string told = "-";
};
using CopyRecords = std::map<std::string, CopyRecord>;

// A missing or unreadable record file remembers nothing: every copy that
// differs from its shipped file then counts as the user's.
CopyRecords readCopyRecords(const std::string &dir) {
    CopyRecords records;
    auto text = readFile(dir + kShippedSums);
    if (!text)
        return records;
    std::istringstream lines(*text);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string copied, told, name;
        // The name is read as one whitespace-free token after the two sums. A later line for the
        // same name replaces an earlier one.
        if (line.starts_with('#') || !(fields >> copied >> told >> name))
            continue;
        records[name] = {copied, told};
    }
    return records;
}

// std::map iterates in name order, so equal records always format to the same text;
// writeCopyRecords relies on this to see that nothing changed.
std::string formatCopyRecords(const CopyRecords &records) {
    std::string text = "# SHA-256 of each shipped file as copied here, then of the shipped version a changed\n"
                       "# copy was kept against. Written by the program; delete a copy to get the shipped one.\n";
    for (const auto &[name, r] : records)
        text += r.copied + ' ' + r.told + ' ' + name + '\n';
    return text;
}

Status writeCopyRecords(const std::string &dir, const CopyRecords &records, const std::string &before) {
    const std::string text = formatCopyRecords(records);
    // before is the text formatted from the records as they were read. If nothing changed, no
    // write happens; otherwise the file is replaced atomically.
    return text == before ? Status::success() : writeFileAtomic(dir + kShippedSums, text);
}

} // namespace

HomeEnvironment HomeEnvironment::fromProcess() {
    return {envValue("GRIX_HOME"), envValue("XDG_DATA_HOME"), envValue("HOME")};
}

std::string executableDir() {
    char buf[PATH_MAX];
    // readlink does not add a terminator, so the returned length n builds the string; any failure
    // falls back to "./".
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return "./";
    std::string exe(buf, static_cast<std::size_t>(n));
    // Keeps everything up to and including the last slash: "/usr/bin/grix" gives "/usr/bin/".
    return exe.substr(0, exe.rfind('/') + 1);
}

std::string shippedDirFor(const std::string &exeDir) { return besideProgram(exeDir, GRIX_SHIPPED_FROM_BIN); }
std::string docDirFor(const std::string &exeDir) { return besideProgram(exeDir, GRIX_DOC_FROM_BIN); }

// The installed test does not depend on the override. shippedDir is set whenever the executable's
// folder lacks the libraries and the share folder has them, so a --home run of an installed
// program still reports installed(). Example: /usr/bin/grix with /usr/share/grix/lamp.lib and no
// option or GRIX_HOME gives the user data folder.
ProgramHome locateProgramHome(const std::string &override, const std::string &exeDir, const HomeEnvironment &env) {
    ProgramHome h;
    const std::string own = withSlash(exeDir);
    // Installed: nothing beside the executable, the shipped set under share.
    if (!holdsLibraries(own) && holdsLibraries(shippedDirFor(own)))
        h.shippedDir = shippedDirFor(own);
    if (!override.empty()) {
        h.dir = withSlash(override);
        h.source = HomeSource::Option;
    } else if (!env.grixHome.empty()) {
        h.dir = withSlash(env.grixHome);
        h.source = HomeSource::Environment;
    } else if (h.installed()) {
        h.dir = userDataDir(env);
        h.source = HomeSource::UserData;
    } else {
        h.dir = own;
        h.source = HomeSource::BesideProgram;
    }
    return h;
}

ProgramHome locateProgramHome(const std::string &override) {
    return locateProgramHome(override, executableDir(), HomeEnvironment::fromProcess());
}

Result<HomeUpdate> prepareProgramHome(const ProgramHome &home) {
    HomeUpdate update;
    // A folder chosen by the option, by GRIX_HOME or beside the program is left untouched, and the
    // result is empty.
    if (home.source != HomeSource::UserData || !home.installed())
        return update;
    namespace fs = std::filesystem;
    std::error_code ec;
    // Every folder made on the way is the user's alone (0700), as the XDG
    // base directory rules ask; folders that exist keep their permissions.
    const std::string dir = home.dir.ends_with('/') ? home.dir : home.dir + "/";
    // The scan starts at index 1 to skip the root slash, and every prefix ending at a slash is
    // created in turn. For "/home/u/.local/share/grix/" that is "/home", "/home/u", and so on.
    // EEXIST is accepted even when the path is a plain file; the is_directory test below catches
    // that case.
    for (std::size_t slash = dir.find('/', 1); slash != std::string::npos; slash = dir.find('/', slash + 1)) {
        const std::string part = dir.substr(0, slash);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return Status::failure(fileErrorMessage("无法创建文件夹", home.dir, errno));
    }
    if (!fs::is_directory(home.dir, ec))
        return Status::failure(fileErrorMessage("无法创建文件夹", home.dir, ENOTDIR));
    fs::directory_iterator it(home.shippedDir, ec);
    if (ec)
        return Status::failure(fileErrorMessage("无法打开文件夹", home.shippedDir, ec.value()));
    // The records and their formatted text are taken before the walk, so writeCopyRecords can tell
    // whether the walk changed anything.
    CopyRecords records = readCopyRecords(dir);
    const std::string before = formatCopyRecords(records);
    // Stepped with error codes: the core reports failures, it never throws.
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (!it->is_regular_file(ec))
            continue;
        const std::string name = it->path().filename().string();
        auto shipped = readFile(it->path().string());
        if (!shipped)
            return shipped.status();
        const std::string shippedSum = sha256Hex(*shipped);
        // A shipped file never seen before gets a default record with both sums "-".
        CopyRecord &record = records[name];
        const std::string target = dir + name;
        std::string copySum;
        // copySum stays empty when there is no copy. A hex digest is never empty, so the empty
        // value means "absent" in the tests below.
        if (fileExists(target)) {
            auto copy = readFile(target);
            if (!copy)
                continue; // not a file the program can read: left as it is
            copySum = sha256Hex(*copy);
        }
        // The copy already matches the shipped file: record it as copied, and clear told so that a
        // later change is reported afresh.
        if (copySum == shippedSum) {
            record = {shippedSum, "-"};
            continue;
        }
        // Changed since it was copied, or of unknown origin: the user's. Told
        // when a new shipped version is held back by it, once per version.
        if (!copySum.empty() && copySum != record.copied) {
            // A report is made only when the shipped version differs from the one last copied and
            // the user was not told about that version. A copy of unknown origin (copied "-") is
            // reported once for each shipped version.
            if (record.copied != shippedSum && record.told != shippedSum)
                update.kept.push_back(name);
            continue;
        }
        if (Status st = writeFileAtomic(target, *shipped); !st)
            return st;
        record = {shippedSum, "-"};
        if (!copySum.empty())
            update.refreshed.push_back(name);
    }
    // An error while stepping ends the loop and is reported here, before any records are saved.
    if (ec)
        return Status::failure(fileErrorMessage("无法读取文件夹", home.shippedDir, ec.value()));
    if (Status st = writeCopyRecords(dir, records, before); !st)
        return st;
    // Directory iteration order is unspecified; sorting gives the caller a stable order.
    std::sort(update.kept.begin(), update.kept.end());
    std::sort(update.refreshed.begin(), update.refreshed.end());
    return update;
}

// Joins the names with the ideographic comma "、". The notice names both the program directory and
// the shipped folder, and tells the user that deleting a copy brings back the shipped one on the
// next start.
std::string keptFilesNotice(const ProgramHome &home, const std::vector<std::string> &kept) {
    std::string names;
    for (const std::string &name : kept)
        names += (names.empty() ? "" : "、") + name;
    return "这一版随附的库和文件已更新到程序目录 " + home.dir + "，但以下文件您改动过（与当初复制过来的不同），" +
           "保留了您的版本：" + names + "。要换成随附的新版本，删掉程序目录里的该文件，下次启动时会从 " +
           home.shippedDir + " 重新复制。";
}

// Rehashes each shipped file at the time of the call. The first file that cannot be read aborts
// the call before any told value is written. An unknown name gets a new record whose copied sum is
// "-".
Status noteKeptFilesTold(const ProgramHome &home, const std::vector<std::string> &kept) {
    const std::string dir = home.dir.ends_with('/') ? home.dir : home.dir + "/";
    CopyRecords records = readCopyRecords(dir);
    const std::string before = formatCopyRecords(records);
    for (const std::string &name : kept) {
        auto shipped = readFile(home.shippedDir + name);
        if (!shipped)
            return shipped.status();
        records[name].told = sha256Hex(*shipped);
    }
    return writeCopyRecords(dir, records, before);
}

// BesideProgram, and any value outside the enum, fall through to "beside the program".
const char *homeSourceName(HomeSource source) {
    switch (source) {
    case HomeSource::Option:
        return "--home";
    case HomeSource::Environment:
        return "GRIX_HOME";
    case HomeSource::UserData:
        return "user data folder";
    case HomeSource::BesideProgram:
        break;
    }
    return "beside the program";
}

// Checks the build-tree manual first, then the installed one: for exeDir "/usr/bin/",
// "/usr/bin/manual/index.html" and then "/usr/share/doc/grix/manual/index.html".
std::string manualPath(const std::string &exeDir) {
    for (const std::string &path : {withSlash(exeDir) + "manual/index.html", docDirFor(exeDir) + "manual/index.html"})
        if (fileExists(path))
            return path;
    return {};
}

} // namespace grix
