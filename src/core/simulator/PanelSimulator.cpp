/*
 * Simulates an operator panel running a download image against the controller memory.
 * buildSimulatorSetup compiles a copy of the project and gathers the image, register bindings,
 * variables, key names, picture chain and alarm-jump flags. create checks the image, indexes each
 * picture's statements by offset and type, and sets up the trend rings before showing the first
 * picture. After that, keys, controller writes and advance drive the state: the shown picture, an
 * open value entry or passphrase prompt, momentary key presses, alarm bits and the screen saver.
 * screen draws the current state from the image, with values read through memory_.
 */
#include "core/simulator/PanelSimulator.h"

#include "core/model/Organs.h"
#include "core/text/Gbk.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace grix {

namespace {

// Bytes each statement type occupies in a picture, indexed by type; create steps through a picture
// with it.
constexpr std::size_t kStatementSize[] = {8, 24, 28, 18, 12, 22, 26};
// Screen-saver delays of the image's index: none, 1, 5, 10, 30, 60 minutes.
constexpr std::int64_t kSaverMinutes[] = {0, 1, 5, 10, 30, 60};

// How long a refused entry stays dark before its digits show again.
constexpr std::int64_t kRefusedBlinkMs = 500;

// Bits of a data display's flags byte at statement offset +7.
constexpr unsigned kEngineering = 0x01, kLimitCheck = 0x02, kEncrypted = 0x04, kSettable = 0x08, kTwoUnits = 0x10,
                   kHex = 0x20, kSigned = 0x40;

std::int64_t scale(std::int64_t v, std::int64_t fromLow, std::int64_t fromHigh, std::int64_t toLow,
                   std::int64_t toHigh) {
    // An empty source range leaves the value as it is, which avoids a division by zero.
    if (fromHigh == fromLow)
        return v;
    // Linear mapping, rounded to nearest: 50 from 0..100 onto 0..1000 gives 500.
    return toLow + std::llround(static_cast<double>(v - fromLow) * static_cast<double>(toHigh - toLow) /
                                static_cast<double>(fromHigh - fromLow));
}

} // namespace

Result<SimulatorSetup> buildSimulatorSetup(const CProject &project, const CompileOptions &options) {
    // Working on a copy leaves the caller's project unrenumbered.
    CProject copy = project;
    // ∧ and ∨ follow the picture order, as the editor renumbers them on open:
    // the same file walks the same way from the command line.
    copy.renumberPictures();
    CompileOptions opts = options;
    opts.listingPath.clear();
    CCompiler compiler(copy, opts);
    compiler.start();
    compiler.runToEnd();
    if (!compiler.succeeded())
        return Result<SimulatorSetup>::failure(compiler.log().utf8());
    SimulatorSetup setup;
    std::string image = compiler.image();
    setup.image.assign(image.begin(), image.end());
    setup.registers = compiler.registers();
    // Each count is clamped to its table size, so a bad count cannot index past the table.
    for (int v = 0; v < std::clamp(copy.varCount, 0, kMaxVariables); ++v) {
        const Variable &var = copy.variables[static_cast<std::size_t>(v)];
        // Kind 1 marks a byte variable; such a variable shows a sign when its lower limit is below
        // 0.
        setup.variables.push_back({gbkToUtf8Lossy(var.name), var.kind == 1, var.radix, var.readOnly != 0, var.unitBytes,
                                   var.start, var.end, var.kind == 1 && var.lower < 0, var.encoding});
    }
    for (int k = 0; k < std::clamp(copy.screen.keyCount, 0, kMaxKeys); ++k)
        setup.keyNames.push_back(gbkToUtf8Lossy(copy.screen.keyName[static_cast<std::size_t>(k)]));
    for (int p = 0; p < std::clamp(copy.pictureCount, 0, kMaxPictures); ++p) {
        const PictureSlots &slots = copy.organs[static_cast<std::size_t>(p)];
        // Each picture's chain pair holds its up and down picture numbers from slot 0; they are
        // 1-based, as keyDown subtracts 1.
        setup.chain.emplace_back(getField(slots[0], header::upPicture), getField(slots[0], header::downPicture));
        std::vector<bool> jumps;
        int count = std::clamp(static_cast<int>(getField(slots[0], header::organCount)), 0, kMaxOrgans);
        // jumps holds one flag per type-3 organ, in slot order; functionKey looks it up by the
        // key's position among the picture's function-key statements.
        for (int k = 1; k <= count; ++k)
            if (organType(slots[static_cast<std::size_t>(k)]) == 3)
                jumps.push_back(getField(slots[static_cast<std::size_t>(k)], functionKey::jumpKind) == 1);
        setup.alarmJumps.push_back(std::move(jumps));
    }
    setup.systemGlyphs = options.systemGlyphs;
    setup.baudRate = copy.baudRate;
    setup.station = copy.station;
    return setup;
}

// This relies on setup_ being declared before memory_, because members are initialised in
// declaration order.
CPanelSimulator::CPanelSimulator(SimulatorSetup setup) : setup_(std::move(setup)), memory_(setup_.variables) {}

Result<std::unique_ptr<CPanelSimulator>> CPanelSimulator::create(SimulatorSetup setup) {
    std::unique_ptr<CPanelSimulator> sim(new CPanelSimulator(std::move(setup)));
    const auto &img = sim->img();
    // The image must be at least 172 bytes long and carry the user mark in its words at 4 and 6.
    if (img.size() < 172 || sim->u16(4) != 0x1234 || sim->u16(6) != 0x5678)
        return Result<std::unique_ptr<CPanelSimulator>>::failure("not a download image (no user mark 12 34 56 78)");
    // Bindings naming a variable outside the table are dropped, so binding() gives an invalid
    // address for them.
    for (const RegisterBinding &b : sim->setup_.registers)
        if (b.variable >= 0 && static_cast<std::size_t>(b.variable) < sim->setup_.variables.size())
            sim->bindings_[b.offset] = VarAddress{b.variable, b.address};
    unsigned count = std::min(sim->u16(170), 255u);
    for (unsigned p = 0; p < count; ++p) {
        std::vector<Statement> statements;
        // Each picture's entry at 172 + 2p is an offset counted from 170.
        std::size_t s = 170 + sim->u16(172 + 2 * p);
        // A picture ends at the first type outside the known types, or after 256 statements;
        // running past the image end fails the whole create.
        for (int organ = 0; organ < 256; ++organ) {
            if (s + 2 > img.size())
                return Result<std::unique_ptr<CPanelSimulator>>::failure("the image is damaged: picture " +
                                                                         std::to_string(p + 1) + " runs past its end");
            unsigned type = sim->u16(s);
            if (type >= kOrganTypeCount)
                break;
            statements.push_back({s, type});
            s += kStatementSize[type];
        }
        for (const Statement &st : statements)
            if (st.type == OrganType::TrendGraph) {
                Trend &t = sim->trends_[st.offset];
                // A trend keeps at least 2 samples and samples at least once a second; a stored
                // interval of 5 gives 5000 ms.
                t.samples = CTrendRing(std::max<std::size_t>(sim->u16(st.offset + 22), 2));
                t.intervalMs = 1000 * std::max<std::int64_t>(sim->u16(st.offset + 24), 1);
            }
        sim->pictures_.push_back(std::move(statements));
    }
    if (sim->pictures_.empty())
        return Result<std::unique_ptr<CPanelSimulator>>::failure("the image holds no picture");
    int initial = static_cast<int>(sim->u16(142));
    // An out-of-range initial picture falls back to picture 0.
    sim->showPicture(initial < sim->pictureCount() ? initial : 0);
    // Alarm bits already on at start bring up the alarm picture, and the trends take their first
    // sample at time 0.
    sim->checkAlarms();
    sim->sampleTrends(0);
    return sim;
}

VarAddress CPanelSimulator::binding(std::size_t offset) const {
    auto it = bindings_.find(static_cast<int>(offset));
    return it == bindings_.end() ? VarAddress{} : it->second;
}

int CPanelSimulator::keyIndex(std::string_view name) const {
    static const std::pair<std::string_view, std::string_view> aliases[] = {
        {"UP", "∧"}, {"DOWN", "∨"}, {"LEFT", "←"}, {"RIGHT", "→"}};
    for (const auto &[alias, key] : aliases)
        if (name == alias)
            name = key;
    for (std::size_t k = 0; k < setup_.keyNames.size(); ++k)
        if (setup_.keyNames[k] == name)
            return static_cast<int>(k);
    return -1;
}

// --- values -------------------------------------------------------------

std::int64_t CPanelSimulator::registerValue(std::size_t s, unsigned type) const {
    switch (static_cast<OrganType>(type)) {
    case OrganType::DynamicInfo:
        return memory_.read(binding(s + 6), 1, false);
    case OrganType::DataDisplay: {
        unsigned flags = u8(s + 7);
        // A data display reads one or two units, and reads them signed only when the signed flag
        // is set and hex is not.
        return memory_.read(binding(s + 8), flags & kTwoUnits ? 2 : 1, (flags & kSigned) && !(flags & kHex));
    }
    case OrganType::IndicatorLamp:
        return memory_.bit(binding(s + 6)) ? 1 : 0;
    case OrganType::BarGraph:
    case OrganType::TrendGraph: {
        unsigned flags = u8(s + 8);
        // For bar and trend graphs, bit 0 of +8 selects two units and bit 2 a signed reading.
        return memory_.read(binding(s + 6), flags & 0x01 ? 2 : 1, flags & 0x04);
    }
    default:
        return 0;
    }
}

// A data display shows its raw value, or the value scaled from the input
// limits onto the engineering limits.
std::int64_t CPanelSimulator::displayValue(std::size_t s) const {
    std::int64_t raw = registerValue(s, 2);
    if (!(u8(s + 7) & kEngineering))
        return raw;
    // The input limits are at +16 (low) and +12 (high), the engineering limits at +24 (low) and
    // +20 (high).
    return scale(raw, i32(s + 16), i32(s + 12), i32(s + 24), i32(s + 20));
}

bool CPanelSimulator::value(std::size_t statement, unsigned, std::int64_t &out) const {
    unsigned type = u16(statement);
    // Data displays get the scaled value, and other types the raw register value.
    out = type == OrganType::DataDisplay ? displayValue(statement) : registerValue(statement, type);
    return true;
}

const std::vector<std::int64_t> *CPanelSimulator::trend(std::size_t statement) const {
    auto it = trends_.find(statement);
    if (it == trends_.end())
        return nullptr;
    // The ring is copied into drawn on each call, so the returned vector holds the samples as of
    // that call.
    it->second.samples.copyTo(it->second.drawn);
    return &it->second.drawn;
}

// The digits of a value that does not fit its cells would show a wrong number.
bool CPanelSimulator::overflows(std::size_t s) const {
    // Byte +6 packs the digit count in its high nibble and the decimals in its low nibble.
    int digits = static_cast<int>(u8(s + 6) >> 4), decimals = static_cast<int>(u8(s + 6) & 0xF);
    bool hex = u8(s + 7) & kHex;
    return static_cast<int>(displayDigits(displayValue(s), hex).size()) > displayCells(digits, decimals, hex);
}

// A display that can show a value below zero has a sign cell to enter it.
bool CPanelSimulator::hasSignCell(std::size_t s) const {
    unsigned flags = u8(s + 7);
    if (flags & kHex)
        return false;
    // An engineering display can go negative when either engineering limit is below 0.
    return (flags & kSigned) || ((flags & kEngineering) && std::min(i32(s + 20), i32(s + 24)) < 0);
}

const DisplayEdit *CPanelSimulator::edit(std::size_t statement) const {
    int cells = displayCells(static_cast<int>(u8(statement + 6) >> 4), static_cast<int>(u8(statement + 6) & 0xF),
                             u8(statement + 7) & kHex);
    // The placeholder is kept per statement in shownInstead_, so a pointer to it can be returned.
    auto instead = [&](char fill) {
        DisplayEdit &shown = shownInstead_[statement];
        shown = {std::string(static_cast<std::size_t>(std::max(cells, 0)), fill), false, cells};
        return &shown;
    };
    // During the refused blink the entry shows blank cells; otherwise it shows its current digits.
    if (edit_ && edit_->statement == statement)
        return timeMs_ < refusedUntilMs_ ? instead(' ') : &edit_->shown;
    // A display not being edited whose value overflows shows dashes instead of wrong digits.
    if (u16(statement) == 2 && overflows(statement))
        return instead('-');
    return nullptr;
}

std::vector<std::pair<std::size_t, int>> CPanelSimulator::statementFields(const Statement &st, bool polled) const {
    std::size_t s = st.offset;
    switch (static_cast<OrganType>(st.type)) {
    case OrganType::DynamicInfo:
    case OrganType::IndicatorLamp:
        return {{s + 6, 1}};
    case OrganType::DataDisplay:
        return {{s + 8, u8(s + 7) & kTwoUnits ? 2 : 1}};
    case OrganType::FunctionKey:
        // A bit key (0x10 at +6) acts on its coil at +10. Polling reads the coil only in toggle
        // mode (0x02), which needs the current value.
        if (u8(s + 6) & 0x10)
            return polled && !(u8(s + 6) & 0x02) ? std::vector<std::pair<std::size_t, int>>{}
                                                 : std::vector<std::pair<std::size_t, int>>{{s + 10, 1}};
        // A word-write key (0x40 at +7) writes +14 but never reads it, so that field is used but
        // not polled.
        if (u8(s + 7) & 0x40 && !polled)
            return {{s + 14, 1}};
        return {};
    case OrganType::BarGraph:
    case OrganType::TrendGraph:
        return {{s + 6, u8(s + 8) & 0x01 ? 2 : 1}};
    default:
        return {};
    }
}

std::vector<VarAddress> CPanelSimulator::usedAddresses() const {
    std::set<VarAddress> used;
    auto add = [&](std::size_t field, int units) {
        VarAddress at = binding(field);
        for (int u = 0; at.valid() && u < units; ++u)
            used.insert({at.variable, at.address + u});
    };
    // Only the fields a statement acts on: a jump key's unused registers stay out.
    for (const auto &picture : pictures_)
        for (const Statement &st : picture)
            for (auto [field, units] : statementFields(st, false))
                add(field, units);
    // The picture and passphrase registers are always included.
    add(144, 1);
    add(148, 1);
    // The ration blocks, so that a ration can be fed and looked at.
    if (int length = static_cast<int>(u16(156)); length > 0)
        for (std::size_t field : {std::size_t{154}, std::size_t{158}})
            if (VarAddress at = binding(field); at.valid())
                add(field, memory_.variable(at).unitBytes == 1 ? length : length / 2);
    std::size_t alarms = u16(162);
    add(alarms + 2, static_cast<int>(std::min(u16(alarms), 256u)));
    return {used.begin(), used.end()};
}

// --- what the panel does ---------------------------------------------------

void CPanelSimulator::note(std::string text) { log_.push_back({timeMs_, false, std::move(text)}); }

void CPanelSimulator::panelWrite(VarAddress at, int units, std::int64_t value) {
    if (!at.valid()) {
        note("没有可写入 " + std::to_string(value) + " 的 PLC 变量");
        return;
    }
    // The panel never writes a read-only variable; it logs the reason instead.
    if (memory_.variable(at).readOnly) {
        note(memory_.format(at) + " 是只读变量，面板不写入");
        return;
    }
    // A failed send is logged through linkFailed and nothing else changes. On success the write is
    // logged and alarms are checked again, since the unit may be an alarm bit.
    if (Status st = memory_.send(at, units, value); !st) {
        linkFailed(st);
        return;
    }
    tellLinkNotices();
    log_.push_back({timeMs_, true, memory_.format(at) + " = " + std::to_string(value)});
    checkAlarms();
}

// A change of what the screen shows ends the passphrase prompt and the entry
// together: neither may act on a picture it was not opened on.
void CPanelSimulator::endEntries() {
    edit_.reset();
    pass_.reset();
    // -1 means no refused blink is pending.
    refusedUntilMs_ = -1;
}

const std::vector<CPanelSimulator::Statement> *CPanelSimulator::shownStatements() const {
    if (picture_ < 0 || picture_ >= pictureCount())
        return nullptr;
    return &pictures_[static_cast<std::size_t>(picture_)];
}

void CPanelSimulator::showAlarmPicture() {
    // returnPicture_ keeps the last normal picture, so a second alarm while the alarm picture
    // shows does not replace it with the alarm picture.
    if (picture_ != kAlarmPicture)
        returnPicture_ = picture_;
    picture_ = kAlarmPicture;
    endEntries();
}

void CPanelSimulator::showPicture(int index) {
    if (index < 0 || index >= pictureCount())
        return;
    picture_ = index;
    endEntries();
    // The panel tells the controller the picture it shows.
    VarAddress reg = binding(144);
    // The register is written only when it does not already hold index+1, so a switch caused by
    // the controller writing it is not written back.
    if (reg.valid() && memory_.read(reg, 1, false) != index + 1)
        panelWrite(reg, 1, index + 1);
}

Status CPanelSimulator::set(VarAddress at, std::int64_t value) {
    if (!at.valid())
        return Status::failure("no such variable");
    // set models the controller writing one unit. The value is checked against the unit, and a
    // read-only variable is refused only when a link would carry the write. The panel then reacts
    // as it does to any controller write.
    if (Status st = memory_.checkUnitValue(at, value); !st)
        return st;
    if (linked() && memory_.variable(at).readOnly)
        return Status::failure(memory_.format(at) + " is read-only: nothing can write it over the link");
    if (Status st = memory_.send(at, 1, value); !st) {
        linkFailed(st);
        return st;
    }
    controllerWrote({at});
    return Status::success();
}

void CPanelSimulator::controllerWrote(const std::vector<VarAddress> &units) {
    VarAddress reg = binding(144);
    if (reg.valid() && std::find(units.begin(), units.end(), reg) != units.end()) {
        std::int64_t wanted = memory_.read(reg, 1, false);
        // A value in 1..pictureCount other than the shown picture switches to that picture; while
        // the alarm picture shows, any valid value leaves it.
        if (wanted >= 1 && wanted <= pictureCount() && (wanted - 1 != picture_ || picture_ == kAlarmPicture))
            showPicture(static_cast<int>(wanted - 1));
    }
    checkAlarms();
}

void CPanelSimulator::keyDown(int key) {
    if (key < 0 || static_cast<std::size_t>(key) >= setup_.keyNames.size())
        return;
    lastKeyMs_ = timeMs_;
    refusedUntilMs_ = -1;
    // The key time is taken before this check, so a waking key also restarts the saver delay.
    if (saverOn_) { // the first key only wakes the screen
        saverOn_ = false;
        return;
    }
    const std::string &name = setup_.keyNames[static_cast<std::size_t>(key)];
    // An open passphrase prompt, then an open entry, takes every key before the picture's own
    // keys.
    if (pass_) {
        passKey(name);
        return;
    }
    if (edit_) {
        editKey(name);
        return;
    }
    if (picture_ == kAlarmPicture) {
        if (name == "ESC")
            showPicture(returnPicture_);
        return;
    }
    const std::vector<Statement> *statements = shownStatements();
    if (!statements)
        return;
    int number = 0;
    std::set<int> bound; // keys that carry a function key on this picture
    // number counts the function-key statements before the matching one, and indexes
    // setup_.alarmJumps.
    for (const Statement &st : *statements) {
        if (st.type != OrganType::FunctionKey)
            continue;
        bound.insert(static_cast<int>(u16(st.offset + 8)));
        if (static_cast<int>(u16(st.offset + 8)) == key) {
            std::size_t at = st.offset;
            // Bit 0x20 at +6 guards the key with the passphrase. The guarded action runs with key
            // -1, because the key is up by the time the passphrase is entered.
            if (u8(at + 6) & 0x20)
                whenUnlocked([this, at, number] { functionKey(at, number, -1); });
            else
                functionKey(at, number, key);
            return;
        }
        ++number;
    }
    // A picture beyond the chain gets 0,0, and showPicture ignores the -1 that results.
    auto [up, down] = static_cast<std::size_t>(picture_) < setup_.chain.size()
                          ? setup_.chain[static_cast<std::size_t>(picture_)]
                          : std::pair<int, int>{0, 0};
    if (name == "∧")
        showPicture(up - 1);
    else if (name == "∨")
        showPicture(down - 1);
    else {
        // A function key overrides a key's own role; the entry of a value
        // moves to the first of these keys that is still free.
        for (const char *entry : {"SET", "ENT", "←", "→"}) {
            int k = keyIndex(entry);
            if (k < 0 || bound.count(k))
                continue;
            if (k == key) {
                startEdit(0);
                // Entered by another key than SET: say why, the person pressed it for its own role.
                if (edit_ && std::string_view(entry) != "SET")
                    note(name + " 键进入数据设定(" +
                         (keyIndex("SET") < 0 ? std::string("本屏型没有 SET 键") : "SET 键在本画面是功能键") + ")");
            }
            break;
        }
    }
}

void CPanelSimulator::keyUp(int key) {
    auto it = momentary_.find(key);
    if (it == momentary_.end())
        return;
    // Releasing a momentary key writes 0 to the coil it set.
    panelWrite(binding(it->second + 10), 1, 0);
    momentary_.erase(it);
}

void CPanelSimulator::functionKey(std::size_t s, int number, int key) {
    // The mode bits are tested in order, so when several are set only the first counts: set,
    // reset, toggle, momentary.
    unsigned b6 = u8(s + 6), b7 = u8(s + 7);
    if (b6 & 0x10) {
        VarAddress coil = binding(s + 10);
        if (b6 & 0x08)
            panelWrite(coil, 1, 1);
        else if (b6 & 0x04)
            panelWrite(coil, 1, 0);
        else if (b6 & 0x02)
            panelWrite(coil, 1, memory_.bit(coil) ? 0 : 1);
        else if (b6 & 0x01) {
            panelWrite(coil, 1, 1);
            if (key >= 0)
                momentary_[key] = s;
            else // released long ago, while the passphrase was asked
                panelWrite(coil, 1, 0);
        }
    } else if (b7 & 0x40) {
        // Writes the constant word at +16 to the register bound at +14.
        panelWrite(binding(s + 14), 1, u16(s + 16));
    } else if (b7 & 0x80) {
        const auto &jumps = setup_.alarmJumps;
        // A jump key flagged as an alarm jump shows the alarm picture; otherwise it jumps to the
        // 0-based picture at +12, which is ignored when out of range.
        bool alarm = static_cast<std::size_t>(picture_) < jumps.size() &&
                     static_cast<std::size_t>(number) < jumps[static_cast<std::size_t>(picture_)].size() &&
                     jumps[static_cast<std::size_t>(picture_)][static_cast<std::size_t>(number)];
        if (alarm)
            showAlarmPicture();
        else
            showPicture(static_cast<int>(u16(s + 12)));
    } else if (b7 & 0x20) {
        // Bit 0x10 of +7 selects upload rather than download.
        ration(b7 & 0x10);
    }
}

// Download copies the ration from the associated resource into the
// corresponding one; upload copies it back.
void CPanelSimulator::ration(bool upload) {
    // The fields at 154 and 158 bind the two blocks, and the word at 156 gives their length.
    VarAddress linked = binding(154), target = binding(158);
    int length = static_cast<int>(u16(156));
    if (!linked.valid() || !target.valid() || length == 0) {
        note("未设定配方");
        return;
    }
    VarAddress from = upload ? target : linked, to = upload ? linked : target;
    if (memory_.variable(to).readOnly) {
        note(memory_.format(to) + " 是只读变量，面板不写入");
        return;
    }
    auto units = [&](VarAddress at) { return memory_.variable(at).unitBytes == 1 ? length : length / 2; };
    // The copy is as long as the shorter side can take.
    int n = std::min(units(from), units(to));
    if (n <= 0)
        return;
    // The source is fetched first, so the copy uses the controller's current values when linked.
    if (Status st = memory_.fetch(unitRange(from, n)); !st)
        return linkFailed(st);
    std::vector<std::int64_t> block;
    for (int u = 0; u < n; ++u)
        block.push_back(memory_.read({from.variable, from.address + u}, 1, false));
    // sendUnits checks and writes all of the units or none of them.
    if (Status st = memory_.sendUnits(to, block); !st)
        return linkFailed(st);
    log_.push_back({timeMs_, true,
                    memory_.format(to) + ".." + memory_.format({to.variable, to.address + n - 1}) + " = " +
                        memory_.format(from) + ".." + memory_.format({from.variable, from.address + n - 1}) +
                        (upload ? " (配方上传)" : " (配方下载)")});
    checkAlarms();
}

// --- settable data displays -------------------------------------------------

void CPanelSimulator::startEdit(std::size_t after) {
    edit_.reset();
    refusedUntilMs_ = -1;
    const std::vector<Statement> *statements = shownStatements();
    if (!statements)
        return;
    for (const Statement &st : *statements) {
        // Only settable data displays past offset `after` are offered. startEdit(0) opens the
        // first one, SET during an entry moves to the next, and past the last one the entry ends.
        if (st.type != OrganType::DataDisplay || st.offset <= after || !(u8(st.offset + 7) & kSettable))
            continue;
        std::size_t s = st.offset;
        auto begin = [this, s] {
            int digits = static_cast<int>(u8(s + 6) >> 4), decimals = static_cast<int>(u8(s + 6) & 0xF);
            unsigned flags = u8(s + 7);
            bool hex = flags & kHex;
            Edit e{s, {}, {}, displayCells(digits, decimals, hex), hex};
            std::int64_t v = displayValue(s);
            // A value that overflows its cells is not offered as digits: the
            // entry starts at 0, and only what is typed is written.
            bool fits = !overflows(s);
            std::string text = fits ? displayDigits(v, hex) : "0";
            // Digits are left-padded with zeros to the cell count: 42 in 5 cells shows 00042, with
            // the cursor on the last cell.
            text.insert(0, static_cast<std::size_t>(std::max<int>(e.cells - static_cast<int>(text.size()), 0)), '0');
            e.shown.digits = text;
            e.shown.negative = fits && !hex && v < 0;
            e.shown.cursor = e.cells - 1;
            // started keeps the offered digits so that commitEdit can tell whether anything was
            // typed.
            e.started = e.shown;
            edit_ = e;
        };
        // An encrypted display opens only after the passphrase is entered.
        if (u8(s + 7) & kEncrypted)
            whenUnlocked(begin);
        else
            begin();
        return;
    }
}

namespace {

// ∧ ∨ change the digit under the cursor, ← → move it; -1 is the sign cell.
void stepDigits(DisplayEdit &e, const std::string &key, int base, bool hasSign) {
    int cells = static_cast<int>(e.digits.size());
    if (key == "←")
        e.cursor = std::max(e.cursor - 1, hasSign ? -1 : 0);
    else if (key == "→")
        e.cursor = std::min(e.cursor + 1, cells - 1);
    else if ((key == "∧" || key == "∨") && e.cursor < 0)
        e.negative = !e.negative;
    else if (key == "∧" || key == "∨") {
        char &c = e.digits[static_cast<std::size_t>(e.cursor)];
        int d = c >= 'A' ? c - 'A' + 10 : c - '0';
        // Digits wrap around: ∧ on 9 gives 0 in base 10, and ∨ on 0 gives F in base 16.
        d = (d + (key == "∧" ? 1 : base - 1)) % base;
        c = static_cast<char>(d < 10 ? '0' + d : 'A' + d - 10);
    }
}

std::int64_t digitsValue(const DisplayEdit &e, int base) {
    std::int64_t v = 0;
    for (char c : e.digits)
        v = v * base + (c >= 'A' ? c - 'A' + 10 : c - '0');
    return e.negative ? -v : v;
}

} // namespace

void CPanelSimulator::editKey(const std::string &name) {
    if (name == "ESC")
        edit_.reset();
    else if (name == "SET")
        startEdit(edit_->statement);
    else if (name == "ENT")
        commitEdit();
    else
        stepDigits(edit_->shown, name, edit_->hex ? 16 : 10, hasSignCell(edit_->statement));
}

void CPanelSimulator::commitEdit() {
    const Edit &e = *edit_;
    if (e.shown.digits == e.started.digits && e.shown.negative == e.started.negative) {
        edit_.reset(); // nothing typed, nothing written (a scaled value would come back rounded)
        return;
    }
    std::size_t s = e.statement;
    unsigned flags = u8(s + 7);
    std::int64_t shown = digitsValue(e.shown, e.hex ? 16 : 10);
    // An engineering value is scaled back from the engineering limits onto the input limits, the
    // reverse of displayValue.
    std::int64_t raw = flags & kEngineering ? scale(shown, i32(s + 24), i32(s + 20), i32(s + 16), i32(s + 12)) : shown;
    VarAddress at = binding(s + 8);
    int units = flags & kTwoUnits ? 2 : 1;
    // Refused: the entry stays open and its digits go dark for a moment.
    auto refuse = [&](std::int64_t low, std::int64_t high) {
        note(memory_.format(at) + ": " + std::to_string(raw) + " 超出范围 " + std::to_string(low) + " 至 " +
             std::to_string(high));
        refusedUntilMs_ = timeMs_ + kRefusedBlinkMs;
    };
    // With the limit check on, the raw value must lie within the input limits at +16 and +12.
    if ((flags & kLimitCheck) && (raw < i32(s + 16) || raw > i32(s + 12)))
        return refuse(i32(s + 16), i32(s + 12));
    // The units must hold it: the panel never writes a value cut to its low bits.
    if (int bits = at.valid() ? memory_.unitBits(at) * units : 64; bits < 63) {
        bool isSigned = (flags & kSigned) && !e.hex;
        std::int64_t low = isSigned ? -(std::int64_t{1} << (bits - 1)) : 0;
        std::int64_t high = isSigned ? (std::int64_t{1} << (bits - 1)) - 1 : (std::int64_t{1} << bits) - 1;
        if (raw < low || raw > high)
            return refuse(low, high);
    }
    edit_.reset();
    panelWrite(at, units, raw);
}

// --- passphrase --------------------------------------------------------------

bool CPanelSimulator::locked() const {
    // A non-zero passphrase register overrides the image's passphrase.
    std::int64_t pass = u16(146);
    VarAddress reg = binding(148);
    // A non-zero register value replaces the image passphrase at 146. 0xFFFF means there is no
    // passphrase, so locked() is false.
    if (reg.valid() && memory_.read(reg, 1, false) != 0)
        pass = memory_.read(reg, 1, false);
    return pass != 0xFFFF && !unlocked_;
}

void CPanelSimulator::whenUnlocked(std::function<void()> action) {
    if (!locked()) {
        action();
        return;
    }
    // The prompt starts at 0000 with the cursor on the first digit, and records the picture it was
    // opened on.
    pass_ = PassEntry{{"0000", false, 0}, picture_, std::move(action)};
}

void CPanelSimulator::passKey(const std::string &name) {
    if (name == "ESC") {
        pass_.reset();
    } else if (name == "ENT") {
        // The passphrase is read again at ENT, so a register change while the prompt is open
        // counts.
        std::int64_t entered = digitsValue(pass_->shown, 10);
        std::int64_t pass = u16(146);
        VarAddress reg = binding(148);
        if (reg.valid() && memory_.read(reg, 1, false) != 0)
            pass = memory_.read(reg, 1, false);
        auto then = std::move(pass_->then);
        bool samePicture = pass_->picture == picture_;
        // The prompt is closed before the action runs, because the action may open an entry of its
        // own.
        pass_.reset();
        if (entered != pass) {
            note("口令错误");
            return;
        }
        // Once unlocked, guarded actions run without asking until the screen saver locks the panel
        // again.
        unlocked_ = true;
        if (samePicture)
            then();
    } else {
        stepDigits(pass_->shown, name, 10, false);
    }
}

// --- alarms, time, screen ----------------------------------------------------

std::vector<unsigned> CPanelSimulator::activeAlarmStrings() const {
    std::vector<unsigned> strings;
    std::size_t alarms = u16(162);
    VarAddress start = binding(alarms + 2);
    // Alarm i is on when bit start+i is set; its string number is the word at alarms+4+2i.
    for (unsigned i = 0; start.valid() && i < u16(alarms); ++i)
        if (memory_.bit({start.variable, start.address + static_cast<int>(i)}))
            strings.push_back(u16(alarms + 4 + 2 * i));
    return strings;
}

// A bit that turns on brings up the alarm picture (and wakes the screen).
void CPanelSimulator::checkAlarms() {
    std::size_t alarms = u16(162);
    VarAddress start = binding(alarms + 2);
    // Alarm bits are remembered, so only a change from off to on brings up the alarm picture; bits
    // that stay on do not.
    unsigned n = start.valid() ? std::min(u16(alarms), 256u) : 0;
    alarmBits_.resize(n, false);
    bool rising = false;
    for (unsigned i = 0; i < n; ++i) {
        bool on = memory_.bit({start.variable, start.address + static_cast<int>(i)});
        rising = rising || (on && !alarmBits_[i]);
        alarmBits_[i] = on;
    }
    if (!rising)
        return;
    saverOn_ = false;
    lastKeyMs_ = timeMs_;
    showAlarmPicture();
}

// Every sample that falls due up to `until`. Nothing changes a register
// while time passes, so the samples of a long wait are all alike: only the
// last "points" of them are stored.
void CPanelSimulator::sampleTrends(std::int64_t until) {
    for (auto &[statement, t] : trends_) {
        if (t.nextMs > until)
            continue;
        // due counts the samples that fell due: with next 1000, interval 1000 and until 3500 it is
        // 3, and next becomes 4000.
        std::int64_t due = (until - t.nextMs) / t.intervalMs + 1;
        t.samples.pushRepeated(registerValue(statement, 6), static_cast<std::uint64_t>(due));
        t.nextMs += due * t.intervalMs;
    }
}

// Time jumps to the one event that may fall in between, the screen saver.
void CPanelSimulator::advance(std::int64_t ms) {
    std::int64_t target = timeMs_ + std::max<std::int64_t>(ms, 0);
    // The saver index at byte 151 is capped at 5 to stay within kSaverMinutes.
    std::int64_t delay = 60000 * kSaverMinutes[std::min(u8(151), 5u)];
    if (delay > 0 && !saverOn_ && lastKeyMs_ + delay <= target) {
        // Trends sample up to the moment the saver starts, and then on to the target.
        timeMs_ = std::max(timeMs_, lastKeyMs_ + delay);
        sampleTrends(timeMs_);
        saverOn_ = true;
        // The saver also drops the passphrase unlock and any open entry.
        unlocked_ = false;
        endEntries();
        note("屏保：背光关闭");
    }
    timeMs_ = target;
    sampleTrends(timeMs_);
}

DotCanvas CPanelSimulator::screen() const {
    // The screen size comes from the image's words at 8 and 10.
    DotCanvas blank(static_cast<int>(u16(8)), static_cast<int>(u16(10)));
    if (saverOn_)
        return blank;
    if (pass_) {
        // The firmware's own prompt, in its built-in 8 x 16 font.
        firmwareFont().drawText(blank, gbk("口令:"), 0, 16, 8, 0, 0);
        for (int i = 0; i < 4; ++i) {
            DotCanvas cell(8, 16);
            firmwareFont().drawText(cell, std::string(1, pass_->shown.digits[static_cast<std::size_t>(i)]), 0, 16, 8, 0,
                                    0);
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 8; ++x)
                    if (cell.ink(x, y) != (i == pass_->shown.cursor))
                        blank.set(40 + 8 * i + x, y);
        }
        return blank;
    }
    auto drawn = picture_ == kAlarmPicture ? renderStringLines(img(), activeAlarmStrings(), setup_.systemGlyphs.get())
                                           : renderPicture(img(), picture_, *this, setup_.systemGlyphs.get());
    // A failed rendering leaves the blank screen, and drawLinkFault is applied to either result.
    DotCanvas shown = drawn ? std::move(*drawn) : blank;
    drawLinkFault(shown);
    return shown;
}

DotCanvas CPanelSimulator::keyGlyph(int key) const {
    // A key at 64 or beyond, or past the image's key count at 12, gets an empty canvas.
    if (key < 0 || key >= 64 || static_cast<unsigned>(key) >= u16(12))
        return DotCanvas(0, 0);
    return renderGlyph(img(), u16(14 + 2 * static_cast<std::size_t>(key)), setup_.systemGlyphs.get());
}

} // namespace grix
