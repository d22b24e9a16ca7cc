/*
 * Turns a LinkFault into the panel's two lines and the log's one-line text, which share the same
 * cause wording.
 */
#include "core/link/ControllerLink.h"

#include <cstdio>

namespace grix {

std::vector<std::string> linkFaultPanelLines(const LinkFault &fault) {
    std::string cause;
    switch (fault.kind) {
    case LinkFaultKind::None:
        return {};
    case LinkFaultKind::NoAnswer:
        cause = "无应答";
        break;
    case LinkFaultKind::BadCrc:
        cause = "校验错误";
        break;
    case LinkFaultKind::Exception: {
        char code[8];
        // The low byte of the exception code as two uppercase hex digits: 2 gives "02", 0x1AB
        // gives "AB".
        std::snprintf(code, sizeof code, "%02X", static_cast<unsigned>(fault.exception) & 0xFF);
        cause = std::string("异常码 ") + code;
        break;
    }
    case LinkFaultKind::Disconnected:
        cause = "连接断开";
        break;
    case LinkFaultKind::Refused:
        cause = "拒绝写入";
        break;
    case LinkFaultKind::BadAnswer:
        cause = "应答错误";
        break;
    }
    return {"通讯故障", cause};
}

std::string linkFaultText(const LinkFault &fault) {
    if (!fault)
        return {};
    // Any fault other than None yields two lines, so lines[1] is the cause; with no where and no
    // reason the text is the cause alone.
    auto lines = linkFaultPanelLines(fault);
    return (fault.where.empty() ? "" : fault.where + ": ") + lines[1] +
           (fault.reason.empty() ? "" : " (" + fault.reason + ")");
}

} // namespace grix
