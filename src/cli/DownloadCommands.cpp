// Sub-commands that send a download image to a panel over a serial line.
#include "cli/Commands.h"
#include "cli/CompileSetup.h"

#include "core/app/ProgramFiles.h"
#include "core/compiler/Compiler.h"
#include "core/download/DownloadRunner.h"
#include "core/download/DownloadSettings.h"
#include "core/download/ImageCheck.h"
#include "core/io/Files.h"
#include "core/libraries/SystemLibrary.h"
#include "core/model/ProjectFile.h"
#include "core/text/Gbk.h"

#include <iostream>
#include <memory>

namespace grix::cli {

namespace {

// One instance is shared by send and download. `file` holds the positional argument of either
// subcommand. syslib -1 means --syslib was not given, which runDownloadProject tests for, and
// tickMs is limited to 1..10000 by addLinkOptions.
struct DownloadArgs {
    std::string file; // image (send) or project (download)
    std::string port;
    bool fast = false;
    int syslib = -1;
    int tickMs = 150;
};

// Prints the log's lines as they are finished; the last line is still being
// rewritten (its page counter) until the next line starts.
class LogPrinter {
public:
    // Each call gets the whole log so far and prints from printed_ up to and including its last
    // CRLF. For example, "ab\r\ncd" prints "ab\r\n" and sets printed_ to 4; "cd" waits for its
    // CRLF or for finish(). A log with no new complete line prints nothing.
    void update(const std::string &gbkLog) {
        std::size_t end = gbkLog.rfind("\r\n");
        if (end == std::string::npos || end + 2 <= printed_)
            return;
        print(std::string_view(gbkLog).substr(printed_, end + 2 - printed_));
        printed_ = end + 2;
    }
    // Prints whatever is left, including an unfinished last line, then ends the output with a
    // newline.
    void finish(const std::string &gbkLog) {
        if (printed_ < gbkLog.size())
            print(std::string_view(gbkLog).substr(printed_));
        printed_ = gbkLog.size();
        std::cout << "\n" << std::flush;
    }

private:
    // Drops the CR of each CRLF pair after conversion, and keeps a lone CR. update() cuts only
    // after a whole CRLF, so a pair is never split between two calls.
    static void print(std::string_view gbkText) {
        std::string text = gbkToUtf8Lossy(gbkText);
        std::string out;
        for (std::size_t i = 0; i < text.size(); ++i)
            if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
                out += text[i];
        std::cout << out << std::flush;
    }
    std::size_t printed_ = 0;
};

// The port: --port, else the slot GRIX.INI names; resolved through download.ini.
Result<DownloadRun> prepareRun(const ProgramPaths &paths, const DownloadArgs &args) {
    // A failure to load download.ini is returned as its status unchanged.
    auto settings = loadDownloadSettings(paths.programDir, systemSerialDevices());
    if (!settings)
        return settings.status();
    std::string port = args.port;
    // With no --port, the slot number from GRIX.INI becomes "COM<n>" and is resolved like a slot
    // the user named.
    if (port.empty())
        port = "COM" + std::to_string(GrixSettings(paths.iniPath).commPort());
    auto choice = resolvePort(port, *settings);
    if (!choice)
        return choice.status();
    DownloadRun run;
    run.devicePath = choice->devicePath;
    run.portNumber = choice->portNumber;
    run.options.burnConstant = settings->burnConstant;
    // --fast makes each frame wait only for the reply to the last one.
    run.options.replyPaced = args.fast;
    run.tick = std::chrono::milliseconds(args.tickMs);
    return run;
}

// `length` can differ from image.size(). A project download passes the compiler's whole buffer
// with the image length, while send passes the same size twice.
int download(const ProgramPaths &paths, const DownloadArgs &args, std::span<const std::uint8_t> image,
             std::size_t length, const std::string &logBefore) {
    auto run = prepareRun(paths, args);
    if (!run) {
        std::cerr << run.message() << "\n";
        return 2;
    }
    LogPrinter printer;
    // logBefore is put in front of every update, so the compile log is printed first, and only
    // once, because printed_ counts through it.
    run->onLog = [&](const std::string &log) { printer.update(logBefore + log); };
    run->onError = [](const std::string &report) { std::cerr << report << std::flush; };
    DownloadOutcome outcome = runDownload(image, length, *run);
    printer.finish(logBefore + outcome.log);
    // A failed transfer gives 1; failures before anything is sent return 2 above.
    return outcome.succeeded ? 0 : 1;
}

int runSend(const GlobalOptions &global, const DownloadArgs &args) {
    ProgramPaths paths = ProgramPaths::inDirectory(resolveProgramDir(global.home));
    // Reads the named file, or standard input for "-", up to kImageFileLimit bytes.
    auto bytes = readInput(args.file, kImageFileLimit);
    if (!bytes) {
        std::cerr << bytes.message() << "\n";
        return 2;
    }
    Bytes image(bytes->begin(), bytes->end());
    // Nothing goes to the panel unless it is a whole image as compiled.
    if (Status st = checkDownloadImage(image); !st) {
        std::cerr << args.file << ": " << st.message() << "\n";
        return 1;
    }
    return download(paths, args, image, image.size(), {});
}

int runDownloadProject(const GlobalOptions &global, const DownloadArgs &args) {
    ProgramPaths paths = ProgramPaths::inDirectory(resolveProgramDir(global.home));
    // As the download window: --syslib, else the choice kept in GRIX.INI
    // when both GRIX.INI and GRIX.slm exist.
    GrixSettings ini(paths.iniPath);
    int item = args.syslib;
    // GRIX.INI's item is used only without --syslib, when both files exist and GRIX.INI marks the
    // library as used. For example, INI index 3 is passed with itemNamed false, so it is not
    // range-checked.
    if (item < 0 && fileExists(paths.iniPath) && fileExists(paths.systemLibPath) && ini.systemLibraryUsed() != 0)
        item = ini.systemLibraryIndex();
    auto setup = prepareCompile(paths, args.file, item, args.syslib != -1);
    if (!setup)
        return 2;
    // The listing always goes to download.dx, which is why the download subcommand declares that
    // file with writesAlso.
    setup->options.listingPath = paths.downloadPath;
    CCompiler compiler(*setup->project, setup->options);
    compiler.start();
    compiler.runToEnd();
    if (!compiler.succeeded()) {
        std::cout << compiler.log().utf8() << std::flush;
        return 1;
    }
    // A listing that could not be written is only reported; the download still goes ahead.
    if (!compiler.listingWritten())
        std::cerr << compiler.listingWritten().message() << "\n";
    const auto &buffer = compiler.buffer();
    // The compiler's GBK log goes in as logBefore, so it is printed ahead of the transfer log.
    return download(paths, args, std::span(buffer.data(), buffer.size()),
                    static_cast<std::size_t>(compiler.imageLength()), compiler.log().gbk());
}

void addLinkOptions(Command &command, DownloadArgs &args) {
    command
        .option("--port", args.port,
                "Serial device path or slot COM1...COM9 (default: the slot of GRIX.INI [COMM] PORT)")
        .nonEmpty();
    command.flag("--fast", args.fast, "Send each frame as soon as the reply to the last one is processed");
    // For tests: the period of the timer that paces frames and time-outs.
    command.option("--tick-ms", args.tickMs).range(1, 10000).hidden();
}

} // namespace

void registerDownloadCommands(Command &app, GlobalOptions &global) {
    auto args = std::make_shared<DownloadArgs>();

    auto send = app.subcommand("send", "Download an image file (as compiled) to a panel");
    send.option("image", args->file, "Image file (- for standard input)").required().reads();
    addLinkOptions(send, *args);
    send.callback([&global, args] { global.exitCode = runSend(global, *args); });

    auto download = app.subcommand("download", "Compile a project and download it to a panel");
    download.option("project", args->file, "Project file (.grix)").required().reads();
    // download.dx is always declared as written, so a project or library at that path is refused
    // before the compile.
    download.writesAlso([&global] {
        return std::vector<std::string>{ProgramPaths::inDirectory(resolveProgramDir(global.home)).downloadPath};
    });
    addLinkOptions(download, *args);
    download.option("--syslib", args->syslib,
                    "Use item INDEX of GRIX.slm as the system library (default: as GRIX.INI [SYSLIB] says)");
    download.callback([&global, args] { global.exitCode = runDownloadProject(global, *args); });
}

} // namespace grix::cli
