/*
 * Builds one screen model and one comm device and keeps each only as its formatted record text,
 * which is the form the project reader and JSON loader take. libraries() builds them on the first
 * call and returns that same object after.
 */
#pragma once
// The screen-model and comm-device libraries the project fuzz targets read
// against, built once per process.
#include "core/libraries/Records.h"

#include <string>
#include <vector>

namespace grix::fuzz {

struct Libraries {
    std::vector<std::string> screens;
    std::vector<std::string> devices;
    Libraries() {
        ScreenModel m;
        m.name = "ZT-S0";
        m.width = 192;
        m.height = 64;
        m.minSpacing = 4;
        m.keys = defaultScreenKeys();
        screens.push_back(formatScreenModel(m));
        CommDevice d;
        d.name = "DEV";
        DeviceVariable byteVar;
        byteVar.name = "D";
        byteVar.end = 7999;
        DeviceVariable bitVar;
        bitVar.isByte = false;
        bitVar.name = "M";
        bitVar.end = 2047;
        d.variables = {byteVar, bitVar};
        devices.push_back(formatCommDevice(d));
    }
};

inline const Libraries &libraries() {
    // Built on the first call only, so every later input reuses these records.
    static const Libraries libs;
    return libs;
}

} // namespace grix::fuzz
