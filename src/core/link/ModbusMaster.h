#pragma once
// The panel as a Modbus master, over TCP or an RTU serial line (the wire's
// work is in ModbusWire: framing, time-outs, and taking only the answer that
// belongs to the request).
#include "core/link/ControllerLink.h"
#include "core/link/ModbusPlan.h"
#include "core/link/ModbusWire.h"

#include <memory>
#include <string>
#include <string_view>

namespace grix {

struct ModbusSettings {
    bool tcp = true;
    std::string host; // TCP
    int port = 502;
    std::string device; // RTU: the serial device path
    int baud = 9600;
    char parity = 'N'; // N, E or O
    int unit = 1;      // station 1 to 247 (0 to 255 over TCP, where gateways use them)
    int timeoutMs = 500;
};

// "modbus-tcp://HOST[:PORT][?unit=N]" or
// "modbus-rtu:DEVICE[?baud=B&parity=N|E|O&unit=N]"; `baud` and `unit` are the
// defaults the project gives.
Result<ModbusSettings> parseModbusUrl(std::string_view url, int baud, int unit);

// The address of a link in the form parseModbusUrl reads, every setting named.
std::string describeModbus(const ModbusSettings &s);

class CModbusMaster : public CControllerLink {
public:
    // Opens the port or the connection; fails with the reason.
    static Result<std::unique_ptr<CModbusMaster>> open(const ModbusSettings &settings);
    ~CModbusMaster() override;
    CModbusMaster(const CModbusMaster &) = delete;
    CModbusMaster &operator=(const CModbusMaster &) = delete;

    std::string describe() const override;
    Status accepts(int encoding, bool isByte, int unitBytes) const override;
    Status read(const std::vector<LinkUnit> &units, std::vector<std::uint16_t> &values) override;
    Status write(LinkUnit first, const std::vector<std::uint16_t> &values) override;

    const ModbusSettings &settings() const { return settings_; }
    // Requests sent since the link was opened, answered or not.
    long requests() const { return requests_; }

private:
    explicit CModbusMaster(ModbusSettings settings) : settings_(std::move(settings)) {}
    Status connect();
    // One request on the wire; its notices go to the log with its addresses.
    WireOutcome transact(ModbusArea area, int first, int count, const ModbusBytes &request);

    ModbusSettings settings_;
    std::unique_ptr<CModbusWire> wire_;
    long requests_ = 0;
};

} // namespace grix
