// The editor program.
#include "gui/CGRIXApp.h"
#include "gui/FileAssociation.h"
#include "gui/recovery/CRecoveryKeeper.h"

#include <QApplication>

#include <cstdio>
#include <cstring>

namespace {

// --help and --version are answered before any window or display is needed,
// like the other programs of the package do.
int answerWithoutWindow(int argc, char **argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("grix %s\n", GRIX_VERSION);
            return 0;
        }
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::printf("grix: the editor of character-screen panel projects\n"
                        "Usage: grix [--home DIR] [PROJECT.grix]\n"
                        "       grix --register-file-type\n\n"
                        "Options:\n"
                        "  --home DIR   Program directory holding the libraries and GRIX.INI (default: $GRIX_HOME,\n"
                        "               else the directory of this program, or for an installed program\n"
                        "               $XDG_DATA_HOME/grix)\n"
                        "  --register-file-type\n"
                        "               Open .grix files with this program: a desktop entry and the MIME type\n"
                        "               in the user's data folder (the package installs its own)\n"
                        "  -h,--help    Print this help message and exit\n"
                        "  --version    Display program version information and exit\n");
            return 0;
        }
        if (std::strcmp(argv[i], "--home") == 0)
            ++i; // its value is a folder, whatever it is called
    }
    return -1;
}

} // namespace

int main(int argc, char **argv) {
    if (int rc = answerWithoutWindow(argc, argv); rc >= 0)
        return rc;
    QApplication qapp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("GRIX"));
    QStringList arguments = QApplication::arguments();
    arguments.removeFirst();
    if (arguments.contains(QStringLiteral("--register-file-type")))
        return grix::gui::registerFileTypeCommand();
    grix::gui::CGRIXApp app;
    if (int rc = app.initInstance(arguments); rc != 0)
        return rc;
    // SIGTERM and SIGHUP keep the unsaved work as a recovery copy.
    app.recoveryKeeper()->catchQuitSignals();
    return QApplication::exec();
}
