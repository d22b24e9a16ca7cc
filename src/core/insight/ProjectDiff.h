#pragma once
// What changed between two projects, in lines a person reads (UTF-8):
// project fields, pictures added or removed, organs added, removed, moved or
// changed field by field.
#include "core/model/Project.h"

#include <string>
#include <vector>

namespace grix {

// Pictures and organs are matched by content (longest common subsequence),
// so inserting a picture or an organ shows as one addition, not as changes
// to everything behind it. Unmatched organs of the same type between two
// matches are taken as the same organ changed. Empty when the projects are
// equal in everything the file stores (up/down targets and selection marks
// aside, which the editor rewrites by itself).
std::vector<std::string> diffProjects(const CProject &a, const CProject &b);

} // namespace grix
