#pragma once
// How the panel gets from picture to picture: function-key jumps, the ∧/∨
// chain of the picture headers (only where the screen model has that key and
// no function key of the picture takes it over) and keys that write a picture
// number into the picture-control register. Lint uses it for pictures that
// cannot be reached or left, the report for its key map.
#include "core/model/Project.h"

#include <set>
#include <string_view>
#include <vector>

namespace grix {

enum class LinkKind { Key, Up, Down, Register };

struct PictureLink {
    int from = 0;  // 1-based picture
    int to = 0;    // 1-based picture of the project
    int organ = 0; // slot of the function key; 0 for ∧/∨
    LinkKind kind = LinkKind::Key;
};

// Index of the screen model's key named `utf8Name` ("∧", "SET", ...), or -1.
int screenKeyIndex(const ActiveScreen &screen, std::string_view utf8Name);
// Key indexes that function keys of picture `picture` (1-based) sit on.
std::set<int> keysTakenOnPicture(const CProject &project, int picture);
// The picture shown after power-up: the settings' initial picture, or 1.
int initialPictureOf(const CProject &project);
// The settings' picture-control register as (variable index, address), or
// variable -1 when there is none.
struct RegisterAddress {
    int variable = -1;
    int address = 0;
};
RegisterAddress pictureRegisterOf(const CProject &project);
// Every link that leads to a picture of the project, in picture and slot order.
std::vector<PictureLink> pictureLinks(const CProject &project);

} // namespace grix
