/*
 * Builds every file path the program uses from its directory and checks that the libraries exist.
 * It also writes the Windows registry script that ties .grix files to GRIX.exe and holds the
 * GRIX.INI keys that need more than a single read or write. Paths come from
 * ProgramPaths::inDirectory, whose directory always ends with '/', so names are simply appended to
 * it. The recent-files pair rewrites the whole INI, while the single keys go through ProfileFile.
 */
#include "core/app/ProgramFiles.h"

#include "core/app/ProgramHome.h"
#include "core/io/Files.h"

#include <algorithm>

namespace grix {

ProgramPaths ProgramPaths::inDirectory(std::string dir) {
    // An empty directory means the current one, and a missing trailing slash is added, so
    // /opt/grix gives /opt/grix/GRIX.INI.
    if (dir.empty())
        dir = "./";
    if (dir.back() != '/')
        dir.push_back('/');
    ProgramPaths p;
    p.programDir = dir;
    p.iniPath = dir + "GRIX.INI";
    p.helpPath = dir + "GRIX.chm";
    p.lampLib = dir + "lamp.lib";
    p.funckeyLib = dir + "funckey.lib";
    p.userLib = dir + "user.lib";
    p.styleLib = dir + "style.lib";
    p.tempLib = dir + "temp.lib";
    p.deviceLib = dir + "device.lib";
    p.screenLib = dir + "screen.lib";
    p.downloadPath = dir + "download.dx";
    p.regPath = dir + "GRIX.reg";
    p.systemLibPath = dir + "GRIX.slm";
    return p;
}

std::string resolveProgramDir(const std::string &override) {
    ProgramHome home = locateProgramHome(override);
    // A failure to fill the user folder shows as the first missing library.
    (void)prepareProgramHome(home);
    return home.dir;
}

Status checkLibraries(const ProgramPaths &paths) {
    // The six libraries in the order they are tested; temp.lib is not among them.
    const std::pair<const char *, const std::string *> libraries[] = {
        {"lamp.lib", &paths.lampLib},   {"funckey.lib", &paths.funckeyLib}, {"user.lib", &paths.userLib},
        {"style.lib", &paths.styleLib}, {"screen.lib", &paths.screenLib},   {"device.lib", &paths.deviceLib},
    };
    // The first missing library ends the check, so only one name is reported.
    for (const auto &[name, path] : libraries)
        if (!fileExists(*path))
            return Status::failure(std::string("未找到") + name + "!");
    return Status::success();
}

namespace {
// Backslash and double quote get a backslash in front and the whole value is quoted, so a\b
// becomes "a\\b".
std::string regQuote(const std::string &value) {
    std::string out = "\"";
    for (char c : value) {
        if (c == '\\' || c == '"')
            out.push_back('\\');
        out.push_back(c);
    }
    return out + "\"";
}
} // namespace

std::string registryScript(const std::string &programDir) {
    const std::string program = programDir + "GRIX.exe";
    std::string out;
    // Each line of the script ends with CRLF.
    auto line = [&out](const std::string &s) { out += s + "\r\n"; };
    line("Windows Registry Editor Version 5.00");
    line("[HKEY_CLASSES_ROOT\\.grix]");
    line("@=" + regQuote("grixfile"));
    line("[HKEY_CLASSES_ROOT\\grixfile]");
    line("@=" + regQuote("GRIX工程文件"));
    line("[HKEY_CLASSES_ROOT\\grixfile\\DefaultIcon]");
    line("@=" + regQuote(program + ",1"));
    line("[HKEY_CLASSES_ROOT\\grixfile\\shell\\open\\command]");
    // The open command is the program path followed by a quoted %1. regQuote quotes it as a whole,
    // so those inner quotes come out escaped.
    line("@=" + regQuote(program + " \"%1\""));
    return out;
}

Status writeRegistryScriptIfMissing(const ProgramPaths &paths) {
    // An existing GRIX.reg is kept as it is and never rewritten.
    if (fileExists(paths.regPath))
        return Status::success();
    return writeFileAtomic(paths.regPath, registryScript(paths.programDir));
}

std::vector<std::string> GrixSettings::recentFiles() const {
    ProfileData data;
    // A file that cannot be read leaves data empty, so FileNum defaults to 0 and the list comes
    // back empty.
    if (auto text = readFile(file_.path(), kSettingsFileLimit))
        data.parse(*text);
    int count = data.getInt("RECENTLY", "FileNum", 0);
    std::vector<std::string> files;
    // At most four entries are read however large FileNum is; a missing key gives an empty string.
    for (int i = 1; i <= count && i <= 4; ++i)
        files.push_back(data.getString("RECENTLY", std::to_string(i), ""));
    return files;
}

Status GrixSettings::setRecentFiles(const std::vector<std::string> &files) const {
    // The whole file is loaded first so that its other sections survive the rewrite.
    auto loaded = file_.loadForRewrite();
    if (!loaded)
        return loaded.status();
    ProfileData &data = *loaded;
    int count = static_cast<int>(std::min<std::size_t>(files.size(), 4));
    data.setInt("RECENTLY", "FileNum", count);
    // Only the first four names are written. Keys left over from a longer earlier list stay in the
    // file, but they lie past FileNum and are not read.
    for (int i = 0; i < count; ++i)
        data.setString("RECENTLY", std::to_string(i + 1), files[static_cast<std::size_t>(i)]);
    return writeFileAtomic(file_.path(), data.format());
}

int GrixSettings::commPort() const {
    int port = file_.readInt("COMM", "PORT", 0);
    // A port of 0 or below from the file becomes 1, as does a missing key.
    return port < 1 ? 1 : port;
}

} // namespace grix
