#pragma once
// What a compile from the command line needs: the project read from its file,
// the style data and, when asked for, a system library item.
#include "core/app/ProgramFiles.h"
#include "core/compiler/Compiler.h"
#include "core/model/Project.h"

#include <memory>
#include <optional>
#include <string>

namespace grix::cli {

struct CompileSetup {
    std::unique_ptr<CProject> project;
    CompileOptions options;
};

// Prints why a project could not be read: a damaged library is named in the
// message, anything else is put on the project's path.
void reportProjectFailure(const ProgramPaths &paths, const std::string &projectPath, const std::string &message);

// Reads `projectPath` and the style data of the program directory and loads
// item `syslibItem` of GRIX.slm when it is 0 or more. Prints the failure on
// standard error and returns nothing when one of them cannot be read, or when
// an item the user named (`itemNamed`) is not in GRIX.slm (the download
// window's choice kept in GRIX.INI is taken as the window takes it).
std::optional<CompileSetup> prepareCompile(const ProgramPaths &paths, const std::string &projectPath, int syslibItem,
                                           bool itemNamed = true);

} // namespace grix::cli
