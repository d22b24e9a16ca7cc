#pragma once
// The open project follows its comm device when the device's record is
// changed in device.lib (renamed, or its variables edited): it is the same
// device, so nothing is thrown away that still fits it.
#include "core/libraries/Records.h"
#include "core/model/Project.h"

#include <string>
#include <vector>

namespace grix {

struct FollowResult {
    bool modified = false;            // the project's bytes changed
    std::vector<std::string> notices; // UTF-8: each setting that was emptied, and why
};

// Takes the new name, the integrated flag and the variable table. A table
// that is unchanged touches nothing else. Otherwise the organs and the
// settings register are re-pointed as after a device change, and the ration
// and alarm records are kept (byte for byte) while the variables they name
// are still at their places under the same names and still hold them; each
// record that no longer fits is emptied with a notice.
FollowResult followCommDevice(CProject &project, const CommDevice &device);

// After the active comm device changed: the passphrase register re-pointed
// to the new table, then every organ's references repaired and the ration
// and alarm records emptied (CProject::rebindAfterDeviceChange).
void rebindToNewDevice(CProject &project);

} // namespace grix
