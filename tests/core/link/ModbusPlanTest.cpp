// How the units of a picture become requests, and how a link address is read.
#include "core/link/ModbusPlan.h"
#include "core/link/ModbusMaster.h"

#include <gtest/gtest.h>

namespace grix::test {
namespace {

// Area codes of a link unit as planModbusReads takes them; the last case shows that any other
// code, and unit numbers outside 1 to 65536, yield no request.
constexpr int kCoils = 1, kDiscrete = 2, kHolding = 3, kInput = 4;
using A = ModbusArea;

// By the character counts checked in the next test, a request costs 20 characters beyond its data,
// a register 2 and each started group of eight coils 1, so merging pays while the hole is cheaper:
// 10 to 20 merged is 20 + 22 against 2 x 22, 10 to 22 merged is 20 + 26 against 44, and coils 1 to
// 152 merged are 20 + 19 against 2 x 21.
TEST(ModbusPlan, NearbyUnitsOfOneAreaShareARequestWhereThatCostsFewerBytes) {
    struct Case {
        const char *what;
        std::vector<LinkUnit> units;
        std::vector<ModbusRequest> plan;
    } cases[] = {
        {"contiguous", {{kHolding, 10}, {kHolding, 11}, {kHolding, 12}}, {{A::HoldingRegisters, 10, 3}}},
        {"a hole of 9 registers costs less than a request",
         {{kHolding, 10}, {kHolding, 20}},
         {{A::HoldingRegisters, 10, 11}}},
        {"a hole of 11 registers costs more",
         {{kHolding, 10}, {kHolding, 22}},
         {{A::HoldingRegisters, 10, 1}, {A::HoldingRegisters, 22, 1}}},
        {"areas never share", {{kHolding, 5}, {kInput, 5}}, {{A::HoldingRegisters, 5, 1}, {A::InputRegisters, 5, 1}}},
        {"coils: a hole of 150 is cheaper than a request", {{kCoils, 1}, {kCoils, 152}}, {{A::Coils, 1, 152}}},
        {"at most 125 registers a request",
         {{kHolding, 1}, {kHolding, 126}},
         {{A::HoldingRegisters, 1, 1}, {A::HoldingRegisters, 126, 1}}},
        {"duplicates and order do not matter",
         {{kDiscrete, 3}, {kDiscrete, 1}, {kDiscrete, 3}},
         {{A::DiscreteInputs, 1, 3}}},
        {"numbers outside 1 to 65536 and other areas stay out", {{kHolding, 0}, {0x84, 5}, {kHolding, 65537}}, {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(planModbusReads(c.units), c.plan) << c.what;
}

// By the cost rule above, 1 and 100 would be planned apart, but one read of 1 to 125 covers 1, 100
// and 125 at the 125-register limit, leaving 126 to a second read; the coil read comes first in
// the result.
TEST(ModbusPlan, TheFewestRequestsReadHolesAlongUpToTheLimit) {
    std::vector<LinkUnit> units = {{kHolding, 1}, {kHolding, 100}, {kHolding, 125}, {kHolding, 126}, {kCoils, 1}};
    std::vector<ModbusRequest> fewest = {
        {A::Coils, 1, 1}, {A::HoldingRegisters, 1, 125}, {A::HoldingRegisters, 126, 1}};
    EXPECT_EQ(fewestModbusReads(units), fewest);
    // Wire bytes: 8 + 5 + 2 x 125 + 7 for the big read.
    EXPECT_DOUBLE_EQ(modbusRtuReadCharacters({A::HoldingRegisters, 1, 125}), 270);
    // Nine coils take two data bytes: 8 + 5 + 2 + 7 = 22.
    EXPECT_DOUBLE_EQ(modbusRtuReadCharacters({A::Coils, 1, 9}), 22);
}

// With no port a TCP address gets 502 and with no unit the default passed in; RTU units run 1 to
// 247 while TCP takes 0 to 255, and only some standard rates are accepted as baud.
TEST(ModbusUrl, LinkAddressesAndTheirDefaults) {
    struct Case {
        const char *url;
        const char *described; // nullptr: refused
    } cases[] = {
        {"modbus-tcp://127.0.0.1", "modbus-tcp://127.0.0.1:502?unit=7"},
        {"modbus-tcp://localhost:1502?unit=3", "modbus-tcp://localhost:1502?unit=3"},
        {"modbus-tcp://[::1]:1502", "modbus-tcp://[::1]:1502?unit=7"},
        {"modbus-rtu:/dev/ttyUSB0", "modbus-rtu:/dev/ttyUSB0?baud=19200&parity=N&unit=7"},
        {"modbus-rtu:/dev/ttyS1?baud=9600&parity=E&unit=247", "modbus-rtu:/dev/ttyS1?baud=9600&parity=E&unit=247"},
        {"modbus-rtu:/dev/ttyS1?unit=0", nullptr},
        {"modbus-rtu:/dev/ttyS1?unit=248", nullptr},
        {"modbus-rtu:/dev/ttyS1?parity=X", nullptr},
        {"modbus-tcp://host:0", nullptr},
        {"modbus-tcp://:502", nullptr},
        {"modbus-rtu:", nullptr},
        {"modbus-tcp://host?colour=red", nullptr},
        {"tcp://host", nullptr},
        {"", nullptr},
        {"modbus-tcp://host:", nullptr},
        {"modbus-tcp://[::1]:", nullptr},
        {"modbus-tcp://host?unit=0", "modbus-tcp://host:502?unit=0"},
        {"modbus-tcp://host?unit=255", "modbus-tcp://host:502?unit=255"},
        {"modbus-rtu:/dev/ttyS1?baud=38400", "modbus-rtu:/dev/ttyS1?baud=38400&parity=N&unit=7"},
        {"modbus-rtu:/dev/ttyS1?baud=12345", nullptr},
        {"modbus-rtu:/dev/ttyS1?baud=14400", nullptr},
        {"modbus-rtu:/dev/ttyS1?baud=250000", nullptr},
    };
    for (const Case &c : cases) {
        // 19200 and 7 are the default rate and unit, which appear in the described form when the
        // address gives none.
        auto s = parseModbusUrl(c.url, 19200, 7);
        // ASSERT rather than EXPECT, since a refused address has no settings to describe below.
        ASSERT_EQ(s.ok(), c.described != nullptr) << c.url << ": " << s.message();
        if (!s)
            continue;
        // describeModbus writes every setting out, so comparing its text checks the parse and the
        // defaults at once.
        std::string described = describeModbus(*s);
        EXPECT_EQ(described, c.described) << c.url;
    }
    // A rate the port cannot run is refused with the ones it can; so is a
    // project's default rate that no port runs.
    auto odd = parseModbusUrl("modbus-rtu:/dev/ttyS1?baud=14400", 9600, 1);
    // The refusal names the rejected rate and lists the accepted ones.
    EXPECT_NE(odd.message().find("14400"), std::string::npos) << odd.message();
    EXPECT_NE(odd.message().find("9600, 19200, 38400"), std::string::npos) << odd.message();
    // 250000 is refused in an address and equally as the project's default when the address names
    // no rate.
    EXPECT_FALSE(parseModbusUrl("modbus-rtu:/dev/ttyS1", 250000, 1));
}

} // namespace
} // namespace grix::test
