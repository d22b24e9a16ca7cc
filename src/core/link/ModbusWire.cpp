/*
 * Closes the line's descriptor, leaving -1 so isOpen is false, and reports a lost line as
 * Disconnected.
 */
#include "core/link/ModbusWire.h"

#include <unistd.h>

namespace grix {

void CModbusWire::close() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

WireOutcome CModbusWire::lost(std::string why) {
    close();
    return {LinkFaultKind::Disconnected, 0, std::move(why), {}};
}

} // namespace grix
