// Sub-commands that check and compile a project file.
#include "cli/Commands.h"
#include "cli/CompileSetup.h"

#include "core/app/ProgramFiles.h"
#include "core/compiler/Compiler.h"
#include "core/io/Files.h"
#include "core/libraries/SystemLibrary.h"
#include "core/model/ProjectFile.h"

#include <iostream>
#include <memory>

namespace grix::cli {

namespace {

struct CompileArgs {
    std::string project;
    std::string image;
    std::string listing;
    int syslib = -1;
};

// Runs a whole compile of the project file; writes the image and the listing
// when `write` is set. Returns the exit code.
int runCompile(const GlobalOptions &global, const CompileArgs &args, bool write) {
    ProgramPaths paths = ProgramPaths::inDirectory(resolveProgramDir(global.home));
    auto setup = prepareCompile(paths, args.project, args.syslib);
    if (!setup)
        return 2;
    CompileOptions &options = setup->options;
    // The compiler removes its listing when it starts, which is right for
    // download.dx only: a listing the user named is written after a
    // successful compile and otherwise left alone.
    const bool ownListing = write && !args.listing.empty();
    if (write && !ownListing)
        options.listingPath = paths.downloadPath;

    CCompiler compiler(*setup->project, options);
    compiler.start();
    compiler.runToEnd();
    // With the image on standard output, the log goes to standard error.
    (args.image == "-" ? std::cerr : std::cout) << compiler.log().utf8() << std::flush;
    if (compiler.errorCount() > 0)
        return 1;
    if (!write)
        return 0;
    int code = 0;
    if (Status st = writeOutput(args.image, compiler.image()); !st) {
        std::cerr << st.message() << "\n";
        code = 2;
    }
    Status listing = ownListing ? writeOutput(args.listing, compiler.listing()) : compiler.listingWritten();
    if (!listing) {
        std::cerr << listing.message() << "\n";
        code = 2;
    }
    return code;
}

} // namespace

void registerCompileCommands(Command &app, GlobalOptions &global) {
    auto args = std::make_shared<CompileArgs>();

    auto check = app.subcommand("check", "Check and convert a project and print the compile log");
    check.option("project", args->project, "Project file (.grix)").required().reads();
    check.option("--syslib", args->syslib, "Use item INDEX of GRIX.slm as the system library");
    check.callback([&global, args] { global.exitCode = runCompile(global, *args, false); });

    auto compile = app.subcommand("compile", "Compile a project into its download image and listing");
    compile.option("project", args->project, "Project file (.grix)").required().reads();
    compile.option("-o,--output", args->image, "Image file to write (the image length in bytes; - for standard output)")
        .required()
        .writes();
    compile
        .option("--listing", args->listing,
                "Structure listing to write (default: download.dx in the program directory; - for standard output)")
        .writes();
    compile.writesAlso([&global, args] {
        if (!args->listing.empty())
            return std::vector<std::string>{};
        return std::vector<std::string>{ProgramPaths::inDirectory(resolveProgramDir(global.home)).downloadPath};
    });
    compile.option("--syslib", args->syslib, "Use item INDEX of GRIX.slm as the system library");
    compile.callback([&global, args] { global.exitCode = runCompile(global, *args, true); });
}

} // namespace grix::cli
