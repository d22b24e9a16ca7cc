/*
 * Lists every place a project reads or writes device addresses as AddressUse records. Organ uses
 * depend on the organ type and fields; settings uses come from the project, ration and alarm
 * settings records. projectAddressUses joins the organ uses, in picture and slot order, with the
 * settings uses, and proposedProjectSettings uses that list to find free addresses. The Safe count
 * helpers clamp stored counts before loops over pictures and organs, and the naming helpers turn
 * types, access modes and addresses into readable text.
 */
#include "core/insight/References.h"

#include "core/model/Organs.h"
#include "core/settings/AlarmSettings.h"
#include "core/settings/ProjectSettings.h"
#include "core/settings/RationSettings.h"
#include "core/text/Fields.h"
#include "core/text/Gbk.h"

#include <algorithm>
#include <set>

namespace grix {

namespace {

// Variable index at `position` of a list, or -1.
int listEntry(const std::vector<int> &list, int position) {
    // A stored position outside the list gives -1, which useAddressName later shows as "?"
    // followed by the number.
    if (position < 0 || position >= static_cast<int>(list.size()))
        return -1;
    return list[static_cast<std::size_t>(position)];
}

// The reference is one hex digit, the ordinal, at ref.pos, followed by four hex digits of address.
// addressWellFormed is false when those four characters are not all hex or fewer than four exist.
// The variable is chosen among ref.candidates by the ordinal.
AddressUse referenceUse(const CProject &project, std::string_view record, const VariableReference &ref, Access access,
                        int units) {
    AddressUse use;
    use.access = access;
    use.units = units;
    use.ordinal = hexField(record, ref.pos, 1);
    use.address = hexField(record, ref.pos + 1, 4);
    use.addressWellFormed = isHexText(field(record, ref.pos + 1, 4)) && field(record, ref.pos + 1, 4).size() == 4;
    use.variable = variableForOrdinal(project, ref.candidates, use.ordinal);
    return use;
}

AddressUse settingUse(int variable, int ordinal, int address, int units, Access access, const char *what) {
    AddressUse use;
    use.variable = variable;
    use.ordinal = ordinal;
    use.address = address;
    use.units = units;
    use.access = access;
    use.what = what;
    return use;
}

} // namespace

std::string addressName(const Variable &v, int address) { return displayText(alarmAddressText(v, address, 0)); }

// Any index outside 0..kMaxVariables-1, including -1 for an unknown variable, yields "?" and the
// decimal address.
std::string useAddressName(const CProject &project, const AddressUse &use) {
    if (use.variable < 0 || use.variable >= kMaxVariables)
        return "?" + std::to_string(use.address);
    return addressName(project.variables[static_cast<std::size_t>(use.variable)], use.address);
}

std::string organTypeName(int type) {
    static const char *const names[] = {"静态信息", "动态信息", "数据显示", "功能按键", "指示灯", "柱状图", "趋势图"};
    if (type < 0 || type >= kOrganTypeCount)
        return "?";
    return names[type];
}

// ReadWrite, and any value outside the listed enumerators, fall through to "读写".
std::string accessName(Access a) {
    switch (a) {
    case Access::Read:
        return "读";
    case Access::Write:
        return "写";
    case Access::ReadWrite:
        break;
    }
    return "读写";
}

std::vector<AddressUse> organAddressUses(const CProject &project, int picture, int slot, std::string_view record) {
    const int type = organType(record);
    std::vector<AddressUse> uses;
    // A negative type, i.e. an unknown organ, yields no uses.
    if (type < 0)
        return uses;
    const std::vector<VariableReference> refs = organReferences(static_cast<OrganType>(type));
    switch (static_cast<OrganType>(type)) {
    case OrganType::FunctionKey: {
        // Only the reference of the key's function is written; the other keeps
        // a stale value that the panel never touches.
        const int function = getField(record, functionKey::keyFunction);
        // Function 0 writes one unit through refs[0] and function 1 through refs[1]. Function 3
        // needs a ration settings record and uses its two blocks. Other functions add nothing.
        if (function == 0)
            uses.push_back(referenceUse(project, record, refs[0], Access::Write, 1));
        else if (function == 1)
            uses.push_back(referenceUse(project, record, refs[1], Access::Write, 1));
        else if (function == 3 && !project.rationSettings.empty()) {
            // Download copies the associated block into the corresponding
            // one; upload copies it back.
            const bool upload = getField(record, functionKey::rationDir) == 0;
            uses =
                rationBlockUses(project, upload ? Access::Write : Access::Read, upload ? Access::Read : Access::Write);
            for (AddressUse &use : uses)
                use.what = organTypeName(type) + (upload ? "(配方上传," : "(配方下传,") + use.what + ")";
        }
        break;
    }
    case OrganType::DataDisplay:
        // settable 1 makes the value read-write; a unitCount of 2 spans two units and any other
        // value one.
        uses.push_back(referenceUse(project, record, refs[0],
                                    getField(record, dataDisplay::settable) == 1 ? Access::ReadWrite : Access::Read,
                                    getField(record, dataDisplay::unitCount) == 2 ? 2 : 1));
        break;
    case OrganType::BarGraph:
    case OrganType::TrendGraph:
        uses.push_back(
            referenceUse(project, record, refs[0], Access::Read, getField(record, graph::unitCount) == 2 ? 2 : 1));
        break;
    default:
        // Every reference of the type is read, one unit each.
        for (const VariableReference &ref : refs)
            uses.push_back(referenceUse(project, record, ref, Access::Read, 1));
        break;
    }
    // Stamps picture, slot and type on each use. Ration uses keep their longer label, and all
    // others are named by their organ type.
    for (AddressUse &use : uses) {
        use.picture = picture;
        use.organ = slot;
        use.organType = type;
        if (!use.ration)
            use.what = organTypeName(type);
    }
    return uses;
}

std::vector<AddressUse> rationBlockUses(const CProject &project, Access linkedAccess, Access targetAccess) {
    const RationSettings r = parseRationSettings(project.rationSettings);
    const int linked = listEntry(rationLinkedVariables(project), r.linkedResource);
    const int target = listEntry(rationTargetVariables(project), r.targetResource);
    // Example: a ration length of 10 spans 10 units on a variable with unitBytes 1, or an unknown
    // one, and 5 on any other; lengths 0 and 1 still give 1.
    auto units = [&](int var) {
        if (var < 0 || project.variables[static_cast<std::size_t>(var)].unitBytes == 1)
            return std::max(r.rationLength, 1);
        return std::max(r.rationLength / 2, 1);
    };
    std::vector<AddressUse> uses = {
        settingUse(linked, r.linkedResource, r.linkedStart, units(linked), linkedAccess, "配方关联资源"),
        settingUse(target, r.targetResource, r.targetStart, units(target), targetAccess, "配方对应资源")};
    for (AddressUse &use : uses)
        use.ration = true;
    return uses;
}

// Each settings record adds uses only when present: the passphrase register is read, the picture
// register read-write, both ration blocks read-write, and the alarm list read over one unit per
// alarm text, at least 1.
std::vector<AddressUse> settingsAddressUses(const CProject &project) {
    std::vector<AddressUse> uses;
    if (!project.projectSettings.empty()) {
        const ProjectSettings s = parseProjectSettings(project.projectSettings);
        const std::vector<int> list = associationVariables(project);
        uses.push_back(
            settingUse(listEntry(list, s.passAssoc), s.passAssoc, s.passAddress, 1, Access::Read, "口令控制寄存器"));
        uses.push_back(settingUse(listEntry(list, s.picAssoc), s.picAssoc, s.picAddress, 1, Access::ReadWrite,
                                  "画面控制寄存器")); // the panel writes the picture it shows
    }
    if (!project.rationSettings.empty()) {
        std::vector<AddressUse> ration = rationBlockUses(project, Access::ReadWrite, Access::ReadWrite);
        uses.insert(uses.end(), ration.begin(), ration.end());
    }
    if (!project.alarmSettings.empty()) {
        const AlarmSettings a = parseAlarmSettings(project.alarmSettings);
        const int var = listEntry(alarmVariables(project), a.resource);
        uses.push_back(settingUse(var, a.resource, a.start, std::max(static_cast<int>(a.texts.size()), 1), Access::Read,
                                  "报警列表"));
    }
    return uses;
}

ProjectSettings proposedProjectSettings(const CProject &project) {
    ProjectSettings s = defaultProjectSettings(project);
    const std::vector<int> list = associationVariables(project);
    if (list.empty() || isSpecialDevice(project.deviceName))
        return s;
    const int var = list[static_cast<std::size_t>(s.passAssoc)];
    std::set<int> used;
    for (const AddressUse &use : projectAddressUses(project))
        if (use.variable == var)
            for (int u = 0; u < std::max(use.units, 1); ++u)
                used.insert(use.address + u);
    const Variable &v = project.variables[static_cast<std::size_t>(var)];
    std::vector<int> free;
    // Counting in long long makes a range ending at the top of the int range stop the loop instead
    // of overflowing.
    for (long long a = v.start; a <= v.end && free.size() < 2; ++a)
        if (!used.count(static_cast<int>(a)))
            free.push_back(static_cast<int>(a));
    if (free.size() == 2) {
        s.passAddress = free[0];
        s.picAssoc = s.passAssoc;
        s.picAddress = free[1];
    }
    return s;
}

// The result lies between 0 and the smaller of kMaxPictures and the number of stored picture slot
// arrays.
int pictureCountSafe(const CProject &project) {
    return std::clamp(project.pictureCount, 0, std::min(kMaxPictures, static_cast<int>(project.organs.size())));
}

// Yields 0 for a number outside 1..pictureCountSafe; otherwise the stored count clamped to
// 0..kMaxOrgans.
int pictureOrganCountSafe(const CProject &project, int number) {
    if (number < 1 || number > pictureCountSafe(project))
        return 0;
    return std::clamp(project.pictureOrganCount(number), 0, kMaxOrgans);
}

// Slot 0, the picture header, is skipped.
std::vector<AddressUse> projectAddressUses(const CProject &project) {
    std::vector<AddressUse> uses;
    for (int p = 1; p <= pictureCountSafe(project); ++p) {
        const PictureSlots &slots = project.organs[static_cast<std::size_t>(p - 1)];
        for (int k = 1; k <= pictureOrganCountSafe(project, p); ++k) {
            std::vector<AddressUse> more = organAddressUses(project, p, k, slots[static_cast<std::size_t>(k)]);
            uses.insert(uses.end(), more.begin(), more.end());
        }
    }
    std::vector<AddressUse> settings = settingsAddressUses(project);
    uses.insert(uses.end(), settings.begin(), settings.end());
    return uses;
}

std::string displayText(std::string_view gbkText) { return gbkToUtf8Lossy(gbkText); }

} // namespace grix
