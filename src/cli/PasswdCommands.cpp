// Setting the two management passphrases of an installation. The passphrase
// is read from standard input (without echo on a terminal, asked twice), never
// from the command line, where other users could see it.
#include "cli/Commands.h"

#include "core/app/Passphrase.h"
#include "core/app/ProgramFiles.h"

#include <iostream>
#include <memory>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace grix::cli {

namespace {

// One line of standard input; echo is off while a terminal is reading.
bool readSecretLine(const char *prompt, std::string &out) {
    // Prompting and echo control happen only on a terminal. Piped input is read silently, and the
    // prompt goes to standard error, never into standard output.
    const bool tty = ::isatty(STDIN_FILENO) != 0;
    termios saved{};
    if (tty) {
        std::cerr << prompt << std::flush;
        ::tcgetattr(STDIN_FILENO, &saved);
        // Only the ECHO bit of the local modes is cleared. The saved settings are put back after
        // the read whatever getline returned.
        termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    const bool got = static_cast<bool>(std::getline(std::cin, out));
    if (tty) {
        ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
        // With echo off the typed Enter shows nothing, so a newline is written here to end the
        // prompt line.
        std::cerr << "\n";
    }
    // A line ending in CRLF loses its carriage return, so the return never becomes part of the
    // passphrase.
    if (!out.empty() && out.back() == '\r')
        out.pop_back();
    // A last line without a newline still counts as read; only end of input before any character
    // gives false.
    return got;
}

int runPasswd(const GlobalOptions &global, bool admin, bool display) {
    // Equal flags mean both or neither were given, and each case exits with 2.
    if (admin == display) {
        std::cerr << "passwd: give exactly one of --admin or --display\n";
        return 2;
    }
    const PassphraseKind kind = admin ? PassphraseKind::Administrator : PassphraseKind::Display;
    std::string secret;
    if (!readSecretLine(admin ? "管理员口令(7个字符): " : "显示器口令(6位数字): ", secret)) {
        std::cerr << "passwd: no passphrase on standard input\n";
        return 2;
    }
    // The second entry is asked only on a terminal; piped input supplies the passphrase once.
    if (::isatty(STDIN_FILENO)) {
        std::string again;
        if (!readSecretLine("再输入一次: ", again) || again != secret) {
            std::cerr << "passwd: the two entries differ\n";
            return 2;
        }
    }
    const std::string path = passphrasePath(ProgramPaths::inDirectory(resolveProgramDir(global.home)).programDir);
    // setPassphrase checks length and characters itself, so a 5-digit display passphrase fails
    // here with its message.
    if (Status st = setPassphrase(path, kind, secret); !st) {
        std::cerr << "passwd: " << st.message() << "\n";
        return 2;
    }
    std::cout << (admin ? "administrator" : "display") << " passphrase stored in " << path << "\n";
    return 0;
}

} // namespace

void registerPasswdCommands(Command &app, GlobalOptions &global) {
    auto cmd = app.subcommand("passwd", "set a management passphrase of this installation (read from stdin)");
    // The flags live in shared_ptrs that the callback captures, so they outlive this function.
    // global is captured by reference and must outlive parsing.
    auto admin = std::make_shared<bool>(false);
    auto display = std::make_shared<bool>(false);
    cmd.flag("--admin", *admin, "the administrator passphrase (7 characters)");
    cmd.flag("--display", *display, "the display passphrase (6 digits)");
    cmd.callback([&global, admin, display] { global.exitCode = runPasswd(global, *admin, *display); });
}

} // namespace grix::cli
