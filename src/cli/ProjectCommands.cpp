// Sub-commands that turn a project file into JSON and back.
#include "cli/Commands.h"
#include "cli/CompileSetup.h"

#include "core/app/ProgramFiles.h"
#include "core/io/Files.h"
#include "core/io/RecordList.h"
#include "core/model/ProjectFile.h"
#include "core/model/ProjectJson.h"

#include <iostream>
#include <memory>

namespace grix::cli {

namespace {

struct ProjectOptions {
    std::string input;
    std::string output;
    bool redact = false;
};

// The panel passphrase (characters 2-5 of the project settings) as "****"
// when one is set; "ffff" (none) stays, so the dump still tells whether one
// is set. For reading only: such a dump does not load back.
void redactPassphrase(CProject &project) {
    std::string &s = project.projectSettings;
    if (s.size() >= 6 && s.compare(2, 4, "ffff") != 0 && s.compare(2, 4, "FFFF") != 0)
        s.replace(2, 4, "****");
}

// Messages that do not name the file get its path in front.
void reportFailure(const std::string &path, const std::string &message) {
    if (message.find(path) == std::string::npos)
        std::cerr << path << ": ";
    std::cerr << message << "\n";
}

int runDump(const GlobalOptions &global, const ProjectOptions &o) {
    const ProgramPaths paths = ProgramPaths::inDirectory(resolveProgramDir(global.home));
    auto project = std::make_unique<CProject>();
    // A project that cannot be read is a file error, as for check and compile.
    if (Status st = readProject(o.input, paths, *project); !st) {
        reportProjectFailure(paths, o.input, st.message());
        return 2;
    }
    if (o.redact)
        redactPassphrase(*project);
    auto text = projectToJson(*project);
    if (!text) {
        reportFailure(o.input, text.message());
        return 1;
    }
    std::cout << *text;
    std::cout.flush();
    return std::cout ? 0 : 2;
}

int runLoad(const GlobalOptions &global, const ProjectOptions &o) {
    const ProgramPaths paths = ProgramPaths::inDirectory(resolveProgramDir(global.home));
    auto text = readInput(o.input, kProjectJsonLimit);
    if (!text) {
        reportFailure(o.input, text.message());
        return 2;
    }
    auto screens = readRecordList(paths.screenLib);
    if (!screens) {
        std::cerr << screens.message() << "\n";
        return 2;
    }
    auto devices = readRecordList(paths.deviceLib);
    if (!devices) {
        std::cerr << devices.message() << "\n";
        return 2;
    }
    auto bytes = projectFileFromJson(*text, *screens, *devices);
    if (!bytes) {
        reportFailure(o.input, bytes.message());
        return 1;
    }
    if (Status st = writeOutput(o.output, *bytes); !st) {
        std::cerr << st.message() << "\n";
        return 2;
    }
    return 0;
}

} // namespace

void registerProjectCommands(Command &app, GlobalOptions &global) {
    auto options = std::make_shared<ProjectOptions>();

    auto dump = app.subcommand("dump", "Print a project file as JSON (UTF-8) on standard output");
    dump.option("project", options->input, "Project file (.grix)").required().reads();
    dump.flag("--redact", options->redact,
              "Print the panel passphrase as **** (for git textconv; such a dump does not load back)");
    dump.callback([&global, options] { global.exitCode = runDump(global, *options); });

    auto load = app.subcommand("load", "Write a project file from its JSON form");
    load.option("json", options->input, "JSON file as printed by dump (- for standard input)").required().reads();
    load.option("-o,--output", options->output, "Project file to write (.grix; - for standard output)")
        .required()
        .writes();
    load.callback([&global, options] { global.exitCode = runLoad(global, *options); });
}

} // namespace grix::cli
