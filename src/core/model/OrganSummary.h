#pragma once
// What tells organs of one type apart in the organ list: the text of an info
// organ, the variable and address of a data display, lamp or graph, the key
// of a function key.
#include "core/model/Project.h"

#include <string>
#include <string_view>

namespace grix {

// GBK text: "ABC" or "[U0001]ABC" for a bitmap tag (static info), "D100 ON" (dynamic info: address and the
// first state's text), "D100", "M7", the key's name; empty for a damaged record.
std::string organSummary(const CProject &project, std::string_view record);

} // namespace grix
