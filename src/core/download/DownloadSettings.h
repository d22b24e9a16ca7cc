#pragma once
// Settings of the installation that the download needs and GRIX.INI does not
// keep: the panel's burn constant and the device path behind each port slot
// COM1...COM9. They live in "download.ini" beside the program:
//
//   [PANEL]
//   BURN=<10 hex digits>
//   [PORTS]
//   COM1=/dev/ttyS0
//   COM3=/dev/ttyUSB0
//
// The burn constant is a setting of the installation (the shipped file holds
// the value the virtual panel uses too); without it no download can burn, so
// a missing value is an error. Missing port slots are filled from the
// system's serial devices.
#include "core/Result.h"
#include "core/download/Frames.h"

#include <array>
#include <string>
#include <vector>

namespace grix {

inline constexpr const char *kDownloadSettingsFile = "download.ini";
inline constexpr int kPortSlots = 9;

struct DownloadSettings {
    BurnConstant burnConstant{};
    std::array<std::string, kPortSlots> portPaths; // COM1 at index 0; empty = no device
};

// Serial devices of this system in a stable order: fixed ports (ttyS, ttyAMA ...)
// by number, then USB adapters (ttyUSB, ttyACM) by number. `sysClassTty` is the
// sysfs tty class folder; serial-core ports whose type reads 0 (no UART) are left out.
std::vector<std::string> systemSerialDevices(const std::string &sysClassTty = "/sys/class/tty",
                                             const std::string &devDir = "/dev");

// Reads download.ini from the program directory (ends with '/'); a missing or
// bad burn constant is an error naming the file.
Result<DownloadSettings> loadDownloadSettings(const std::string &programDir,
                                              const std::vector<std::string> &systemDevices);

// "COMn" (n = 1...9, any case) names a slot; anything else is a device path.
// Returns the device path and the port number (the slot, or 0 for a path).
struct PortChoice {
    std::string devicePath;
    int portNumber = 0;
};
Result<PortChoice> resolvePort(const std::string &port, const DownloadSettings &settings);

} // namespace grix
