#include "core/app/ProgramHome.h"

#include "core/io/Files.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <pwd.h>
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

std::string withSlash(std::string dir) {
    if (dir.empty())
        return "./";
    if (dir.back() != '/')
        dir.push_back('/');
    return dir;
}

// Any of the libraries tested at start-up marks a folder that holds the set.
bool holdsLibraries(const std::string &dir) { return fileExists(dir + "lamp.lib"); }

std::string envValue(const char *name) {
    const char *v = std::getenv(name);
    return v ? v : "";
}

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
    const std::filesystem::path path = std::filesystem::path(withSlash(exeDir) + relative).lexically_normal();
    return withSlash(path.string());
}

} // namespace

HomeEnvironment HomeEnvironment::fromProcess() {
    return {envValue("GRIX_HOME"), envValue("XDG_DATA_HOME"), envValue("HOME")};
}

std::string executableDir() {
    char buf[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return "./";
    std::string exe(buf, static_cast<std::size_t>(n));
    return exe.substr(0, exe.rfind('/') + 1);
}

std::string shippedDirFor(const std::string &exeDir) { return besideProgram(exeDir, GRIX_SHIPPED_FROM_BIN); }
std::string docDirFor(const std::string &exeDir) { return besideProgram(exeDir, GRIX_DOC_FROM_BIN); }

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

Status prepareProgramHome(const ProgramHome &home) {
    if (home.source != HomeSource::UserData || !home.installed())
        return Status::success();
    namespace fs = std::filesystem;
    std::error_code ec;
    // Every folder made on the way is the user's alone (0700), as the XDG
    // base directory rules ask; folders that exist keep their permissions.
    const std::string dir = home.dir.ends_with('/') ? home.dir : home.dir + "/";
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
    // Stepped with error codes: the core reports failures, it never throws.
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (!it->is_regular_file(ec))
            continue;
        const std::string target = home.dir + it->path().filename().string();
        if (fileExists(target))
            continue;
        auto bytes = readFile(it->path().string());
        if (!bytes)
            return bytes.status();
        if (Status st = writeFileAtomic(target, *bytes); !st)
            return st;
    }
    if (ec)
        return Status::failure(fileErrorMessage("无法读取文件夹", home.shippedDir, ec.value()));
    return Status::success();
}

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

std::string manualPath(const std::string &exeDir) {
    for (const std::string &path : {withSlash(exeDir) + "manual/index.html", docDirFor(exeDir) + "manual/index.html"})
        if (fileExists(path))
            return path;
    return {};
}

} // namespace grix
