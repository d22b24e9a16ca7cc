#pragma once
// The ration record (14 characters): length and the two resources.
#include "core/Result.h"
#include "core/model/Project.h"
#include "core/text/Filters.h"

#include <string>
#include <string_view>
#include <vector>

namespace grix {

constexpr int kMaxRationLength = 32767;
constexpr std::size_t kRationSettingsLength = 14;

struct RationSettings {
    int rationLength = 0;
    int linkedResource = 0; // position among all byte variables
    int linkedStart = 0;
    int targetResource = 0; // position among the read/write byte variables
    int targetStart = 0;
    bool operator==(const RationSettings &) const = default;
};

RationSettings parseRationSettings(std::string_view record);
std::string formatRationSettings(const RationSettings &s);

std::vector<int> rationLinkedVariables(const CProject &project); // all byte variables
std::vector<int> rationTargetVariables(const CProject &project); // read/write byte variables

RationSettings defaultRationSettings(const CProject &project);

FilterResult filterRationAddress(const Variable &v, const std::string &previous, const std::string &typed);
FilterResult filterRationLength(const std::string &previous, const std::string &typed);

// The fit check of "确定", in the dialog's order; the failure carries the
// message to show.
Status checkRationFit(const CProject &project, const RationSettings &s);

// Stores the record when it differs; returns whether it changed.
bool storeRationSettings(CProject &project, const RationSettings &s);

} // namespace grix
