#pragma once
// The controller addresses a project uses, resolved against its comm device:
// every variable reference of every organ, and the registers and bit runs of
// the project, ration and alarm settings. Lint, cross-reference, diff and the
// report all read addresses through here.
#include "core/model/Project.h"
#include "core/settings/ProjectSettings.h"

#include <string>
#include <string_view>
#include <vector>

namespace grix {

enum class Access { Read, Write, ReadWrite };

// One use of a controller address.
struct AddressUse {
    int picture = 0;    // 1-based; 0 for the project's settings
    int organ = 0;      // 1-based slot; 0 for the project's settings
    int organType = -1; // 0..6, or -1 for a setting
    std::string what;   // UTF-8: "数据显示", "报警列表", "配方关联资源" ...
    Access access = Access::Read;
    int variable = -1; // index into project.variables; -1 when the ordinal names none
    int ordinal = 0;
    int address = 0;
    int units = 1; // consecutive units (data displays and graphs of two units, alarm runs, ration blocks)
    bool addressWellFormed = true; // the address field holds four hex digits
    bool ration = false;           // a ration block (settings, or the block a ration key copies)
};

// "D100", "M5", "X17": the variable's name and the address in its radix (the
// variable "M8" with three decimal digits). UTF-8.
std::string addressName(const Variable &v, int address);
// The address of a use as the device names it, or "?" + the raw address when
// its ordinal names no variable.
std::string useAddressName(const CProject &project, const AddressUse &use);

// UTF-8 name of an organ type: "静态信息", "动态信息", "数据显示", "功能按键",
// "指示灯", "柱状图", "趋势图"; "?" for an unknown type.
std::string organTypeName(int type);
std::string accessName(Access a); // "读", "写", "读写"

// The references one organ record uses, with what the organ does with them:
// a function key writes its coil (set coil) or its register (set register),
// a ration key reads one ration block and writes the other, a settable data
// display reads and writes, everything else reads. References
// that the organ's function does not use are left out.
std::vector<AddressUse> organAddressUses(const CProject &project, int picture, int slot, std::string_view record);
// The registers of the project settings, ration and alarm records (empty
// records use nothing).
std::vector<AddressUse> settingsAddressUses(const CProject &project);
// The ration's two blocks (the settings must not be empty), accessed as given.
std::vector<AddressUse> rationBlockUses(const CProject &project, Access linkedAccess, Access targetAccess);
// Every use of the project: pictures in order, then the settings.
std::vector<AddressUse> projectAddressUses(const CProject &project);

// Organ count of picture `number` (1-based) clamped to the slots that exist.
int pictureOrganCountSafe(const CProject &project, int number);
int pictureCountSafe(const CProject &project);

// What 工程设定 proposes for a project that has no 工程设置 yet: the
// defaults, with the passphrase and picture registers on the first two
// addresses of the first association variable that nothing of the project
// uses (organs, alarm bits, ration blocks). A device whose panel has fixed
// control registers keeps them.
ProjectSettings proposedProjectSettings(const CProject &project);
// GBK field text of a record as UTF-8 for display (undecodable bytes as U+FFFD).
std::string displayText(std::string_view gbk);

} // namespace grix
