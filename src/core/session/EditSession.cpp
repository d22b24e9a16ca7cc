/*
 * Keeps an undo and redo history of a project by comparing it with a baseline: a snapshot of every
 * picture's slots, the three settings strings and the current picture as of the last recorded
 * step. record diffs the live project against that baseline, stores the differences as a Step,
 * merges it into the previous step when both carry the same merge key, and moves the baseline
 * forward. undo and redo replay a step backward or forward through apply, which retakes the
 * baseline and selects what changed. position_ counts applied steps; savedAt_ is the position of
 * the saved state, or -1.
 */
#include "core/session/EditSession.h"

#include "core/model/Organs.h"
#include "core/text/Fields.h"

#include <algorithm>

namespace grix {

namespace {

// Records compare without their selection mark.
bool sameContent(const std::string &a, const std::string &b) {
    // An empty record equals only another empty one; otherwise both need the same length and must
    // match from the second character on, so "xAB" and "yAB" are the same.
    if (a.empty() || b.empty())
        return a.empty() && b.empty();
    return a.size() == b.size() && a.compare(1, std::string::npos, b, 1, std::string::npos) == 0;
}

std::size_t at(int i) { return static_cast<std::size_t>(i); }

} // namespace

EditSession::EditSession(CProject &project) : project_(project) { reset(); }

PictureSlots EditSession::snapshot(int index) const {
    const CProject &p = project_;
    PictureSlots slots = p.organs[at(index)];
    const bool current = index == p.currentPicture - 1;
    // The current picture's count comes from the live organCount and is written into its header
    // unless the header slot is empty; other pictures use the count their header holds.
    const int count = current ? std::clamp(p.organCount, 0, kMaxOrgans) : p.pictureOrganCount(index + 1);
    if (current && !slots[0].empty())
        setField(slots[0], header::organCount, count);
    for (int i = 1; i <= count; ++i)
        if (!slots[at(i)].empty())
            setSelected(slots[at(i)], false);
    for (int i = count + 1; i < kSlotsPerPicture; ++i)
        slots[at(i)].clear(); // past the organs: nothing the file keeps
    return slots;
}

std::array<std::string, 3> EditSession::settings() const {
    return {project_.projectSettings, project_.rationSettings, project_.alarmSettings};
}

void EditSession::reset() {
    steps_.clear();
    position_ = 0;
    savedAt_ = 0;
    mergeKey_.clear();
    dragMoved = keyMoved = false;
    baseline_.clear();
    // The baseline starts as the project stands, so the first record compares against the state at
    // reset.
    for (int k = 0; k < project_.pictureCount; ++k)
        baseline_.push_back(snapshot(k));
    baselineSettings_ = settings();
    baselineCurrent_ = project_.currentPicture;
}

bool EditSession::inStep() const {
    // True when nothing has changed since the baseline: same picture count, same settings and
    // every slot equal apart from its selection mark.
    if (static_cast<int>(baseline_.size()) != project_.pictureCount || baselineSettings_ != settings())
        return false;
    for (int k = 0; k < project_.pictureCount; ++k) {
        const PictureSlots now = snapshot(k);
        for (int i = 0; i < kSlotsPerPicture; ++i)
            if (!sameContent(now[at(i)], baseline_[at(k)][at(i)]))
                return false;
    }
    return true;
}

void EditSession::announce(Changes changes) {
    if (changes & kPictureSwitched)
        baselineCurrent_ = project_.currentPicture;
    if (listener_) // even a change of nothing but record bytes (0) is drawn
        listener_(changes);
}

bool EditSession::record(const std::string &label, Changes changes, EditScope scope, const std::vector<int> &origin,
                         const std::string &mergeKey) {
    CProject &p = project_;
    Step step;
    step.label = label;
    step.changes = changes;
    step.origin = origin;
    step.countBefore = static_cast<int>(baseline_.size());
    step.countAfter = p.pictureCount;
    step.currentBefore = baselineCurrent_;
    step.currentAfter = p.currentPicture;
    step.settingsBefore = baselineSettings_;
    step.settingsAfter = settings();
    // A reorder (non-empty origin) or a change in picture count is a list change, which forces
    // every picture to be compared.
    const bool listChanged = !origin.empty() || step.countBefore != step.countAfter;
    // The pictures to compare, each against the picture it was before.
    std::vector<int> from(static_cast<std::size_t>(p.pictureCount));
    for (int k = 0; k < p.pictureCount; ++k)
        from[at(k)] = origin.empty() ? (k < step.countBefore ? k : -1) : origin[at(k)];
    const bool all = scope == EditScope::AllPictures || listChanged;
    // Snapshots of the pictures compared: every picture, or the current one alone.
    std::vector<PictureSlots> nowPictures(all ? static_cast<std::size_t>(p.pictureCount) : 1);
    const auto nowOf = [&](int k) -> PictureSlots & { return nowPictures[all ? at(k) : 0]; };
    std::vector<bool> kept(baseline_.size(), false);
    for (int k = 0; k < p.pictureCount; ++k) {
        if (!all && k != p.currentPicture - 1)
            continue;
        PictureSlots now = snapshot(k);
        const int old = from[at(k)];
        // A picture with no valid origin is stored whole as added; the others are diffed slot by
        // slot and mark their old picture kept.
        if (old < 0 || old >= step.countBefore) {
            step.added.emplace_back(k, now);
        } else {
            kept[at(old)] = true;
            const PictureSlots &before = baseline_[at(old)];
            for (int i = 0; i < kSlotsPerPicture; ++i)
                if (!sameContent(before[at(i)], now[at(i)]))
                    step.records.push_back({k, i, before[at(i)], now[at(i)]});
        }
        nowOf(k) = std::move(now);
    }
    // Baseline pictures that no picture came from were removed; this is only known when all
    // pictures were compared.
    if (all)
        for (int j = 0; j < step.countBefore; ++j)
            if (!kept[at(j)])
                step.removed.emplace_back(j, baseline_[at(j)]);
    const bool contentChanged = listChanged || !step.records.empty() || !step.added.empty() || !step.removed.empty() ||
                                step.settingsBefore != step.settingsAfter;
    // Nothing changed: no step is recorded, but a picture switch still moves baselineCurrent_ so
    // the next step's currentBefore is right.
    if (!contentChanged) {
        baselineCurrent_ = p.currentPicture;
        return false;
    }
    // The new state becomes the baseline.
    if (all) {
        baseline_ = std::move(nowPictures);
    } else {
        baseline_[at(p.currentPicture - 1)] = std::move(nowOf(p.currentPicture - 1));
    }
    baselineSettings_ = step.settingsAfter;
    baselineCurrent_ = p.currentPicture;
    // A value typed key by key into one field is one step.
    const bool merge = !mergeKey.empty() && mergeKey == mergeKey_ && position_ == static_cast<int>(steps_.size()) &&
                       position_ > 0 && !listChanged && step.added.empty() && step.removed.empty();
    // The key is kept even when this record does not merge, so the next record with the same key
    // merges into this step.
    mergeKey_ = mergeKey;
    if (merge) {
        Step &last = steps_.back();
        // A slot already in the last step keeps its first before and takes the new after; a new
        // slot is appended.
        for (SlotChange &c : step.records) {
            auto it = std::find_if(last.records.begin(), last.records.end(),
                                   [&c](const SlotChange &o) { return o.picture == c.picture && o.slot == c.slot; });
            if (it == last.records.end())
                last.records.push_back(std::move(c));
            else
                it->after = std::move(c.after);
        }
        last.settingsAfter = step.settingsAfter;
        last.changes |= step.changes;
        if (savedAt_ == position_) // the saved state was this step's
            savedAt_ = -1;
        announce(changes);
        return true;
    }
    if (savedAt_ > position_) // the steps that led to the saved state are gone
        savedAt_ = -1;
    // Steps past the position are redo steps; a new step discards them.
    steps_.resize(static_cast<std::size_t>(position_));
    steps_.push_back(std::move(step));
    // Past kHistoryLimit the oldest step goes and the saved position shifts with it: savedAt_ 3
    // becomes 2, while 0 and -1 become -1.
    if (static_cast<int>(steps_.size()) > kHistoryLimit) {
        steps_.erase(steps_.begin());
        savedAt_ = savedAt_ > 0 ? savedAt_ - 1 : -1;
    }
    position_ = static_cast<int>(steps_.size());
    announce(changes);
    return true;
}

// The baseline's copy of a slot of the current picture; an empty static string when the picture or
// slot is out of range.
const std::string &EditSession::recordedSlot(int slot) const {
    static const std::string none;
    const auto picture = static_cast<std::size_t>(project_.currentPicture - 1);
    if (picture >= baseline_.size() || slot < 0 || slot >= kSlotsPerPicture)
        return none;
    return baseline_[picture][at(slot)];
}

// steps_[position_ - 1] is the last applied step and steps_[position_] the next to redo.
std::string EditSession::undoLabel() const { return canUndo() ? steps_[at(position_ - 1)].label : std::string(); }
std::string EditSession::redoLabel() const { return canRedo() ? steps_[at(position_)].label : std::string(); }

bool EditSession::undo() {
    if (!canUndo())
        return false;
    // Clearing the key keeps the next keystroke from merging into the step just undone.
    mergeKey_.clear();
    position_ -= 1;
    apply(steps_[at(position_)], false);
    return true;
}

bool EditSession::redo() {
    if (!canRedo())
        return false;
    mergeKey_.clear();
    apply(steps_[at(position_)], true);
    position_ += 1;
    return true;
}

void EditSession::apply(const Step &step, bool forward) {
    // The step is applied to the live project, not to the recorded state:
    // a picture the step does not name keeps whatever it holds.
    CProject &p = project_;
    const int current = p.currentPicture;
    // Done before any picture moves, so the current picture's slots travel with an up-to-date
    // header.
    p.commitPicture(); // the current count into its header; no selection marks
    const bool list = !step.origin.empty() || step.countBefore != step.countAfter;
    // countNow is the picture count on the side being left and countNew the one restored; the new
    // current picture is held within 1..countNew.
    const int countNow = forward ? step.countBefore : step.countAfter;
    const int countNew = forward ? step.countAfter : step.countBefore;
    const int newCurrent = std::clamp(forward ? step.currentAfter : step.currentBefore, 1, countNew);
    // Where the picture at index n of the new list is in the project now
    // (-1: it comes back from the step).
    const auto sourceOf = [&](int n) {
        if (step.origin.empty())
            return n < countNow ? n : -1;
        if (forward)
            return step.origin[at(n)];
        const auto it = std::find(step.origin.begin(), step.origin.end(), n);
        return it == step.origin.end() ? -1 : static_cast<int>(it - step.origin.begin());
    };
    // The organs the picture that becomes current holds now, to select what
    // the step changes on it.
    const int heldIndex = sourceOf(newCurrent - 1);
    std::vector<std::string> held;
    if (heldIndex >= 0)
        for (int i = 1; i <= p.pictureOrganCount(heldIndex + 1); ++i)
            held.push_back(p.organs[at(heldIndex)][at(i)]);
    if (list) {
        // Kept pictures move into the new order, and gaps are filled from the step's added
        // (forward) or removed (backward) copies.
        std::vector<PictureSlots> pictures(static_cast<std::size_t>(countNew));
        for (int n = 0; n < countNew; ++n)
            if (const int from = sourceOf(n); from >= 0)
                pictures[at(n)] = std::move(p.organs[at(from)]);
        for (const auto &[n, content] : forward ? step.added : step.removed)
            pictures[at(n)] = content;
        for (int n = 0; n < countNew; ++n)
            p.organs[at(n)] = std::move(pictures[at(n)]);
        p.pictureCount = countNew;
    }
    std::vector<int> touchedPictures;
    for (const SlotChange &c : step.records) {
        // c.picture indexes the list after the step; undoing a reorder maps it through origin to
        // its place in the restored list.
        const int n = forward || step.origin.empty() ? c.picture : step.origin[at(c.picture)];
        p.organs[at(n)][at(c.slot)] = forward ? c.after : c.before;
        if (touchedPictures.empty() || touchedPictures.back() != n)
            touchedPictures.push_back(n);
    }
    const auto &s = forward ? step.settingsAfter : step.settingsBefore;
    p.projectSettings = s[0];
    p.rationSettings = s[1];
    p.alarmSettings = s[2];
    p.currentPicture = newCurrent;
    // Called after currentPicture is set, so it acts on the picture the step returns to.
    p.loadOrganCount();
    // A list change renumbers pictures, so the whole baseline is retaken; otherwise only the
    // pictures the records touched.
    if (list) {
        baseline_.clear();
        for (int k = 0; k < p.pictureCount; ++k)
            baseline_.push_back(snapshot(k));
    } else {
        for (int n : touchedPictures)
            baseline_[at(n)] = snapshot(n);
    }
    baselineSettings_ = s;
    baselineCurrent_ = newCurrent;
    dragMoved = keyMoved = false;
    // What the step touched on the picture it returns to is selected.
    if (heldIndex >= 0) {
        const std::vector<int> touched = touchedOrgans(p.current(), p.organCount, held);
        // Each touched organ is selected and the last becomes the focus; selectedCount is set to
        // the number touched.
        for (int i : touched) {
            setSelected(p.current()[at(i)], true);
            p.focusOrgan = i;
        }
        p.selectedCount = static_cast<int>(touched.size());
    }
    Changes changes = step.changes | kOrgansChanged | kSelectionChanged;
    if (newCurrent != current)
        changes |= kPictureSwitched;
    if (list)
        changes |= kPictureListChanged;
    if (step.settingsBefore != step.settingsAfter)
        changes |= kSettingsChanged;
    announce(changes);
}

} // namespace grix
