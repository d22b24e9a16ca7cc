// grix-cli simulate: compiles a project and walks a simulated panel through a
// script, for tests of a project that need no panel.
#include "cli/Commands.h"
#include "cli/CompileSetup.h"

#include "core/app/ProgramFiles.h"
#include "core/io/Files.h"
#include "core/link/ModbusMaster.h"
#include "core/simulator/SimulatorScript.h"

#include <iostream>
#include <memory>

namespace grix::cli {

namespace {

// A non-empty home replaces the global --home for this command. An empty link means no --link was
// given, since --link rejects an empty value.
struct SimulateArgs {
    std::string project;
    std::string script;
    std::string home;
    std::string link;
};

int runSimulate(const GlobalOptions &global, const SimulateArgs &args) {
    ProgramPaths paths = ProgramPaths::inDirectory(resolveProgramDir(args.home.empty() ? global.home : args.home));
    auto script = readFile(args.script);
    if (!script) {
        std::cerr << args.script << ": " << script.message() << "\n";
        return 2;
    }
    // The system library as the installation's download uses it.
    GrixSettings settings(paths.iniPath);
    // The system library index from GRIX.INI is used only when its USED key is non-zero; otherwise
    // -1 is passed.
    auto setup = prepareCompile(paths, args.project, settings.systemLibraryUsed() ? settings.systemLibraryIndex() : -1);
    if (!setup)
        return 2;
    // The compiled project and its options become the simulator's input. A compile failure exits
    // with 2, printing the message after the project name.
    auto simulated = buildSimulatorSetup(*setup->project, setup->options);
    if (!simulated) {
        std::cerr << args.project << ": the project does not compile\n" << simulated.message();
        return 2;
    }
    auto panel = CPanelSimulator::create(std::move(*simulated));
    if (!panel) {
        std::cerr << args.project << ": " << panel.message() << "\n";
        return 2;
    }
    // With a link, set and expect go to the real controller and wait runs in real time. Without
    // one the simulated panel runs alone.
    if (!args.link.empty()) {
        // The project's baud rate and station unless the address names others.
        auto settings = parseModbusUrl(args.link, setup->project->baudRate, setup->project->station);
        if (!settings) {
            std::cerr << settings.message() << "\n";
            return 2;
        }
        auto link = CModbusMaster::open(*settings);
        // Failing to open the link exits with 1 rather than 2, so a caller can tell a controller
        // problem from a bad project or script.
        if (!link) {
            std::cerr << "link: " << link.message() << "\n";
            return 1;
        }
        if (Status st = (*panel)->attachLink(std::shared_ptr<CModbusMaster>(std::move(*link))); !st) {
            std::cerr << "link: " << st.message() << "\n";
            // A refusal that the panel reports as a link fault counts as a controller problem (1);
            // any other refusal exits with 2.
            return (*panel)->linkFault() ? 1 : 2;
        }
    }
    // Notes of the panel as they happen, with the line that caused them.
    auto note = [&args](int line, const std::string &text) {
        // A note with a line of 0 or less comes without a script location. std::endl flushes, so
        // each note appears as it happens.
        if (line > 0)
            std::cerr << args.script << ":" << line << ": ";
        std::cerr << "panel: " << text << std::endl;
    };
    ScriptOutcome outcome = runSimulatorScript(
        **panel, *script, [](const std::string &path, const std::string &png) { return writeFileAtomic(path, png); },
        note);
    // A failing script keeps its own exit code and is reported as script:line: message.
    if (outcome.exitCode != 0) {
        std::cerr << args.script << ":" << outcome.line << ": " << outcome.message << "\n";
        return outcome.exitCode;
    }
    // Only a script that ran to its end prints the count of expectations, on standard output.
    std::cout << outcome.expects << " expectations held\n";
    return 0;
}

} // namespace

void registerSimulateCommands(Command &app, GlobalOptions &global) {
    auto args = std::make_shared<SimulateArgs>();
    auto simulate = app.subcommand("simulate", "Run a project on a simulated panel through a script");
    simulate.option("project", args->project, "Project file (.grix)").required();
    simulate
        .option("--script", args->script,
                "Script: press KEY, set VAR VALUE, wait SECONDS, expect picture N, expect VAR VALUE, "
                "render FILE.png; one a line, # starts a comment")
        .required();
    simulate
        .option("--link", args->link,
                "Run against the real controller: modbus-tcp://HOST[:PORT][?unit=N] or "
                "modbus-rtu:DEVICE[?baud=B&parity=N|E|O&unit=N]; set writes to it, expect reads from it, "
                "wait runs in real time")
        .nonEmpty();
    simulate.option("--home", args->home, "Program directory holding the libraries (as the global --home)");
    simulate.callback([&global, args] { global.exitCode = runSimulate(global, *args); });
}

} // namespace grix::cli
