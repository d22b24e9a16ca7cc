#include "core/settings/RationSettings.h"

#include "core/model/Organs.h"

namespace grix {

namespace {

inline constexpr OrganField fLength{0, 4};
inline constexpr OrganField fLinked{4, 1};
inline constexpr OrganField fLinkedStart{5, 4};
inline constexpr OrganField fTarget{9, 1};
inline constexpr OrganField fTargetStart{10, 4};

const Variable *listVariable(const CProject &project, const std::vector<int> &list, int position) {
    if (position < 0 || position >= static_cast<int>(list.size()))
        return nullptr;
    return &project.variables[static_cast<std::size_t>(list[static_cast<std::size_t>(position)])];
}

// One resource of the fit check; the failure carries `oddMessage` or
// `beyondMessage`.
Status checkResource(const Variable *v, int start, int length, const char *oddMessage, const char *beyondMessage) {
    if (!v)
        return Status::failure(beyondMessage);
    int units = length;
    if (v->unitBytes != 1) {
        if (length % 2 != 0)
            return Status::failure(oddMessage);
        units = length / 2;
    }
    if (static_cast<long long>(start) + units > v->end)
        return Status::failure(beyondMessage);
    return Status::success();
}

} // namespace

RationSettings parseRationSettings(std::string_view r) {
    RationSettings s;
    s.rationLength = getField(r, fLength);
    s.linkedResource = getField(r, fLinked);
    s.linkedStart = getField(r, fLinkedStart);
    s.targetResource = getField(r, fTarget);
    s.targetStart = getField(r, fTargetStart);
    return s;
}

std::string formatRationSettings(const RationSettings &s) {
    std::string r;
    setField(r, fLength, s.rationLength);
    setField(r, fLinked, s.linkedResource);
    setField(r, fLinkedStart, s.linkedStart);
    setField(r, fTarget, s.targetResource);
    setField(r, fTargetStart, s.targetStart);
    return r;
}

std::vector<int> rationLinkedVariables(const CProject &project) {
    return candidateVariables(project, {kByteVariable, false});
}

std::vector<int> rationTargetVariables(const CProject &project) {
    return candidateVariables(project, {kByteVariable, true});
}

RationSettings defaultRationSettings(const CProject &project) {
    RationSettings s;
    const std::vector<int> targets = rationTargetVariables(project);
    if (targets.empty()) {
        if (const Variable *v = listVariable(project, rationLinkedVariables(project), 0))
            s.linkedStart = s.targetStart = v->start;
        return s;
    }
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
    if (!project.rationSettings.empty() && parseRationSettings(project.rationSettings) == s)
        return false;
    project.rationSettings = formatRationSettings(s);
    return true;
}

} // namespace grix
