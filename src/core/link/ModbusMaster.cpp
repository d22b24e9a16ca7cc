/*
 * Parses and prints link addresses for Modbus TCP and RTU, and runs the master's reads and writes
 * over a CModbusWire. A read is split by planModbusReads into requests sent one after another. A
 * write is checked first, then split into parts of at most the write limit. Every request goes
 * through transact, which counts it, tags the wire's notices with the addresses it covers and
 * records any fault. connect reopens a closed wire before each read or write.
 */
#include "core/link/ModbusMaster.h"

#include <algorithm>
#include <charconv>
#include <utility>

namespace grix {

namespace {

// The whole text must be a number: "12a" and "" both fail.
bool parseNumber(std::string_view text, int &out) {
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && ptr == text.data() + text.size();
}

// Holding registers 5 to 7 read "4X5..4X7"; a single unit reads "4X5".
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
    if (url.empty())
        return Result<ModbusSettings>::failure("link: empty; expected modbus-tcp://HOST[:PORT][?unit=N] or "
                                               "modbus-rtu:DEVICE[?baud=B&parity=N|E|O&unit=N]");
    // rfind at position 0 tests the prefix; 13 and 11 are the lengths of the two prefixes.
    if (url.rfind("modbus-tcp://", 0) == 0)
        rest = url.substr(13);
    else if (url.rfind("modbus-rtu:", 0) == 0) {
        s.tcp = false;
        rest = url.substr(11);
    } else
        return bad("expected modbus-tcp://HOST[:PORT][?unit=N] or modbus-rtu:DEVICE[?baud=B&parity=N|E|O&unit=N]");
    // The query is cut off first, so the host, port or device never includes it.
    if (auto q = rest.find('?'); q != std::string_view::npos) {
        query = rest.substr(q + 1);
        rest = rest.substr(0, q);
    }
    if (s.tcp) {
        // [v6]:port, host:port or host.
        std::string_view host = rest, port;
        bool portGiven = false;
        // A bracketed host keeps its colons: "[::1]:1502" gives host ::1 and port 1502.
        if (!rest.empty() && rest[0] == '[') {
            auto close = rest.find(']');
            if (close == std::string_view::npos)
                return bad("unclosed [");
            host = rest.substr(1, close - 1);
            if (close + 1 < rest.size()) {
                if (rest[close + 1] != ':')
                    return bad("expected :PORT after ]");
                port = rest.substr(close + 2);
                portGiven = true;
            }
        } else if (auto colon = rest.rfind(':'); colon != std::string_view::npos) {
            host = rest.substr(0, colon);
            port = rest.substr(colon + 1);
            portGiven = true;
        }
        if (host.empty())
            return bad("no host");
        s.host = host;
        if (portGiven && port.empty())
            return bad("empty port after \":\" (leave out \":PORT\" for 502)");
        if (portGiven && (!parseNumber(port, s.port) || s.port < 1 || s.port > 65535))
            return bad("port must be 1 to 65535");
    } else {
        if (rest.empty())
            return bad("no serial device");
        s.device = rest;
    }
    // Pairs split on '&'. A pair without '=' has an empty value, which fails any numeric key. A
    // key given twice keeps its last value. On a TCP link, baud and parity fall through to the
    // unknown setting.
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
            if (!parseNumber(value, s.baud))
                return bad("baud must be a number");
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
    // A rate the port cannot be set to would leave it at another without a word.
    const auto &rates = serialBaudRates();
    // Checked after the query, so a baud from either the project default or the link text is
    // tested.
    if (!s.tcp && std::find(rates.begin(), rates.end(), s.baud) == rates.end())
        return bad("a serial port cannot run at " + std::to_string(s.baud) + " baud; it runs at " +
                   serialBaudRatesText());
    // An RTU station is 1 to 247: 0 is broadcast, which nobody answers.
    if (!s.tcp && (s.unit < 1 || s.unit > 247))
        return bad("the station must be 1 to 247");
    return s;
}

// The constructor is private, so a master exists only through open, with its wire made and
// connected; a failed connect returns its status instead.
Result<std::unique_ptr<CModbusMaster>> CModbusMaster::open(const ModbusSettings &settings) {
    std::unique_ptr<CModbusMaster> m(new CModbusMaster(settings));
    m->wire_ = settings.tcp ? makeTcpWire(settings.host, settings.port, settings.timeoutMs)
                            : makeRtuWire(settings.device, settings.baud, settings.parity, settings.timeoutMs);
    if (Status st = m->connect(); !st)
        return st;
    return m;
}

CModbusMaster::~CModbusMaster() = default;

std::string CModbusMaster::describe() const { return describeModbus(settings_); }

std::string describeModbus(const ModbusSettings &s) {
    if (s.tcp) {
        // A host containing a colon is bracketed, as parseModbusUrl expects, so the text parses
        // back to the same settings.
        bool v6 = s.host.find(':') != std::string::npos;
        return "modbus-tcp://" + (v6 ? "[" + s.host + "]" : s.host) + ":" + std::to_string(s.port) +
               "?unit=" + std::to_string(s.unit);
    }
    return "modbus-rtu:" + s.device + "?baud=" + std::to_string(s.baud) + "&parity=" + std::string(1, s.parity) +
           "&unit=" + std::to_string(s.unit);
}

// A port or connection that was lost is opened again at the next request.
Status CModbusMaster::connect() {
    // An open wire is kept as is. Only a closed one is opened again, whether never opened or
    // closed by CModbusWire::lost, and a failure is recorded as a Disconnected fault naming this
    // link.
    if (wire_->isOpen())
        return Status::success();
    if (Status st = wire_->open(); !st) {
        fault_ = {LinkFaultKind::Disconnected, 0, describe(), st.message()};
        return Status::failure(linkFaultText(fault_));
    }
    return Status::success();
}

Status CModbusMaster::accepts(int encoding, bool isByte, int unitBytes) const {
    if (!isModbusArea(encoding))
        return Status::failure("encoding " + std::to_string(encoding) + " is no Modbus area (1 to 4)");
    auto area = static_cast<ModbusArea>(encoding);
    // A bit area passes only with isByte false; a register area passes only with isByte true and
    // unitBytes 2.
    if (isBitArea(area) == isByte || (isByte && unitBytes != 2))
        return Status::failure(modbusAreaName(area) + (isByte ? " holds bits" : " holds 16-bit registers"));
    return Status::success();
}

WireOutcome CModbusMaster::transact(ModbusArea area, int first, int count, const ModbusBytes &request) {
    // Counted before sending, so a request that fails or gets no answer still counts.
    ++requests_;
    WireOutcome out = wire_->transact(settings_.unit, request);
    for (std::string &text : wire_->takeNotices())
        notices_.push_back(range(area, first, count) + ": " + std::move(text));
    // Success leaves fault_ as it was; read and write clear it only once all their requests
    // succeed.
    if (out.kind != LinkFaultKind::None)
        fault_ = {out.kind, out.exception, range(area, first, count), out.reason};
    return out;
}

Status CModbusMaster::read(const std::vector<LinkUnit> &units, std::vector<std::uint16_t> &values) {
    // Every slot starts at 0. Units the plan leaves out (other areas, numbers outside 1 to 65536)
    // read as 0, as do units whose request was not reached before a failure.
    values.assign(units.size(), 0);
    if (Status st = connect(); !st)
        return st;
    bool first = true;
    for (const ModbusRequest &r : planModbusReads(units)) {
        // std::exchange returns the old flag, so betweenRequests runs between requests but not
        // before the first, and only when it is set.
        if (!std::exchange(first, false) && betweenRequests)
            betweenRequests();
        ModbusBytes request = modbusReadPdu(r);
        WireOutcome out = transact(r.area, r.first, r.count, request);
        if (out.kind != LinkFaultKind::None)
            return Status::failure(linkFaultText(fault_));
        std::vector<std::uint16_t> got = modbusAnswerValues(request, out.answer);
        // Every unit inside the request's range takes its value, so a unit listed twice gets the
        // value in both slots.
        for (std::size_t i = 0; i < units.size(); ++i) {
            const LinkUnit &u = units[i];
            if (u.encoding == static_cast<int>(r.area) && u.address >= r.first && u.address < r.first + r.count)
                values[i] = got[static_cast<std::size_t>(u.address - r.first)];
        }
    }
    fault_ = {};
    return Status::success();
}

Status CModbusMaster::write(LinkUnit first, const std::vector<std::uint16_t> &values) {
    auto count = static_cast<int>(values.size());
    auto area = static_cast<ModbusArea>(first.encoding);
    // refuse records a Refused fault, naming the range when the area is valid and only the address
    // otherwise.
    auto refuse = [&](const std::string &why) {
        fault_ = {LinkFaultKind::Refused, 0,
                  isModbusArea(first.encoding) ? range(area, first.address, count) : std::to_string(first.address),
                  why};
        return Status::failure(linkFaultText(fault_));
    };
    // Checked before anything reaches the wire.
    if (!isModbusArea(first.encoding) || !isWritableArea(area))
        return refuse("read-only area");
    // The last number must stay on the wire: a write of 10 values starting at 65530 ends at 65539
    // and is refused.
    if (count < 1 || first.address < kModbusFirstNumber || first.address + count - 1 > kModbusLastNumber)
        return refuse("outside the area");
    if (isBitArea(area))
        for (std::uint16_t v : values)
            if (v > 1)
                return refuse("a coil holds 0 or 1");
    if (Status st = connect(); !st)
        return st;
    // More than one request holds goes out in several, in order; the first
    // that fails ends the write.
    for (int done = 0; done < count;) {
        // A write of 300 registers goes out as 123, 123 and 54; parts already sent stay written
        // when a later one fails.
        int n = std::min(count - done, modbusWriteLimit(area));
        std::vector<std::uint16_t> part(values.begin() + done, values.begin() + done + n);
        if (transact(area, first.address + done, n, modbusWritePdu(area, first.address + done, part)).kind !=
            LinkFaultKind::None)
            return Status::failure(linkFaultText(fault_));
        done += n;
    }
    fault_ = {};
    return Status::success();
}

} // namespace grix
