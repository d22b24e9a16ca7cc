#include "core/link/ModbusMaster.h"

#include <modbus/modbus.h>

#include <cerrno>
#include <charconv>
#include <cstdio>

namespace grix {

namespace {

bool parseNumber(std::string_view text, int &out) {
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && ptr == text.data() + text.size();
}

std::string range(ModbusArea area, int first, int count) {
    std::string name = modbusAreaName(area);
    std::string at = name + std::to_string(first);
    return count > 1 ? at + ".." + name + std::to_string(first + count - 1) : at;
}

} // namespace

Result<ModbusSettings> parseModbusUrl(std::string_view url, int baud, int unit) {
    ModbusSettings s;
    s.baud = baud;
    s.unit = unit;
    std::string_view rest, query;
    auto bad = [&](const std::string &why) {
        return Result<ModbusSettings>::failure("link \"" + std::string(url) + "\": " + why);
    };
    if (url.rfind("modbus-tcp://", 0) == 0)
        rest = url.substr(13);
    else if (url.rfind("modbus-rtu:", 0) == 0) {
        s.tcp = false;
        rest = url.substr(11);
    } else
        return bad("expected modbus-tcp://HOST[:PORT][?unit=N] or modbus-rtu:DEVICE[?baud=B&parity=N|E|O&unit=N]");
    if (auto q = rest.find('?'); q != std::string_view::npos) {
        query = rest.substr(q + 1);
        rest = rest.substr(0, q);
    }
    if (s.tcp) {
        // [v6]:port, host:port or host.
        std::string_view host = rest, port;
        if (!rest.empty() && rest[0] == '[') {
            auto close = rest.find(']');
            if (close == std::string_view::npos)
                return bad("unclosed [");
            host = rest.substr(1, close - 1);
            if (close + 1 < rest.size()) {
                if (rest[close + 1] != ':')
                    return bad("expected :PORT after ]");
                port = rest.substr(close + 2);
            }
        } else if (auto colon = rest.rfind(':'); colon != std::string_view::npos) {
            host = rest.substr(0, colon);
            port = rest.substr(colon + 1);
        }
        if (host.empty())
            return bad("no host");
        s.host = host;
        if (!port.empty() && (!parseNumber(port, s.port) || s.port < 1 || s.port > 65535))
            return bad("port must be 1 to 65535");
    } else {
        if (rest.empty())
            return bad("no serial device");
        s.device = rest;
    }
    while (!query.empty()) {
        auto amp = query.find('&');
        std::string_view pair = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view{} : query.substr(amp + 1);
        auto eq = pair.find('=');
        std::string_view key = pair.substr(0, eq), value = eq == std::string_view::npos ? "" : pair.substr(eq + 1);
        if (key == "unit") {
            if (!parseNumber(value, s.unit) || s.unit < 0 || s.unit > 255)
                return bad("unit must be 0 to 255");
        } else if (key == "baud" && !s.tcp) {
            if (!parseNumber(value, s.baud) || s.baud < 50 || s.baud > 4000000)
                return bad("baud must be a rate such as 9600");
        } else if (key == "parity" && !s.tcp) {
            if (value != "N" && value != "E" && value != "O")
                return bad("parity must be N, E or O");
            s.parity = value[0];
        } else if (key == "timeout") {
            if (!parseNumber(value, s.timeoutMs) || s.timeoutMs < 10 || s.timeoutMs > 10000)
                return bad("timeout must be 10 to 10000 ms");
        } else {
            return bad("unknown setting \"" + std::string(key) + "\"");
        }
    }
    // An RTU station is 1 to 247: 0 is broadcast, which nobody answers.
    if (!s.tcp && (s.unit < 1 || s.unit > 247))
        return bad("the station must be 1 to 247");
    return s;
}

Result<std::unique_ptr<CModbusMaster>> CModbusMaster::open(const ModbusSettings &settings) {
    std::unique_ptr<CModbusMaster> m(new CModbusMaster(settings));
    if (settings.tcp)
        m->ctx_ = modbus_new_tcp_pi(settings.host.c_str(), std::to_string(settings.port).c_str());
    else
        m->ctx_ = modbus_new_rtu(settings.device.c_str(), settings.baud, settings.parity, 8, 1);
    if (!m->ctx_)
        return Result<std::unique_ptr<CModbusMaster>>::failure(m->describe() + ": " + modbus_strerror(errno));
    modbus_set_slave(m->ctx_, settings.unit);
    int ms = settings.timeoutMs;
    modbus_set_response_timeout(m->ctx_, static_cast<std::uint32_t>(ms / 1000),
                                static_cast<std::uint32_t>(ms % 1000 * 1000));
    if (Status st = m->connect(); !st)
        return st;
    return m;
}

CModbusMaster::~CModbusMaster() {
    if (ctx_) {
        modbus_close(ctx_);
        modbus_free(ctx_);
    }
}

std::string CModbusMaster::describe() const { return describeModbus(settings_); }

std::string describeModbus(const ModbusSettings &s) {
    if (s.tcp) {
        bool v6 = s.host.find(':') != std::string::npos;
        return "modbus-tcp://" + (v6 ? "[" + s.host + "]" : s.host) + ":" + std::to_string(s.port) +
               "?unit=" + std::to_string(s.unit);
    }
    return "modbus-rtu:" + s.device + "?baud=" + std::to_string(s.baud) + "&parity=" + std::string(1, s.parity) +
           "&unit=" + std::to_string(s.unit);
}

Status CModbusMaster::connect() {
    if (connected_)
        return Status::success();
    if (modbus_connect(ctx_) != 0) {
        fault_ = {LinkFaultKind::Disconnected, 0, describe(), modbus_strerror(errno)};
        return Status::failure(linkFaultText(fault_));
    }
    connected_ = true;
    return Status::success();
}

Status CModbusMaster::accepts(int encoding, bool isByte, int unitBytes) const {
    if (!isModbusArea(encoding))
        return Status::failure("encoding " + std::to_string(encoding) + " is no Modbus area (1 to 4)");
    auto area = static_cast<ModbusArea>(encoding);
    if (isBitArea(area) == isByte || (isByte && unitBytes != 2))
        return Status::failure(modbusAreaName(area) + (isByte ? " holds bits" : " holds 16-bit registers"));
    return Status::success();
}

// Remembers the fault; a lost connection or stale bytes on the line are
// cleared so that the next request starts afresh.
Status CModbusMaster::failed(ModbusArea area, int first, int count, int error) {
    fault_ = {LinkFaultKind::Disconnected, 0, range(area, first, count), modbus_strerror(error)};
    if (error == ETIMEDOUT)
        fault_.kind = LinkFaultKind::NoAnswer;
    else if (error == EMBBADCRC)
        fault_.kind = LinkFaultKind::BadCrc;
    else if (error > MODBUS_ENOBASE && error <= MODBUS_ENOBASE + MODBUS_EXCEPTION_GATEWAY_TARGET) {
        fault_.kind = LinkFaultKind::Exception;
        fault_.exception = error - MODBUS_ENOBASE;
    }
    if (settings_.tcp && fault_.kind != LinkFaultKind::Exception) {
        // A TCP answer that comes late would be taken for the next one's.
        modbus_close(ctx_);
        connected_ = false;
    } else {
        modbus_flush(ctx_);
    }
    return Status::failure(linkFaultText(fault_));
}

Status CModbusMaster::read(const std::vector<LinkUnit> &units, std::vector<std::uint16_t> &values) {
    values.assign(units.size(), 0);
    if (Status st = connect(); !st)
        return st;
    std::vector<std::uint16_t> regs(125);
    std::vector<std::uint8_t> bits(2000);
    for (const ModbusRequest &r : planModbusReads(units)) {
        int at = r.first - 1, rc = -1;
        ++requests_;
        switch (r.area) {
        case ModbusArea::Coils:
            rc = modbus_read_bits(ctx_, at, r.count, bits.data());
            break;
        case ModbusArea::DiscreteInputs:
            rc = modbus_read_input_bits(ctx_, at, r.count, bits.data());
            break;
        case ModbusArea::HoldingRegisters:
            rc = modbus_read_registers(ctx_, at, r.count, regs.data());
            break;
        case ModbusArea::InputRegisters:
            rc = modbus_read_input_registers(ctx_, at, r.count, regs.data());
            break;
        }
        if (rc != r.count)
            return failed(r.area, r.first, r.count, rc < 0 ? errno : EMBBADDATA);
        for (std::size_t i = 0; i < units.size(); ++i) {
            const LinkUnit &u = units[i];
            if (u.encoding != static_cast<int>(r.area) || u.address < r.first || u.address >= r.first + r.count)
                continue;
            auto k = static_cast<std::size_t>(u.address - r.first);
            values[i] = isBitArea(r.area) ? bits[k] : regs[k];
        }
    }
    fault_ = {};
    return Status::success();
}

Status CModbusMaster::write(LinkUnit first, const std::vector<std::uint16_t> &values) {
    auto count = static_cast<int>(values.size());
    auto area = static_cast<ModbusArea>(first.encoding);
    auto refuse = [&](const std::string &why) {
        fault_ = {LinkFaultKind::Refused, 0,
                  isModbusArea(first.encoding) ? range(area, first.address, count) : std::to_string(first.address),
                  why};
        return Status::failure(linkFaultText(fault_));
    };
    // Checked before anything reaches the wire.
    if (!isModbusArea(first.encoding) || !isWritableArea(area))
        return refuse("read-only area");
    if (count < 1 || count > (isBitArea(area) ? 1968 : 123) || first.address < kModbusFirstNumber ||
        first.address + count - 1 > kModbusLastNumber)
        return refuse("outside the area or too many units for one request");
    if (isBitArea(area))
        for (std::uint16_t v : values)
            if (v > 1)
                return refuse("a coil holds 0 or 1");
    if (Status st = connect(); !st)
        return st;
    int at = first.address - 1, rc = -1;
    ++requests_;
    if (area == ModbusArea::Coils) {
        if (count == 1)
            rc = modbus_write_bit(ctx_, at, values[0]);
        else {
            std::vector<std::uint8_t> bits(values.begin(), values.end());
            rc = modbus_write_bits(ctx_, at, count, bits.data());
        }
    } else if (count == 1) {
        rc = modbus_write_register(ctx_, at, values[0]);
    } else {
        rc = modbus_write_registers(ctx_, at, count, values.data());
    }
    if (rc != count)
        return failed(area, first.address, count, rc < 0 ? errno : EMBBADDATA);
    fault_ = {};
    return Status::success();
}

} // namespace grix
