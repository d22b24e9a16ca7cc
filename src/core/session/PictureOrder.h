#pragma once
// Operations on the list of pictures that keep every reference to a picture
// on the picture it meant: function keys that jump to a picture, keys that
// write a picture number into the picture-control register, the initial
// picture and the screen saver's picture. Each returns the origin of the new
// list (for each picture its zero-based index before, -1 for a new one) for
// the editing session, or an empty list when it was refused.
#include "core/model/Project.h"

#include <string>
#include <vector>

namespace grix {

struct PictureListEdit {
    std::vector<int> origin;
    // References to a picture that is gone, in words ("画面 2 的元件 3 (功能按键)
    // 跳转到被删除的画面 4"); such a jump now names picture 0, which lint
    // and the compile report.
    std::vector<std::string> lost;
    bool done() const { return !origin.empty(); }
};

// Moves picture `from` (1-based) to place `to`; it stays current.
PictureListEdit movePicture(CProject &project, int from, int to);
// Deletes the current picture; the one after it (or the new last) becomes current.
PictureListEdit deleteCurrentPicture(CProject &project);
// Appends a new picture and makes it current.
PictureListEdit appendPicture(CProject &project);
// The copy-picture dialog's confirmation (mode 0 insert, 1 overwrite) with
// references followed: an inserted copy moves the pictures after it.
PictureListEdit copyCurrentPicture(CProject &project, int mode, int targetNumber);

// Rewrites the references after the pictures moved as `origin` says (old
// count `countBefore`); returns the lost ones.
std::vector<std::string> followPictureMoves(CProject &project, const std::vector<int> &origin, int countBefore);

} // namespace grix
