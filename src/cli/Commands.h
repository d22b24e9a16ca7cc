#pragma once
#include <CLI/CLI.hpp>

#include <string>

namespace grix::cli {

struct GlobalOptions {
    std::string home;
    int exitCode = 0;
};

// Adds every sub-command; each sets global.exitCode from its callback
// (0 success, 1 faults found, 2 usage or file errors).
void registerCommands(CLI::App &app, GlobalOptions &global);

void registerLibraryCommands(CLI::App &app, GlobalOptions &global);
void registerProjectCommands(CLI::App &app, GlobalOptions &global);
void registerPasswdCommands(CLI::App &app, GlobalOptions &global);
void registerCompileCommands(CLI::App &app, GlobalOptions &global);
void registerDownloadCommands(CLI::App &app, GlobalOptions &global);
void registerInsightCommands(CLI::App &app, GlobalOptions &global);
// Only when grix-cli is built with Qt Gui (the report needs it).
void registerReportCommands(CLI::App &app, GlobalOptions &global);
void registerSimulateCommands(CLI::App &app, GlobalOptions &global);

} // namespace grix::cli
