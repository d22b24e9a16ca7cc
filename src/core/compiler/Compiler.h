#pragma once
// Compiling a project into the panel's download image: the checks, the glyph
// and string tables, the image itself and the structure listing.
//
// Two ways in:
//  - compileProject() runs every stage straight through (command line, tests);
//  - CCompiler runs one stage per call of step(), so the download dialog can
//    drive it from its 100 ms timer and show the log growing.
#include "core/Result.h"
#include "core/compiler/CompileLog.h"
#include "core/libraries/SystemLibrary.h"
#include "core/model/Project.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace grix {

class CFontRasterizer;

// The image is built in a buffer of 256 pages of 128 bytes.
constexpr int kImageBufferSize = 32768;
constexpr int kStylesPerKind = 999;
constexpr int kStyleLamp = 0;
constexpr int kStyleFunctionKey = 1;
constexpr int kStyleCustom = 2;

// The style records the compiler may use: for each kind (lamp, function key,
// custom) the first `count` records of its library, in order. The style size
// table and every bitmap drawn into the image come from here.
struct StyleData {
    std::array<std::vector<std::string>, 3> records;
    int count(int kind) const { return static_cast<int>(records[static_cast<std::size_t>(kind)].size()); }
};

// Reads style.lib and the three style libraries of a program directory.
Result<StyleData> loadStyleData(const std::string &programDir);

struct CompileOptions {
    StyleData styles;
    // The chosen system-library item's glyph sets; nullptr when the system
    // library is not in use.
    std::shared_ptr<const SystemGlyphSets> systemGlyphs;
    // Index of the comm device in device.lib (the document's deviceIndex); its
    // low byte is the PLC device type of the image.
    int deviceIndex = 0;
    // Where the structure listing goes ("download.dx" in the program
    // directory). Empty: the listing is only kept in memory.
    std::string listingPath;
    // The faces to draw characters with, kept by a caller that compiles often
    // (the editor's dot view); empty: the compile opens its own.
    std::shared_ptr<CFontRasterizer> fonts;
};

// A register field of the image and the variable it names. The image stores
// address OR encoding, which does not always tell two variables apart; the
// simulator needs the variable itself.
struct RegisterBinding {
    int offset = 0;    // of the 16-bit field in the image
    int variable = -1; // index in the project's variable table; -1 when the ordinal names none
    int address = 0;
};

struct CompileOutput {
    std::string image;           // exactly the image length L; empty when faults were found
    int imageLength = 0;         // L, known once the conversion passed
    std::string logGbk;          // the compile log, GBK bytes with "\r\n" line ends
    int errorCount = 0;          // faults found
    std::string listing;         // GBK text of the structure listing (empty when faults were found)
    Status listingWritten;       // failure when the listing file could not be written
    std::string projectSettings; // the settings records as compiled (defaults filled in)
    std::string rationSettings;
    std::vector<RegisterBinding> registers; // every register field of the image, in offset order
};

class CCompilerState; // the tables of one compile

// The compile state machine. Stages: 0 display check, 1 bitmap check,
// 2 parameter check with conversion and space report, 9 summary, 10 image and
// listing. Each step() runs exactly one stage.
class CCompiler {
public:
    enum Step { DisplayCheck = 0, BitmapCheck = 1, ParameterCheck = 2, Summary = 9, BuildImage = 10, Done = 11 };

    // The project is read for the whole compile; when its settings records are
    // empty the compile stores their defaults into it (as the image uses them).
    CCompiler(CProject &project, CompileOptions options);
    ~CCompiler();
    CCompiler(const CCompiler &) = delete;
    CCompiler &operator=(const CCompiler &) = delete;

    // Begins a compile: removes an old listing file, resets the error count
    // and starts the log with "开始编译工程...".
    void start();
    // Runs the stage of the current step; returns false once the compile has
    // ended (after the summary with faults, or after the image was built).
    bool step();
    // Runs every remaining stage.
    void runToEnd();

    int currentStep() const { return step_; }
    bool finished() const { return step_ == Done; }
    // True when the compile ended without a fault and the image is built.
    bool succeeded() const;
    int errorCount() const { return errors_; }
    const CompileLog &log() const { return log_; }

    // The built image: imageLength() bytes (the 32 768-byte buffer holds it).
    int imageLength() const { return imageLength_; }
    const std::vector<unsigned char> &buffer() const { return buffer_; }
    std::string image() const;
    const std::string &listing() const { return listing_; }
    const Status &listingWritten() const { return listingStatus_; }
    // Every register field of the built image with the variable it names.
    const std::vector<RegisterBinding> &registers() const;

    CompileOutput output() const;

private:
    CProject &project_;
    CompileOptions options_;
    CompileLog log_;
    int step_ = DisplayCheck;
    int errors_ = 0;
    int imageLength_ = 0;
    std::vector<unsigned char> buffer_;
    std::string listing_;
    Status listingStatus_;
    std::unique_ptr<CCompilerState> state_;
};

// Runs a whole compile on a copy of the project.
Result<CompileOutput> compileProject(const CProject &project, const CompileOptions &options);

} // namespace grix
