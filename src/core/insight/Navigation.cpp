/*
 * Works out how the panel moves from picture to picture. screenKeyIndex finds a screen-model key
 * by comparing its UTF-8 name with each GBK key name. keysTakenOnPicture collects the keys that a
 * picture's function keys sit on. pictureLinks combines both with the settings' picture-control
 * register to list function-key jumps, register writes and ∧/∨ header links. It drops any target
 * outside 1..picture count.
 */
#include "core/insight/Navigation.h"

#include "core/insight/References.h"
#include "core/model/Organs.h"
#include "core/settings/ProjectSettings.h"
#include "core/text/Fields.h"
#include "core/text/Gbk.h"

namespace grix {

int screenKeyIndex(const ActiveScreen &screen, std::string_view utf8Name) {
    // keyCount is capped at kMaxKeys so that keyName is never indexed past its array; the first
    // matching key wins.
    const int n = std::min(screen.keyCount, kMaxKeys);
    for (int k = 0; k < n; ++k)
        if (gbkToUtf8Lossy(screen.keyName[static_cast<std::size_t>(k)]) == utf8Name)
            return k;
    return -1;
}

// Slot 0 of each picture is its header, so organs start at slot 1; the set collapses a key bound
// by several function keys into one entry.
std::set<int> keysTakenOnPicture(const CProject &project, int picture) {
    std::set<int> taken;
    const PictureSlots &slots = project.organs[static_cast<std::size_t>(picture - 1)];
    for (int k = 1; k <= pictureOrganCountSafe(project, picture); ++k) {
        const std::string &rec = slots[static_cast<std::size_t>(k)];
        if (organType(rec) == OrganType::FunctionKey)
            taken.insert(getField(rec, functionKey::keyIndex));
    }
    return taken;
}

int initialPictureOf(const CProject &project) {
    // An empty settings string means no project settings were recorded, so power-up falls back to
    // picture 1.
    return project.projectSettings.empty() ? 1 : parseProjectSettings(project.projectSettings).initialPicture;
}

RegisterAddress pictureRegisterOf(const CProject &project) {
    // The first settings use labelled as the picture-control register wins; with none, the default
    // RegisterAddress keeps variable -1.
    for (const AddressUse &use : settingsAddressUses(project))
        if (use.what == "画面控制寄存器")
            return {use.variable, use.address};
    return {};
}

std::vector<PictureLink> pictureLinks(const CProject &project) {
    std::vector<PictureLink> links;
    const int pictures = pictureCountSafe(project);
    auto isPicture = [&](int n) { return n >= 1 && n <= pictures; };
    // Both key lookups are done once for the whole project; -1 means the screen model has no such
    // key, which turns off that header link on every picture.
    const int upKey = screenKeyIndex(project.screen, "∧");
    const int downKey = screenKeyIndex(project.screen, "∨");
    const RegisterAddress reg = pictureRegisterOf(project);
    for (int p = 1; p <= pictures; ++p) {
        const PictureSlots &slots = project.organs[static_cast<std::size_t>(p - 1)];
        const std::set<int> taken = keysTakenOnPicture(project, p);
        for (int k = 1; k <= pictureOrganCountSafe(project, p); ++k) {
            const std::string &rec = slots[static_cast<std::size_t>(k)];
            if (organType(rec) != OrganType::FunctionKey)
                continue;
            const int function = getField(rec, functionKey::keyFunction);
            // Only function 2 with jump kind 0 counts here; kind 1 goes to the alarm picture,
            // which is not a numbered picture.
            if (function == 2 && getField(rec, functionKey::jumpKind) == 0) {
                if (const int to = getField(rec, functionKey::jumpPicture); isPicture(to))
                    links.push_back({p, to, k, LinkKind::Key});
            } else if (function == 1 && reg.variable >= 0) {
                const std::vector<AddressUse> uses = organAddressUses(project, p, k, rec);
                const int to = getField(rec, functionKey::setValue);
                if (!uses.empty() && uses[0].variable == reg.variable && uses[0].address == reg.address &&
                    isPicture(to))
                    links.push_back({p, to, k, LinkKind::Register});
            }
        }
        const std::string &header = slots[0];
        // A function key on the ∧ or ∨ key overrides the header chain on that picture, so the
        // header link is skipped.
        if (upKey >= 0 && !taken.count(upKey) && isPicture(getField(header, header::upPicture)))
            links.push_back({p, getField(header, header::upPicture), 0, LinkKind::Up});
        if (downKey >= 0 && !taken.count(downKey) && isPicture(getField(header, header::downPicture)))
            links.push_back({p, getField(header, header::downPicture), 0, LinkKind::Down});
    }
    return links;
}

} // namespace grix
