/*
 * Loads, saves and updates the recent-project list in the RECENTLY section of the settings file,
 * most recent path first. load reads a clamped count and one numbered key per entry. add puts a
 * path at the front and removes its older copy, and clear empties the list. All three rebuild the
 * menu through the onRebuild callback, and add and clear also write the file at once.
 */
#include "gui/CMruFile.h"

#include "core/io/Profile.h"

#include <algorithm>
#include <utility>

namespace grix::gui {

// Only the ASCII letters A to Z are folded, so other bytes must match exactly; strings of unequal
// length are never equal.
bool samePathIgnoringCase(const std::string &a, const std::string &b) {
    auto lower = [](unsigned char c) { return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) {
               return lower(static_cast<unsigned char>(x)) == lower(static_cast<unsigned char>(y));
           });
}

void CMruFile::load() {
    ProfileFile ini(iniPath);
    // A stored count outside 0 to kEntries is clamped: FileNum=9 reads four entries, and a
    // negative one reads none.
    count = std::clamp(ini.readInt("RECENTLY", "FileNum", 0), 0, kEntries);
    // Slots past count are emptied first, so a shorter list leaves no stale paths behind.
    files.fill({});
    for (int i = 1; i <= count; ++i) {
        std::string path = ini.readString("RECENTLY", std::to_string(i), "");
        if (path.size() > kMaxPathBytes)
            path.resize(kMaxPathBytes);
        files[static_cast<std::size_t>(i - 1)] = std::move(path);
    }
    rebuildMenu();
}

void CMruFile::save() const {
    ProfileFile ini(iniPath);
    // A settings file that cannot be written only costs the list; the editor goes on.
    if (!ini.writeInt("RECENTLY", "FileNum", count))
        return;
    // All kEntries keys are written, and those past count get empty strings; write failures after
    // FileNum are ignored.
    for (int i = 1; i <= kEntries; ++i)
        (void)ini.writeString("RECENTLY", std::to_string(i), files[static_cast<std::size_t>(i - 1)]);
}

void CMruFile::add(const std::string &path) {
    // A path already at the front changes nothing and writes nothing.
    if (count > 0 && samePathIgnoringCase(files[0], path))
        return;
    // Each entry moves one place down until the duplicate (which takes the
    // last displaced entry) or the end of the list.
    std::string carry = path;
    bool duplicate = false;
    // Adding C to [A, B, C] swaps A and B down one place, then C's old slot takes B, giving [C, A,
    // B] with the count unchanged. Adding D to a full [A, B, C, E] gives [D, A, B, C], and E is
    // dropped.
    for (int i = 0; i < count; ++i) {
        auto &entry = files[static_cast<std::size_t>(i)];
        if (samePathIgnoringCase(entry, path)) {
            entry = std::move(carry);
            duplicate = true;
            break;
        }
        std::swap(entry, carry);
    }
    if (!duplicate && count < kEntries)
        files[static_cast<std::size_t>(count++)] = std::move(carry);
    rebuildMenu();
    save();
}

void CMruFile::clear() {
    count = 0;
    files.fill({});
    rebuildMenu();
    save();
}

} // namespace grix::gui
