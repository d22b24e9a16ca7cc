#include "cli/CompileSetup.h"

#include "core/download/SystemLibrary.h"
#include "core/model/ProjectFile.h"

#include <iostream>

namespace grix::cli {

std::optional<CompileSetup> prepareCompile(const ProgramPaths &paths, const std::string &projectPath, int syslibItem) {
    CompileSetup setup;
    setup.project = std::make_unique<CProject>();
    setup.project->initialise();
    ReadProjectInfo info;
    if (Status st = readProject(projectPath, paths, *setup.project, &info); !st) {
        std::cerr << projectPath << ": " << st.message() << "\n";
        return std::nullopt;
    }
    auto styles = loadStyleData(paths.programDir);
    if (!styles) {
        std::cerr << styles.message() << "\n";
        return std::nullopt;
    }
    setup.options.styles = std::move(*styles);
    setup.options.deviceIndex = info.deviceIndex;
    if (syslibItem >= 0) {
        auto sets = std::make_shared<SystemGlyphSets>();
        if (Status st = loadSystemItem(paths.systemLibPath, syslibItem, *sets); !st) {
            std::cerr << st.message() << "\n";
            return std::nullopt;
        }
        setup.options.systemGlyphs = sets;
    }
    return setup;
}

} // namespace grix::cli
