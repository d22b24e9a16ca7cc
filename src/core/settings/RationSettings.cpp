/*
 * Converts the 14-character ration record to and from RationSettings and checks it against the
 * project's variable table. The linked resource is a position among all byte variables, and the
 * target resource a position among the read/write ones. Each is resolved through its own list
 * before being checked. checkRationFit tests linked and then target, returning the first failure;
 * both the dialog and DeviceFollow use it.
 */
#include "core/settings/RationSettings.h"

#include "core/model/Organs.h"
#include "core/settings/RecordFields.h"

namespace grix {

namespace {

using F = RecordField<RationSettings>;
// The last field starts at 10 and takes 4, so the record is 14 characters long.
constexpr std::array kFields{
    F{{0, 4}, &RationSettings::rationLength}, F{{4, 1}, &RationSettings::linkedResource},
    F{{5, 4}, &RationSettings::linkedStart},  F{{9, 1}, &RationSettings::targetResource},
    F{{10, 4}, &RationSettings::targetStart},
};

const Variable *listVariable(const CProject &project, const std::vector<int> &list, int position) {
    if (position < 0 || position >= static_cast<int>(list.size()))
        return nullptr;
    return &project.variables[static_cast<std::size_t>(list[static_cast<std::size_t>(position)])];
}

// One resource of the fit check; the failure carries `oddMessage` or
// `beyondMessage`.
Status checkResource(const Variable *v, int start, int length, const char *oddMessage, const char *beyondMessage) {
    // A resource that is not in its list fails with the out-of-range message.
    if (!v)
        return Status::failure(beyondMessage);
    int units = length;
    // For a variable whose unit is not one byte, the length counts bytes and is halved into units,
    // so it must be even.
    if (v->unitBytes != 1) {
        if (length % 2 != 0)
            return Status::failure(oddMessage);
        units = length / 2;
    }
    // The sum is widened so that start plus units cannot overflow. Example: start 10 and length 6
    // on a two-byte variable give 3 units and 13, which passes only when end is at least 13.
    if (static_cast<long long>(start) + units > v->end)
        return Status::failure(beyondMessage);
    return Status::success();
}

} // namespace

RationSettings parseRationSettings(std::string_view r) {
    RationSettings s;
    parseRecordFields(r, kFields, s);
    return s;
}

std::string formatRationSettings(const RationSettings &s) { return formatRecordFields(s, kFields); }

std::vector<int> rationLinkedVariables(const CProject &project) {
    return candidateVariables(project, {kByteVariable, false});
}

std::vector<int> rationTargetVariables(const CProject &project) {
    return candidateVariables(project, {kByteVariable, true});
}

RationSettings defaultRationSettings(const CProject &project) {
    RationSettings s;
    const std::vector<int> targets = rationTargetVariables(project);
    // Without read/write byte variables, only the two starts are set, from the first byte
    // variable; both resources stay 0.
    if (targets.empty()) {
        if (const Variable *v = listVariable(project, rationLinkedVariables(project), 0))
            s.linkedStart = s.targetStart = v->start;
        return s;
    }
    // The linked resource becomes the first target variable's position among all byte variables,
    // so both resources name the same variable. targetResource stays 0, which is that variable's
    // position in the target list.
    s.linkedResource = ordinalOfVariable(project, {kByteVariable, false}, targets[0]);
    s.linkedStart = s.targetStart = project.variables[static_cast<std::size_t>(targets[0])].start;
    return s;
}

FilterResult filterRationAddress(const Variable &v, const std::string &previous, const std::string &typed) {
    return filterNumber(previous, typed, v.start, v.start, v.end, 4);
}

FilterResult filterRationLength(const std::string &previous, const std::string &typed) {
    return filterNumber(previous, typed, 0, 0, kMaxRationLength, 5);
}

Status checkRationFit(const CProject &project, const RationSettings &s) {
    const Variable *linked = listVariable(project, rationLinkedVariables(project), s.linkedResource);
    if (Status st = checkResource(linked, s.linkedStart, s.rationLength, "关联资源为2字节单位,配方长度必须为偶数!",
                                  "配方长度超出关联资源地址范围!");
        !st)
        return st;
    const Variable *target = listVariable(project, rationTargetVariables(project), s.targetResource);
    return checkResource(target, s.targetStart, s.rationLength, "对应资源为2字节单位,配方长度必须为偶数!",
                         "配方长度超出对应资源地址范围!");
}

bool storeRationSettings(CProject &project, const RationSettings &s) {
    // An empty stored record is always replaced; otherwise the record is written only when its
    // parsed fields differ from s.
    if (!project.rationSettings.empty() && parseRationSettings(project.rationSettings) == s)
        return false;
    project.rationSettings = formatRationSettings(s);
    return true;
}

} // namespace grix
