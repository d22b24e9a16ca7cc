/*
 * Finds where a ration or alarm settings record stops parsing, and turns each damaged record of a
 * project into a notice. The ration check wants exactly kRationSettingsLength hex digits. The
 * alarm check reads a hex head of kAlarmHeadLength digits, whose first two give the entry count,
 * then walks that many entries, each led by a two-hex-digit text length. damagedSettingsNotices
 * runs both checks over the project's two records through one table of name, record and checker.
 */
#include "core/settings/SettingsDamage.h"

#include "core/settings/AlarmSettings.h"
#include "core/settings/RationSettings.h"
#include "core/text/Fields.h"

namespace grix {

namespace {

constexpr std::size_t kAlarmHeadLength = 13;

bool isHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// First position in [from, from + n) that is not a hex digit (the end of the
// record counts as one).
std::optional<std::size_t> nonHex(std::string_view r, std::size_t from, std::size_t n) {
    // The loop may run past the record's end, and such a position counts as the damage point, so a
    // record shorter than n fails at its size: r = "1A" with from 0 and n 4 gives 2.
    for (std::size_t i = from; i < from + n; ++i)
        if (i >= r.size() || !isHex(r[i]))
            return i;
    return std::nullopt;
}

} // namespace

std::optional<std::size_t> rationRecordDamage(std::string_view r) {
    if (r.empty())
        return std::nullopt;
    if (auto bad = nonHex(r, 0, kRationSettingsLength))
        return bad;
    if (r.size() > kRationSettingsLength)
        return kRationSettingsLength;
    return std::nullopt;
}

std::optional<std::size_t> alarmRecordDamage(std::string_view r) {
    if (r.empty())
        return std::nullopt;
    if (auto bad = nonHex(r, 0, kAlarmHeadLength))
        return bad;
    const int count = hexField(r, 0, 2);
    if (count > kMaxAlarms)
        return 0;
    std::size_t pos = kAlarmHeadLength;
    for (int i = 0; i < count; ++i) {
        if (auto bad = nonHex(r, pos, 2))
            return bad;
        // Each entry is two hex digits of length followed by that many bytes of text, which need
        // not be hex; with pos 13 and length 0x05, the next entry starts at 20.
        const auto length = static_cast<std::size_t>(hexField(r, pos, 2));
        if (pos + 2 + length > r.size())
            return pos; // the text runs past the end of the record
        pos += 2 + length;
    }
    // Bytes left after the last entry make the record damaged from that point.
    if (pos < r.size())
        return pos;
    return std::nullopt;
}

std::vector<std::string> damagedSettingsNotices(const CProject &project) {
    std::vector<std::string> notices;
    const struct {
        const char *name;
        const std::string &record;
        std::optional<std::size_t> (*damage)(std::string_view);
    } records[] = {{"配方设定", project.rationSettings, rationRecordDamage},
                   {"报警列表设定", project.alarmSettings, alarmRecordDamage}};
    for (const auto &r : records)
        if (auto at = r.damage(r.record))
            notices.push_back(std::string("工程中的") + r.name + "记录已损坏, 自第 " + std::to_string(*at + 1) +
                              " 个字符起无法识别。该记录原样保留; 在" + r.name +
                              "中修改并确定后才会被替换, 其中无法识别的部分将丢失。");
    return notices;
}

} // namespace grix
