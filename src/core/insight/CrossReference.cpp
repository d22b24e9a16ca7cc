#include "core/insight/CrossReference.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <tuple>

namespace grix {

std::vector<XrefRow> crossReference(const CProject &project) {
    std::vector<XrefRow> rows;
    for (const AddressUse &use : projectAddressUses(project)) {
        XrefRow row;
        row.address = useAddressName(project, use);
        row.variable = use.variable < 0 ? kMaxVariables : use.variable;
        row.number = use.address;
        row.picture = use.picture;
        row.organ = use.organ;
        row.type = use.what;
        row.access = accessName(use.access);
        rows.push_back(std::move(row));
    }
    // Settings (picture 0) after the pictures for the same address.
    auto key = [](const XrefRow &r) {
        return std::tuple(r.variable, r.number, r.picture == 0 ? kMaxPictures + 1 : r.picture, r.organ);
    };
    std::stable_sort(rows.begin(), rows.end(), [&](const XrefRow &a, const XrefRow &b) { return key(a) < key(b); });
    return rows;
}

namespace {

std::string place(const XrefRow &r) {
    if (r.picture == 0)
        return "工程设置";
    return "画面 " + std::to_string(r.picture) + " 元件 " + std::to_string(r.organ);
}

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
        if (!previous || previous->address != r.address)
            out += r.address + "\n";
        out += "    " + place(r) + "  " + r.type + "  " + r.access + "\n";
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
                       {"access", r.access}});
    return out.dump(2) + "\n";
}

std::string xrefToCsv(const std::vector<XrefRow> &rows) {
    std::string out = "address,picture,organ,type,access\r\n";
    for (const XrefRow &r : rows)
        out += csvField(r.address) + "," + std::to_string(r.picture) + "," + std::to_string(r.organ) + "," +
               csvField(r.type) + "," + csvField(r.access) + "\r\n";
    return out;
}

} // namespace grix
