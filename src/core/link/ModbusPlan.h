#pragma once
// The areas of a Modbus controller and how a set of units is read in the
// fewest wire bytes: contiguous and nearby numbers of one area share a request
// as far as the protocol allows.
#include "core/link/ControllerLink.h"

#include <string>
#include <vector>

namespace grix {

// The device library names each area by the function code that reads it.
enum class ModbusArea { Coils = 1, DiscreteInputs = 2, HoldingRegisters = 3, InputRegisters = 4 };

inline bool isModbusArea(int encoding) { return encoding >= 1 && encoding <= 4; }
inline bool isBitArea(ModbusArea a) { return a == ModbusArea::Coils || a == ModbusArea::DiscreteInputs; }
inline bool isWritableArea(ModbusArea a) { return a == ModbusArea::Coils || a == ModbusArea::HoldingRegisters; }
// "0X", "1X", "4X", "3X".
std::string modbusAreaName(ModbusArea a);
// Numbers are 1-based on the panel and 1 to 65536 on the wire.
constexpr int kModbusFirstNumber = 1;
constexpr int kModbusLastNumber = 65536;

struct ModbusRequest {
    ModbusArea area = ModbusArea::HoldingRegisters;
    int first = 1; // 1-based number
    int count = 1;
    bool operator==(const ModbusRequest &) const = default;
};

// Bytes of a read on an RTU line, both ways, with the silence of 3.5
// characters before each frame.
double modbusRtuReadCharacters(const ModbusRequest &r);
// Largest read of an area in one request.
int modbusReadLimit(ModbusArea a);

// The reads that cover `units` (of Modbus areas) in the fewest wire bytes: a
// hole between two runs is read along when that is cheaper than a request of
// its own. Units outside 1 to 65536 or of other areas are left out.
std::vector<ModbusRequest> planModbusReads(std::vector<LinkUnit> units);
// The fewest requests that cover `units`, holes read along up to the
// protocol's limit: the measure a refresh is held against.
std::vector<ModbusRequest> fewestModbusReads(std::vector<LinkUnit> units);

} // namespace grix
