/*
 * Copies a picture inside the project and holds the rules of the copy-picture dialog.
 * proposeCopyTarget gives the opening target and mode, filterCopyTarget normalises each edit of
 * the target number and sets the radio buttons for it, and confirmCopyPicture checks the final
 * choice, commits the current picture and calls copyPicture with zero-based indexes. copyPicture
 * moves whole PictureSlots arrays and then rechains every header through renumberPictures.
 */
#include "core/model/PictureCopy.h"

#include <algorithm>

namespace grix {

bool CProject::copyPicture(bool overwrite, int source, int target) {
    if (source < 0 || source >= pictureCount || target < 0 || target > pictureCount)
        return false;
    const bool append = target == pictureCount;
    // Appending or inserting needs a free picture; overwriting an existing picture does not.
    if ((append || !overwrite) && pictureCount >= kMaxPictures)
        return false;
    const auto s = static_cast<std::size_t>(source);
    const auto t = static_cast<std::size_t>(target);
    if (overwrite || append) {
        if (s != t)
            organs[t] = organs[s];
        if (append) {
            pictureCount += 1;
            currentPicture = pictureCount;
        } else {
            currentPicture = target + 1;
        }
    } else {
        // The source is saved before the rotation because the rotation moves it when source >=
        // target. Example: 3 pictures, source 2, target 0 gives the copy of old picture 2, then
        // old 0, 1 and 2.
        PictureSlots saved = organs[s];
        // Pictures target..last move back by one; the unused slot past the
        // last picture comes round to `target` and takes the copy.
        std::rotate(organs.begin() + target, organs.begin() + pictureCount, organs.begin() + pictureCount + 1);
        organs[t] = std::move(saved);
        pictureCount += 1;
        currentPicture = target + 1;
    }
    renumberPictures();
    return true;
}

namespace {

// The highest number the edit accepts: the append number, or the last picture once the project is
// full.
int maxTarget(const CProject &p) { return p.pictureCount >= kMaxPictures ? kMaxPictures : p.pictureCount + 1; }

void setRadios(const CProject &p, CopyTargetState &state, int target) {
    if (p.pictureCount >= kMaxPictures) {
        state.insertEnabled = false;
        state.overwriteEnabled = true;
        return;
    }
    // The append target has no insert or overwrite choice, so both buttons are disabled for it.
    const bool choice = target != p.pictureCount + 1;
    state.insertEnabled = choice;
    state.overwriteEnabled = choice;
}

} // namespace

CopyTargetState proposeCopyTarget(const CProject &project) {
    CopyTargetState s;
    // When the current picture is the last possible one, the proposal is picture 1, so it is never
    // the picture itself; a full project otherwise proposes its last picture.
    if (project.currentPicture == kMaxPictures)
        s.targetText = "1";
    else if (project.pictureCount >= kMaxPictures)
        s.targetText = std::to_string(project.pictureCount);
    else
        s.targetText = std::to_string(project.pictureCount + 1);
    if (project.pictureCount >= kMaxPictures) {
        s.mode = 1;
        s.insertEnabled = false;
        s.overwriteEnabled = true;
    } else {
        s.mode = 0;
        s.insertEnabled = s.overwriteEnabled = false;
    }
    return s;
}

CopyTargetState filterCopyTarget(const CProject &project, const CopyTargetState &state, const std::string &previous,
                                 const std::string &typed) {
    // Digits only; saturates far above any picture number.
    auto number = [](const std::string &text) {
        long long n = 0;
        for (char c : text)
            if (c >= '0' && c <= '9')
                n = std::min<long long>(n * 10 + (c - '0'), 1000000);
        return static_cast<int>(n);
    };
    CopyTargetState out = state;
    std::string text = typed;
    // Any non-digit restores the previous text; digits are clamped, which also drops leading
    // zeros. Example: 3 pictures, typed "007" gives "4", the append target.
    if (!std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        text = previous;
    else if (text.empty())
        text = "1";
    else
        text = std::to_string(std::clamp(number(text), 1, maxTarget(project)));
    if (number(text) == project.currentPicture)
        text = previous; // a picture is not copied onto itself
    out.targetText = text;
    setRadios(project, out, number(text));
    return out;
}

bool confirmCopyPicture(CProject &project, int mode, int targetNumber) {
    // Append and existing are exclusive because they test different numbers. Inserting into an
    // existing picture needs room, overwriting does not.
    const bool append = targetNumber == project.pictureCount + 1 && project.pictureCount < kMaxPictures;
    const bool existing = targetNumber >= 1 && targetNumber <= project.pictureCount &&
                          targetNumber != project.currentPicture && (mode == 1 || project.pictureCount < kMaxPictures);
    if (!append && !existing)
        return false;
    // Committed first so the copy carries the current organ count in its header and no selection
    // marks.
    project.commitPicture();
    const int source = project.currentPicture - 1;
    if (append)
        project.copyPicture(false, source, project.pictureCount);
    else
        project.copyPicture(mode == 1, source, targetNumber - 1);
    return true;
}

} // namespace grix
