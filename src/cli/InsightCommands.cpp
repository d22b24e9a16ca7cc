// Sub-commands that look into a project: lint, xref and diff.
#include "cli/Commands.h"
#include "cli/CompileSetup.h"

#include "core/insight/CrossReference.h"
#include "core/insight/Lint.h"
#include "core/insight/ProjectDiff.h"
#include "core/model/ProjectFile.h"

#include <iostream>
#include <memory>

namespace grix::cli {

namespace {

// Exit code for usage and file errors, including a failed write to standard output.
constexpr int kUsageOrFileError = 2;

struct InsightOptions {
    std::string project;
    std::string other;
    bool json = false;
    bool csv = false;
};

ProgramPaths programPaths(const GlobalOptions &global) {
    return ProgramPaths::inDirectory(resolveProgramDir(global.home));
}

// Reads a project on its own, without the style data prepareCompile also loads. A read error is
// printed with the path in front.
std::unique_ptr<CProject> openProject(const ProgramPaths &paths, const std::string &path) {
    auto project = std::make_unique<CProject>();
    project->initialise();
    if (Status st = readProject(path, paths, *project); !st) {
        std::cerr << path << ": " << st.message() << "\n";
        return nullptr;
    }
    return project;
}

// Flushes, then returns 2 when standard output is in a failed state, so a lost write is not
// reported as success.
int flush() {
    std::cout.flush();
    return std::cout ? 0 : kUsageOrFileError;
}

int runLint(const GlobalOptions &global, const InsightOptions &o) {
    // prepareCompile is used so that the style data is also loaded for lint; -1 loads no system
    // library.
    auto setup = prepareCompile(programPaths(global), o.project, -1);
    if (!setup)
        return kUsageOrFileError;
    const std::vector<Finding> findings = lintProject(*setup->project, &setup->options.styles);
    if (o.json) {
        std::cout << findingsToJson(findings);
    } else {
        for (const Finding &f : findings)
            std::cout << formatFinding(f) << "\n";
    }
    if (int rc = flush())
        return rc;
    // Any finding, of whatever severity, gives exit code 1.
    return findings.empty() ? 0 : 1;
}

int runXref(const GlobalOptions &global, const InsightOptions &o) {
    auto project = openProject(programPaths(global), o.project);
    if (!project)
        return kUsageOrFileError;
    const std::vector<XrefRow> rows = crossReference(*project);
    // excludes() keeps --json and --csv from being given together; with neither, the text form is
    // printed.
    std::cout << (o.json ? xrefToJson(rows) : o.csv ? xrefToCsv(rows) : xrefToText(rows));
    return flush();
}

int runDiff(const GlobalOptions &global, const InsightOptions &o) {
    const ProgramPaths paths = programPaths(global);
    auto a = openProject(paths, o.project);
    // The second project is opened only when the first one opened, so at most one read error is
    // printed.
    auto b = a ? openProject(paths, o.other) : nullptr;
    if (!a || !b)
        return kUsageOrFileError;
    const std::vector<std::string> lines = diffProjects(*a, *b);
    for (const std::string &line : lines)
        std::cout << line << "\n";
    if (int rc = flush())
        return rc;
    // Exit 1 when diffProjects produced any line, as the diff help text states.
    return lines.empty() ? 0 : 1;
}

} // namespace

void registerInsightCommands(Command &app, GlobalOptions &global) {
    // One options object serves all three subcommands; diff's "old" argument is stored in
    // `project`, like the project argument of lint and xref.
    auto options = std::make_shared<InsightOptions>();

    auto lint = app.subcommand("lint", "Look for faults the compile does not check (exit 1 when any is found)");
    lint.option("project", options->project, "Project file (.grix)").required().reads();
    lint.flag("--json", options->json, "Print a JSON array of {code, severity, picture, organ, message}");
    lint.callback([&global, options] { global.exitCode = runLint(global, *options); });

    auto xref = app.subcommand("xref", "List every controller address the project uses, with each use");
    xref.option("project", options->project, "Project file (.grix)").required().reads();
    auto json = xref.flag("--json", options->json, "Print a JSON array");
    auto csv = xref.flag("--csv", options->csv, "Print CSV");
    json.excludes(csv);
    xref.callback([&global, options] { global.exitCode = runXref(global, *options); });

    auto diff = app.subcommand("diff", "Show what changed between two projects (exit 1 when they differ)");
    // The second positional argument, "new", fills `other`. Both are declared as read files,
    // though diff declares no outputs to check them against.
    diff.option("old", options->project, "Project file (.grix)").required().reads();
    diff.option("new", options->other, "Project file (.grix)").required().reads();
    diff.callback([&global, options] { global.exitCode = runDiff(global, *options); });
}

} // namespace grix::cli
