/*
 * Adds every subcommand group to the program's command, first registering the program-directory
 * files that every command reads. The list is built when the check runs, so it uses the --home
 * value as parsed.
 */
#include "cli/Commands.h"

#include "core/app/ProgramFiles.h"

namespace grix::cli {

void registerCommands(Command &app, GlobalOptions &global) {
    // Every command reads the libraries and settings of the program directory.
    app.readsAlso([&global] {
        // `global` is captured by reference and must outlive the parse.
        const ProgramPaths p = ProgramPaths::inDirectory(resolveProgramDir(global.home));
        return std::vector<std::string>{p.iniPath, p.lampLib,   p.funckeyLib, p.userLib,      p.styleLib,
                                        p.tempLib, p.deviceLib, p.screenLib,  p.systemLibPath};
    });
    registerLibraryCommands(app, global);
    registerPasswdCommands(app, global);
    registerProjectCommands(app, global);
    registerCompileCommands(app, global);
    registerDownloadCommands(app, global);
    registerInsightCommands(app, global);
    registerReportCommands(app, global);
    registerSimulateCommands(app, global);
}

} // namespace grix::cli
