/*
 * Lists the machine's serial ports through libserialport and turns each into a path and an
 * optional description, sorted by path. The port list from libserialport is freed before sorting,
 * once every entry has been copied into Qt strings.
 */
#include "gui/simulator/SerialPorts.h"

#include <libserialport.h>

#include <algorithm>

namespace grix::gui {

std::vector<SerialPortEntry> machineSerialPorts() {
    std::vector<SerialPortEntry> out;
    sp_port **ports = nullptr;
    // A failed listing gives the same empty result as a machine with no ports.
    if (sp_list_ports(&ports) != SP_OK)
        return out;
    for (sp_port **p = ports; *p; ++p) {
        SerialPortEntry e;
        e.path = QString::fromLocal8Bit(sp_get_port_name(*p));
        // A USB adapter names its product; other ports keep the system's description.
        const char *product = sp_get_port_transport(*p) == SP_TRANSPORT_USB ? sp_get_port_usb_product(*p) : nullptr;
        const char *description = product ? product : sp_get_port_description(*p);
        // A description equal to the path adds nothing, so it stays empty and the label shows the
        // path alone.
        if (description && e.path != QString::fromLocal8Bit(description))
            e.description = QString::fromLocal8Bit(description);
        out.push_back(e);
    }
    sp_free_port_list(ports);
    std::sort(out.begin(), out.end(), [](const auto &a, const auto &b) { return a.path < b.path; });
    return out;
}

} // namespace grix::gui
