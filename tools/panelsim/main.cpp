// grix-panelsim: a virtual panel. It answers the download exchange on a
// pseudo-terminal (or a given serial device), takes the time a real line
// would, injects faults on request and keeps what was burnt.
#include "cli/CommandLine.h"

#include "core/app/ProgramFiles.h"
#include "core/download/DownloadSettings.h"
#include "core/download/PanelLink.h"
#include "core/io/Files.h"
#include "core/libraries/SystemLibrary.h"
#include "core/panel/PanelRenderer.h"

#include "core/download/SerialPort.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <iostream>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {

// Set by the signal handler and handed to link.serve as the stop flag, which is how SIGTERM and
// SIGINT end serving; it is atomic because the handler runs asynchronously to the serving loop.
std::atomic_bool stopRequested{false};

// The handler only stores the flag, so no other work runs inside the signal context.
extern "C" void onSignal(int) { stopRequested = true; }

// Filled by the command-line parser in main; the defaults here are the ones the help texts promise
// (9600 baud, seed 1, scale 3, system library item 0).
struct Options {
    std::string device;
    int baud = 9600;
    bool noWireDelay = false;
    std::string burnConstant;
    std::string home;
    std::vector<std::string> faults;
    std::uint32_t seed = 1;
    std::string save;
    bool once = false;
    int noise = 0;
    std::string renderDir;
    std::string image;
    std::string syslib;
    int syslibIndex = 0;
    std::string values;
    int scale = 3;
};

// What rendering needs besides the image: register values and the panel's
// own glyph sets.
struct RenderInputs {
    grix::PanelValues values;
    std::shared_ptr<grix::SystemGlyphSets> system;
};

// Both inputs are optional: without --values the values stay default-constructed, and without
// --syslib the glyph-set pointer stays null and reaches renderImage as a null pointer. Any read or
// parse failure returns at once, and a parse error is prefixed with the values file name.
grix::Result<RenderInputs> renderInputs(const Options &o) {
    RenderInputs in;
    if (!o.values.empty()) {
        auto text = grix::readFile(o.values);
        if (!text)
            return text.status();
        auto values = grix::parsePanelValues(*text);
        if (!values)
            return grix::Result<RenderInputs>::failure(o.values + ": " + values.message());
        in.values = std::move(*values);
    }
    if (!o.syslib.empty()) {
        in.system = std::make_shared<grix::SystemGlyphSets>();
        if (grix::Status st = grix::loadSystemItem(o.syslib, o.syslibIndex, *in.system); !st)
            return st;
    }
    return in;
}

// Writes picture-NNN.png for every picture of the image into the folder.
grix::Status renderPictures(const Options &o, const RenderInputs &in, std::span<const std::uint8_t> image) {
    auto pictures = grix::renderImage(image, in.values, in.system.get());
    if (!pictures)
        return pictures.status();
    // The directory error is deliberately ignored; a folder that cannot be made shows up as the
    // failure of the first picture write instead.
    std::error_code ec;
    std::filesystem::create_directories(o.renderDir, ec);
    for (const auto &picture : *pictures) {
        char name[32];
        // The number is padded to at least three digits after a leading slash, so picture 7
        // becomes "/picture-007.png"; larger numbers just grow wider and still fit in 32 bytes.
        std::snprintf(name, sizeof name, "/picture-%03d.png", picture.number);
        if (grix::Status st = grix::writeFileAtomic(o.renderDir + name, grix::encodePng(picture.canvas, o.scale)); !st)
            return st;
    }
    std::cerr << "grix-panelsim: " << pictures->size() << " pictures drawn in " << o.renderDir << "\n";
    return grix::Status::success();
}

// A real serial device for the panel end: raw at the given speed.
int openDevice(const std::string &path, int baud, std::string &error) {
    // O_NOCTTY keeps the device from becoming the controlling terminal, and O_NONBLOCK keeps open
    // from waiting for carrier on a modem line.
    int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = path + ": " + std::strerror(errno);
        return -1;
    }
    termios tio{};
    // If tcgetattr fails, the descriptor is returned without line settings; only a failure to
    // apply the settings closes it and reports an error.
    if (::tcgetattr(fd, &tio) == 0) {
        if (!grix::applyLineSettings(tio, baud, 'N', 8, 1) || ::tcsetattr(fd, TCSANOW, &tio) != 0) {
            error = path + ": cannot set " + std::to_string(baud) + " baud, 8N1";
            ::close(fd);
            return -1;
        }
    }
    return fd;
}

// Work runs in order. --image draws and exits without opening any line. Otherwise the burn
// constant and faults are resolved before the line opens, so bad arguments fail with code 2 before
// any path is printed. Serving then lasts until stop, error, or the first burn with --once. Exit
// codes are 2 for bad input, 1 for I/O or serving failures, and 0 otherwise.
int run(const Options &o) {
    RenderInputs inputs;
    // The render inputs are loaded once up front, and only when drawing is asked for, so every
    // later burn reuses them.
    if (!o.renderDir.empty()) {
        auto in = renderInputs(o);
        if (!in) {
            std::cerr << in.message() << "\n";
            return 2;
        }
        inputs = std::move(*in);
    }
    if (!o.image.empty()) {
        auto bytes = grix::readFile(o.image, grix::kImageFileLimit);
        if (!bytes) {
            std::cerr << bytes.message() << "\n";
            return 2;
        }
        grix::Bytes image(bytes->begin(), bytes->end());
        if (grix::Status st = renderPictures(o, inputs, image); !st) {
            std::cerr << o.image << ": " << st.message() << "\n";
            return 1;
        }
        // Image mode returns here and never touches the serial side.
        return 0;
    }
    grix::BurnConstant constant{};
    if (!o.burnConstant.empty()) {
        auto parsed = grix::parseBurnConstant(o.burnConstant);
        if (!parsed) {
            std::cerr << parsed.message() << "\n";
            return 2;
        }
        constant = *parsed;
    } else {
        // The same constant the downloader of this installation sends.
        auto settings =
            grix::loadDownloadSettings(grix::ProgramPaths::inDirectory(grix::resolveProgramDir(o.home)).programDir, {});
        if (!settings) {
            std::cerr << settings.message() << "\n";
            return 2;
        }
        constant = settings->burnConstant;
    }
    std::vector<grix::PanelFault> faults;
    for (const auto &text : o.faults) {
        auto fault = grix::parsePanelFault(text);
        if (!fault) {
            std::cerr << fault.message() << "\n";
            return 2;
        }
        faults.push_back(*fault);
    }

    // The pty lives until run returns and holds the master descriptor the link reads and writes;
    // it is not closed explicitly here.
    grix::PanelPty pty;
    int fd = -1;
    if (o.device.empty()) {
        auto opened = grix::openPanelPty();
        if (!opened) {
            std::cerr << opened.message() << "\n";
            return 1;
        }
        pty = std::move(*opened);
        fd = pty.master;
        // The path goes to stdout and is flushed by endl so a script or downloader can learn where
        // to connect; all diagnostics go to stderr, so stdout carries only this line.
        std::cout << pty.slavePath << std::endl;
    } else {
        std::string error;
        fd = openDevice(o.device, o.baud, error);
        if (fd < 0) {
            std::cerr << error << "\n";
            return 1;
        }
        std::cout << o.device << std::endl;
    }

    grix::CVirtualPanel panel(constant, faults, o.seed);
    if (o.noise > 0) {
        // Line noise before any frame: a downloader must not take it for a reply.
        std::mt19937 random(o.seed ^ 0x9e3779b9u);
        grix::Bytes noise(static_cast<std::size_t>(o.noise));
        for (auto &b : noise)
            b = static_cast<std::uint8_t>(random() & 0xFF);
        // A short or failed write is ignored; the noise is best-effort.
        [[maybe_unused]] ssize_t n = ::write(fd, noise.data(), noise.size());
    }

    grix::PanelLinkOptions linkOptions;
    linkOptions.baud = o.baud;
    linkOptions.wireDelay = !o.noWireDelay;
    grix::CPanelLink link(fd, panel, linkOptions);
    // Counts the burns already handled. The callback compares it with burnsAccepted so each new
    // burn is saved and drawn exactly once; for example, when the count moves from 1 to 2, the
    // second image is processed and saved becomes 2.
    int saved = 0;
    int exitCode = 0;
    // The callback's result decides whether serving continues. A failed save returns false and
    // sets exit code 1; otherwise --once stops after the first new burn.
    grix::Status served = link.serve(stopRequested, [&]() {
        if (panel.burnsAccepted() == saved)
            return true;
        saved = panel.burnsAccepted();
        const grix::Bytes &burnt = *panel.burntImage();
        // The page count uses integer division by kPageSize.
        std::cerr << "grix-panelsim: burn accepted, " << burnt.size() / grix::kPageSize << " pages\n";
        if (!o.save.empty()) {
            if (grix::Status st = grix::writeFileAtomic(o.save, std::string(burnt.begin(), burnt.end())); !st) {
                std::cerr << st.message() << "\n";
                exitCode = 1;
                return false;
            }
        }
        // A drawing failure is only reported; it neither stops serving nor changes the exit code.
        if (!o.renderDir.empty())
            if (grix::Status st = renderPictures(o, inputs, burnt); !st)
                std::cerr << "grix-panelsim: the burnt image cannot be drawn: " << st.message() << "\n";
        return !o.once;
    });
    if (!served) {
        std::cerr << "grix-panelsim: " << served.message() << "\n";
        return 1;
    }
    // The pause happens only when --once ended the serving after an accepted burn.
    if (o.once && saved > 0) {
        // Give the downloader time to take the last reply before the line goes.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    std::cerr << "grix-panelsim: " << panel.framesReceived() << " frames, " << panel.badFrames() << " bad, " << saved
              << " burns\n";
    // Only a device opened by openDevice is closed here.
    if (!o.device.empty())
        ::close(fd);
    return exitCode;
}

} // namespace

// Options are parsed first; parse returns a value when the program should end at once, and that
// value becomes the exit code. Handlers are installed only afterwards. SIGPIPE is ignored so that
// writing to a closed line yields an error instead of ending the process.
int main(int argc, char **argv) {
    grix::cli::CommandLine app{"grix-panelsim: a virtual character-screen panel that answers downloads",
                               std::string("grix-panelsim ") + GRIX_VERSION};
    Options o;
    app.option("--device", o.device, "Serial device to answer on (default: open a pseudo-terminal and print its path)");
    app.option("--baud", o.baud, "Line speed for the wire-time emulation and a --device (default 9600)")
        .range(50, 4000000);
    app.flag("--no-wire-delay", o.noWireDelay, "Answer at once instead of taking 10 bits per byte at the baud rate");
    app.option("--burn-constant", o.burnConstant,
               "10 hex digits the burn frame must carry (default: the installation's, from download.ini)");
    app.option("--home", o.home, "Program directory whose download.ini gives the burn constant");
    app.option("--fault", o.faults,
               "Inject a fault: KIND@WHICH[:ARG], KIND reject|checksum|readback|drop|extra|delay|silence, "
               "WHICH * or [w|r|b]N[+] (e.g. reject@w2, readback@r3, delay@5:400, silence@r1+); repeatable");
    app.option("--seed", o.seed, "Seed for the random choices of faults and noise (default 1)");
    app.option("--save", o.save, "Write the burnt image to this file after every accepted burn");
    app.flag("--once", o.once, "Exit after the first accepted burn");
    app.option("--noise", o.noise, "Send this many random bytes as soon as the line is open").range(0, 4096);
    const grix::cli::Arg render =
        app.option("--render", o.renderDir,
                   "Draw every picture of each burnt image (or of --image) as picture-NNN.png into this folder");
    // The parser rejects --image unless --render is also given, since image mode only draws.
    app.option("--image", o.image, "Draw the pictures of this image file and exit (needs --render)").needs(render);
    app.option("--syslib", o.syslib, "System library file (GRIX.slm) whose glyph sets the panel holds");
    app.option("--syslib-index", o.syslibIndex, "Item of the system library the panel holds (default 0)");
    app.option("--values", o.values,
               "JSON object of register values for drawing, e.g. {\"8064\": 1234, \"8801\": 1}; others show "
               "sample values");
    app.option("--scale", o.scale, "Pixels per dot in the drawings (default 3)").range(1, 16);
    if (std::optional<int> done = app.parse(argc, argv))
        return *done;
    std::signal(SIGTERM, onSignal);
    std::signal(SIGINT, onSignal);
    std::signal(SIGPIPE, SIG_IGN);
    return run(o);
}
