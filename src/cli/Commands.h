#pragma once
#include "cli/CommandLine.h"

#include <string>

namespace grix::cli {

struct GlobalOptions {
    std::string home;
    int exitCode = 0;
};

// Adds every sub-command; each sets global.exitCode from its callback
// (0 success, 1 faults found, 2 usage or file errors).
void registerCommands(Command &app, GlobalOptions &global);

void registerLibraryCommands(Command &app, GlobalOptions &global);
void registerProjectCommands(Command &app, GlobalOptions &global);
void registerPasswdCommands(Command &app, GlobalOptions &global);
void registerCompileCommands(Command &app, GlobalOptions &global);
void registerDownloadCommands(Command &app, GlobalOptions &global);
void registerInsightCommands(Command &app, GlobalOptions &global);
// Only when grix-cli is built with Qt Gui (the report needs it).
void registerReportCommands(Command &app, GlobalOptions &global);
void registerSimulateCommands(Command &app, GlobalOptions &global);

} // namespace grix::cli
