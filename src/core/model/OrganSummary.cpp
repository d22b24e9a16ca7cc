/*
 * Builds the organ list's one-line description from an organ's record. Info texts are shown with
 * bitmap tags in brackets. Variable references are turned into a device address name through the
 * project's variable table.
 */
#include "core/model/OrganSummary.h"

#include "core/model/Extents.h"
#include "core/model/Organs.h"

namespace grix {

namespace {

// The device's name of the variable and address at `ref` ("D100", "X17").
std::string addressText(const CProject &project, std::string_view record, const VariableReference &ref) {
    // A reference takes 5 bytes: one ordinal digit, then a 4-hex-digit address. A shorter record
    // gives an empty text.
    if (record.size() < ref.pos + 5)
        return {};
    // The ordinal counts only among the reference's candidate variables, so it is mapped back to a
    // variable index here.
    const int index = variableForOrdinal(project, ref.candidates, getField(record, OrganField{ref.pos, 1}));
    const int address = getField(record, OrganField{ref.pos + 1, 4});
    if (index < 0 || index >= kMaxVariables)
        return std::to_string(address); // a variable the device no longer has
    return variableAddressName(project.variables[static_cast<std::size_t>(index)], address);
}

// An info text as a list shows it: a bitmap tag reads "[U0001]".
std::string listedText(std::string_view text) {
    std::string out;
    for (const InfoPiece &piece : splitInfoText(text))
        out += piece.isBitmap ? "[" + piece.text + "]" : piece.text;
    return out;
}

} // namespace

std::string organSummary(const CProject &project, std::string_view record) {
    const int type = organType(record);
    if (type < 0 || type >= kOrganTypeCount)
        return {};
    const auto organ = static_cast<OrganType>(type);
    switch (organ) {
    case OrganType::StaticInfo:
        return listedText(staticText(record));
    case OrganType::DynamicInfo: {
        const std::string first = listedText(stateText(record, 0));
        const std::string where = addressText(project, record, organReferences(organ).at(0));
        // An empty first state shows the address alone, without a trailing space.
        return first.empty() ? where : where + " " + first;
    }
    case OrganType::FunctionKey: {
        const int key = getField(record, functionKey::keyIndex);
        // A key index outside the screen's keys gives an empty summary.
        if (key < 0 || key >= project.screen.keyCount || key >= kMaxKeys)
            return {};
        return project.screen.keyName[static_cast<std::size_t>(key)];
    }
    default: {
        const auto refs = organReferences(organ);
        // Other types show their first reference; a type with no reference gives an empty text.
        return refs.empty() ? std::string() : addressText(project, record, refs.front());
    }
    }
}

} // namespace grix
