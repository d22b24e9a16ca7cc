#include "cli/Commands.h"

namespace grix::cli {

void registerCommands(Command &app, GlobalOptions &global) {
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
