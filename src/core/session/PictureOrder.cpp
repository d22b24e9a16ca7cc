/*
 * Carries out the picture-list commands and keeps every reference to a picture pointing at the
 * same picture. Each command first commits the current picture's organs, then reorders, deletes,
 * adds or copies entries of `organs`, and builds an origin vector: for each new position, the old
 * zero-based index, or -1. finish then renumbers the pictures, rewrites jump keys, register keys
 * and the project settings through followPictureMoves, and reloads the organ count. An empty
 * origin in the result means the command was refused.
 */
#include "core/session/PictureOrder.h"

#include "core/insight/Navigation.h"
#include "core/model/Organs.h"
#include "core/model/PictureCopy.h"
#include "core/settings/ProjectSettings.h"
#include "core/text/Fields.h"

#include <algorithm>
#include <numeric>

namespace grix {

namespace {

// Origin of a list that did not move: each index maps to itself, e.g. 3 gives [0,1,2].
std::vector<int> identity(int count) {
    std::vector<int> origin(static_cast<std::size_t>(count));
    std::iota(origin.begin(), origin.end(), 0);
    return origin;
}

// The end of every picture command: the ∧/∨ chain, the references, the
// current picture's organs loaded.
PictureListEdit finish(CProject &p, std::vector<int> origin, int countBefore) {
    // The order matters: references are rewritten after renumberPictures and before loadOrganCount
    // reloads the current picture's count.
    PictureListEdit edit;
    p.renumberPictures();
    edit.lost = followPictureMoves(p, origin, countBefore);
    p.loadOrganCount();
    edit.origin = std::move(origin);
    return edit;
}

std::string describe(int picture, int slot) {
    return "画面 " + std::to_string(picture) + " 的元件 " + std::to_string(slot) + "(功能按键)";
}

} // namespace

// renumber is indexed by the old 1-based number. For example, origin [0,2,3,1,4] gives
// renumber[2]=4, renumber[3]=2 and renumber[4]=3.
std::vector<std::string> followPictureMoves(CProject &project, const std::vector<int> &origin, int countBefore) {
    // New number of each old picture number; 0 for a picture that is gone.
    std::vector<int> renumber(static_cast<std::size_t>(countBefore + 1), 0);
    for (std::size_t k = 0; k < origin.size(); ++k)
        if (origin[k] >= 0 && origin[k] < countBefore)
            renumber[static_cast<std::size_t>(origin[k] + 1)] = static_cast<int>(k) + 1;
    // Numbers outside 1..countBefore, such as 0, pass through unchanged, so an earlier lost
    // reference stays 0.
    const auto moved = [&](int number) {
        return number >= 1 && number <= countBefore ? renumber[static_cast<std::size_t>(number)] : number;
    };
    std::vector<std::string> lost;
    // The links were read from the list before the move: picture p of it is
    // now picture moved(p), whose slots are the same records.
    CProject before = project;
    before.pictureCount = countBefore;
    std::vector<PictureSlots> oldOrder(static_cast<std::size_t>(countBefore));
    for (std::size_t k = 0; k < origin.size(); ++k)
        if (origin[k] >= 0 && origin[k] < countBefore)
            oldOrder[static_cast<std::size_t>(origin[k])] = project.organs[k];
    for (int j = 0; j < countBefore; ++j)
        before.organs[static_cast<std::size_t>(j)] = oldOrder[static_cast<std::size_t>(j)];
    before.currentPicture = 1;
    before.organCount = before.pictureOrganCount(1);
    for (const PictureLink &link : pictureLinks(before)) {
        if (link.kind != LinkKind::Key && link.kind != LinkKind::Register)
            continue;
        const int now = moved(link.from);
        // now is the key's own picture in the new list. Its record is looked up in the live
        // project, which is already in the new order.
        if (now == 0 || (now == link.from && moved(link.to) == link.to))
            continue; // the key itself is gone, or nothing moved for it
        std::string &record = project.organs[static_cast<std::size_t>(now - 1)][static_cast<std::size_t>(link.organ)];
        const OrganField field = link.kind == LinkKind::Key ? functionKey::jumpPicture : functionKey::setValue;
        const int target = moved(link.to);
        // A target of 0 is still written into the field below, after the loss is reported in
        // words.
        if (target == 0)
            lost.push_back(describe(now, link.organ) + (link.kind == LinkKind::Key ? "跳转到" : "切换到") +
                           "被删除的画面 " + std::to_string(link.to));
        setField(record, field, target);
    }
    // A deleted initial or saver picture falls back to picture 1. For the saver, the loss is
    // reported only while saverMode is 0.
    if (!project.projectSettings.empty()) {
        ProjectSettings s = parseProjectSettings(project.projectSettings);
        const int initial = moved(s.initialPicture);
        const int saver = moved(s.saverPicture);
        if (initial == 0)
            lost.push_back("工程设置的初始画面(被删除的画面 " + std::to_string(s.initialPicture) + ")改为画面 1");
        if (saver == 0 && s.saverMode == 0)
            lost.push_back("工程设置的屏保画面(被删除的画面 " + std::to_string(s.saverPicture) + ")改为画面 1");
        s.initialPicture = initial == 0 ? 1 : initial;
        s.saverPicture = saver == 0 ? 1 : saver;
        project.projectSettings = formatProjectSettings(s);
    }
    return lost;
}

PictureListEdit movePicture(CProject &project, int from, int to) {
    CProject &p = project;
    PictureListEdit edit;
    // Out-of-range numbers or from == to refuse with an empty origin, and nothing is changed.
    if (from < 1 || from > p.pictureCount || to < 1 || to > p.pictureCount || from == to)
        return edit;
    p.commitPicture();
    std::vector<int> origin = identity(p.pictureCount);
    const auto first = p.organs.begin();
    // Rotating organs and origin alike keeps them in step. For example, 5 pictures with from 2 and
    // to 4 rotate [1,4) and give origin [0,2,3,1,4]; from 4 to 2 gives [0,3,1,2,4].
    if (from < to) {
        std::rotate(first + (from - 1), first + from, first + to);
        std::rotate(origin.begin() + (from - 1), origin.begin() + from, origin.begin() + to);
    } else {
        std::rotate(first + (to - 1), first + (from - 1), first + from);
        std::rotate(origin.begin() + (to - 1), origin.begin() + (from - 1), origin.begin() + from);
    }
    p.currentPicture = to;
    return finish(p, std::move(origin), p.pictureCount);
}

PictureListEdit deleteCurrentPicture(CProject &project) {
    CProject &p = project;
    PictureListEdit edit;
    // countBefore and index are taken before deletePicture changes the count and the current
    // picture. With 4 pictures and current 2, the origin is [0,2,3].
    const int countBefore = p.pictureCount;
    const int index = p.currentPicture - 1;
    p.commitPicture();
    if (!p.deletePicture(index))
        return edit;
    std::vector<int> origin = identity(countBefore);
    origin.erase(origin.begin() + index);
    return finish(p, std::move(origin), countBefore);
}

PictureListEdit appendPicture(CProject &project) {
    CProject &p = project;
    PictureListEdit edit;
    const int countBefore = p.pictureCount;
    p.commitPicture();
    if (!p.addPicture(countBefore))
        return edit;
    // The new picture goes at the end, so no number moves and no reference needs rewriting; lost
    // stays empty.
    edit.origin = identity(countBefore);
    edit.origin.push_back(-1);
    return edit;
}

PictureListEdit copyCurrentPicture(CProject &project, int mode, int targetNumber) {
    CProject &p = project;
    PictureListEdit edit;
    const int countBefore = p.pictureCount;
    // confirmCopyPicture makes the copy current, so the source index has to be read before it
    // runs.
    const int source = p.currentPicture - 1; // before the copy
    if (!confirmCopyPicture(p, mode, targetNumber))
        return edit;
    std::vector<int> origin = identity(countBefore);
    const int placed = p.currentPicture - 1; // the copy
    if (p.pictureCount > countBefore) {
        // For example, with 3 pictures, source 2 and a copy inserted at 0, the origin is
        // [-1,0,1,2] and the original now sits at index 3.
        origin.insert(origin.begin() + placed, -1);
        edit.lost = followPictureMoves(p, origin, countBefore);
        // The copy's keys lead where the original's now lead.
        const auto original = static_cast<std::size_t>(source >= placed ? source + 1 : source);
        PictureSlots &copy = p.organs[static_cast<std::size_t>(placed)];
        // The copy has origin -1, so followPictureMoves did not rewrite its keys. Its slots are
        // refilled from the rewritten original, and only slot 0 (the copy's header) is kept.
        const std::string header = copy[0];
        copy = p.organs[original];
        copy[0] = header;
    } else {
        origin[static_cast<std::size_t>(placed)] = -1; // overwritten: references to its number stay
    }
    p.loadOrganCount();
    edit.origin = std::move(origin);
    return edit;
}

} // namespace grix
