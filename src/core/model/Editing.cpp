/*
 * Edits the organs of the current picture: selection, clipboard, alignment, nudging and stacking
 * order. The organs are records in slots 1..organCount of project.current(), and each record
 * carries its own selected flag. These operations keep project.selectedCount and focusOrgan in
 * step with those flags. Coordinates are stored in dots, while canvas limits and extents are in
 * window pixels, so moves convert through screen.scale and are written by moveTo. Most operations
 * return true only when something actually changed, and updateEnableFlags derives the menu states
 * from the same counters.
 */
#include "core/model/Editing.h"

#include "core/model/Extents.h"
#include "core/model/Organs.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace grix {

namespace {

std::string &slot(CProject &p, int i) { return p.current()[static_cast<std::size_t>(i)]; }
bool selectedAt(CProject &p, int i) { return isSelected(slot(p, i)); }
void swapSlots(CProject &p, int i, int j) { std::swap(slot(p, i), slot(p, j)); }
// Clamped to 0..kMaxOrgans so that every loop over slots stays inside the slot array whatever
// organCount holds.
int organs(const CProject &p) { return std::clamp(p.organCount, 0, kMaxOrgans); }

// With exactly one organ selected the property panel shows the focus organ,
// so the focus follows that organ after operations that rearrange slots.
void focusSingleSelection(CProject &p) {
    if (p.selectedCount != 1)
        return;
    // With selectedCount at 1, this loop lands on the single selected slot.
    for (int i = 1; i <= organs(p); ++i)
        if (selectedAt(p, i))
            p.focusOrgan = i;
}

// Writes a coordinate (dots) when it differs from the stored one.
bool moveTo(std::string &record, OrganField f, int dots) {
    // Coordinates are clamped to 0..65535. Returning false for an unchanged value keeps the
    // callers' moved flags limited to real changes.
    dots = std::clamp(dots, 0, 0xFFFF);
    if (getField(record, f) == dots)
        return false;
    setField(record, f, dots);
    return true;
}

// Truncates pixels to dots. For example, 100 px at scale 2.25 gives 44 dots, since 100 / 2.25 is
// 44.44.
int toDots(float pixels, float scale) { return static_cast<int>(pixels / scale); }

enum class Edge { Left, Right, Top, Bottom };

// The first pass finds the target in pixels: the smallest position for Left/Top, or the largest
// far edge (position plus extent) for Right/Bottom. The target is then clamped to the canvas. The
// second pass places each selected organ's near edge, or its far edge, on the target. For example,
// at scale 1 with organs at x=10 (width 20) and x=50 (width 30), Right gives a target of 80: the
// first moves to 60 and the second stays put.
bool align(CProject &p, const BitmapList &bitmaps, Edge edge) {
    if (p.selectedCount < 2)
        return false;
    const float scale = p.screen.scale;
    const bool horizontal = edge == Edge::Left || edge == Edge::Right;
    const OrganField f = horizontal ? organ::x : organ::y;
    const float limit = static_cast<float>(horizontal ? p.screen.canvasWidth : p.screen.canvasHeight);
    const bool nearEdge = edge == Edge::Left || edge == Edge::Top;
    // 30000 is a starting value that the position of any organ on the canvas replaces in the min
    // below.
    float t = nearEdge ? 30000.0f : 0.0f;
    for (int i = 1; i <= organs(p); ++i) {
        if (!selectedAt(p, i))
            continue;
        const float v = static_cast<float>(getField(slot(p, i), f)) * scale;
        if (nearEdge) {
            t = std::min(t, v);
        } else {
            const OrganExtent e = organExtent(slot(p, i), p.screen, bitmaps);
            t = std::max(t, v + (horizontal ? e.width : e.height));
        }
    }
    t = nearEdge ? std::max(t, 0.0f) : std::min(t, limit);
    bool moved = false;
    for (int i = 1; i <= organs(p); ++i) {
        std::string &rec = slot(p, i);
        if (!isSelected(rec))
            continue;
        if (nearEdge) {
            moved |= moveTo(rec, f, toDots(t, scale));
            continue;
        }
        const OrganExtent e = organExtent(rec, p.screen, bitmaps);
        const float size = horizontal ? e.width : e.height;
        const float far = static_cast<float>(getField(rec, f)) * scale + size;
        if (far < limit) // organs reaching the canvas edge stay
            moved |= moveTo(rec, f, toDots(std::max(t - size, 0.0f), scale));
    }
    return moved;
}

// Only a step of -1 or 1 is accepted, and it moves by minSpacing dots. For example, with
// minSpacing 4 an organ at x=20 moved by -1 goes to 16 dots. That position is then passed through
// fitPosition with the organ's extent and the canvas limit, and converted back to dots.
bool nudge(CProject &p, const BitmapList &bitmaps, int d, bool horizontal) {
    if (p.selectedCount <= 0 || (d != -1 && d != 1))
        return false;
    const float scale = p.screen.scale;
    const OrganField f = horizontal ? organ::x : organ::y;
    const int limit = horizontal ? p.screen.canvasWidth : p.screen.canvasHeight;
    bool moved = false;
    for (int i = 1; i <= organs(p); ++i) {
        std::string &rec = slot(p, i);
        if (!isSelected(rec))
            continue;
        const int dots = getField(rec, f) + d * p.screen.minSpacing;
        const OrganExtent e = organExtent(rec, p.screen, bitmaps);
        const int size = static_cast<int>(horizontal ? e.width : e.height);
        const float fitted = fitPosition(static_cast<float>(dots) * scale, size, limit, p.screen.minSpacing, scale);
        moved |= moveTo(rec, f, toDots(fitted, scale));
    }
    return moved;
}

} // namespace

// Compares records ignoring their first character. Each current record consumes one equal record
// from `before`, and current slots left unmatched are reported. If everything matched and the
// counts are equal, the change was a reordering, so slots whose content differs position by
// position are reported instead. For example, before [A,B] and now [B,A] all match, and the second
// pass reports 1 and 2.
std::vector<int> touchedOrgans(const PictureSlots &now, int count, const std::vector<std::string> &before) {
    const auto body = [](const std::string &record) { return record.empty() ? record : record.substr(1); };
    const auto at = [&now](int i) -> const std::string & { return now[static_cast<std::size_t>(i)]; };
    count = std::clamp(count, 0, kMaxOrgans);
    std::map<std::string, int> held;
    for (const std::string &record : before)
        ++held[body(record)];
    std::vector<int> touched;
    for (int i = 1; i <= count; ++i) {
        auto it = held.find(body(at(i)));
        if (it != held.end() && it->second > 0)
            --it->second;
        else
            touched.push_back(i);
    }
    if (touched.empty() && before.size() == static_cast<std::size_t>(count))
        for (int i = 1; i <= count; ++i)
            if (body(at(i)) != body(before[static_cast<std::size_t>(i - 1)]))
                touched.push_back(i);
    return touched;
}

// Copies at most kClipboardSize selected records, in slot order. pastes=1 offsets the first paste
// by one minSpacing so it does not sit exactly on the originals.
bool copy(CProject &project, Clipboard &clipboard) {
    if (project.selectedCount <= 0)
        return false;
    std::vector<std::string> records;
    for (int i = 1; i <= organs(project) && static_cast<int>(records.size()) < kClipboardSize; ++i)
        if (selectedAt(project, i))
            records.push_back(slot(project, i));
    if (records.empty())
        return false;
    clipboard.records = std::move(records);
    clipboard.pastes = 1;
    return true;
}

// Stable compaction: each unselected record is swapped down to the next kept slot m, so the kept
// organs keep their order and the selected records end up beyond the new organCount.
bool deleteSelected(CProject &project) {
    if (project.selectedCount <= 0)
        return false;
    int m = 0;
    for (int i = 1; i <= organs(project); ++i)
        if (!selectedAt(project, i)) {
            ++m;
            if (m != i)
                swapSlots(project, m, i);
        }
    project.organCount = m;
    project.selectedCount = 0;
    if (project.focusOrgan > m)
        project.focusOrgan = 0;
    return true;
}

bool cut(CProject &project, Clipboard &clipboard) {
    if (project.selectedCount <= 0)
        return false;
    // copy() leaves the clipboard unchanged when no selected record is found. pastes=0 makes the
    // first paste after a cut land at the original positions.
    copy(project, clipboard);
    clipboard.pastes = 0;
    return deleteSelected(project);
}

PasteOutcome paste(CProject &project, Clipboard &clipboard, const BitmapList &bitmaps) {
    PasteOutcome out;
    if (clipboard.records.empty())
        return out;
    // n is how many records fit. For example, with 3 free slots and 5 clipboard records, n is 3
    // and the partial message is set.
    const int count = std::min(static_cast<int>(clipboard.records.size()), kClipboardSize);
    int n = count;
    if (count + organs(project) >= kMaxOrgans + 1)
        n = kMaxOrgans - organs(project);
    if (n <= 0) {
        out.message = kPasteRefused;
        return out;
    }
    if (n < count)
        out.message = kPastePartial;
    // The existing selection is cleared so that only the pasted organs end up selected.
    for (int i = 1; i <= organs(project); ++i)
        setSelected(slot(project, i), false);
    const int base = organs(project);
    const ActiveScreen &s = project.screen;
    // The offset grows with each paste: with minSpacing 4 it is 4 dots, then 8, then 12. An offset
    // of 0, as on the first paste after a cut, leaves positions as they were.
    const int offset = clipboard.pastes * s.minSpacing;
    for (int i = 0; i < n; ++i) {
        std::string &rec = slot(project, base + 1 + i);
        rec = clipboard.records[static_cast<std::size_t>(i)];
        setSelected(rec, true);
        if (offset == 0)
            continue;
        const OrganExtent e = organExtent(rec, s, bitmaps);
        // Each axis is shifted and refitted separately, using that axis's extent and canvas limit.
        for (const bool horizontal : {true, false}) {
            const OrganField f = horizontal ? organ::x : organ::y;
            const int dots = getField(rec, f) + offset;
            const int size = static_cast<int>(horizontal ? e.width : e.height);
            const float fitted = fitPosition(static_cast<float>(dots) * s.scale, size,
                                             horizontal ? s.canvasWidth : s.canvasHeight, s.minSpacing, s.scale);
            moveTo(rec, f, toDots(fitted, s.scale));
        }
    }
    clipboard.pastes += 1;
    project.organCount = base + n;
    project.selectedCount = n;
    focusSingleSelection(project);
    out.changed = true;
    return out;
}

// Empty records are skipped. focusOrgan ends on the last newly selected slot, and selectedCount
// rises by one per newly selected organ.
bool selectAll(CProject &project) {
    if (organs(project) <= 0)
        return false;
    bool changed = false;
    for (int i = 1; i <= organs(project); ++i) {
        std::string &rec = slot(project, i);
        if (isSelected(rec) || rec.empty())
            continue;
        setSelected(rec, true);
        project.selectedCount += 1;
        project.focusOrgan = i;
        changed = true;
    }
    return changed;
}

// Scans from the highest slot down, which is the end toFront moves organs to. Hit rectangles are
// half-open. Only the first organ hit can become the new focus, and only if it is unselected.
// Hitting nothing, or hitting an unselected organ first, clears the selection; a new hit is then
// selected alone. If the first hit is already selected, the selection is kept. For example, with
// slot 2 selected and slot 5 unselected both under the point, slot 5 becomes the sole selection.
HitOutcome selectAt(CProject &project, const BitmapList &bitmaps, int p, int q) {
    HitOutcome out;
    for (int i = organs(project); i >= 1; --i) {
        const std::string &rec = slot(project, i);
        if (rec.empty())
            continue;
        const OrganRect r = organRect(rec, project.screen, bitmaps);
        if (p < r.left || p >= r.right || q < r.top || q >= r.bottom)
            continue;
        if (isSelected(rec)) {
            out.hitSelected = true;
        } else if (!out.hit) {
            project.focusOrgan = i;
            out.hitNew = true;
        }
        out.hit = true;
    }
    if (!out.hit || out.hitNew) {
        for (int i = 1; i <= organs(project); ++i)
            setSelected(slot(project, i), false);
        project.selectedCount = 0;
    }
    if (out.hitNew) {
        setSelected(slot(project, project.focusOrgan), true);
        project.selectedCount = 1;
    }
    return out;
}

bool selectNone(CProject &project) {
    if (project.selectedCount == 0)
        return false;
    for (int i = 1; i <= organs(project); ++i)
        setSelected(slot(project, i), false);
    project.selectedCount = 0;
    return true;
}

bool alignLeft(CProject &project, const BitmapList &bitmaps) { return align(project, bitmaps, Edge::Left); }
bool alignRight(CProject &project, const BitmapList &bitmaps) { return align(project, bitmaps, Edge::Right); }
bool alignTop(CProject &project, const BitmapList &bitmaps) { return align(project, bitmaps, Edge::Top); }
bool alignBottom(CProject &project, const BitmapList &bitmaps) { return align(project, bitmaps, Edge::Bottom); }

// Each selected organ swaps with the nearest unselected slot below it. Scanning upward makes a
// group move together: [A, B*, C*] becomes [B*, C*, A].
bool backward(CProject &project) {
    bool swapped = false;
    for (int i = 1; i <= organs(project); ++i) {
        if (!selectedAt(project, i) || i == 1)
            continue;
        for (int j = i - 1; j >= 1; --j)
            if (!selectedAt(project, j)) {
                swapSlots(project, i, j);
                swapped = true;
                break;
            }
    }
    return swapped;
}

// Mirror of backward: scanning downward, each selected organ swaps with the nearest unselected
// slot above it.
bool forward(CProject &project) {
    const int n = organs(project);
    bool swapped = false;
    for (int i = n; i >= 1; --i) {
        if (!selectedAt(project, i) || i == n)
            continue;
        for (int j = i + 1; j <= n; ++j)
            if (!selectedAt(project, j)) {
                swapSlots(project, i, j);
                swapped = true;
                break;
            }
    }
    return swapped;
}

// top marks the lowest slot of the group already gathered at the high end. A selected organ is
// swapped there, then rotated down so the unselected organs keep their order. For example, [A*, B,
// C, D] becomes [D, B, C, A*] and then [B, C, D, A*].
bool toFront(CProject &project) {
    const int n = organs(project);
    int top = n;
    bool swapped = false;
    for (int i = n; i >= 1; --i) {
        if (!selectedAt(project, i) || i == n)
            continue;
        int j = top;
        while (j > i && selectedAt(project, j)) {
            --j;
            --top;
        }
        if (j > i) {
            swapSlots(project, i, j);
            --top;
            for (int k = i; k < top; ++k)
                swapSlots(project, k, k + 1);
            swapped = true;
        }
    }
    return swapped;
}

// Mirror of toFront: selected organs are gathered at slot 1 upward, and the unselected ones keep
// their relative order.
bool toBack(CProject &project) {
    const int n = organs(project);
    int bottom = 1;
    bool swapped = false;
    for (int i = 1; i <= n; ++i) {
        if (!selectedAt(project, i) || i == 1)
            continue;
        int j = bottom;
        while (j < i && selectedAt(project, j)) {
            ++j;
            ++bottom;
        }
        if (j < i) {
            swapSlots(project, i, j);
            ++bottom;
            for (int k = i; k > bottom; --k)
                swapSlots(project, k, k - 1);
            swapped = true;
        }
    }
    return swapped;
}

bool nudgeX(CProject &project, const BitmapList &bitmaps, int d) { return nudge(project, bitmaps, d, true); }
bool nudgeY(CProject &project, const BitmapList &bitmaps, int d) { return nudge(project, bitmaps, d, false); }

// Stacking order is enabled only with at least 2 organs and a selection that is neither empty nor
// everything, because otherwise no swap could happen. Aligning needs at least 2 selected organs.
EditEnableFlags updateEnableFlags(const CProject &project, const Clipboard &clipboard, bool modified, bool canUndo,
                                  bool canRedo) {
    const CProject &p = project;
    EditEnableFlags f;
    f.save = modified;
    f.copy = f.cut = f.deleteSelected = p.selectedCount > 0;
    f.paste = !clipboard.records.empty();
    f.undo = canUndo;
    f.redo = canRedo;
    f.align = p.selectedCount > 1;
    f.zOrder = p.selectedCount > 0 && p.organCount >= 2 && p.selectedCount != p.organCount;
    f.selectAll = p.organCount > 0 && p.selectedCount < p.organCount;
    f.selectNone = p.selectedCount != 0;
    return f;
}

} // namespace grix
