#include "core/model/Project.h"

namespace grix {

CProject::CProject() : clipboard(kClipboardSize), organs(kMaxPictures), undoRecords(kUndoStates) {}

} // namespace grix
