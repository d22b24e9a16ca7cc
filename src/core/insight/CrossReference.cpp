/*
 * Builds the cross-reference rows from the project's address uses and writes them out as text,
 * JSON or CSV. crossReference turns each use into one row per unit and sorts the rows by device
 * variable, address, picture and organ. The three writers take that vector as given. Only the text
 * writer depends on the order, because it starts a new block whenever a row's address differs from
 * the row before it.
 */
#include "core/insight/CrossReference.h"
#include "core/text/Json.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <tuple>

namespace grix {

std::vector<XrefRow> crossReference(const CProject &project) {
    std::vector<XrefRow> rows;
    for (const AddressUse &use : projectAddressUses(project)) {
        XrefRow row;
        // A use with no variable takes kMaxVariables, so it sorts after every variable in the
        // device table.
        row.variable = use.variable < 0 ? kMaxVariables : use.variable;
        row.picture = use.picture;
        row.organ = use.organ;
        row.type = use.what;
        row.access = accessName(use.access);
        // The count is raised to at least 1, so a use that reports 0 units still gives one row.
        row.units = std::max(use.units, 1);
        row.first = useAddressName(project, use);
        // One row a unit, so that the second word of a 32-bit value or the
        // last bit of the alarm run is not taken for free.
        for (int u = 0; u < row.units; ++u) {
            // Each row copies the shared fields and names only its own unit. A 32-bit use at D100
            // gives rows D100 and D101, both with first D100 and units 2.
            AddressUse unit = use;
            unit.address = use.address + u;
            row.address = useAddressName(project, unit);
            row.number = unit.address;
            rows.push_back(row);
        }
    }
    // Settings (picture 0) after the pictures for the same address.
    auto key = [](const XrefRow &r) {
        return std::tuple(r.variable, r.number, r.picture == 0 ? kMaxPictures + 1 : r.picture, r.organ);
    };
    // stable_sort keeps rows with equal keys in the order projectAddressUses produced them.
    std::stable_sort(rows.begin(), rows.end(), [&](const XrefRow &a, const XrefRow &b) { return key(a) < key(b); });
    return rows;
}

namespace {

std::string place(const XrefRow &r) {
    if (r.picture == 0)
        return "工程设置";
    return "画面 " + std::to_string(r.picture) + " 元件 " + std::to_string(r.organ);
}

// Quotes a field only when it holds a comma, quote, CR or LF, and doubles each quote inside it, so
// a"b becomes "a""b".
std::string csvField(const std::string &s) {
    if (s.find_first_of(",\"\r\n") == std::string::npos)
        return s;
    std::string out = "\"";
    for (char c : s) {
        if (c == '"')
            out += '"';
        out += c;
    }
    return out + "\"";
}

} // namespace

std::string xrefToText(const std::vector<XrefRow> &rows) {
    std::string out;
    const XrefRow *previous = nullptr;
    for (const XrefRow &r : rows) {
        // The header line starts each run of rows that share an address, so rows that are not
        // grouped by address would repeat the header.
        if (!previous || previous->address != r.address)
            out += r.address + "\n";
        out += "    " + place(r) + "  " + r.type + "  " + r.access;
        if (r.units > 1)
            out += "  (" + r.first + " 起 " + std::to_string(r.units) + " 个单元)";
        out += "\n";
        previous = &r;
    }
    return out;
}

std::string xrefToJson(const std::vector<XrefRow> &rows) {
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    for (const XrefRow &r : rows)
        out.push_back({{"address", r.address},
                       {"picture", r.picture},
                       {"organ", r.organ},
                       {"type", r.type},
                       {"access", r.access},
                       {"units", r.units},
                       {"first", r.first}});
    return jsonText(out);
}

std::string xrefToCsv(const std::vector<XrefRow> &rows) {
    std::string out = "address,picture,organ,type,access,units,first\r\n";
    for (const XrefRow &r : rows)
        out += csvField(r.address) + "," + std::to_string(r.picture) + "," + std::to_string(r.organ) + "," +
               csvField(r.type) + "," + csvField(r.access) + "," + std::to_string(r.units) + "," + csvField(r.first) +
               "\r\n";
    return out;
}

} // namespace grix
