#pragma once
// The alarm record: a run of consecutive bits of one bit variable, one
// message per bit, one font and size for all.
#include "core/model/Project.h"
#include "core/text/Filters.h"

#include <string>
#include <string_view>
#include <vector>

namespace grix {

constexpr int kMaxAlarms = 16;
constexpr std::size_t kMaxAlarmTextBytes = 128;

struct AlarmSettings {
    int resource = 0; // position among the bit variables
    int start = 0;    // bit address of the first alarm
    int font = 0;     // 0 宋体, 1 黑体, 2 楷体, 3 隶书
    int width = 8;
    int height = 16;
    std::vector<std::string> texts; // GBK, at most kMaxAlarms
    bool operator==(const AlarmSettings &) const = default;
};

// A short or damaged record reads what is there: texts that run past the end
// are cut off, never read beyond it.
AlarmSettings parseAlarmSettings(std::string_view record);
std::string formatAlarmSettings(const AlarmSettings &s);

std::vector<int> alarmVariables(const CProject &project); // the bit variables
// Variable of the record's resource position, or nullptr.
const Variable *alarmVariable(const CProject &project, const AlarmSettings &s);

AlarmSettings defaultAlarmSettings(const CProject &project);

// The smaller of 16 and the bits of the variable.
int alarmCapacity(const Variable &v);
// No empty row for a new alarm: capacity reached or the last bit used.
bool alarmListFull(const AlarmSettings &s, const Variable &v);
// Address shown for alarm i: name + (start + i) in the variable's radix; the
// variable "M8" is written with three digits.
std::string alarmAddressText(const Variable &v, int start, int i);

// Choosing another resource: start at its first address, list cut to the
// capacity.
void chooseAlarmResource(AlarmSettings &s, const CProject &project, int resource);
// A new start address: the list is cut so the last alarm stays within the
// variable.
void setAlarmStart(AlarmSettings &s, const Variable &v, int start);
FilterResult filterAlarmStart(const Variable &v, const std::string &previous, const std::string &typed);

// In-place edit of row `row` (texts.size() is the empty row): a new alarm on
// the empty row, a deletion for an empty text, a replacement otherwise. The
// text is cut to 128 bytes. Returns whether the list changed.
bool editAlarmText(AlarmSettings &s, const Variable &v, int row, const std::string &text);
// "添加位图": appends "<i>" + reference + "</i>" to the row's text, or adds it
// as a new alarm on the empty row.
bool insertAlarmBitmap(AlarmSettings &s, const Variable &v, int row, const std::string &reference);

// Stores the record (the dialog calls it only when something was changed).
void storeAlarmSettings(CProject &project, const AlarmSettings &s);

} // namespace grix
