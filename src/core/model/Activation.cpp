/*
 * Copies parsed screen-model and comm-device records into the project's fixed-size active tables.
 * Each record-string overload parses first, changes the project only after a successful parse, and
 * then hands the parsed struct to the struct overload. Filling the variable table ends with
 * chooseFirstVariables, which derives the indices of the first byte, bit, writable byte and
 * writable bit variables from that table, so it must run after the table is filled.
 */
#include "core/model/Activation.h"

#include <algorithm>

namespace grix {

void activateScreenModel(CProject &project, const ScreenModel &model) {
    ActiveScreen &s = project.screen;
    s.name = model.name;
    // Canvas sizes are dots times scale, truncated. For example, 240 dots at a scale of 2.25 give
    // 540 pixels.
    s.scale = scaleForPixelRatio(model.pixelRatio);
    s.canvasWidth = dotsToPixels(model.width, s.scale);
    s.canvasHeight = dotsToPixels(model.height, s.scale);
    s.minSpacing = model.minSpacing;
    s.downloadStart = model.downloadStart;
    s.downloadEnd = model.downloadEnd;
    // The download range is inclusive at both ends: start 0 and end 99 give a size of 100.
    s.downloadSize = model.downloadEnd - model.downloadStart + 1;
    // Keys beyond kMaxKeys are dropped. Entries past keyCount keep whatever they held before.
    s.keyCount = static_cast<int>(std::min<std::size_t>(model.keys.size(), kMaxKeys));
    for (int i = 0; i < s.keyCount; ++i) {
        const ScreenKey &key = model.keys[static_cast<std::size_t>(i)];
        s.keyName[static_cast<std::size_t>(i)] = key.name;
        s.keyStyle[static_cast<std::size_t>(i)] = key.style;
        s.systemKey[static_cast<std::size_t>(i)] = key.systemKey ? 1 : 0;
    }
}

Status activateScreenModel(CProject &project, std::string_view record) {
    auto model = parseScreenModel(record);
    if (!model)
        return model.status();
    activateScreenModel(project, *model);
    return Status::success();
}

void activateCommDevice(CProject &project, const CommDevice &device) {
    // Variables beyond kMaxVariables are dropped. Table slots past varCount keep their old
    // contents.
    project.varCount = static_cast<int>(std::min<std::size_t>(device.variables.size(), kMaxVariables));
    for (int i = 0; i < project.varCount; ++i) {
        const DeviceVariable &d = device.variables[static_cast<std::size_t>(i)];
        Variable &v = project.variables[static_cast<std::size_t>(i)];
        v.name = d.name;
        // kind 1 marks a byte variable and 0 a bit variable. Bit variables get unitBytes 1 and
        // keep their previous multiSelect, lower and upper values, because the block below is
        // skipped for them.
        v.kind = d.isByte ? 1 : 0;
        v.radix = d.radix;
        v.readOnly = d.readOnly ? 1 : 0;
        v.unitBytes = d.isByte ? d.unitBytes : 1;
        if (d.isByte) {
            v.multiSelect = d.multiSelect ? 1 : 0;
            v.lower = d.lower;
            v.upper = d.upper;
        }
        v.start = d.start;
        v.end = d.end;
        v.encoding = d.encoding;
    }
    chooseFirstVariables(project);
}

Status activateCommDevice(CProject &project, std::string_view record) {
    auto device = parseCommDevice(record);
    if (!device)
        return device.status();
    activateCommDevice(project, *device);
    return Status::success();
}

// Ordinals count only among variables of the same kind. For the sequence bit, read-only byte,
// writable byte, the result is firstBitVar 0, firstByteVar 1 with ordinal 0, and
// firstWritableByteVar 2 with ordinal 1. The loop stops early once both writable kinds are found,
// since finding them implies both first kinds were found too. A device with no bit variables
// leaves the bit members as the previous device set them.
void chooseFirstVariables(CProject &project) {
    bool byteFound = false, bitFound = false, writableByteFound = false, writableBitFound = false;
    int byteOrdinal = 0, bitOrdinal = 0;
    for (int i = 0; i < project.varCount && !(writableByteFound && writableBitFound); ++i) {
        const Variable &v = project.variables[static_cast<std::size_t>(i)];
        if (v.kind == 1) {
            if (!byteFound) {
                byteFound = true;
                project.firstByteVar = i;
                project.firstByteVarOrdinal = byteOrdinal;
            }
            if (!writableByteFound && v.readOnly == 0) {
                writableByteFound = true;
                project.firstWritableByteVar = i;
                project.firstWritableByteVarOrdinal = byteOrdinal;
            }
            ++byteOrdinal;
        } else {
            if (!bitFound) {
                bitFound = true;
                project.firstBitVar = i;
                project.firstBitVarOrdinal = bitOrdinal;
            }
            if (!writableBitFound && v.readOnly == 0) {
                writableBitFound = true;
                project.firstWritableBitVar = i;
                project.firstWritableBitVarOrdinal = bitOrdinal;
            }
            ++bitOrdinal;
        }
    }
}

} // namespace grix
