#pragma once
// A link to the real controller under the simulator's controller memory. The
// panel's units are named as the comm device names them (the encoding of the
// variable and the address); the link turns them into requests on the wire.
#include "core/Result.h"

#include <compare>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace grix {

struct LinkUnit {
    int encoding = 0; // the variable's encoding address in the device library
    int address = 0;
    auto operator<=>(const LinkUnit &) const = default;
};

enum class LinkFaultKind { None, NoAnswer, BadCrc, Exception, Disconnected, Refused, BadAnswer };

struct LinkFault {
    LinkFaultKind kind = LinkFaultKind::None;
    int exception = 0;  // the controller's exception code
    std::string where;  // the addresses of the failed request, "4X100..4X109"
    std::string reason; // what the library said
    explicit operator bool() const { return kind != LinkFaultKind::None; }
    bool operator==(const LinkFault &) const = default;
};

// What the panel shows while the link is faulty: two lines, "通讯故障" and
// the cause ("无应答", "校验错误", "异常码 02", "连接断开", "拒绝写入", "应答错误":
// an answer that is not the request's).
std::vector<std::string> linkFaultPanelLines(const LinkFault &fault);
// The log's line: "4X100..4X109: 无应答 (Connection timed out)".
std::string linkFaultText(const LinkFault &fault);

class CControllerLink {
public:
    virtual ~CControllerLink() = default;

    // "modbus-tcp://127.0.0.1:1502?unit=1" as the link was opened.
    virtual std::string describe() const = 0;
    // Whether a variable can be reached through this link; the message names it.
    virtual Status accepts(int encoding, bool isByte, int unitBytes) const = 0;
    // Reads each unit (a bit as 0 or 1); values[i] belongs to units[i].
    virtual Status read(const std::vector<LinkUnit> &units, std::vector<std::uint16_t> &values) = 0;
    // Writes consecutive units from `first`: in one request where the
    // protocol allows, else in several, in order, each answer checked. A
    // read-only area, or a value its unit cannot hold, is refused and nothing
    // is sent.
    virtual Status write(LinkUnit first, const std::vector<std::uint16_t> &values) = 0;

    // The fault of the last read or write; none after a success.
    const LinkFault &fault() const { return fault_; }
    // What the link discarded since the last call (answers that were not the
    // request's, bytes on an idle line), for the log.
    std::vector<std::string> takeNotices() { return std::exchange(notices_, {}); }

    // Runs between the requests of one read: a write waiting for the wire
    // goes out there rather than behind the whole read.
    std::function<void()> betweenRequests;

protected:
    LinkFault fault_;
    std::vector<std::string> notices_;
};

} // namespace grix
