/*
 * Converts the 21-character project settings record to and from ProjectSettings, and provides the
 * dialog's defaults and input filters. It also keeps the record usable after a device change. Both
 * control registers are stored as a position in the association list (read/write byte variables)
 * plus an address, so any change to the variable table can leave them pointing elsewhere.
 * repointProjectSettings repairs the passphrase register in place with getField and setField,
 * touching no other field.
 */
#include "core/settings/ProjectSettings.h"

#include "core/model/Organs.h"
#include "core/settings/RecordFields.h"
#include "core/text/Gbk.h"

namespace grix {

namespace {

// These are named separately because repointProjectSettings reads and writes these two fields
// directly in the stored text.
inline constexpr OrganField fPassAssoc{11, 1};
inline constexpr OrganField fPassAddress{12, 4};

using F = RecordField<ProjectSettings>;
// The positions and widths cover the record end to end: the last field starts at 17 and takes 4,
// giving 21 characters.
constexpr std::array kFields{
    F{{0, 2}, &ProjectSettings::initialPicture},    F{{2, 4}, &ProjectSettings::panelPassphrase},
    F{{6, 2}, &ProjectSettings::saverDelay},        F{{8, 1}, &ProjectSettings::saverMode},
    F{{9, 2}, &ProjectSettings::saverPicture},      F{fPassAssoc, &ProjectSettings::passAssoc},
    F{fPassAddress, &ProjectSettings::passAddress}, F{{16, 1}, &ProjectSettings::picAssoc},
    F{{17, 4}, &ProjectSettings::picAddress},
};

constexpr int kSpecialPassAddress = 6998;
constexpr int kSpecialPicAddress = 6999;

// Maps a list position to its variable, or to nullptr when the position is outside the list.
const Variable *associationVariable(const CProject &project, int assoc) {
    const std::vector<int> list = associationVariables(project);
    if (assoc < 0 || assoc >= static_cast<int>(list.size()))
        return nullptr;
    return &project.variables[static_cast<std::size_t>(list[static_cast<std::size_t>(assoc)])];
}

} // namespace

ProjectSettings parseProjectSettings(std::string_view r) {
    ProjectSettings s;
    parseRecordFields(r, kFields, s);
    return s;
}

std::string formatProjectSettings(const ProjectSettings &s) { return formatRecordFields(s, kFields); }

const std::vector<std::string> &saverDelayNames() {
    static const std::vector<std::string> names{"无", "一分钟", "五分钟", "十分钟", "三十分钟", "一小时"};
    return names;
}

bool isSpecialDevice(std::string_view deviceName) {
    // The name is compared as GBK bytes, so the literal is converted first. A name shorter than
    // five bytes simply fails the prefix test.
    return deviceName == gbk("一体化机") || deviceName.substr(0, 5) == "ZUNTE";
}

std::vector<int> associationVariables(const CProject &project) {
    return candidateVariables(project, {kByteVariable, true});
}

ProjectSettings defaultProjectSettings(const CProject &project) {
    ProjectSettings s;
    if (const Variable *v = associationVariable(project, 0)) {
        s.passAddress = s.picAddress = v->start;
        // The fixed pair is used only when the first association variable spans both addresses;
        // otherwise both registers stay at its start.
        if (isSpecialDevice(project.deviceName) && v->start <= kSpecialPassAddress && v->end >= kSpecialPicAddress) {
            s.passAddress = kSpecialPassAddress;
            s.picAddress = kSpecialPicAddress;
        }
    }
    return s;
}

FilterResult filterPictureNumber(const std::string &previous, const std::string &typed) {
    return filterNumber(previous, typed, 1, 1, 255, 3);
}

FilterResult filterPassphrase(const std::string &typed) {
    std::string text = typed;
    // Everything from the first non-digit on is dropped, then up to four leading zeros, then
    // anything past four digits. Example: "00123x9" becomes "123", and "00000" becomes "0".
    const std::size_t bad = text.find_first_not_of("0123456789");
    if (bad != std::string::npos)
        text.erase(bad);
    std::size_t zeros = 0;
    while (zeros < text.size() && zeros < 4 && text[zeros] == '0')
        ++zeros;
    text.erase(0, zeros);
    if (text.size() > 4)
        text.erase(4);
    const bool changed = text != typed;
    // The third member is 4 only when the text was altered.
    return {text, changed, changed ? 4 : -1};
}

FilterResult filterRegisterAddress(const CProject &project, int assoc, const std::string &previous,
                                   const std::string &typed) {
    const Variable *v = associationVariable(project, assoc);
    if (!v)
        return filterNumber(previous, typed, 0, 0, 0xFFFF, 4);
    return filterNumber(previous, typed, v->start, v->start, v->end, 4);
}

int passphraseValue(const std::string &text) {
    long long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            break;
        // The value is capped at every step, so long input cannot overflow. "12345" reads as 9999,
        // and "12a5" stops at the letter and reads as 12.
        value = std::min<long long>(value * 10 + (c - '0'), 9999);
    }
    // No digits, or only zeros: no passphrase (the panel takes 1 to 9999).
    return value == 0 ? kNoPassphrase : static_cast<int>(value);
}

std::string passphraseText(int value) {
    if (value == kNoPassphrase || value <= 0)
        return {};
    return std::to_string(value);
}

bool storeProjectSettings(CProject &project, const ProjectSettings &s) {
    // A project with no record always gets one written; an existing record is rewritten only when
    // its parsed fields differ from s.
    if (!project.projectSettings.empty() && parseProjectSettings(project.projectSettings) == s)
        return false;
    project.projectSettings = formatProjectSettings(s);
    return true;
}

bool repointProjectSettings(CProject &project) {
    if (project.projectSettings.empty())
        return false;
    const std::vector<int> list = associationVariables(project);
    // A variable with a single address cannot hold the register.
    auto eligible = [&](int index) {
        const Variable &v = project.variables[static_cast<std::size_t>(index)];
        return v.start != v.end;
    };
    int firstEligible = -1;
    for (std::size_t i = 0; i < list.size() && firstEligible < 0; ++i)
        if (eligible(list[i]))
            firstEligible = static_cast<int>(i);
    if (firstEligible < 0)
        return false;
    const std::string before = project.projectSettings;
    std::string &r = project.projectSettings;
    const int assoc = getField(r, fPassAssoc);
    // A stored position on an eligible variable is kept, and only the address is checked. The
    // address must lie in start..end−1, so with start 0 and end 99, an address of 99 is reset to
    // 0.
    if (assoc < static_cast<int>(list.size()) && eligible(list[static_cast<std::size_t>(assoc)])) {
        const Variable &v = project.variables[static_cast<std::size_t>(list[static_cast<std::size_t>(assoc)])];
        const int address = getField(r, fPassAddress);
        if (address > v.end - 1 || address < v.start)
            setField(r, fPassAddress, v.start);
    } else {
        const Variable &v = project.variables[static_cast<std::size_t>(list[static_cast<std::size_t>(firstEligible)])];
        setField(r, fPassAssoc, firstEligible);
        setField(r, fPassAddress, v.start);
    }
    // Comparing with the copy means that setting a field to the value it already had reports no
    // change.
    return r != before;
}

} // namespace grix
