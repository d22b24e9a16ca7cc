#pragma once
// The project settings record (21 characters): initial picture, panel
// passphrase, screen saver and the two control registers.
#include "core/model/Project.h"
#include "core/text/Filters.h"

#include <string>
#include <string_view>
#include <vector>

namespace grix {

constexpr int kNoPassphrase = 0xFFFF;
constexpr std::size_t kProjectSettingsLength = 21;

struct ProjectSettings {
    int initialPicture = 1;
    int panelPassphrase = kNoPassphrase; // 1..9999, or kNoPassphrase
    int saverDelay = 0;                  // index into saverDelayNames()
    int saverMode = 1;                   // 0 show a picture, 1 backlight off
    int saverPicture = 1;
    int passAssoc = 0; // position in the association list
    int passAddress = 0;
    int picAssoc = 0;
    int picAddress = 0;
    bool operator==(const ProjectSettings &) const = default;
};

// Fields of a stored record; fields beyond a short record read as 0.
ProjectSettings parseProjectSettings(std::string_view record);
std::string formatProjectSettings(const ProjectSettings &s);

// "无", "一分钟", "五分钟", "十分钟", "三十分钟", "一小时" (UTF-8).
const std::vector<std::string> &saverDelayNames();

// A device named exactly "一体化机" or starting with "ZUNTE" (GBK name).
bool isSpecialDevice(std::string_view deviceName);

// The association list: read/write byte variables, in table order (indexes
// into project.variables). Positions stored in the record count in this list,
// and the compiler decodes both registers over it.
std::vector<int> associationVariables(const CProject &project);

// What the dialog proposes for a project without a record.
ProjectSettings defaultProjectSettings(const CProject &project);

// Filters of the dialog's fields.
FilterResult filterPictureNumber(const std::string &previous, const std::string &typed);
FilterResult filterPassphrase(const std::string &typed);
// Address of the register at association position `assoc`.
FilterResult filterRegisterAddress(const CProject &project, int assoc, const std::string &previous,
                                   const std::string &typed);
// Passphrase text of the dialog <-> record value (empty <-> kNoPassphrase).
int passphraseValue(const std::string &text);
std::string passphraseText(int value);

// "确定": the record to store when it differs from the stored one (or none is
// stored); returns false when nothing changes.
bool storeProjectSettings(CProject &project, const ProjectSettings &s);

// After a comm device change: re-points the passphrase register of a
// non-empty record to a read/write byte variable with more than one address.
// Returns whether the record changed.
bool repointProjectSettings(CProject &project);

} // namespace grix
