#pragma once
// Group operations on the organs of the current picture: the internal
// clipboard, selection, alignment, z-order and keyboard nudges. Each returns
// whether the picture changed; the editing session (core/session) records the
// change as one undo step and announces it.
#include "core/model/BitmapList.h"
#include "core/model/Project.h"

#include <string>
#include <vector>

namespace grix {

inline constexpr const char *kPasteRefused = "无法粘贴元件,当前画面元件个数已达上限!";
inline constexpr const char *kPastePartial = "部分粘贴元件,当前画面元件个数已达上限!";

// The organs copied or cut, for the whole run (it outlives opened projects).
struct Clipboard {
    std::vector<std::string> records; // at most kClipboardSize
    // Pastes since the copy: each one lands a grid step further from the
    // copied organs, so that copies never hide each other; after a cut the
    // first paste puts the organs back where they were.
    int pastes = 0;
    void clear() {
        records.clear();
        pastes = 0;
    }
};

// Copies the selected organs, in slot order, into the clipboard. The picture
// does not change, so it returns whether anything was copied.
bool copy(CProject &project, Clipboard &clipboard);
bool cut(CProject &project, Clipboard &clipboard);
bool deleteSelected(CProject &project);

struct PasteOutcome {
    bool changed = false;
    // Empty, kPasteRefused or kPastePartial: shown before the paste goes on.
    std::string message;
};
// Pastes the clipboard as new organs on top, offset by `pastes` grid steps
// (minSpacing dots right and down, kept on the canvas), and counts the paste.
PasteOutcome paste(CProject &project, Clipboard &clipboard, const BitmapList &bitmaps);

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

// The organs of a picture that differ from `before` (records without their
// selection mark): those the picture did not hold before; for a pure
// reordering, those whose place changed. Undo and redo select them.
std::vector<int> touchedOrgans(const PictureSlots &now, int count, const std::vector<std::string> &before);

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
// Undo and redo come from the editing session.
EditEnableFlags updateEnableFlags(const CProject &project, const Clipboard &clipboard, bool modified, bool canUndo,
                                  bool canRedo);

} // namespace grix
