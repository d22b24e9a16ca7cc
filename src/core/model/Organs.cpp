/*
 * Reads and writes organ records and picture headers. These are strings of fixed-width hex or
 * decimal fields, followed, for info organs, by texts that each start with a two-hex-digit byte
 * length. getField and setField convert single fields. The text helpers find a text by walking the
 * length prefixes, and rewrite the prefix and bytes together so later texts stay reachable.
 * makeOrganRecord builds a new record from the project's first matching variables, and the ordinal
 * functions map between a record's variable ordinal and the project's variable index.
 */
#include "core/model/Organs.h"

#include "core/model/Project.h"
#include "core/text/Fields.h"
#include "core/text/Gbk.h"

#include <algorithm>
#include <cstdio>
#include <limits>

namespace grix {

namespace {

// Texts are cut to this length so that it fits the two hex digits of the prefix.
constexpr std::size_t kMaxTextBytes = 255;

// Gives the largest value that `width` digits can hold in `base`; width 4 in base 16 gives 65535.
std::int64_t maxForWidth(std::size_t width, int base) {
    std::int64_t m = 1;
    for (std::size_t i = 0; i < width; ++i)
        m *= base;
    return m - 1;
}

// Offset of state text `state` of a dynamic info (its length field).
std::size_t statePos(std::string_view record, int state) {
    // Each state is two length digits followed by that many bytes, so state 2 starts at kStatesPos
    // + 2 + len0 + 2 + len1. A negative length counts as zero.
    std::size_t pos = dynamicInfo::kStatesPos;
    for (int i = 0; i < state; ++i)
        pos += 2 + static_cast<std::size_t>(std::max(0, hexField(record, pos, 2)));
    return pos;
}

// Replaces a length-prefixed text at pos (2 hex digits and the bytes).
void replaceCountedText(std::string &record, std::size_t pos, std::string_view text) {
    // The old length is clipped to the bytes the record actually holds, so a short record never
    // makes the replaced span run past its end.
    std::size_t oldLen = static_cast<std::size_t>(std::max(0, hexField(record, pos, 2)));
    std::size_t present = record.size() > pos + 2 ? std::min(oldLen, record.size() - pos - 2) : 0;
    std::string cut = gbkCut(text, kMaxTextBytes);
    // Replaces the length field and the old bytes with the new two-digit length and the cut text.
    replaceField(record, pos, std::min<std::size_t>(2, record.size() > pos ? record.size() - pos : 0) + present,
                 hex2(static_cast<int>(cut.size())) + cut);
}

// A negative lower limit is written as 0.
std::string lowerHex(std::int32_t lower) { return hex8(std::max<std::int32_t>(lower, 0)); }

} // namespace

std::int32_t getField(std::string_view record, OrganField f) {
    switch (f.radix) {
    case Radix::Hex:
        // Eight-digit hex fields go through hex8Field and hold signed 32-bit values, matching how
        // setField writes them.
        if (f.width == 8)
            return hex8Field(record, f.pos);
        return hexField(record, f.pos, f.width);
    case Radix::Dec:
    case Radix::Chars:
        return decField(record, f.pos, f.width);
    }
    return 0;
}

void setField(std::string &record, OrganField f, std::int64_t value) {
    char buf[24];
    // Eight-digit hex fields are clamped to the signed 32-bit range. All other fields are clamped
    // to 0 through the largest value their width holds, so 150 in a two-digit decimal field
    // becomes 99.
    if (f.radix == Radix::Hex && f.width == 8) {
        value = std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                         std::numeric_limits<std::int32_t>::max());
        replaceField(record, f.pos, f.width, hex8(static_cast<std::int32_t>(value)));
        return;
    }
    const int base = f.radix == Radix::Hex ? 16 : 10;
    value = std::clamp<std::int64_t>(value, 0, maxForWidth(f.width, base));
    std::snprintf(buf, sizeof buf, base == 16 ? "%0*llx" : "%0*lld", static_cast<int>(f.width),
                  static_cast<long long>(value));
    replaceField(record, f.pos, f.width, buf);
}

std::string_view fieldText(std::string_view record, OrganField f) { return field(record, f.pos, f.width); }

// Each count is clamped to 0..255 to fit two hex digits, and the description is cut to
// kMaxTextBytes before its length is written.
std::string makeHeader(int up, int down, int organCount, std::string_view description) {
    std::string desc = gbkCut(description, kMaxTextBytes);
    return hex2(std::clamp(up, 0, 255)) + hex2(std::clamp(down, 0, 255)) + hex2(std::clamp(organCount, 0, 255)) +
           hex2(static_cast<int>(desc.size())) + desc;
}

std::string headerDescription(std::string_view header) {
    return std::string(field(header, header::kDescriptionPos,
                             static_cast<std::size_t>(std::max(0, getField(header, header::descLen)))));
}

void setHeaderDescription(std::string &header, std::string_view description) {
    replaceCountedText(header, header::descLen.pos, description);
}

int organType(std::string_view record) {
    std::string_view t = field(record, organ::type.pos, organ::type.width);
    // Only "00" through "06" are valid types. Anything else, including a field cut short, gives
    // -1.
    if (t.size() != 2 || t[0] != '0' || t[1] < '0' || t[1] > '6')
        return -1;
    return t[1] - '0';
}

// The first character is the selection mark, and '1' means selected.
bool isSelected(std::string_view record) { return !record.empty() && record[0] == '1'; }

void setSelected(std::string &record, bool selected) {
    if (record.empty())
        return;
    record[0] = selected ? '1' : '0';
}

// A static info record is its base length plus its text. A dynamic info record ends after its last
// state text. Other types end at their fixed fields, which is 0 for an unknown type.
std::size_t organRecordLength(std::string_view record) {
    switch (static_cast<OrganType>(organType(record))) {
    case OrganType::StaticInfo:
        return staticInfo::kBaseLength + static_cast<std::size_t>(std::max(0, getField(record, staticInfo::textLen)));
    case OrganType::DynamicInfo:
        return statePos(record, dynamicInfo::kStateCount);
    default:
        return fixedFieldsEnd(organType(record));
    }
}

// For the two info types, this is where the counted texts begin.
std::size_t fixedFieldsEnd(int type) {
    switch (static_cast<OrganType>(type)) {
    case OrganType::StaticInfo:
        return staticInfo::textLen.pos;
    case OrganType::DynamicInfo:
        return dynamicInfo::kStatesPos;
    case OrganType::DataDisplay:
        return dataDisplay::kLength;
    case OrganType::FunctionKey:
        return functionKey::kLength;
    case OrganType::IndicatorLamp:
        return lamp::kLength;
    case OrganType::BarGraph:
        return graph::kBarLength;
    case OrganType::TrendGraph:
        return graph::kTrendLength;
    default:
        return 0;
    }
}

std::string staticText(std::string_view record) {
    return std::string(field(record, staticInfo::kTextPos,
                             static_cast<std::size_t>(std::max(0, getField(record, staticInfo::textLen)))));
}

void setStaticText(std::string &record, std::string_view text) {
    replaceCountedText(record, staticInfo::textLen.pos, text);
}

std::string stateText(std::string_view record, int state) {
    // A state out of range reads as empty here, and in setStateText it leaves the record
    // unchanged.
    if (state < 0 || state >= dynamicInfo::kStateCount)
        return {};
    std::size_t pos = statePos(record, state);
    return std::string(field(record, pos + 2, static_cast<std::size_t>(std::max(0, hexField(record, pos, 2)))));
}

void setStateText(std::string &record, int state, std::string_view text) {
    if (state < 0 || state >= dynamicInfo::kStateCount)
        return;
    replaceCountedText(record, statePos(record, state), text);
}

std::string lampBitmapName(std::string_view record, int state) {
    // Appended rather than "L" + text: that temporary trips GCC's -Wrestrict at -O3.
    std::string name = "L";
    // The name is "L" followed by the style field; any state other than 0 takes style1.
    name += fieldText(record, state == 0 ? lamp::style0 : lamp::style1);
    return name;
}

// The leading '1' marks the new organ selected, and x and y are clamped to four hex digits. The
// lambdas index project.variables without checks, so the project's first-variable indices must be
// valid.
std::string makeOrganRecord(const CProject &project, OrganType type, int xDots, int yDots) {
    auto var = [&](int index) -> const Variable & { return project.variables[static_cast<std::size_t>(index)]; };
    auto A = [&](int index) { return hex4(std::clamp(var(index).start, 0, 0xFFFF)); };
    auto L = [&](int index) { return lowerHex(var(index).lower); };
    auto V = [&](int index) { return hex4(std::clamp(var(index).lower, 0, 0xFFFF)); };
    const int t = static_cast<int>(type);
    std::string r = std::string("10") + static_cast<char>('0' + t) + hex4(std::clamp(xDots, 0, 0xFFFF)) +
                    hex4(std::clamp(yDots, 0, 0xFFFF));
    switch (type) {
    case OrganType::StaticInfo:
        r += "000081008" + gbk("静态文字");
        break;
    case OrganType::DynamicInfo:
        r += "00008100" + A(project.firstByteVar) + "08" + gbk("动态文字");
        // Seven more empty texts follow the first state's text.
        for (int i = 0; i < 7; ++i)
            r += "00";
        break;
    case OrganType::DataDisplay: {
        r += "00008100" + A(project.firstByteVar) + "150000000";
        for (int i = 0; i < 4; ++i)
            r += L(project.firstByteVar);
        break;
    }
    case OrganType::FunctionKey:
        r += "00000000" + A(project.firstWritableBitVar) + "00" + A(project.firstWritableByteVar) +
             V(project.firstWritableByteVar) + "0010";
        break;
    case OrganType::IndicatorLamp:
        r += "0" + A(project.firstBitVar) + "00000001";
        break;
    case OrganType::BarGraph:
        r += "0010003000" + A(project.firstByteVar) + "10" + L(project.firstByteVar) + L(project.firstByteVar);
        break;
    case OrganType::TrendGraph:
        r += "0060003000" + A(project.firstByteVar) + "10" + L(project.firstByteVar) + L(project.firstByteVar) +
             "00140005";
        break;
    }
    return r;
}

std::vector<VariableReference> organReferences(OrganType type) {
    // Each reference is the position of a one-digit ordinal plus the set it counts in. Only the
    // function key's references count writable variables alone.
    const Candidates allBytes{kByteVariable, false};
    switch (type) {
    case OrganType::DynamicInfo:
        return {{dynamicInfo::varOrdinal.pos, allBytes}};
    case OrganType::DataDisplay:
        return {{dataDisplay::varOrdinal.pos, allBytes}};
    case OrganType::FunctionKey:
        return {{functionKey::bitOrdinal.pos, {kBitVariable, true}},
                {functionKey::byteOrdinal.pos, {kByteVariable, true}}};
    case OrganType::IndicatorLamp:
        return {{lamp::bitOrdinal.pos, {kBitVariable, false}}};
    case OrganType::BarGraph:
    case OrganType::TrendGraph:
        return {{graph::varOrdinal.pos, allBytes}};
    case OrganType::StaticInfo:
        break;
    }
    return {};
}

std::vector<int> candidateVariables(const CProject &project, Candidates c) {
    std::vector<int> out;
    // varCount is clamped to 0..kMaxVariables before the table is indexed.
    const int n = std::clamp(project.varCount, 0, kMaxVariables);
    for (int i = 0; i < n; ++i) {
        const Variable &v = project.variables[static_cast<std::size_t>(i)];
        if (v.kind == c.kind && (!c.writableOnly || v.readOnly == 0))
            out.push_back(i);
    }
    return out;
}

// Example: candidates at indices 2, 5 and 9 map ordinal 1 to 5 and ordinal 3 to -1.
// ordinalOfVariable does the reverse mapping.
int variableForOrdinal(const CProject &project, Candidates c, int ordinal) {
    std::vector<int> list = candidateVariables(project, c);
    if (ordinal < 0 || ordinal >= static_cast<int>(list.size()))
        return -1;
    return list[static_cast<std::size_t>(ordinal)];
}

int ordinalOfVariable(const CProject &project, Candidates c, int variableIndex) {
    std::vector<int> list = candidateVariables(project, c);
    auto it = std::find(list.begin(), list.end(), variableIndex);
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

std::string variableAddressName(const Variable &v, int address) {
    char buf[24];
    // A variable named "M8" prints three zero-padded decimal digits, a radix-8 variable prints
    // octal (address 15 gives "17"), and all others print decimal.
    if (v.name == "M8")
        std::snprintf(buf, sizeof buf, "%03d", address);
    else if (v.radix == 8)
        std::snprintf(buf, sizeof buf, "%o", static_cast<unsigned>(address));
    else
        std::snprintf(buf, sizeof buf, "%d", address);
    return v.name + buf;
}

} // namespace grix
