#pragma once
// The line under the Modbus master, over TCP or an RTU serial port: one
// request out and its own answer back, or a fault. Whatever else arrives (a
// late answer, an answer for another station, stray bytes on an idle line)
// is discarded and told as a notice, never taken as a value.
#include "core/Result.h"
#include "core/link/ControllerLink.h"
#include "core/link/ModbusFrame.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace grix {

struct WireOutcome {
    LinkFaultKind kind = LinkFaultKind::None; // None: `answer` is the request's
    int exception = 0;
    std::string reason;
    ModbusBytes answer; // the PDU
};

class CModbusWire {
public:
    virtual ~CModbusWire() { close(); }
    // Opens the port or the connection (again after it was lost).
    virtual Status open() = 0;
    void close();
    bool isOpen() const { return fd_ >= 0; }
    // Sends `request` (a PDU) to station `unit` and waits for its answer. A
    // lost port or connection is closed; the next `open` tries again.
    virtual WireOutcome transact(int unit, const ModbusBytes &request) = 0;
    // What was discarded since the last call, for the log.
    std::vector<std::string> takeNotices() { return std::exchange(notices_, {}); }

protected:
    void notice(std::string text) { notices_.push_back(std::move(text)); }
    // Closes the port or connection, which was lost: the next `open` tries again.
    WireOutcome lost(std::string why);

    int fd_ = -1; // the port or the socket

private:
    std::vector<std::string> notices_;
};

// The rates a serial port can be set to, in bits per second.
const std::vector<int> &serialBaudRates();
// "9600, 19200, …" for a message.
std::string serialBaudRatesText();

// An RTU line: 8 data bits, `parity` N, E or O, one stop bit.
std::unique_ptr<CModbusWire> makeRtuWire(std::string device, int baud, char parity, int timeoutMs);
std::unique_ptr<CModbusWire> makeTcpWire(std::string host, int port, int timeoutMs);

} // namespace grix
