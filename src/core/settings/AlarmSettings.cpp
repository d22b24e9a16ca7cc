/*
 * Reads and writes the alarm record and applies the dialog's edits to an AlarmSettings value. A
 * record is a fixed head of numeric fields followed by the messages, each one a two-character
 * length and then its GBK bytes. Parse and format are the two directions, and storeAlarmSettings
 * puts the formatted text into the project. The bit variable is found from the resource position
 * among the bit variables. Its start and end bound the start address and the number of messages,
 * which chooseAlarmResource, setAlarmStart and editAlarmText keep within those bounds.
 */
#include "core/settings/AlarmSettings.h"

#include "core/settings/ProjectSettings.h"
#include "core/settings/RecordFields.h"

#include "core/model/Organs.h"
#include "core/text/Fields.h"
#include "core/text/Gbk.h"

#include <algorithm>

namespace grix {

namespace {

// The message count sits in the first two characters and is kept out of kFields, because parse
// clamps it and format writes it after the other fields.
inline constexpr OrganField fCount{0, 2};
using F = RecordField<AlarmSettings>;
constexpr std::array kFields{
    F{{2, 1}, &AlarmSettings::resource}, F{{3, 4}, &AlarmSettings::start},   F{{7, 2}, &AlarmSettings::font},
    F{{9, 2}, &AlarmSettings::width},    F{{11, 2}, &AlarmSettings::height},
};
// The head ends where height's two characters end (11 + 2), so the first length prefix starts
// here.
constexpr std::size_t kTextsPos = 13;
constexpr int kSpecialAlarmStart = 960;

} // namespace

AlarmSettings parseAlarmSettings(std::string_view r) {
    AlarmSettings s;
    // Clamping bounds the loop: a count field above 16 still reads at most 16 messages.
    const int count = std::clamp(getField(r, fCount), 0, kMaxAlarms);
    parseRecordFields(r, kFields, s);
    std::size_t pos = kTextsPos;
    for (int i = 0; i < count; ++i) {
        // Example: "03abc" at position 13 gives len 3, the message "abc", and the next prefix at
        // 18. A negative result is taken as 0.
        const auto len = static_cast<std::size_t>(std::max(0, hexField(r, pos, 2)));
        if (pos + 2 + len > r.size())
            break; // a text running past the end is dropped with the ones after it
        s.texts.emplace_back(r.substr(pos + 2, len));
        pos += 2 + len;
    }
    return s;
}

std::string formatAlarmSettings(const AlarmSettings &s) {
    const int count = std::min(static_cast<int>(s.texts.size()), kMaxAlarms);
    std::string r = formatRecordFields(s, kFields); // padded with '0' where the count goes
    setField(r, fCount, count);
    for (int i = 0; i < count; ++i) {
        // Each message is cut to 255 bytes so that its length fits the two-digit prefix written by
        // hex2.
        const std::string text = gbkCut(s.texts[static_cast<std::size_t>(i)], 255);
        r += hex2(static_cast<int>(text.size())) + text;
    }
    return r;
}

std::vector<int> alarmVariables(const CProject &project) { return candidateVariables(project, {kBitVariable, false}); }

const Variable *alarmVariable(const CProject &project, const AlarmSettings &s) {
    // The index is negative when the resource position names no bit variable.
    const int index = variableForOrdinal(project, {kBitVariable, false}, s.resource);
    return index < 0 ? nullptr : &project.variables[static_cast<std::size_t>(index)];
}

AlarmSettings defaultAlarmSettings(const CProject &project) {
    AlarmSettings s;
    if (const Variable *v = alarmVariable(project, s)) {
        s.start = v->start;
        // The first address is replaced by a fixed start only on special devices, and only for a
        // variable named "M".
        if (isSpecialDevice(project.deviceName) && v->name == "M")
            s.start = kSpecialAlarmStart;
    }
    return s;
}

int alarmCapacity(const Variable &v) { return std::clamp(v.end - v.start + 1, 0, kMaxAlarms); }

bool alarmListFull(const AlarmSettings &s, const Variable &v) {
    const int count = static_cast<int>(s.texts.size());
    // The second test catches a run that already reaches the last bit. With start 10, end 12 and
    // three messages, 13 == 13, so no empty row is offered even below the capacity.
    return count >= alarmCapacity(v) || s.start + count == v.end + 1;
}

std::string alarmAddressText(const Variable &v, int start, int i) { return variableAddressName(v, start + i); }

void chooseAlarmResource(AlarmSettings &s, const CProject &project, int resource) {
    s.resource = resource;
    const Variable *v = alarmVariable(project, s);
    // Without a variable only the position changes; the start and the messages are left as they
    // were.
    if (!v)
        return;
    s.start = v->start;
    const auto capacity = static_cast<std::size_t>(alarmCapacity(*v));
    if (s.texts.size() > capacity)
        s.texts.resize(capacity);
}

void setAlarmStart(AlarmSettings &s, const Variable &v, int start) {
    s.start = start;
    const long long count = static_cast<long long>(s.texts.size());
    // Example: start 5, end 7 and four messages give 9 > 7, so the list is cut to 7 − 5 + 1 = 3. A
    // start past end gives 0 and empties the list.
    if (start + count > v.end)
        s.texts.resize(static_cast<std::size_t>(std::clamp<long long>(v.end - start + 1, 0, count)));
}

FilterResult filterAlarmStart(const Variable &v, const std::string &previous, const std::string &typed) {
    return filterNumberInRadix(previous, typed, v.radix, v.start, v.start, v.end, 4);
}

bool editAlarmText(AlarmSettings &s, const Variable &v, int row, const std::string &text) {
    const std::string cut = gbkCut(text, kMaxAlarmTextBytes);
    const int count = static_cast<int>(s.texts.size());
    // Only a non-empty text on the empty row adds a message, and only while alarmListFull leaves
    // room.
    if (row == count) {
        if (cut.empty() || alarmListFull(s, v))
            return false;
        s.texts.push_back(cut);
        return true;
    }
    if (row < 0 || row > count)
        return false;
    auto it = s.texts.begin() + row;
    if (cut.empty()) {
        s.texts.erase(it);
        return true;
    }
    // An unchanged text returns false, so the caller sees that nothing changed.
    if (*it == cut)
        return false;
    *it = cut;
    return true;
}

bool insertAlarmBitmap(AlarmSettings &s, const Variable &v, int row, const std::string &reference) {
    const std::string tag = "<i>" + reference + "</i>";
    const int count = static_cast<int>(s.texts.size());
    if (row >= 0 && row < count) {
        std::string &text = s.texts[static_cast<std::size_t>(row)];
        // A tag that would not fit whole is not inserted: a cut tag is garbage.
        if (text.size() + tag.size() > kMaxAlarmTextBytes)
            return false;
        text += tag;
        return true;
    }
    // Rows outside the list, including the empty row, go through editAlarmText, which either adds
    // the tag as a new message or refuses.
    return editAlarmText(s, v, row, tag);
}

// This writes unconditionally; unlike the project and ration stores, it does not compare with the
// stored record.
void storeAlarmSettings(CProject &project, const AlarmSettings &s) { project.alarmSettings = formatAlarmSettings(s); }

} // namespace grix
