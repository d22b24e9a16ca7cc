#pragma once
// The link as RTU master on libmodbus's own slave behind a line that can be
// made to fault (see CModbusSlave::injectFault), reading registers and coils
// of one function and count at different addresses: an answer taken for the
// wrong request would show another address's value.
#include "core/link/ModbusMaster.h"
#include "link/ModbusSlave.h"

#include <memory>
#include <vector>

namespace grix::test {

struct FaultLine {
    std::vector<LinkUnit> units = {{3, 10}, {3, 300}, {3, 600}, {3, 900}, {1, 7}, {1, 500}};
    std::unique_ptr<CModbusSlave> slave = CModbusSlave::rtu();
    std::unique_ptr<CModbusMaster> master;
    Status opened;

    explicit FaultLine(int timeoutMs) {
        hold(1000);
        auto settings = parseModbusUrl(slave->url() + "?timeout=" + std::to_string(timeoutMs), 9600, 1);
        auto link =
            settings ? CModbusMaster::open(*settings) : Result<std::unique_ptr<CModbusMaster>>(settings.status());
        if (link)
            master = std::move(*link);
        else
            opened = link.status();
    }
    // Gives each register `base` + its number, each coil the parity of `base` + its number.
    void hold(int base) {
        for (const LinkUnit &u : units) {
            if (u.encoding == 3)
                slave->setHolding(u.address, static_cast<std::uint16_t>(base + u.address));
            else
                slave->setCoil(u.address, (base + u.address) % 2 != 0);
        }
    }
    // Values read that differ from what the slave holds at their address.
    int wrongValues(const std::vector<std::uint16_t> &values) const {
        int wrong = 0;
        for (std::size_t i = 0; i < units.size(); ++i)
            wrong += values[i] != (units[i].encoding == 3 ? slave->holding(units[i].address)
                                                          : static_cast<std::uint16_t>(slave->coil(units[i].address)));
        return wrong;
    }
};

} // namespace grix::test
