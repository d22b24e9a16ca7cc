/*
 * Builds what a command-line compile needs, in this order: the project, the style data, then an
 * optional system library item. The first failure is printed on standard error and ends the call
 * with nullopt. When the item was not named by the user, it is neither range-checked nor refused.
 */
#include "cli/CompileSetup.h"

#include "core/libraries/SystemLibrary.h"
#include "core/model/ProjectFile.h"

#include <iostream>

namespace grix::cli {

void reportProjectFailure(const ProgramPaths &paths, const std::string &projectPath, const std::string &message) {
    // A message that starts with the screen or device library path, or already contains the
    // project path, is printed unchanged. Any other message gets the project path in front.
    const bool named = message.starts_with(paths.screenLib) || message.starts_with(paths.deviceLib) ||
                       message.find(projectPath) != std::string::npos;
    std::cerr << (named ? "" : projectPath + ": ") << message << "\n";
}

std::optional<CompileSetup> prepareCompile(const ProgramPaths &paths, const std::string &projectPath, int syslibItem,
                                           bool itemNamed) {
    CompileSetup setup;
    setup.project = std::make_unique<CProject>();
    setup.project->initialise();
    ReadProjectInfo info;
    if (Status st = readProject(projectPath, paths, *setup.project, &info); !st) {
        reportProjectFailure(paths, projectPath, st.message());
        return std::nullopt;
    }
    auto styles = loadStyleData(paths.programDir);
    if (!styles) {
        std::cerr << styles.message() << "\n";
        return std::nullopt;
    }
    setup.options.styles = std::move(*styles);
    setup.options.deviceIndex = info.deviceIndex;
    // -1 is "none"; the other negative numbers name no item.
    if (itemNamed && syslibItem < -1) {
        std::cerr << "--syslib " << syslibItem << ": 不是 " << paths.systemLibPath << " 的项号\n";
        return std::nullopt;
    }
    // The whole library is read here only to count its items. For example, with 3 items, --syslib
    // 3 is refused and the range "0 到 2" is printed.
    if (syslibItem >= 0 && itemNamed) {
        auto library = readSystemLibrary(paths.systemLibPath);
        if (!library) {
            std::cerr << library.message() << "\n";
            return std::nullopt;
        }
        if (static_cast<std::size_t>(syslibItem) >= library->items.size()) {
            std::cerr << "--syslib " << syslibItem << ": " << paths.systemLibPath << " 只有 " << library->items.size()
                      << " 项"
                      << (library->items.empty() ? "" : " (0 到 " + std::to_string(library->items.size() - 1) + ")")
                      << "\n";
            return std::nullopt;
        }
    }
    // This runs for named and unnamed items alike; only a negative index skips it.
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
