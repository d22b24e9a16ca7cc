// grix-cli: the editor's core from the command line.
#include "cli/Commands.h"

#include "core/app/ProgramHome.h"

#include <CLI/CLI.hpp>

#include <iostream>

int main(int argc, char **argv) {
    CLI::App app{"grix-cli: check, compile and download character-screen panel projects without the editor"};
    app.set_version_flag("--version", std::string("grix-cli ") + GRIX_VERSION);
    app.require_subcommand(0, 1);

    grix::cli::GlobalOptions global;
    app.add_option("--home", global.home,
                   "Program directory holding the libraries and GRIX.INI (default: $GRIX_HOME, else the "
                   "directory of this program, or for an installed program $XDG_DATA_HOME/grix)");

    grix::cli::registerCommands(app, global);
    // Before any command runs: an installed program brings its user folder up
    // to date and says once which changed copies held back a new shipped file.
    app.parse_complete_callback([&app, &global] {
        if (app.get_subcommands().empty())
            return;
        const grix::ProgramHome home = grix::locateProgramHome(global.home);
        auto update = grix::prepareProgramHome(home);
        if (!update || update->kept.empty())
            return; // a failure is the command's to report
        std::cerr << grix::keptFilesNotice(home, update->kept) << "\n";
        if (grix::Status noted = grix::noteKeptFilesTold(home, update->kept); !noted)
            std::cerr << noted.message() << "\n";
    });

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError &e) {
        // Usage errors exit with 2, like every other usage error of the tool.
        int rc = app.exit(e);
        return rc == 0 ? 0 : 2;
    }
    if (app.get_subcommands().empty()) {
        std::cout << app.help();
        return 0;
    }
    return global.exitCode;
}
