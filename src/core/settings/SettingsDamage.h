#pragma once
// Ration and alarm records that do not parse. Their readers are lenient (a
// damaged field reads as 0, a text running past the end is left out), so a
// damaged record is found here, told when the project opens, and otherwise
// kept byte for byte until the person edits the setting.
#include "core/model/Project.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace grix {

// Position (0-based, in bytes) of the first byte from which the record does
// not parse; nothing for a sound or empty record.
std::optional<std::size_t> rationRecordDamage(std::string_view record);
std::optional<std::size_t> alarmRecordDamage(std::string_view record);

// One UTF-8 message per damaged record of the project, naming the record and
// the character (1-based) from which it cannot be read.
std::vector<std::string> damagedSettingsNotices(const CProject &project);

} // namespace grix
