// grix-cli: the editor's core from the command line.
#include "cli/Commands.h"

#include "core/app/ProgramHome.h"

#include <iostream>

int main(int argc, char **argv) {
    grix::cli::CommandLine app{
        "grix-cli: check, compile and download character-screen panel projects without the editor",
        std::string("grix-cli ") + GRIX_VERSION};
    app.allowOneSubcommand();

    grix::cli::GlobalOptions global;
    app.option("--home", global.home,
               "Program directory holding the libraries and GRIX.INI (default: $GRIX_HOME, else the "
               "directory of this program, or for an installed program $XDG_DATA_HOME/grix)");

    grix::cli::registerCommands(app, global);
    // Before any command runs: an installed program brings its user folder up
    // to date and says once which changed copies held back a new shipped file.
    app.whenParsed([&app, &global] {
        if (!app.subcommandGiven())
            return;
        const grix::ProgramHome home = grix::locateProgramHome(global.home);
        auto update = grix::prepareProgramHome(home);
        if (!update || update->kept.empty())
            return; // a failure is the command's to report
        std::cerr << grix::keptFilesNotice(home, update->kept) << "\n";
        if (grix::Status noted = grix::noteKeptFilesTold(home, update->kept); !noted)
            std::cerr << noted.message() << "\n";
    });

    if (std::optional<int> done = app.parse(argc, argv))
        return *done;
    if (!app.subcommandGiven()) {
        std::cout << app.help();
        return 0;
    }
    return global.exitCode;
}
