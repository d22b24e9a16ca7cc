#pragma once
// A panel that runs a download image as its firmware would, against a
// simulated controller memory and in simulated time. It is driven by key
// presses, by values the controller side sets and by time passing, and draws
// its screen with the virtual panel's renderer.
#include "core/compiler/Compiler.h"
#include "core/panel/PanelRenderer.h"
#include "core/simulator/ControllerMemory.h"
#include "core/simulator/TrendRing.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace grix {

// Everything the simulator runs: the image and what the panel's own tables
// (screen model, comm driver) know beside it.
struct SimulatorSetup {
    std::vector<std::uint8_t> image;
    std::vector<RegisterBinding> registers; // which variable each register field names
    std::vector<SimVariable> variables;
    std::vector<std::string> keyNames; // UTF-8, in screen-model order
    // Per picture (0-based): the pictures ∧ and ∨ lead to (1-based; 0 none).
    std::vector<std::pair<int, int>> chain;
    // Per picture: for each function-key statement in image order, whether it
    // jumps to the alarm picture (the image writes 0 for that, as for picture 1).
    std::vector<std::vector<bool>> alarmJumps;
    std::shared_ptr<const SystemGlyphSets> systemGlyphs;
    int baudRate = 9600; // the project's link to the controller
    int station = 1;
};

// Compiles a copy of the project and gathers the setup; a compile with
// faults fails with its log.
Result<SimulatorSetup> buildSimulatorSetup(const CProject &project, const CompileOptions &options);

struct PanelLogEntry {
    std::int64_t timeMs = 0;
    bool write = false; // a value the panel wrote to the controller; else a note
    std::string text;   // "D100 = 42", or the note
};

class CPanelSimulator : private PanelSource {
public:
    static constexpr int kAlarmPicture = -1;

    // Fails when the image cannot be read.
    static Result<std::unique_ptr<CPanelSimulator>> create(SimulatorSetup setup);

    const SimulatorSetup &setup() const { return setup_; }
    CControllerMemory &memory() { return memory_; }
    const CControllerMemory &memory() const { return memory_; }
    int pictureCount() const { return static_cast<int>(pictures_.size()); }
    // 0-based picture shown, or kAlarmPicture.
    int picture() const { return picture_; }
    std::int64_t timeMs() const { return timeMs_; }
    bool saverActive() const { return saverOn_; }
    bool editing() const { return edit_.has_value(); }
    bool askingPassphrase() const { return pass_.has_value(); }
    const std::vector<PanelLogEntry> &log() const { return log_; }

    // Index of a key by its screen-model name (also UP, DOWN, LEFT, RIGHT for
    // the arrows); -1 when the model has no such key.
    int keyIndex(std::string_view name) const;
    void keyDown(int key);
    void keyUp(int key);
    void press(int key) {
        keyDown(key);
        keyUp(key);
    }

    // The controller writes a unit; the panel reacts at once (picture
    // register, alarms).
    Status set(VarAddress at, std::int64_t value);
    // Simulated time passes: trend samples, screen saver. Time jumps from one
    // event to the next, so a long wait costs no more than its events.
    void advance(std::int64_t ms);

    // The real controller under the memory (see ControllerMemory); fails
    // when the device's variables cannot be reached through it.
    Status attachLink(std::shared_ptr<CControllerLink> link);
    bool linked() const { return memory_.link() != nullptr; }
    // Reads what the panel needs from the controller now: what the shown
    // picture shows, the alarm bits, the picture and passphrase registers;
    // the panel reacts to what changed as to a value the controller set.
    // Fails with the fault, which stays on the screen until a request succeeds.
    // `alsoRead` (the editor's table) is read in the same requests.
    Status poll(const std::vector<VarAddress> &alsoRead = {});
    // A poll in two halves, for a wire driven elsewhere: the units it reads
    // (polled units and `alsoRead`, once each, in order), then the poll on
    // the units that were read.
    std::vector<VarAddress> pollUnits(const std::vector<VarAddress> &alsoRead = {}) const;
    Status pollRead(const std::vector<VarAddress> &units);
    // The outcome of a write that reached the wire later: a fault shows and
    // is logged as a poll's does; discarded bytes are logged.
    void linkNews(const Status &outcome);
    // The panel starts a poll every kPollPeriodMs, or when the last one ends
    // if it took longer.
    static constexpr int kPollPeriodMs = 200;
    // On a link, `ms` of real time pass, polling as the panel does; simulated
    // time follows the clock. Fails at the first fault.
    Status runLive(std::int64_t ms);
    // The register through which the controller chooses the picture (none
    // when the project names none).
    VarAddress pictureRegister() const { return binding(144); }
    // The units `poll` reads, in table order.
    std::vector<VarAddress> polledUnits() const;
    // The link's fault shown on the screen; none while the link works.
    const LinkFault &linkFault() const { return linkFault_; }
    // The controller holds a new value in these units (already in memory).
    void controllerWrote(const std::vector<VarAddress> &units);

    // The screen as the panel shows it now, one dot per pixel.
    DotCanvas screen() const;
    // The glyph drawn on key k (its function-key style).
    DotCanvas keyGlyph(int key) const;
    // Every controller address the image refers to, in table order.
    std::vector<VarAddress> usedAddresses() const;

private:
    struct Statement {
        std::size_t offset;
        unsigned type;
    };
    struct Edit {
        std::size_t statement;
        DisplayEdit shown;
        DisplayEdit started; // what the entry began with: ENT on it writes nothing
        int cells = 0;
        bool hex = false;
    };
    struct Trend {
        CTrendRing samples;
        std::int64_t nextMs = 0;
        std::int64_t intervalMs = 1000;
        mutable std::vector<std::int64_t> drawn; // oldest first, for the renderer
    };
    struct PassEntry {
        DisplayEdit shown;
        int picture = 0; // the picture whose key or display asked
        std::function<void()> then;
    };

    explicit CPanelSimulator(SimulatorSetup setup);

    unsigned u8(std::size_t at) const { return at < img().size() ? img()[at] : 0; }
    unsigned u16(std::size_t at) const { return u8(at) << 8 | u8(at + 1); }
    std::int64_t i32(std::size_t at) const { return static_cast<std::int32_t>(u16(at) | u16(at + 2) << 16); }
    const std::vector<std::uint8_t> &img() const { return setup_.image; }
    VarAddress binding(std::size_t offset) const;
    // The register fields a statement acts on and their units: what it shows,
    // and what a key writes (a poll needs only the coil a toggle inverts).
    std::vector<std::pair<std::size_t, int>> statementFields(const Statement &st, bool polled) const;

    // PanelSource
    bool value(std::size_t statement, unsigned reg, std::int64_t &out) const override;
    const std::vector<std::int64_t> *trend(std::size_t statement) const override;
    const DisplayEdit *edit(std::size_t statement) const override;

    std::int64_t registerValue(std::size_t statement, unsigned type) const;
    std::int64_t displayValue(std::size_t statement) const;
    void panelWrite(VarAddress at, int units, std::int64_t value);
    void note(std::string text);
    // What the link discarded, into the log.
    void tellLinkNotices();
    void showPicture(int index);
    void showAlarmPicture();
    void endEntries();
    const std::vector<Statement> *shownStatements() const;
    bool overflows(std::size_t statement) const;
    bool hasSignCell(std::size_t statement) const;
    void functionKey(std::size_t statement, int functionKeyNumber, int key);
    void ration(bool upload);
    void startEdit(std::size_t from);
    void editKey(const std::string &name);
    void commitEdit();
    void passKey(const std::string &name);
    bool locked() const;
    void whenUnlocked(std::function<void()> action);
    void checkAlarms();
    void sampleTrends(std::int64_t until);
    std::vector<unsigned> activeAlarmStrings() const;
    std::vector<VarAddress> unitRange(VarAddress first, int count) const;
    void linkFailed(const Status &st);
    void linkWorks();
    void drawLinkFault(DotCanvas &screen) const;
    CFontRasterizer &firmwareFont() const;

    SimulatorSetup setup_;
    CControllerMemory memory_;
    std::map<int, VarAddress> bindings_; // image offset -> variable address
    std::vector<std::vector<Statement>> pictures_;
    int picture_ = 0;
    int returnPicture_ = 0; // left by ESC on the alarm picture
    std::int64_t timeMs_ = 0;
    std::int64_t lastKeyMs_ = 0;
    bool saverOn_ = false;
    bool unlocked_ = false;
    std::optional<Edit> edit_;
    std::optional<PassEntry> pass_;
    std::map<int, std::size_t> momentary_; // key -> function-key statement held ON
    std::map<std::size_t, Trend> trends_;
    std::int64_t refusedUntilMs_ = -1;
    mutable std::map<std::size_t, DisplayEdit> shownInstead_; // an overflow, a refused entry
    std::vector<bool> alarmBits_;
    std::vector<PanelLogEntry> log_;
    LinkFault linkFault_;
    mutable std::unique_ptr<CFontRasterizer> fonts_; // the firmware's own prompt
};

} // namespace grix
