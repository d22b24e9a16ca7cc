#pragma once
// The rules of the copy-picture dialog as plain functions: the proposed
// target, the filter of the target number and the confirmation.
// CProject::copyPicture is the model operation itself.
#include "core/model/Project.h"

#include <string>

namespace grix {

struct CopyTargetState {
    std::string targetText; // 1-based target picture number, decimal
    int mode = 0;           // 0 insert, 1 overwrite
    bool insertEnabled = false;
    bool overwriteEnabled = false;
};

// What the dialog shows when it opens.
CopyTargetState proposeCopyTarget(const CProject &project);

// The text of the target edit after a change from `previous` to `typed`, with
// the radio buttons' enabled state for it (mode is kept from `state`).
CopyTargetState filterCopyTarget(const CProject &project, const CopyTargetState &state, const std::string &previous,
                                 const std::string &typed);

// OK: commits the current picture, copies it to the target (append, insert
// or overwrite) and resets the undo ring. Returns false when the target is
// not a valid choice (nothing changes then).
bool confirmCopyPicture(CProject &project, int mode, int targetNumber);

} // namespace grix
