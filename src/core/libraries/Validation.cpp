/*
 * Implements the dialog checks and the input-filter limits for screen models and comm devices.
 * Each function tests its conditions in a fixed order and returns the first failure through fail,
 * which pairs the shown message with the field to focus. A record that passes everything gets a
 * default Validation. Stored DeviceVariables are turned back into the dialog's field texts by
 * variableFields, so they go through the same text checks the dialog uses.
 */
#include "core/libraries/Validation.h"

#include "core/text/Gbk.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <limits>

namespace grix {

namespace {

// GBK bytes of the two required key names, compared byte for byte with ScreenKey names.
const std::string kUp = gbk("∧");
const std::string kDown = gbk("∨");

// Reads a decimal text with an optional leading minus sign; digits beyond the
// range of 64 bits saturate, so a long text can never wrap into range.
std::int64_t readDecimal(std::string_view text) {
    bool negative = !text.empty() && text.front() == '-';
    if (negative)
        text.remove_prefix(1);
    std::int64_t value = 0;
    // Digits stop at the first non-digit, so "12a" reads 12 and an empty text or a lone "-" reads
    // 0. The value is capped at 2^40, far outside any 32-bit unit range, so a very long number
    // still fails the range check instead of wrapping.
    constexpr std::int64_t kCap = std::int64_t{1} << 40;
    for (char c : text) {
        if (c < '0' || c > '9')
            break;
        value = std::min(kCap, value * 10 + (c - '0'));
    }
    return negative ? -value : value;
}

struct UnitRange {
    std::int64_t low;
    std::int64_t high;
};

UnitRange unitRange(int unitBytes) {
    switch (unitBytes) {
    case 1:
        return {-128, 127};
    case 2:
        return {-32768, 32767};
    // Any unit size other than 1 or 2 gets the 32-bit range.
    default:
        return {std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()};
    }
}

Validation fail(const char *message, ValidationField field) { return Validation(message, field); }

} // namespace

Validation validateScreenModel(const ScreenModel &model) {
    if (model.name.empty())
        return fail("显示器型号为空!", ValidationField::Name);
    // Only the order of the two addresses is checked here; their 0 to ffff bounds are in
    // checkScreenModelLimits.
    if (model.downloadEnd < model.downloadStart)
        return fail("下载结束地址不得小于下载起始地址!", ValidationField::End);
    auto named = [&](const std::string &name) {
        return std::any_of(model.keys.begin(), model.keys.end(), [&](const ScreenKey &k) { return k.name == name; });
    };
    if (!named(kUp) || !named(kDown))
        return fail("显示器功能按键最少必须含有\"∧\"和\"∨\"键!", ValidationField::Keys);
    // 9999 marks a key without a style; checkScreenModelLimits accepts it, but this check does
    // not.
    if (std::any_of(model.keys.begin(), model.keys.end(), [](const ScreenKey &k) { return k.style == 9999; }))
        return fail("显示器功能按键必须含有一个对应样式!", ValidationField::Keys);
    return {};
}

Validation validateVariableFields(const VariableFields &f) {
    if (f.name.empty())
        return fail("变量名为空!", ValidationField::Name);
    if (f.start.empty())
        return fail("起始地址为空!", ValidationField::Start);
    if (f.end.empty())
        return fail("终止地址为空!", ValidationField::End);
    if (f.encoding.empty())
        return fail("编码地址为空!", ValidationField::Encoding);
    std::int64_t start = readDecimal(f.start);
    std::int64_t end = readDecimal(f.end);
    // Order is compared before anything byte-specific, and a bit variable passes once it holds, so
    // its value texts are never read.
    if (end < start)
        return fail("终止地址不得小于起始地址!", ValidationField::End);
    if (!f.isByte)
        return {};
    // The address span counts both ends: start 5, end 5 is one address and fails; start 5, end 6
    // passes.
    if (f.multiSelect && end - start + 1 < 2)
        return fail("多选变量地址差值不得小于2!", ValidationField::End);
    UnitRange range = unitRange(f.unitBytes);
    std::int64_t lower = readDecimal(f.lower);
    std::int64_t upper = readDecimal(f.upper);
    if (lower < range.low || lower > range.high)
        return fail("变量最小取值超出变量字节限制!", ValidationField::Lower);
    if (upper < range.low || upper > range.high)
        return fail("变量最大取值超出变量字节限制!", ValidationField::Upper);
    if (upper < lower)
        return fail("变量最大取值小于最小取值!", ValidationField::Upper);
    // A multi-select variable of 1 or 2 bytes must cover its whole unit, e.g. -128 to 127 for one
    // byte; 4-byte ones are exempt.
    if (f.multiSelect && f.unitBytes != 4 && (lower != range.low || upper != range.high))
        return fail("多选变量必须满量程取值!", ValidationField::Upper);
    return {};
}

VariableFields variableFields(const DeviceVariable &v) {
    VariableFields f;
    f.isByte = v.isByte;
    f.name = v.name;
    f.start = std::to_string(v.start);
    f.end = std::to_string(v.end);
    char hex[16];
    // The encoding is written as lowercase hex without a prefix, e.g. 255 becomes "ff", matching
    // the dialog's hex field; the text checks only test it for emptiness.
    std::snprintf(hex, sizeof hex, "%x", static_cast<unsigned>(v.encoding));
    f.encoding = hex;
    // A bit gets multiSelect off and unit size 1 whatever the record holds.
    f.multiSelect = v.isByte && v.multiSelect;
    f.unitBytes = v.isByte ? v.unitBytes : 1;
    f.lower = std::to_string(v.lower);
    f.upper = std::to_string(v.upper);
    return f;
}

Validation validateDeviceVariable(const DeviceVariable &variable) {
    return validateVariableFields(variableFields(variable));
}

Validation validateCommDevice(const CommDevice &device) {
    if (device.name.empty())
        return fail("设备名为空!", ValidationField::Name);
    auto hasWritable = [&](bool isByte) {
        return std::any_of(device.variables.begin(), device.variables.end(),
                           [&](const DeviceVariable &v) { return v.isByte == isByte && !v.readOnly; });
    };
    if (!hasWritable(false))
        return fail("设备必须含有可读写位变量!", ValidationField::Variables);
    if (!hasWritable(true))
        return fail("设备必须含有可读写字节变量!", ValidationField::Variables);
    return {};
}

Validation checkScreenModelLimits(const ScreenModel &m) {
    // The name must also come back whole from gbkCutLength at the same 65-byte cap.
    if (m.name.empty() || m.name.size() > 65 || gbkCutLength(m.name, 65) != m.name.size())
        return fail("显示器型号长度必须为1至65字节!", ValidationField::Name);
    if (m.pixelRatio != 0 && m.pixelRatio != 1)
        return fail("像素率必须为0.41:1或1:1!", ValidationField::None);
    if (m.width < 1 || m.width > 256 || m.height < 1 || m.height > 256)
        return fail("显示器分辨率必须在1至256之间!", ValidationField::None);
    if (m.minSpacing < 1 || m.minSpacing > 10)
        return fail("最小间距必须在1至10之间!", ValidationField::None);
    // Only the lower bound of the start and the upper bound of the end are tested; their order is
    // checked by validateScreenModel.
    if (m.downloadStart < 0 || m.downloadEnd > 0xffff)
        return fail("下载地址必须在0至ffff之间!", ValidationField::Start);
    if (m.keys.size() > static_cast<std::size_t>(kMaxScreenKeys))
        return fail("显示器按键不得多于40个!", ValidationField::Keys);
    for (const ScreenKey &k : m.keys) {
        if (k.name.empty() || k.name.size() > 65 || gbkCutLength(k.name, 65) != k.name.size())
            return fail("按键名称长度必须为1至65字节!", ValidationField::Keys);
        if (k.style != 9999 && (k.style < 0 || k.style > 998))
            return fail("按键样式编号必须在0000至0998之间!", ValidationField::Keys);
    }
    return {};
}

Validation checkCommDeviceLimits(const CommDevice &d) {
    if (d.name.empty() || d.name.size() > 16 || gbkCutLength(d.name, 16) != d.name.size())
        return fail("设备名称长度必须为1至16字节!", ValidationField::Name);
    if (d.variables.size() > static_cast<std::size_t>(kMaxDeviceVariables))
        return fail("设备变量不得多于16个!", ValidationField::Variables);
    if (d.convention.size() > 0xffff)
        return fail("设备通讯约定过长!", ValidationField::None);
    for (const DeviceVariable &v : d.variables) {
        if (v.name.empty() || v.name.size() > 2 || gbkCutLength(v.name, 2) != v.name.size())
            return fail("变量名称长度必须为1至2字节!", ValidationField::Variables);
        if (v.radix != 8 && v.radix != 10)
            return fail("变量进制必须为十进制或八进制!", ValidationField::Variables);
        // Here too start is tested only from below and end only from above.
        if (v.start < 0 || v.end > 9999 || v.encoding < 0 || v.encoding > 0xffff)
            return fail("变量地址超出范围!", ValidationField::Variables);
        if (v.isByte ? (v.unitBytes != 1 && v.unitBytes != 2 && v.unitBytes != 4) : v.unitBytes != 1)
            return fail("变量单个字节数必须为1、2或4!", ValidationField::Variables);
    }
    return {};
}

} // namespace grix
