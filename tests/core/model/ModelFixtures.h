/*
 * Builds the screen models, comm devices and projects that the model tests share, plus helpers
 * that place and select organs in the current picture. newProject activates the screen model
 * first, then the comm device, and only then records the device name. addLamps, order and select
 * work on the record strings in slots 1 to organCount; there the first character is the selection
 * flag and characters 3 to 6 hold x as four hex digits.
 */
#pragma once
// Small screen models, comm devices and projects for the model tests.
#include "core/libraries/Records.h"
#include "core/model/Activation.h"
#include "core/model/Project.h"
#include "core/text/Fields.h"
#include "core/text/Gbk.h"

#include <memory>
#include <string>
#include <vector>

namespace grix::test {

// The defaults give a writable variable with bounds 0 to 32767 and two-byte units.
inline DeviceVariable byteVariable(const std::string &name, int start, int end, bool readOnly = false,
                                   std::int32_t lower = 0, std::int32_t upper = 32767, bool multiSelect = false,
                                   int unitBytes = 2) {
    DeviceVariable v;
    v.isByte = true;
    v.name = name;
    v.start = start;
    v.end = end;
    v.readOnly = readOnly;
    v.lower = lower;
    v.upper = upper;
    v.multiSelect = multiSelect;
    v.unitBytes = unitBytes;
    v.encoding = 0x84;
    return v;
}

inline DeviceVariable bitVariable(const std::string &name, int start, int end, bool readOnly = false, int radix = 8) {
    DeviceVariable v;
    v.isByte = false;
    v.name = name;
    v.start = start;
    v.end = end;
    v.readOnly = readOnly;
    v.radix = radix;
    v.unitBytes = 1;
    v.encoding = 0x90;
    return v;
}

inline ScreenModel screenModel(const std::string &name = "ZT-S0", int keys = 2, int pixelRatio = 0) {
    ScreenModel m;
    m.name = name;
    m.pixelRatio = pixelRatio;
    m.width = 192;
    m.height = 64;
    m.minSpacing = 4;
    m.downloadStart = 0x8000;
    m.downloadEnd = 0xffff;
    m.keys = defaultScreenKeys();
    // Starts from the default key list; keys past the second get codes 100 + k and names F1, F2
    // and so on, and resize then trims or pads the list to exactly keys entries.
    for (int k = 2; k < keys; ++k)
        m.keys.push_back({false, 100 + k, "F" + std::to_string(k - 1)});
    m.keys.resize(static_cast<std::size_t>(keys));
    return m;
}

// D (0..7999) and C (0..199, read-only) byte variables, M and X bit variables.
inline CommDevice commDevice(const std::string &name = "DEV") {
    CommDevice d;
    d.name = name;
    // D runs from 100 with lower bound -5, which the organ record tests rely on; C and X are
    // read-only, so D and M are the first writable byte and bit variables.
    d.variables = {byteVariable("D", 100, 7999, false, -5, 32767), byteVariable("C", 0, 199, true),
                   bitVariable("M", 0, 2047), bitVariable("X", 0, 7, true)};
    return d;
}

// A new project with the screen model and comm device active.
inline std::unique_ptr<CProject> newProject(const ScreenModel &screen = screenModel(),
                                            const CommDevice &device = commDevice()) {
    auto p = std::make_unique<CProject>();
    p->initialise();
    activateScreenModel(*p, screen);
    activateCommDevice(*p, device);
    p->deviceName = device.name;
    return p;
}

// Lamps at x = 1, 2, 3 ... dots (the x field tells the organs apart).
inline void addLamps(CProject &p, int count) {
    for (int i = 0; i < count; ++i) {
        p.newOrgan(4, 0, 0);
        // newOrgan puts each organ in the slot numbered by the new organCount, so that slot is the
        // one just made.
        std::string &rec = p.current()[static_cast<std::size_t>(p.organCount)];
        rec.replace(3, 4, hex4(i + 1));
        // Clearing each new lamp's flag and then zeroing selectedCount leaves nothing selected.
        rec[0] = '0';
    }
    p.selectedCount = 0;
}

// The x fields of slots 1..organCount.
inline std::vector<int> order(const CProject &p) {
    std::vector<int> out;
    // x is read back as hex, so a project filled by addLamps gives 1, 2, 3 ... in slot order.
    for (int i = 1; i <= p.organCount; ++i)
        out.push_back(std::stoi(p.current()[static_cast<std::size_t>(i)].substr(3, 4), nullptr, 16));
    return out;
}

inline void select(CProject &p, std::initializer_list<int> slots) {
    // Every flag is cleared first, so slots not listed end up unselected and selectedCount counts
    // only the listed ones.
    for (int i = 1; i <= p.organCount; ++i)
        p.current()[static_cast<std::size_t>(i)][0] = '0';
    p.selectedCount = 0;
    for (int s : slots) {
        p.current()[static_cast<std::size_t>(s)][0] = '1';
        ++p.selectedCount;
    }
}

} // namespace grix::test
