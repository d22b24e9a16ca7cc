#pragma once
// The editing session of one project: what the file does not hold. The
// clipboard, the gesture state of the mouse and keys, and the undo history.
// Every edit of the project ends in record(): it compares the project with
// the state of the last step, stores the difference as one undo step and
// tells the views what changed.
#include "core/model/Editing.h"
#include "core/model/Project.h"

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace grix {

// What an edit changed; the views redraw the parts named. 0: only bytes of
// records the canvas draws (a property, a position), nothing to rebuild.
enum Change : unsigned {
    kOrgansChanged = 1u << 0,      // organ records of the current picture
    kSelectionChanged = 1u << 1,   // which organs are selected
    kPictureSwitched = 1u << 2,    // another picture became current
    kPictureListChanged = 1u << 3, // number, order or descriptions of the pictures
    kSettingsChanged = 1u << 4,    // project, ration or alarm settings
    kProjectReplaced = 1u << 5,    // a new or opened project: everything
};
using Changes = unsigned;

// Which pictures an edit may have changed.
enum class EditScope { CurrentPicture, AllPictures };

class EditSession {
public:
    // Steps kept; the oldest go first.
    static constexpr int kHistoryLimit = 200;

    explicit EditSession(CProject &project);

    CProject &project() { return project_; }
    const CProject &project() const { return project_; }

    // A new or opened project, or one whose device changed: the history
    // starts again from the project as it is.
    void reset();

    // Records what changed since the last step as one undo step named
    // `label`, and announces `changes`. `origin` describes an edit of the
    // picture list: for each picture after it, its zero-based index before
    // or -1 for a new one (empty: the pictures stayed where they were).
    // Returns false, and records and announces nothing, when the project's
    // content did not change (the selection marks do not count). Edits with
    // the same non-empty `mergeKey` in a row (a value typed key by key into
    // one field) make one step.
    bool record(const std::string &label, Changes changes, EditScope scope = EditScope::CurrentPicture,
                const std::vector<int> &origin = {}, const std::string &mergeKey = {});
    // Tells the views of a change that is no edit (selection, picture switch).
    void announce(Changes changes);

    // Where the file was last saved (or read): the project is unmodified
    // while the history stands there. forgetSaved: no step leads back to
    // the file (a change the history does not hold, a new project).
    void markSaved() {
        savedAt_ = position_;
        mergeKey_.clear(); // typing on after a save is a step of its own
    }
    void forgetSaved() { savedAt_ = -1; }
    bool atSaved() const { return savedAt_ == position_; }

    bool canUndo() const { return position_ > 0; }
    bool canRedo() const { return position_ < static_cast<int>(steps_.size()); }
    // Names of the steps undo and redo would take back or do again.
    std::string undoLabel() const;
    std::string redoLabel() const;
    int stepCount() const { return static_cast<int>(steps_.size()); }
    // Takes back the newest step, or does the next one again: on the picture
    // it was made on, with the organs it touched selected. Announces.
    bool undo();
    bool redo();

    void setListener(std::function<void(Changes)> listener) { listener_ = std::move(listener); }

    // A record of the current picture as the last step left it (without
    // its selection mark): what an edit in progress started from.
    const std::string &recordedSlot(int slot) const;

    // True when the project equals the state the history last recorded
    // (selection marks aside): nothing was changed behind its back.
    bool inStep() const;

    Clipboard clipboard;
    // A drag or key nudge moved organs; recorded when the button or key is released.
    bool dragMoved = false;
    bool keyMoved = false;

private:
    struct SlotChange {
        int picture = 0; // zero-based, in the list after the step
        int slot = 0;
        std::string before;
        std::string after;
    };
    struct Step {
        std::string label;
        Changes changes = 0;
        std::vector<int> origin;
        std::vector<std::pair<int, PictureSlots>> removed; // index before -> content
        std::vector<std::pair<int, PictureSlots>> added;   // index after -> content
        std::vector<SlotChange> records;
        int countBefore = 0;
        int countAfter = 0;
        int currentBefore = 1;
        int currentAfter = 1;
        std::array<std::string, 3> settingsBefore;
        std::array<std::string, 3> settingsAfter;
    };

    PictureSlots snapshot(int index) const;
    std::array<std::string, 3> settings() const;
    void apply(const Step &step, bool forward);

    CProject &project_;
    std::vector<PictureSlots> baseline_; // the pictures as the last step left them
    std::array<std::string, 3> baselineSettings_;
    int baselineCurrent_ = 1;
    std::vector<Step> steps_;
    int position_ = 0; // steps before it are done
    int savedAt_ = 0;  // the position of the saved state, -1: none
    std::string mergeKey_;
    std::function<void(Changes)> listener_;
};

} // namespace grix
