// grix-cli: the editor's core from the command line.
#include "cli/Commands.h"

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
