#pragma once
// Group operations on the organs of the current picture: the internal
// clipboard, selection, alignment, z-order, keyboard nudges and the undo ring.
// Each returns whether the picture changed; the caller then does the common
// after-work (lists, property panel, redraw) and sets snapshotPending and
// modified (undo and redo: modified only).
#include "core/model/BitmapList.h"
#include "core/model/Project.h"

#include <string>

namespace grix {

inline constexpr const char *kPasteRefused = "无法粘贴元件,当前画面元件个数已达上限!";
inline constexpr const char *kPastePartial = "部分粘贴元件,当前画面元件个数已达上限!";

// Copies the selected organs, in slot order, into the clipboard. The picture
// does not change, so it returns whether anything was copied.
bool copy(CProject &project);
bool cut(CProject &project);
bool deleteSelected(CProject &project);

struct PasteOutcome {
    bool changed = false;
    // Empty, kPasteRefused or kPastePartial: shown before the paste goes on.
    std::string message;
};
PasteOutcome paste(CProject &project);

// selectAll makes the last newly selected organ the focus.
bool selectAll(CProject &project);
bool selectNone(CProject &project);

// A mouse press on the canvas at pixel (p, q). The topmost organ under the
// point decides: when it is not selected it becomes the only selected organ
// and the focus; when it is selected the selection stays, so that a group
// can be dragged. A press on no organ clears the selection.
struct HitOutcome {
    bool hit = false;         // some organ lies under the point
    bool hitSelected = false; // a selected organ lies under it
    bool hitNew = false;      // the topmost one was unselected and now is the selection
};
HitOutcome selectAt(CProject &project, const BitmapList &bitmaps, int p, int q);

bool alignLeft(CProject &project, const BitmapList &bitmaps);
bool alignRight(CProject &project, const BitmapList &bitmaps);
bool alignTop(CProject &project, const BitmapList &bitmaps);
bool alignBottom(CProject &project, const BitmapList &bitmaps);

bool toFront(CProject &project);
bool forward(CProject &project);
bool backward(CProject &project);
bool toBack(CProject &project);

// Moves the selection by d (-1 or +1) units of minSpacing dots, kept inside
// the canvas and snapped as a drag is. The caller sets keyMoved when true.
bool nudgeX(CProject &project, const BitmapList &bitmaps, int d);
bool nudgeY(CProject &project, const BitmapList &bitmaps, int d);

// Stores the current picture as the newest undo state (the periodic tick
// calls it while snapshotPending is set).
void takeSnapshot(CProject &project);
bool undo(CProject &project);
bool redo(CProject &project);

struct EditEnableFlags {
    bool save = false;
    bool copy = false;
    bool cut = false;
    bool deleteSelected = false;
    bool paste = false;
    bool undo = false;
    bool redo = false;
    bool align = false;
    bool zOrder = false;
    bool selectAll = false;
    bool selectNone = false;
    bool operator==(const EditEnableFlags &) const = default;
};
EditEnableFlags updateEnableFlags(const CProject &project, bool modified);

} // namespace grix
