#pragma once
// Pieces the benchmark projects share: full style bitmaps, a 240 x 128 screen
// model and a device of D registers and M bits.
#include "core/model/Activation.h"
#include "core/styles/StyleRecord.h"

#include <string>
#include <vector>

namespace grix::bench {

inline std::string fullStyle(int w, int h) {
    return formatStyleRecord(packStyleDots(w, h, std::vector<bool>(static_cast<std::size_t>(w * h), true)));
}

// "L240": 240 x 128 dots, `keys` keys K0, K1, ... (the first two system keys).
inline void activateWideScreen(CProject &project, int keys) {
    ScreenModel m;
    m.name = "L240";
    m.pixelRatio = 1;
    m.width = 240;
    m.height = 128;
    m.minSpacing = 4;
    m.downloadEnd = 0x7fff;
    for (int k = 0; k < keys; ++k)
        m.keys.push_back({k < 2, k % 2, "K" + std::to_string(k)});
    activateScreenModel(project, m);
}

// "PLC": D0 to D9999 (units of `unitBytes`) and M0 to M9999.
inline void activatePlc(CProject &project, int unitBytes = 1) {
    CommDevice d;
    d.name = "PLC";
    DeviceVariable byteVar;
    byteVar.name = "D";
    byteVar.end = 9999;
    byteVar.unitBytes = unitBytes;
    byteVar.encoding = 0x84;
    DeviceVariable bitVar = byteVar;
    bitVar.isByte = false;
    bitVar.name = "M";
    bitVar.unitBytes = 1;
    bitVar.encoding = 0x88;
    d.variables = {byteVar, bitVar};
    activateCommDevice(project, d);
    project.deviceName = "PLC";
}

} // namespace grix::bench
