#pragma once
// Which folder is the program directory. A program run from its build tree
// (or any folder that holds the libraries beside it) uses its own folder. An
// installed program keeps its shipped files read-only under share/grix and
// works in the user's data folder ($XDG_DATA_HOME/grix), which it fills
// from the shipped set at the first start. --home and GRIX_HOME override both.
#include "core/Result.h"

#include <string>
#include <vector>

namespace grix {

enum class HomeSource { Option, Environment, BesideProgram, UserData };

struct ProgramHome {
    std::string dir; // the program directory, ends with '/'
    HomeSource source = HomeSource::BesideProgram;
    std::string shippedDir; // an installed program's shipped files, else empty
    bool installed() const { return !shippedDir.empty(); }
};

// The parts of the environment the choice depends on.
struct HomeEnvironment {
    std::string grixHome;    // $GRIX_HOME
    std::string xdgDataHome; // $XDG_DATA_HOME
    std::string home;        // $HOME
    static HomeEnvironment fromProcess();
};

// The folder of the running executable, ending with '/'.
std::string executableDir();

// Where an installed program's shipped files and manual lie, relative to the
// folder of its executable (both end with '/').
std::string shippedDirFor(const std::string &exeDir);
std::string docDirFor(const std::string &exeDir);

ProgramHome locateProgramHome(const std::string &override, const std::string &exeDir, const HomeEnvironment &env);
ProgramHome locateProgramHome(const std::string &override = {});

// What preparing the user data folder did with the copies of shipped files.
struct HomeUpdate {
    std::vector<std::string> refreshed; // unchanged copies replaced by a newer shipped file
    std::vector<std::string> kept;      // copies the user changed, kept, not yet told
};

// Creates the user data folder of an installed program and copies into it
// every shipped file it lacks. A copy the user never changed is refreshed
// when the shipped file changes (an upgrade); a changed copy is kept. The
// checksums of what was copied are remembered in kShippedSums there. The
// shipped folder is only read. Nothing to do for any other program directory.
Result<HomeUpdate> prepareProgramHome(const ProgramHome &home);

// The file in the user data folder that remembers what was copied.
inline constexpr const char *kShippedSums = "shipped.sums";

// The message that tells the user which changed copies were kept and why.
std::string keptFilesNotice(const ProgramHome &home, const std::vector<std::string> &kept);
// Remembers that the user was told about `kept`: each is told once for each
// shipped version that differs from the user's copy.
Status noteKeptFilesTold(const ProgramHome &home, const std::vector<std::string> &kept);

// A short description for messages: "--home", "GRIX_HOME", ...
const char *homeSourceName(HomeSource source);

// The user's manual: the HTML beside the program in a build tree, else the
// installed one; empty when neither exists.
std::string manualPath(const std::string &exeDir);

} // namespace grix
