/*
 * Names the Modbus areas and groups units into read requests. plan drops units of other areas or
 * out-of-range numbers, sorts and dedups the rest, then lets each unit extend the last request
 * when it is of the same area, the count stays within the read limit and the merge rule agrees.
 * Otherwise the unit starts a request of its own. planModbusReads merges only when RTU characters
 * do not grow; fewestModbusReads merges whenever the limit allows.
 */
#include "core/link/ModbusPlan.h"

#include <algorithm>

namespace grix {

std::string modbusAreaName(ModbusArea a) {
    switch (a) {
    case ModbusArea::Coils:
        return "0X";
    case ModbusArea::DiscreteInputs:
        return "1X";
    case ModbusArea::InputRegisters:
        return "3X";
    case ModbusArea::HoldingRegisters:
        break;
    }
    return "4X";
}

int modbusReadLimit(ModbusArea a) { return isBitArea(a) ? 2000 : 125; }

double modbusRtuReadCharacters(const ModbusRequest &r) {
    // Request: station, function, first, count, CRC. Answer: station,
    // function, byte count, data, CRC.
    int data = isBitArea(r.area) ? (r.count + 7) / 8 : 2 * r.count;
    // The request takes 8 bytes, the answer 5 plus data, and each frame follows 3.5 characters of
    // silence: 10 registers cost 8+5+20+7 = 40.
    return 8 + 5 + data + 2 * 3.5;
}

namespace {

// Sorted, unique units of Modbus areas within the numbers of the wire.
std::vector<LinkUnit> wireUnits(std::vector<LinkUnit> units) {
    std::erase_if(units, [](const LinkUnit &u) {
        return !isModbusArea(u.encoding) || u.address < kModbusFirstNumber || u.address > kModbusLastNumber;
    });
    std::sort(units.begin(), units.end());
    units.erase(std::unique(units.begin(), units.end()), units.end());
    return units;
}

template <typename Merge> std::vector<ModbusRequest> plan(std::vector<LinkUnit> units, Merge merge) {
    std::vector<ModbusRequest> out;
    for (const LinkUnit &u : wireUnits(std::move(units))) {
        auto area = static_cast<ModbusArea>(u.encoding);
        if (!out.empty() && out.back().area == area) {
            ModbusRequest grown = out.back();
            // The grown request spans from the run's first number to this unit, holes included.
            grown.count = u.address - grown.first + 1;
            if (grown.count <= modbusReadLimit(area) && merge(out.back(), grown, u)) {
                out.back() = grown;
                continue;
            }
        }
        out.push_back({area, u.address, 1});
    }
    return out;
}

} // namespace

std::vector<ModbusRequest> planModbusReads(std::vector<LinkUnit> units) {
    return plan(std::move(units), [](const ModbusRequest &run, const ModbusRequest &grown, const LinkUnit &u) {
        ModbusRequest alone{run.area, u.address, 1};
        // A hole is read along when one longer read costs no more than two separate ones: a run of
        // registers 1..10 (40) takes unit 20, since 1..20 costs 60 against 40 + 22.
        return modbusRtuReadCharacters(grown) <= modbusRtuReadCharacters(run) + modbusRtuReadCharacters(alone);
    });
}

std::vector<ModbusRequest> fewestModbusReads(std::vector<LinkUnit> units) {
    return plan(std::move(units), [](const ModbusRequest &, const ModbusRequest &, const LinkUnit &) { return true; });
}

} // namespace grix
