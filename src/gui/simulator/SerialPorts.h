#pragma once
// The machine's real serial ports with what their USB adapters call
// themselves, for the choice of a port ("FT232R USB UART — /dev/ttyUSB0").
#include <QString>

#include <vector>

namespace grix::gui {

struct SerialPortEntry {
    QString path;        // "/dev/ttyUSB0"
    QString description; // "FT232R USB UART", or empty
    // How a list shows the port: the description, a dash, the path.
    QString label() const { return description.isEmpty() ? path : description + QStringLiteral(" — ") + path; }
};

// The ports the system knows now, by path; empty when there are none.
std::vector<SerialPortEntry> machineSerialPorts();

} // namespace grix::gui
