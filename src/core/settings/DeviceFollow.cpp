/*
 * Makes the open project take over a changed comm device while keeping what still fits.
 * followCommDevice copies the project and activates the device. When the variable table differs,
 * it runs rebindToNewDevice, which re-points the settings register and lets CProject empty the
 * ration and alarm records. Each record that was non-empty before is then checked against the new
 * table by rationMisfit or alarmMisfit. It is either restored from the copy or left empty with a
 * UTF-8 notice.
 */
#include "core/settings/DeviceFollow.h"

#include "core/model/Activation.h"
#include "core/settings/AlarmSettings.h"
#include "core/settings/ProjectSettings.h"
#include "core/settings/RationSettings.h"
#include "core/text/Gbk.h"

#include <algorithm>
#include <tuple>

namespace grix {

namespace {

// These are the fields compared between tables; a change to any of them counts as a new table.
auto fieldsOf(const Variable &v) {
    return std::tie(v.name, v.kind, v.radix, v.readOnly, v.multiSelect, v.unitBytes, v.start, v.end, v.encoding,
                    v.lower, v.upper);
}

bool sameTable(const CProject &a, const CProject &b) {
    // Tables with different counts never match; otherwise the loop compares at most kMaxVariables
    // entries.
    if (a.varCount != b.varCount)
        return false;
    for (int i = 0; i < a.varCount && i < kMaxVariables; ++i)
        if (fieldsOf(a.variables[static_cast<std::size_t>(i)]) != fieldsOf(b.variables[static_cast<std::size_t>(i)]))
            return false;
    return true;
}

// Name of the variable at `position` of a list, empty when there is none.
std::string nameAt(const CProject &project, const std::vector<int> &list, int position) {
    if (position < 0 || position >= static_cast<int>(list.size()))
        return {};
    return project.variables[static_cast<std::size_t>(list[static_cast<std::size_t>(position)])].name;
}

std::string missingVariable(const char *setting, const std::string &variable, const std::string &device) {
    return std::string(setting) + "已清除: 它所用的变量 " + gbkToUtf8Lossy(variable) + " 已不在通讯设备 " +
           gbkToUtf8Lossy(device) + " 中。";
}

// Why the ration record no longer fits the new table; empty when it does.
std::string rationMisfit(const CProject &before, const CProject &after) {
    // The record is read from the copy taken before the change, because the project's own record
    // has already been emptied.
    const RationSettings s = parseRationSettings(before.rationSettings);
    using List = std::vector<int> (*)(const CProject &);
    for (auto [list, position] : {std::pair<List, int>{rationLinkedVariables, s.linkedResource},
                                  std::pair<List, int>{rationTargetVariables, s.targetResource}}) {
        const std::string name = nameAt(before, list(before), position);
        // Each resource must still be at the same list position under the same name. An empty name
        // before the change means it named nothing, and that is reported too.
        if (name.empty() || nameAt(after, list(after), position) != name)
            return missingVariable("配方设定", name, after.deviceName);
    }
    // Once both resources are found, the length and the starts must also fit the new table, using
    // the dialog's own check.
    if (Status fit = checkRationFit(after, s); !fit)
        return "配方设定已清除: " + fit.message();
    return {};
}

std::string alarmMisfit(const CProject &before, const CProject &after) {
    const AlarmSettings s = parseAlarmSettings(before.alarmSettings);
    const std::string name = nameAt(before, alarmVariables(before), s.resource);
    if (name.empty() || nameAt(after, alarmVariables(after), s.resource) != name)
        return missingVariable("报警列表设定", name, after.deviceName);
    // The name check above ensures a variable exists at this position, so the pointer is not null.
    const Variable &v = *alarmVariable(after, s);
    // This is the last bit used: start 5 with three messages gives 7, and no messages gives the
    // start itself.
    const int last = s.start + std::max(0, static_cast<int>(s.texts.size()) - 1);
    if (s.start < v.start || last > v.end)
        return "报警列表设定已清除: 报警地址超出位变量 " + gbkToUtf8Lossy(name) + " 的地址范围。";
    return {};
}

} // namespace

void rebindToNewDevice(CProject &project) {
    if (!project.projectSettings.empty())
        repointProjectSettings(project);
    project.rebindAfterDeviceChange();
}

FollowResult followCommDevice(CProject &project, const CommDevice &device) {
    FollowResult result;
    // The copy keeps the old table and records for the comparison and for restoring below.
    const CProject before = project;
    activateCommDevice(project, device);
    project.deviceName = device.name;
    project.integrated = device.integrated ? 1 : 0;
    // This is set before the table test, so a pure rename or flag change is still reported when
    // the table is unchanged.
    result.modified = project.deviceName != before.deviceName || project.integrated != before.integrated;
    if (sameTable(before, project))
        return result;

    // This must run before the loop, because the loop restores records that rebinding has just
    // emptied.
    rebindToNewDevice(project); // empties the ration and alarm records
    result.modified = true;
    using Misfit = std::string (*)(const CProject &, const CProject &);
    for (auto [record, misfit] : {std::pair<std::string CProject::*, Misfit>{&CProject::rationSettings, rationMisfit},
                                  std::pair<std::string CProject::*, Misfit>{&CProject::alarmSettings, alarmMisfit}}) {
        // A record that was empty before needs neither a check nor a notice.
        if ((before.*record).empty())
            continue;
        const std::string why = misfit(before, project);
        if (why.empty())
            project.*record = before.*record;
        else
            result.notices.push_back(why);
    }
    return result;
}

} // namespace grix
