#pragma once
// Screen-model and comm-device records of screen.lib and device.lib: parsing
// into typed values and formatting back to the exact bytes.
#include "core/Result.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace grix {

constexpr int kMaxScreenKeys = 40;
constexpr int kMaxDeviceVariables = 16;

struct ScreenKey {
    bool systemKey = false; // record starts with "0"
    int style = 9999;       // function-key style number, 9999 = none
    std::string name;       // GBK
    bool operator==(const ScreenKey &) const = default;
};

struct ScreenModel {
    std::string name;   // GBK, 1 to 65 bytes
    int pixelRatio = 0; // 0 = "0.41:1", 1 = "1:1"
    int width = 0;
    int height = 0;
    int minSpacing = 1;
    int downloadStart = 0;
    int downloadEnd = 0;
    std::vector<ScreenKey> keys;
    bool operator==(const ScreenModel &) const = default;
};

struct DeviceVariable {
    bool isByte = true; // kind "1" byte, "0" bit
    std::string name;   // 1 or 2 bytes
    bool multiSelect = false;
    bool readOnly = false;
    int unitBytes = 1; // 1, 2 or 4; always 1 for bits
    int radix = 10;    // 10 or 8
    int start = 0;
    int end = 0;
    int encoding = 0;
    std::int32_t lower = 0;
    std::int32_t upper = 0;
    bool operator==(const DeviceVariable &) const = default;
};

struct CommDevice {
    bool integrated = false; // record starts with "0"
    std::string name;        // GBK, 1 to 16 bytes
    std::vector<DeviceVariable> variables;
    std::string convention;
    bool operator==(const CommDevice &) const = default;
};

// Parsers refuse a record whose fields run past its end; they never read
// beyond it. Formatting a parsed well-formed record gives the same bytes.
Result<ScreenKey> parseScreenKey(std::string_view record);
std::string formatScreenKey(const ScreenKey &key);
Result<ScreenModel> parseScreenModel(std::string_view record);
std::string formatScreenModel(const ScreenModel &model);
Result<DeviceVariable> parseDeviceVariable(std::string_view record);
std::string formatDeviceVariable(const DeviceVariable &variable);
Result<CommDevice> parseCommDevice(std::string_view record);
std::string formatCommDevice(const CommDevice &device);

// A new screen model starts with the two system keys "∧" and "∨".
std::vector<ScreenKey> defaultScreenKeys();

// Names read straight from records, without parsing the rest.
std::string screenModelName(std::string_view record);
std::string commDeviceName(std::string_view record);
// Index of the first record whose name equals `name` byte for byte, or -1.
int findScreenModel(const std::vector<std::string> &records, std::string_view name);
int findCommDevice(const std::vector<std::string> &records, std::string_view name);

} // namespace grix
