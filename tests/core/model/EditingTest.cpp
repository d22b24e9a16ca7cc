/*
 * Checks the editing commands on a project's current picture: stacking order, clipboard,
 * selection, alignment, nudging and the enable flags. Each test builds a project with the
 * fixtures, places lamps, selects some by slot and calls a command, then reads the picture's
 * records directly: slot 0 is a header, slots 1 onward are organs from bottom to top, and the
 * first character of each organ record is '1' when selected and '0' when not. Most commands return
 * whether anything changed, and the tests check that false comes back when there is nothing to do.
 */
#include "core/model/Editing.h"
#include "core/model/Organs.h"
#include "model/ModelFixtures.h"

#include <gtest/gtest.h>

using namespace grix;
using namespace grix::test;

namespace {

using Op = bool (*)(CProject &);

// One z-order command, the slots selected before it, how many lamps the picture holds and the
// order afterwards; order lists lamps by the number they got when added, so a moved lamp keeps its
// number.
struct ZOrderCase {
    const char *name;
    Op op;
    std::initializer_list<int> selected;
    int count;
    std::vector<int> expected;
};

} // namespace

// Selected lamps move as a block and the others keep their relative order: backward on 3 and 4 of
// 5 drops the block below 2, giving 1 3 4 2 5, and toFront on the scattered 1 and 3 of 4 gives 2 4
// 1 3. At the bottom, at the top or already in place nothing moves.
TEST(ZOrder, MovesKeepBothGroupsInOrder) {
    const ZOrderCase cases[] = {
        {"backward", backward, {3, 4}, 5, {1, 3, 4, 2, 5}},
        {"forward", forward, {3, 4}, 5, {1, 2, 5, 3, 4}},
        {"toFront", toFront, {3, 4}, 5, {1, 2, 5, 3, 4}},
        {"toBack", toBack, {3, 4}, 5, {3, 4, 1, 2, 5}},
        {"toFront scattered", toFront, {1, 3}, 4, {2, 4, 1, 3}},
        {"toBack scattered", toBack, {2, 4}, 5, {2, 4, 1, 3, 5}},
        {"backward at bottom", backward, {1, 2}, 3, {1, 2, 3}},
        {"forward at top", forward, {3}, 3, {1, 2, 3}},
        {"toFront already", toFront, {2, 3}, 3, {1, 2, 3}},
        {"toBack already", toBack, {1}, 3, {1, 2, 3}},
    };
    for (const ZOrderCase &c : cases) {
        auto p = newProject();
        addLamps(*p, c.count);
        select(*p, c.selected);
        const std::string header = p->current()[0];
        const bool changed = c.op(*p);
        EXPECT_EQ(order(*p), c.expected) << c.name;
        std::vector<int> identity(static_cast<std::size_t>(c.count));
        for (int i = 0; i < c.count; ++i)
            identity[static_cast<std::size_t>(i)] = i + 1;
        // changed must be true exactly when the order differs from 1 to count.
        EXPECT_EQ(changed, c.expected != identity) << c.name;
        // Reordering touches only organ slots; the header record stays as it was.
        EXPECT_EQ(p->current()[0], header);
    }
}

TEST(Clipboard, CopyCutDeleteAndPaste) {
    auto p = newProject();
    Clipboard clipboard;
    const BitmapList none;
    addLamps(*p, 5);
    // copy refuses while nothing is selected.
    EXPECT_FALSE(copy(*p, clipboard)); // nothing selected
    select(*p, {2, 4});
    EXPECT_TRUE(cut(*p, clipboard));
    EXPECT_EQ(order(*p), (std::vector<int>{1, 3, 5}));
    EXPECT_EQ(p->selectedCount, 0);
    EXPECT_EQ(clipboard.records.size(), 2u);
    // Clipboard records keep their selection mark.
    EXPECT_EQ(clipboard.records[0][0], '1');

    // Into another picture: after a cut the first paste keeps the positions;
    // the pasted organs are selected, the others deselected.
    p->commitPicture();
    p->addPicture(1);
    addLamps(*p, 1);
    select(*p, {1});
    // The lamp already in the new picture was selected; after the paste it is deselected, and the
    // two pasted ones, numbered 2 and 4, sit above it and are selected.
    PasteOutcome out = paste(*p, clipboard, none);
    EXPECT_TRUE(out.changed);
    EXPECT_TRUE(out.message.empty());
    EXPECT_EQ(order(*p), (std::vector<int>{1, 2, 4}));
    EXPECT_EQ(p->selectedCount, 2);
    EXPECT_EQ(p->current()[1][0], '0');
    EXPECT_EQ(p->current()[2][0], '1');
    EXPECT_EQ(p->current()[3][0], '1');

    // Removes the two selected lamps; a second call finds nothing selected and returns false.
    EXPECT_TRUE(deleteSelected(*p));
    EXPECT_EQ(order(*p), (std::vector<int>{1}));
    EXPECT_FALSE(deleteSelected(*p));
}

TEST(Clipboard, PasteStopsAtTheOrganLimit) {
    auto p = newProject();
    Clipboard clipboard;
    const BitmapList none;
    addLamps(*p, 10);
    EXPECT_TRUE(selectAll(*p));
    copy(*p, clipboard);
    // Slots 11 to 250 get copies of slot 1 to reach 250 organs without adding them one by one; the
    // copies carry its selection mark, which selectNone then clears.
    p->organCount = 250;
    for (int i = 11; i <= 250; ++i)
        p->current()[static_cast<std::size_t>(i)] = p->current()[1];
    selectNone(*p);
    // The limit is 255, so only 5 of the 10 records fit: the paste is partial, still changes the
    // picture, and selects just those five.
    PasteOutcome out = paste(*p, clipboard, none);
    EXPECT_EQ(out.message, kPastePartial);
    EXPECT_TRUE(out.changed);
    EXPECT_EQ(p->organCount, 255);
    EXPECT_EQ(p->selectedCount, 5);
    // The first five records, a grid step on (x 5 + 4, snapped to the grid as a drag is).
    EXPECT_EQ(getField(p->current()[255], organ::x), 8);

    const std::string last = p->current()[255];
    // A full picture refuses the paste and leaves the organ count, the selection and the last
    // record unchanged.
    out = paste(*p, clipboard, none);
    EXPECT_EQ(out.message, kPasteRefused);
    EXPECT_FALSE(out.changed);
    EXPECT_EQ(p->organCount, 255);
    EXPECT_EQ(p->selectedCount, 5);
    EXPECT_EQ(p->current()[255], last);
}

TEST(Selection, AllAndNone) {
    auto p = newProject();
    // An empty picture has nothing to select.
    EXPECT_FALSE(selectAll(*p));
    addLamps(*p, 3);
    select(*p, {2});
    EXPECT_TRUE(selectAll(*p));
    EXPECT_EQ(p->selectedCount, 3);
    // Selecting all moves the focus to the topmost organ, slot 3.
    EXPECT_EQ(p->focusOrgan, 3);
    // Everything is already selected, so nothing changes.
    EXPECT_FALSE(selectAll(*p));
    EXPECT_TRUE(selectNone(*p));
    EXPECT_EQ(p->selectedCount, 0);
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(p->current()[static_cast<std::size_t>(i)][0], '0');
    EXPECT_FALSE(selectNone(*p));
}

// Three lamps at x = 1, 2, 3 dots overlap: pixels 2..37, 4..39, 6..41.
TEST(Selection, PressPicksTheTopmostOrgan) {
    // A press picks the highest slot under the point. An unselected organ becomes the only
    // selection and the focus; a selected one leaves the group as it is; empty space clears all.
    // At x = 3 only lamp 1 is hit, since lamp 2 starts at pixel 4.
    struct Case {
        const char *name;
        std::initializer_list<int> before;
        int p, q;
        std::vector<char> after; // selection marks of slots 1..3
        int focus;               // 0: focus unchanged
        bool hitNew;
    };
    const Case cases[] = {
        {"unselected top becomes the only one", {}, 10, 10, {'0', '0', '1'}, 3, true},
        {"even over a selected one beneath", {1}, 10, 10, {'0', '0', '1'}, 3, true},
        {"a selected top keeps the group", {1, 3}, 10, 10, {'1', '0', '1'}, 0, false},
        {"only the lowest under the point", {2}, 3, 10, {'1', '0', '0'}, 1, true},
        {"empty space clears", {1, 2}, 300, 100, {'0', '0', '0'}, 0, false},
        {"right and bottom edges are outside", {}, 42, 38, {'0', '0', '0'}, 0, false},
    };
    BitmapList none;
    for (const Case &c : cases) {
        auto p = newProject();
        addLamps(*p, 3);
        select(*p, c.before);
        // Focus is reset so that 0 in a case means the press left it alone.
        p->focusOrgan = 0;
        const HitOutcome out = selectAt(*p, none, c.p, c.q);
        std::vector<char> marks;
        int count = 0;
        for (int i = 1; i <= 3; ++i) {
            marks.push_back(p->current()[static_cast<std::size_t>(i)][0]);
            count += marks.back() == '1';
        }
        EXPECT_EQ(marks, c.after) << c.name;
        EXPECT_EQ(p->selectedCount, count) << c.name;
        EXPECT_EQ(p->focusOrgan, c.focus) << c.name;
        EXPECT_EQ(out.hitNew, c.hitNew) << c.name;
    }
}

// Scale 2.25, minSpacing 4, canvas 432 x 144. Lamps without bitmaps measure
// 16 x 16 dots = 36 pixels.
TEST(Align, EdgesAndTheCanvasBorder) {
    BitmapList none;
    auto p = newProject();
    addLamps(*p, 3);
    setField(p->current()[1], organ::x, 20);
    setField(p->current()[2], organ::x, 40);
    setField(p->current()[3], organ::x, 176); // 176 + 16 = 192: touches the right edge
    setField(p->current()[1], organ::y, 8);
    setField(p->current()[2], organ::y, 30);
    select(*p, {1, 2});
    // The canvas of 432 x 144 pixels at scale 2.25 is 192 x 64 dots; left alignment takes the
    // smallest x, 20.
    EXPECT_TRUE(alignLeft(*p, none));
    EXPECT_EQ(getField(p->current()[2], organ::x), 20);
    EXPECT_FALSE(alignLeft(*p, none)); // nothing moves any more
    // Bottom alignment takes the lowest bottom edge, 30 + 16, so lamp 1 goes to y 30.
    EXPECT_TRUE(alignBottom(*p, none));
    EXPECT_EQ(getField(p->current()[1], organ::y), 30);

    select(*p, {2, 3});
    // Right alignment takes the largest right edge, 176 + 16 = 192, so lamp 2 goes to x 176.
    EXPECT_TRUE(alignRight(*p, none));
    EXPECT_EQ(getField(p->current()[3], organ::x), 176);
    EXPECT_EQ(getField(p->current()[2], organ::x), 176);

    select(*p, {1});
    EXPECT_FALSE(alignTop(*p, none)); // needs two
}

// Each nudge moves every selected lamp by minSpacing, 4 dots, keeps it inside the canvas, and
// reports a change if any lamp moved.
TEST(Nudge, StepsByTheSpacingInsideTheCanvas) {
    BitmapList none;
    auto p = newProject();
    addLamps(*p, 2);
    setField(p->current()[1], organ::x, 8);
    setField(p->current()[2], organ::x, 172);
    select(*p, {1, 2});
    EXPECT_TRUE(nudgeX(*p, none, +1));
    EXPECT_EQ(getField(p->current()[1], organ::x), 12);
    // 176 + 16 = 192 fits exactly; one more step puts it flush with the edge.
    EXPECT_EQ(getField(p->current()[2], organ::x), 176);
    // Still true: lamp 1 goes from 12 to 16 even though lamp 2 stays at the edge.
    EXPECT_TRUE(nudgeX(*p, none, +1));
    EXPECT_EQ(getField(p->current()[2], organ::x), 176);
    setField(p->current()[1], organ::y, 2);
    EXPECT_TRUE(nudgeY(*p, none, -1)); // 2 - 4 < 0: lands on 0
    EXPECT_EQ(getField(p->current()[1], organ::y), 0);
    // Nothing selected can move up any further, so false.
    EXPECT_FALSE(nudgeY(*p, none, -1));
}

// The nth paste of the same copy lands n grid steps right and down from the original: x 12, 16, 20
// and y 16, 20, 24.
TEST(Clipboard, EachFurtherPasteLandsOneGridStepFurther) {
    auto p = newProject();
    Clipboard clipboard;
    const BitmapList none;
    addLamps(*p, 1); // the grid step is 4 dots
    setField(p->current()[1], organ::x, 8);
    setField(p->current()[1], organ::y, 12);
    select(*p, {1});
    ASSERT_TRUE(copy(*p, clipboard));
    const int x0 = getField(p->current()[1], organ::x);
    const int y0 = getField(p->current()[1], organ::y);
    for (int n = 1; n <= 3; ++n) {
        ASSERT_TRUE(paste(*p, clipboard, none).changed);
        const std::string &pasted = p->current()[static_cast<std::size_t>(1 + n)];
        EXPECT_EQ(getField(pasted, organ::x), x0 + 4 * n) << "paste " << n;
        EXPECT_EQ(getField(pasted, organ::y), y0 + 4 * n) << "paste " << n;
    }
    // Never off the canvas: a lamp at the far corner stays where it fits.
    auto q = newProject();
    addLamps(*q, 1);
    setField(q->current()[1], organ::x, 176);
    setField(q->current()[1], organ::y, 48);
    select(*q, {1});
    ASSERT_TRUE(copy(*q, clipboard));
    ASSERT_TRUE(paste(*q, clipboard, none).changed);
    EXPECT_EQ(getField(q->current()[2], organ::x), 176);
    EXPECT_EQ(getField(q->current()[2], organ::y), 48);
}

// With no organs every command is off. Two of three selected turns the editing commands on; all
// three selected turns off z-order and select all; a single selection turns off align, which needs
// two organs.
TEST(EnableFlags, FollowTheCounts) {
    auto p = newProject();
    Clipboard clipboard;
    EditEnableFlags f = updateEnableFlags(*p, clipboard, false, false, false);
    EXPECT_FALSE(f.save || f.copy || f.paste || f.undo || f.redo || f.align || f.zOrder || f.selectAll || f.selectNone);
    addLamps(*p, 3);
    select(*p, {1, 2});
    f = updateEnableFlags(*p, clipboard, true, false, false);
    EXPECT_TRUE(f.save && f.copy && f.cut && f.deleteSelected && f.align && f.zOrder && f.selectAll && f.selectNone);
    select(*p, {1, 2, 3});
    f = updateEnableFlags(*p, clipboard, true, false, false);
    EXPECT_FALSE(f.zOrder);
    EXPECT_FALSE(f.selectAll);
    select(*p, {3});
    f = updateEnableFlags(*p, clipboard, true, false, false);
    EXPECT_FALSE(f.align);
    EXPECT_TRUE(f.zOrder);
}
