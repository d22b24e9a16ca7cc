#pragma once
// Organ records and picture headers: GBK text records with fixed-position
// fields. Fields are read and replaced in place; a field beyond the end of a
// short record reads as 0 (or empty) and the record is never rejected.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace grix {

class CProject;
struct Variable;

enum class OrganType : int {
    StaticInfo = 0,
    DynamicInfo = 1,
    DataDisplay = 2,
    FunctionKey = 3,
    IndicatorLamp = 4,
    BarGraph = 5,
    TrendGraph = 6,
};
constexpr int kOrganTypeCount = 7;

// A type code as records, statements and tables carry it (organType() gives
// -1 for a damaged record) compares with the organ type it stands for:
// `organType(r) == OrganType::FunctionKey`, `type <= OrganType::DataDisplay`.
constexpr bool operator==(int code, OrganType type) { return code == static_cast<int>(type); }
constexpr bool operator<(int code, OrganType type) { return code < static_cast<int>(type); }
constexpr bool operator<=(int code, OrganType type) { return code <= static_cast<int>(type); }
constexpr bool operator>(int code, OrganType type) { return code > static_cast<int>(type); }
constexpr bool operator>=(int code, OrganType type) { return code >= static_cast<int>(type); }

// How a field is written: lower-case hex, decimal digits, or raw characters.
// A Hex field of width 8 holds a signed 32-bit value (two's complement).
enum class Radix { Hex, Dec, Chars };

struct OrganField {
    std::size_t pos;
    std::size_t width;
    Radix radix = Radix::Hex;
};

// Reads a numeric field (0 when absent or not a number).
std::int32_t getField(std::string_view record, OrganField f);
// Writes a numeric field padded to its width; a short record is padded with
// '0' up to the field first. Hex fields of width 1..4 take 0..16^width-1,
// width 8 any 32-bit value; decimal fields take 0..10^width-1. A value out of
// range is clamped into it, so a field never changes width.
void setField(std::string &record, OrganField f, std::int64_t value);
// Raw characters of a field (Chars fields such as lamp styles).
std::string_view fieldText(std::string_view record, OrganField f);

// Fields of every organ record.
namespace organ {
inline constexpr OrganField selected{0, 1, Radix::Chars};
inline constexpr OrganField type{1, 2, Radix::Dec};
inline constexpr OrganField x{3, 4};
inline constexpr OrganField y{7, 4};
} // namespace organ

// Text attributes of static info, dynamic info and data display.
namespace textAttr {
inline constexpr OrganField attr{11, 1};
inline constexpr OrganField font{12, 2};
inline constexpr OrganField charWidth{14, 2};
inline constexpr OrganField charHeight{16, 2};
constexpr int kReverse = 0x1;
constexpr int kVector = 0x8;
} // namespace textAttr

namespace staticInfo {
inline constexpr OrganField textLen{18, 2};
constexpr std::size_t kTextPos = 20;
constexpr std::size_t kBaseLength = 20; // + textLen
} // namespace staticInfo

namespace dynamicInfo {
inline constexpr OrganField varOrdinal{18, 1};
inline constexpr OrganField address{19, 4};
constexpr std::size_t kStatesPos = 23;
constexpr int kStateCount = 8;
constexpr std::size_t kBaseLength = 39; // 23 + 8 length fields, + the texts
} // namespace dynamicInfo

namespace dataDisplay {
inline constexpr OrganField varOrdinal{18, 1};
inline constexpr OrganField address{19, 4};
inline constexpr OrganField unitCount{23, 1};
inline constexpr OrganField digits{24, 1};
inline constexpr OrganField decimals{25, 1};
inline constexpr OrganField displayMode{26, 1};
inline constexpr OrganField isSigned{27, 1};
inline constexpr OrganField settable{28, 1};
inline constexpr OrganField encrypted{29, 1};
inline constexpr OrganField limitCheck{30, 1};
inline constexpr OrganField dataKind{31, 1};
inline constexpr OrganField inputUpper{32, 8};
inline constexpr OrganField inputLower{40, 8};
inline constexpr OrganField engUpper{48, 8};
inline constexpr OrganField engLower{56, 8};
constexpr std::size_t kLength = 64;
} // namespace dataDisplay

namespace functionKey {
inline constexpr OrganField keyIndex{11, 4};
inline constexpr OrganField hidden{15, 1, Radix::Dec};
inline constexpr OrganField encrypted{16, 1, Radix::Dec};
inline constexpr OrganField keyFunction{17, 1, Radix::Dec};
inline constexpr OrganField bitOrdinal{18, 1};
inline constexpr OrganField bitAddress{19, 4};
inline constexpr OrganField coilAction{23, 1, Radix::Dec};
inline constexpr OrganField byteOrdinal{24, 1};
inline constexpr OrganField byteAddress{25, 4};
inline constexpr OrganField setValue{29, 4};
inline constexpr OrganField jumpKind{33, 1};
inline constexpr OrganField jumpPicture{34, 2};
inline constexpr OrganField rationDir{36, 1, Radix::Dec};
constexpr std::size_t kLength = 37;
} // namespace functionKey

namespace lamp {
inline constexpr OrganField bitOrdinal{11, 1};
inline constexpr OrganField bitAddress{12, 4};
inline constexpr OrganField style0{16, 4, Radix::Chars};
inline constexpr OrganField style1{20, 4, Radix::Chars};
constexpr std::size_t kLength = 24;
} // namespace lamp

// Bar and trend graphs share positions 11..42 (the trend graph keeps '0' at 19).
namespace graph {
inline constexpr OrganField width{11, 4};
inline constexpr OrganField height{15, 4};
inline constexpr OrganField direction{19, 1};
inline constexpr OrganField varOrdinal{20, 1};
inline constexpr OrganField address{21, 4};
inline constexpr OrganField unitCount{25, 1};
inline constexpr OrganField isSigned{26, 1};
inline constexpr OrganField fullScale{27, 8};
inline constexpr OrganField zeroScale{35, 8};
inline constexpr OrganField points{43, 4};   // trend graph only
inline constexpr OrganField interval{47, 4}; // trend graph only
constexpr std::size_t kBarLength = 43;
constexpr std::size_t kTrendLength = 51;
} // namespace graph

// Picture header (slot 0 of every picture).
namespace header {
inline constexpr OrganField upPicture{0, 2};
inline constexpr OrganField downPicture{2, 2};
inline constexpr OrganField organCount{4, 2};
inline constexpr OrganField descLen{6, 2};
constexpr std::size_t kDescriptionPos = 8;
} // namespace header

// The header of a picture: two targets, organ count and description (GBK).
std::string makeHeader(int up, int down, int organCount, std::string_view description);
std::string headerDescription(std::string_view header);
void setHeaderDescription(std::string &header, std::string_view description); // cut to 255 bytes

// Type of an organ record, or -1 when the type field is not 00..06.
int organType(std::string_view record);
bool isSelected(std::string_view record);
void setSelected(std::string &record, bool selected);

// Length the record's own fields imply (by type); 0 for an unknown type.
// End of the fields every record of the type holds at the same places
// (texts and their lengths come after); 0 for an unknown type.
std::size_t fixedFieldsEnd(int type);
std::size_t organRecordLength(std::string_view record);

// Static info text, and the eight state texts of a dynamic info. The setters
// cut a text to 255 bytes without splitting a double-byte character and keep
// the length fields exact.
std::string staticText(std::string_view record);
void setStaticText(std::string &record, std::string_view text);
std::string stateText(std::string_view record, int state);
void setStateText(std::string &record, int state, std::string_view text);

// Bitmap names a lamp shows: "L" + style0 / style1.
std::string lampBitmapName(std::string_view record, int state);

// The record of a new organ at panel dots (x, y), bound to the first
// variables of the project's comm device, selection mark '1'.
std::string makeOrganRecord(const CProject &project, OrganType type, int xDots, int yDots);

// Variable references. Each organ type counts its ordinals over exactly one
// candidate list per reference; the property panel, the rebinding after a
// device change and the compiler all take the list from here:
//   dynamic info, data display, bar and trend graph: every byte variable;
//   function key: the read/write bit variables (coil) and the read/write byte
//                 variables (register);
//   indicator lamp: every bit variable.
constexpr int kBitVariable = 0;
constexpr int kByteVariable = 1;

struct Candidates {
    int kind = kByteVariable; // kByteVariable or kBitVariable
    bool writableOnly = false;
};

struct VariableReference {
    std::size_t pos; // ordinal digit; the 4-hex address follows at pos + 1
    Candidates candidates;
};

// The references of an organ type, in record order (empty for static info).
std::vector<VariableReference> organReferences(OrganType type);

// Indexes into project.variables of the candidates, in table order.
std::vector<int> candidateVariables(const CProject &project, Candidates c);
// Variable index the ordinal names, or -1 when the list is shorter.
int variableForOrdinal(const CProject &project, Candidates c, int ordinal);
// Ordinal of a variable in the list, or -1 when it is not a candidate.
int ordinalOfVariable(const CProject &project, Candidates c, int variableIndex);
// An address as the device names it: the variable's name and the address in
// its radix ("D100", "X17"); the variable "M8" is written with three digits.
std::string variableAddressName(const Variable &v, int address);

} // namespace grix
