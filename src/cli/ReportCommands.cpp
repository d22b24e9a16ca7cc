// grix-cli report: the commissioning report as HTML (and PDF).
#include "cli/Commands.h"

#ifdef GRIX_WITH_REPORT
#include "cli/CompileSetup.h"
#include "core/io/Files.h"
#include "report/ProjectReport.h"

#include <QGuiApplication>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>

namespace grix::cli {

namespace {

// syslib stays -1 unless --syslib is given, and it is handed to prepareCompile as it is.
struct ReportOptions {
    std::string project;
    std::string html;
    std::string pdf;
    int syslib = -1;
};

// Gives Qt a private runtime directory for the lifetime of the object when the environment names
// none, and removes it again on destruction.
class RuntimeDirectory {
public:
    RuntimeDirectory() {
        const char *given = std::getenv("XDG_RUNTIME_DIR");
        // A non-empty XDG_RUNTIME_DIR from the caller is left alone, and path_ stays empty, so the
        // destructor does nothing.
        if (given && *given)
            return;
        std::string pattern = (std::filesystem::temp_directory_path() / "grix-runtime-XXXXXX").string();
        // mkdtemp replaces the XXXXXX in place, which is why the buffer of pattern is passed. On
        // failure nothing is set and Qt behaves as without this object.
        if (mkdtemp(pattern.data())) { // mode 0700
            path_ = pattern;
            setenv("XDG_RUNTIME_DIR", path_.c_str(), 1);
        }
    }
    // Only a directory this object created is unset and removed; errors of the removal are
    // ignored.
    ~RuntimeDirectory() {
        if (path_.empty())
            return;
        unsetenv("XDG_RUNTIME_DIR");
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    // Copying is deleted so two objects never remove the same directory.
    RuntimeDirectory(const RuntimeDirectory &) = delete;
    RuntimeDirectory &operator=(const RuntimeDirectory &) = delete;

private:
    std::string path_;
};

int runReport(const GlobalOptions &global, const ReportOptions &o) {
    // Fonts and images need a GUI application; the offscreen platform needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Without a runtime directory Qt warns on the console and falls back to a
    // shared one in /tmp; a private one of our own lasts for this run.
    const RuntimeDirectory runtime;
    // QGuiApplication keeps references to argc and argv, so both must stay alive as long as app.
    // The name is a writable array because argv holds char pointers.
    int argc = 1;
    char name[] = "grix-cli";
    char *argv[] = {name, nullptr};
    // It is constructed after the platform variable and the runtime object, so it sees both. It is
    // destroyed before the runtime object, so it is gone before the directory is removed.
    QGuiApplication app(argc, argv);

    const ProgramPaths paths = ProgramPaths::inDirectory(resolveProgramDir(global.home));
    auto setup = prepareCompile(paths, o.project, o.syslib);
    if (!setup)
        return 2;
    report::CProjectReport report(*setup->project, setup->options,
                                  std::filesystem::path(o.project).filename().string());
    if (Status st = writeOutput(o.html, report.html()); !st) {
        std::cerr << st.message() << "\n";
        return 2;
    }
    // The PDF is written only with --pdf and only after the HTML was written.
    if (!o.pdf.empty())
        if (Status st = report.writePdf(o.pdf); !st) {
            std::cerr << st.message() << "\n";
            return 2;
        }
    return 0;
}

} // namespace

void registerReportCommands(Command &app, GlobalOptions &global) {
    auto options = std::make_shared<ReportOptions>();
    auto report = app.subcommand("report", "Write the project's commissioning report (HTML, optionally PDF)");
    report.option("project", options->project, "Project file (.grix)").required().reads();
    report.option("-o,--output", options->html, "HTML file to write (- for standard output)").required().writes();
    report.option("--pdf", options->pdf, "Also write the report as PDF").writes();
    report.option("--syslib", options->syslib, "Item of GRIX.slm whose glyphs the panel holds");
    report.callback([&global, options] { global.exitCode = runReport(global, *options); });
}

} // namespace grix::cli

#else

namespace grix::cli {
// In a build without report support nothing is registered, so there is no report sub-command.
void registerReportCommands(Command &, GlobalOptions &) {}
} // namespace grix::cli

#endif
