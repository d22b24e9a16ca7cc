// Sub-commands that look at the program directory and its libraries.
#include "cli/Commands.h"

#include "core/app/ProgramFiles.h"
#include "core/app/ProgramHome.h"
#include "core/glyphs/GlyphRasterizer.h"
#include "core/glyphs/PanelFaces.h"
#include "core/io/RecordList.h"
#include "core/libraries/Records.h"
#include "core/text/Gbk.h"

#include <iostream>

namespace grix::cli {

namespace {

// On a miss, prints the family found in its place and the package that provides the missing one.
void printFaceUse(const char *what, const FaceUse &use) {
    std::cout << "    " << what << ": " << use.family;
    if (use.ok)
        std::cout << "  " << use.file << "\n";
    else
        std::cout << "  missing (found " << use.foundInstead << "; Debian package " << use.package << ")\n";
}

// The four faces of the panel texts and the fonts that draw them here.
bool printPanelFaces() {
    CFontRasterizer fonts;
    bool ok = true;
    std::cout << "panel faces:\n";
    for (const PanelFace &face : panelFaces()) {
        std::cout << "  " << face.font << "  " << face.name << "\n";
        for (int size : face.strikeSizes) {
            // Each strike size is checked on its own, and all are printed even after one is
            // missing.
            FaceUse use = fonts.use(face.font, size, size / 2);
            printFaceUse((std::to_string(size) + "-dot strike").c_str(), use);
            ok = ok && use.ok;
        }
        // Any size that is not a strike's is drawn by the outline.
        FaceUse outline = fonts.use(face.font, 16, 4);
        printFaceUse("outline", outline);
        ok = ok && outline.ok;
    }
    // Characters a face lacks (GBK beyond GB2312, the euro sign) come from here.
    FaceUse fallback = fonts.fallback();
    printFaceUse("fallback for characters a face lacks", fallback);
    // True only when every strike, every outline and the fallback were found.
    return ok && fallback.ok;
}

int runInfo(const GlobalOptions &global) {
    // locateProgramHome reports both the directory chosen and how it was chosen; both are printed
    // below.
    const ProgramHome home = locateProgramHome(global.home);
    ProgramPaths paths = ProgramPaths::inDirectory(home.dir);
    std::cout << "program directory: " << paths.programDir << "\n";
    std::cout << "chosen by: " << homeSourceName(home.source) << "\n";
    if (home.installed())
        std::cout << "shipped files: " << home.shippedDir << "\n";
    // A program home that cannot be prepared, or a library check that fails, ends with exit 1
    // before anything is listed.
    if (auto st = prepareProgramHome(home); !st) {
        std::cerr << st.message() << "\n";
        return 1;
    }
    if (Status st = checkLibraries(paths); !st) {
        std::cerr << st.message() << "\n";
        return 1;
    }
    // A list that cannot be read at all gives exit 2. A single damaged record is listed and only
    // sets `damaged`.
    auto screens = readRecordList(paths.screenLib);
    if (!screens) {
        std::cerr << screens.message() << "\n";
        return 2;
    }
    bool damaged = false; // a record that does not parse: the listing goes on, the exit code tells
    std::cout << "screen models (" << screens->size() << "):\n";
    for (std::size_t i = 0; i < screens->size(); ++i) {
        auto m = parseScreenModel((*screens)[i]);
        if (!m) {
            std::cout << "  " << i << "  " << m.message() << "\n";
            // The error on standard error numbers records from 1, while the listing on standard
            // output shows the 0-based index.
            std::cerr << paths.screenLib << ": 第 " << i + 1 << " 条记录已损坏: " << m.message() << "\n";
            damaged = true;
            continue;
        }
        std::cout << "  " << i << "  " << gbkToUtf8Lossy(m->name) << "  " << m->width << "x" << m->height
                  << (m->pixelRatio == 0 ? "  0.41:1" : "  1:1") << "  keys " << m->keys.size() << "\n";
    }
    auto devices = readRecordList(paths.deviceLib);
    if (!devices) {
        std::cerr << devices.message() << "\n";
        return 2;
    }
    std::cout << "comm devices (" << devices->size() << "):\n";
    for (std::size_t i = 0; i < devices->size(); ++i) {
        auto d = parseCommDevice((*devices)[i]);
        if (!d) {
            std::cout << "  " << i << "  " << d.message() << "\n";
            std::cerr << paths.deviceLib << ": 第 " << i + 1 << " 条记录已损坏: " << d.message() << "\n";
            damaged = true;
            continue;
        }
        std::cout << "  " << i << "  " << gbkToUtf8Lossy(d->name) << (d->integrated ? "  一体化" : "  串口通讯")
                  << "  variables";
        for (const auto &v : d->variables)
            std::cout << " " << gbkToUtf8Lossy(v.name) << (v.isByte ? "" : "(bit)");
        std::cout << "\n";
    }
    // The faces are printed even when records were damaged. The result is 1 when any record is
    // damaged or any face is missing.
    const bool facesServed = printPanelFaces();
    return damaged || !facesServed ? 1 : 0;
}

} // namespace

void registerLibraryCommands(Command &app, GlobalOptions &global) {
    auto info = app.subcommand("info", "Check the program directory and list its screen models and comm devices");
    // info declares no files of its own, and with no outputs the output-over-input check returns
    // at once.
    info.callback([&global] { global.exitCode = runInfo(global); });
}

} // namespace grix::cli
