#pragma once
// The files the program keeps in its own directory, the start-up check of the
// libraries, and the typed keys of GRIX.INI.
#include "core/Result.h"
#include "core/io/Profile.h"

#include <string>
#include <vector>

namespace grix {

struct ProgramPaths {
    std::string programDir; // ends with '/'
    std::string iniPath;
    std::string helpPath;
    std::string lampLib;
    std::string funckeyLib;
    std::string userLib;
    std::string styleLib;
    std::string tempLib;
    std::string deviceLib;
    std::string screenLib;
    std::string downloadPath;  // download.dx, the structure listing
    std::string regPath;       // GRIX.reg
    std::string systemLibPath; // GRIX.slm

    static ProgramPaths inDirectory(std::string dir);
};

// The program directory: `override` when not empty, else $GRIX_HOME when set,
// else the directory of the running executable, or for an installed program
// the user's data folder, filled from the shipped set (see ProgramHome.h).
std::string resolveProgramDir(const std::string &override = {});

// Tests the six libraries in the start-up order; the failure carries the
// message for the first missing one ("未找到lamp.lib!" ...).
Status checkLibraries(const ProgramPaths &paths);

// Writes GRIX.reg beside the program when it does not exist yet.
// `programDir` in the file is given in the platform's form of the original
// script (backslashes and quotes escaped).
std::string registryScript(const std::string &programDir);
Status writeRegistryScriptIfMissing(const ProgramPaths &paths);

// Every section and key of GRIX.INI the program uses, with its default.
class GrixSettings {
public:
    explicit GrixSettings(std::string iniPath) : file_(std::move(iniPath)) {}
    const ProfileFile &file() const { return file_; }

    int hideTip() const { return file_.readInt("TIP", "HIDE", 0); }
    Status setHideTip(int v) const { return file_.writeInt("TIP", "HIDE", v); }

    std::vector<std::string> recentFiles() const; // most recent first, at most 4
    Status setRecentFiles(const std::vector<std::string> &files) const;

    int screenIndex() const { return file_.readInt("USER", "SCREEN", 0); }
    Status setScreenIndex(int v) const { return file_.writeInt("USER", "SCREEN", v); }
    int deviceIndex() const { return file_.readInt("USER", "DEVICE", 0); }
    Status setDeviceIndex(int v) const { return file_.writeInt("USER", "DEVICE", v); }

    // 1 = COM1; values below 1 count as COM1.
    int commPort() const;
    Status setCommPort(int v) const { return file_.writeInt("COMM", "PORT", v); }

    int systemLibraryUsed() const { return file_.readInt("SYSLIB", "USED", 0); }
    Status setSystemLibraryUsed(int v) const { return file_.writeInt("SYSLIB", "USED", v); }
    int systemLibraryIndex() const { return file_.readInt("SYSLIB", "INDEX", 0); }
    Status setSystemLibraryIndex(int v) const { return file_.writeInt("SYSLIB", "INDEX", v); }

private:
    ProfileFile file_;
};

} // namespace grix
