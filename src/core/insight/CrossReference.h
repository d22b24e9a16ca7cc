#pragma once
// The cross-reference: every controller address the project uses, named as
// the device names it, with each use; a use of several units (a 32-bit
// value, the alarm bits, a ration block) gives one row for each unit.
#include "core/insight/References.h"
#include "core/model/Project.h"

#include <string>
#include <vector>

namespace grix {

struct XrefRow {
    std::string address; // "D100" (UTF-8); "?" + number when the variable is gone
    int variable = -1;   // for ordering: table order of the device
    int number = 0;      // the address
    int picture = 0;     // 0 for the settings
    int organ = 0;
    std::string type;   // organ type or setting name (UTF-8)
    std::string access; // "读", "写", "读写"
    int units = 1;      // units the whole use takes; a row stands for one of them
    std::string first;  // the use's first unit as the device names it
};

// Rows ordered by variable (device table order), address, picture, organ.
std::vector<XrefRow> crossReference(const CProject &project);

// A readable table: one block per address, one line per use.
std::string xrefToText(const std::vector<XrefRow> &rows);
// JSON array of {address, picture, organ, type, access, units, first}.
std::string xrefToJson(const std::vector<XrefRow> &rows);
// CSV with the header "address,picture,organ,type,access,units,first" (RFC
// 4180 quoting).
std::string xrefToCsv(const std::vector<XrefRow> &rows);

} // namespace grix
