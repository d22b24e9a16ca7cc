/*
 * Lists the machine's serial devices from sysfs, reads the burn constant and the nine port-slot
 * paths from download.ini, and turns the user's port argument into a device path and slot number.
 * The list from systemSerialDevices is meant to be passed to loadDownloadSettings, where it fills
 * slots that the file leaves unset. resolvePort then looks names and paths up in the settings that
 * loadDownloadSettings produced.
 */
#include "core/download/DownloadSettings.h"

#include "core/io/Files.h"
#include "core/io/Profile.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <tuple>

namespace grix {

namespace {

// Sort key: fixed ports before USB adapters, then by name stem and number.
std::tuple<int, std::string, long> deviceOrder(const std::string &name) {
    // Walks back over trailing digits, so "ttyUSB12" splits into stem "ttyUSB" and number 12; a
    // name with no trailing digits gets -1. Taking at most 9 digits keeps the value within what
    // stol can hold even in a 32-bit long.
    std::size_t digits = name.size();
    while (digits > 0 && std::isdigit(static_cast<unsigned char>(name[digits - 1])))
        --digits;
    std::string stem = name.substr(0, digits);
    long number = digits < name.size() ? std::stol(name.substr(digits, 9)) : -1;
    // Tuples compare rank first, then stem, then number as an integer, so ttyS2 sorts before
    // ttyS10 and every ttyS port comes before any ttyUSB one.
    bool usb = stem == "ttyUSB" || stem == "ttyACM";
    return {usb ? 1 : 0, stem, number};
}

// A name matches only if a prefix is followed by at least one character and all of those are
// digits. So "ttyS" alone is rejected, and "ttySAC0" fails the "ttyS" prefix because "AC0" is not
// all digits, then matches "ttySAC".
bool isSerialName(const std::string &name) {
    static const char *const prefixes[] = {"ttyS", "ttyUSB", "ttyACM", "ttyAMA", "ttymxc", "ttySAC", "ttyO", "ttyTHS"};
    for (const char *prefix : prefixes) {
        std::string p(prefix);
        if (name.size() > p.size() && name.compare(0, p.size(), p) == 0 &&
            std::all_of(name.begin() + static_cast<long>(p.size()), name.end(),
                        [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }))
            return true;
    }
    return false;
}

} // namespace

std::vector<std::string> systemSerialDevices(const std::string &sysClassTty, const std::string &devDir) {
    namespace fs = std::filesystem;
    std::vector<std::string> names;
    std::error_code ec;
    // The error_code forms keep a missing or unreadable folder from throwing; the loop just stops
    // and the list may come back empty.
    for (fs::directory_iterator it(sysClassTty, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (!isSerialName(name) || !fs::exists(it->path() / "device", ec))
            continue;
        // Serial-core ports list their UART type; 0 means nothing is there.
        std::ifstream type(it->path() / "type");
        int uart = -1;
        // If the type file is absent or does not hold a number, uart stays -1 and the port is
        // kept; only a type that reads exactly 0 drops it.
        if (type >> uart && uart == 0)
            continue;
        names.push_back(name);
    }
    std::sort(names.begin(), names.end(),
              [](const std::string &a, const std::string &b) { return deviceOrder(a) < deviceOrder(b); });
    std::vector<std::string> paths;
    for (const auto &name : names)
        paths.push_back(devDir + "/" + name);
    return paths;
}

Result<DownloadSettings> loadDownloadSettings(const std::string &programDir,
                                              const std::vector<std::string> &systemDevices) {
    DownloadSettings settings;
    // The directory may come from the command line with or without its slash.
    std::string path = programDir;
    // Only a non-empty directory gets the slash, so an empty programDir leaves the bare file name,
    // which is then relative to the working directory.
    if (!path.empty() && path.back() != '/')
        path += '/';
    path += kDownloadSettingsFile;
    ProfileFile file(path);
    std::string burn = file.readString("PANEL", "BURN", "");
    if (burn.empty())
        return Result<DownloadSettings>::failure(path + ": no burn constant ([PANEL] BURN=10 hex digits)");
    auto constant = parseBurnConstant(burn);
    if (!constant)
        return Result<DownloadSettings>::failure(path + ": " + constant.message());
    settings.burnConstant = *constant;
    // Slot i takes the i-th system device as its default. For example, with devices {/dev/ttyS0,
    // /dev/ttyUSB0} and no [PORTS] keys, COM1 is /dev/ttyS0, COM2 is /dev/ttyUSB0, and COM3 to
    // COM9 are empty.
    for (int slot = 0; slot < kPortSlots; ++slot) {
        std::string fallback =
            static_cast<std::size_t>(slot) < systemDevices.size() ? systemDevices[static_cast<std::size_t>(slot)] : "";
        settings.portPaths[static_cast<std::size_t>(slot)] =
            file.readString("PORTS", "COM" + std::to_string(slot + 1), fallback);
    }
    return settings;
}

Result<PortChoice> resolvePort(const std::string &port, const DownloadSettings &settings) {
    // Only one digit from 1 to 9 counts as a slot, so slot-1 always indexes the array in range;
    // "COM0" and "COM10" fall through and are handled as device paths.
    if (port.size() == 4 && (port[0] == 'C' || port[0] == 'c') && (port[1] == 'O' || port[1] == 'o') &&
        (port[2] == 'M' || port[2] == 'm') && port[3] >= '1' && port[3] <= '9') {
        int slot = port[3] - '0';
        const std::string &path = settings.portPaths[static_cast<std::size_t>(slot - 1)];
        if (path.empty())
            return Result<PortChoice>::failure(port + " is not mapped to a serial device (set [PORTS] " + "COM" +
                                               std::to_string(slot) + " in " + kDownloadSettingsFile + ")");
        return PortChoice{path, slot};
    }
    if (port.empty())
        return Result<PortChoice>::failure("no serial port given");
    // A path that equals a configured slot reports that slot's number, the lowest one if several
    // slots share it. For example, "/dev/ttyUSB0" set as COM3 gives {"/dev/ttyUSB0", 3}, and an
    // unconfigured path gives slot 0.
    for (int slot = 0; slot < kPortSlots; ++slot)
        if (settings.portPaths[static_cast<std::size_t>(slot)] == port)
            return PortChoice{port, slot + 1};
    return PortChoice{port, 0};
}

} // namespace grix
