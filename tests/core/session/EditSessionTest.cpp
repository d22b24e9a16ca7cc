/*
 * Checks EditSession's undo history and the picture-list edits that renumber jump references. The
 * session wraps a live CProject. After each edit the test calls record with a label, the kinds of
 * change and, optionally, the scope and origin; record returns false when nothing becomes a step.
 * Undo and redo restore the project, switch to the step's picture, notify the listener and
 * reselect the touched organs. Moving, deleting or copying pictures must keep function-key jumps
 * and the initial picture on the same pictures, and one undo must bring all of it back.
 */
#include "core/session/EditSession.h"
#include "core/model/Editing.h"
#include "core/model/Organs.h"
#include "core/session/PictureOrder.h"
#include "core/settings/ProjectSettings.h"
#include "core/text/Fields.h"
#include "model/ModelFixtures.h"

#include <gtest/gtest.h>

using namespace grix;
using namespace grix::test;

namespace {

// A function key on the current picture that jumps to picture `to`.
void addJumpKey(CProject &p, int to) {
    // newOrgan returns the new organ's slot in the current picture. The key's function and jump
    // kind are set for a jump to a fixed picture, and the picture's 1-based number is stored.
    const int slot = p.newOrgan(static_cast<int>(OrganType::FunctionKey), 0, 0);
    std::string &key = p.current()[static_cast<std::size_t>(slot)];
    setField(key, functionKey::keyFunction, 2);
    setField(key, functionKey::jumpKind, 0);
    setField(key, functionKey::jumpPicture, to);
}

// Reads the jump target stored in organ `slot` of 1-based `picture`.
int jumpOf(const CProject &p, int picture, int slot) {
    return getField(p.organs[static_cast<std::size_t>(picture - 1)][static_cast<std::size_t>(slot)],
                    functionKey::jumpPicture);
}

std::string descriptionOf(const CProject &p, int picture) {
    return headerDescription(p.organs[static_cast<std::size_t>(picture - 1)][0]);
}

// Four pictures named P1..P4; picture k holds one key jumping to k % 4 + 1.
std::unique_ptr<CProject> fourPictures() {
    // Each earlier picture is committed before addPicture, because adding does not commit the
    // organ count. Each new key is deselected so no selection carries into the next picture. The
    // final switch commits picture 4 and leaves picture 1 current.
    auto p = newProject();
    for (int k = 1; k <= 4; ++k) {
        if (k > 1) {
            p->commitPicture();
            p->addPicture(k - 1);
        }
        setHeaderDescription(p->current()[0], "P" + std::to_string(k));
        addJumpKey(*p, k % 4 + 1);
        p->selectedCount = 0;
        setSelected(p->current()[1], false);
    }
    p->commitPicture();
    p->switchPicture(1);
    return p;
}

} // namespace

TEST(EditSession, EditsAreStepsThatUndoAndRedoOnTheirPicture) {
    auto p = newProject();
    EditSession session(*p);
    Changes heard = 0;
    // The listener ORs together every change set it receives, so the test can check which kinds
    // were announced.
    session.setListener([&heard](Changes c) { heard |= c; });
    EXPECT_FALSE(session.canUndo());

    addLamps(*p, 2);
    ASSERT_TRUE(session.record("新建元件", kOrgansChanged));
    EXPECT_EQ(heard, kOrgansChanged);
    select(*p, {1});
    // Selection alone is no step.
    EXPECT_FALSE(session.record("选择", kSelectionChanged));
    const BitmapList none;
    ASSERT_TRUE(nudgeX(*p, none, +1));
    ASSERT_TRUE(session.record("移动元件", kOrgansChanged));
    EXPECT_EQ(session.undoLabel(), "移动元件");

    // A switch to another picture keeps the history; undo goes back to the
    // picture of the step and selects what it touched.
    p->commitPicture();
    p->addPicture(1);
    // Adding a picture affects every picture, so it is recorded with AllPictures scope.
    ASSERT_TRUE(session.record("新建画面", kPictureListChanged, EditScope::AllPictures));
    ASSERT_TRUE(p->switchPicture(2));
    // announce reports the switch without recording a step, and the undo that follows still
    // reverts the picture add.
    session.announce(kPictureSwitched);
    EXPECT_TRUE(session.undo()); // the new picture goes
    EXPECT_EQ(p->pictureCount, 1);
    EXPECT_EQ(p->currentPicture, 1);
    heard = 0;
    EXPECT_TRUE(session.undo()); // the move
    EXPECT_TRUE(heard & kOrgansChanged);
    // Undoing the move goes back to picture 1 and selects the organ that was moved.
    EXPECT_EQ(getField(p->current()[1], organ::x), 1);
    EXPECT_EQ(p->selectedCount, 1);
    EXPECT_TRUE(isSelected(p->current()[1]));
    EXPECT_TRUE(session.undo()); // the two lamps
    EXPECT_EQ(p->organCount, 0);
    EXPECT_FALSE(session.canUndo());
    // Redoing all three steps rebuilds both pictures and both lamps.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(session.redo());
    EXPECT_FALSE(session.canRedo());
    EXPECT_EQ(p->pictureCount, 2);
    EXPECT_EQ(p->pictureOrganCount(1), 2);
    EXPECT_TRUE(session.inStep());

    // A new edit after an undo drops the redo steps.
    ASSERT_TRUE(session.undo());
    ASSERT_TRUE(p->switchPicture(1));
    session.announce(kPictureSwitched);
    select(*p, {2});
    // A new step after an undo discards the step that was waiting to be redone.
    ASSERT_TRUE(deleteSelected(*p));
    ASSERT_TRUE(session.record("删除元件", kOrgansChanged));
    EXPECT_FALSE(session.canRedo());
}

TEST(EditSession, HistoryIsBoundedOldestFirst) {
    auto p = newProject();
    EditSession session(*p);
    // Five steps more than kHistoryLimit are recorded. The oldest five are dropped, so undoing
    // everything still leaves the five lamps those steps added.
    for (int i = 0; i < EditSession::kHistoryLimit + 5; ++i) {
        addLamps(*p, 1);
        ASSERT_TRUE(session.record("新建元件", kOrgansChanged));
    }
    EXPECT_EQ(session.stepCount(), EditSession::kHistoryLimit);
    int undone = 0;
    while (session.undo())
        ++undone;
    EXPECT_EQ(undone, EditSession::kHistoryLimit);
    EXPECT_EQ(p->organCount, 5);
}

TEST(PictureOrder, ReorderDeleteAndCopyKeepEveryJumpOnItsPicture) {
    struct Case {
        const char *name;
        PictureListEdit (*op)(CProject &);
        std::vector<std::string> order;       // descriptions after the edit
        std::vector<std::string> jumpsLeadTo; // description of each picture's key target ("" = lost)
        std::size_t lost;
    };
    // Each case starts from four pictures with initial picture 2. In "delete 2", P1's key and the
    // initial picture both pointed at P2, so two references are lost and the initial picture
    // becomes P1. In every other case it still shows P2.
    const Case cases[] = {
        {"move 1 behind 3",
         [](CProject &p) { return movePicture(p, 1, 3); },
         {"P2", "P3", "P1", "P4"},
         {"P3", "P4", "P2", "P1"},
         0},
        {"move 4 to the front",
         [](CProject &p) { return movePicture(p, 4, 1); },
         {"P4", "P1", "P2", "P3"},
         {"P1", "P2", "P3", "P4"},
         0},
        {"delete 2",
         [](CProject &p) {
             p.switchPicture(2);
             return deleteCurrentPicture(p);
         },
         {"P1", "P3", "P4"},
         {"", "P4", "P1"},
         2},
        {"copy 2 before 1",
         [](CProject &p) {
             p.switchPicture(2);
             // The copy of P2 goes in front and jumps to P3, like the original P2. The other
             // pictures keep their targets.
             return copyCurrentPicture(p, 0, 1);
         },
         {"P2", "P1", "P2", "P3", "P4"},
         {"P3", "P2", "P3", "P4", "P1"},
         0},
    };
    for (const Case &c : cases) {
        auto p = fourPictures();
        ProjectSettings settings;
        settings.initialPicture = 2;
        ASSERT_TRUE(storeProjectSettings(*p, settings));
        EditSession session(*p);
        // A full copy of the project taken before the edit, compared with the project after the
        // undo.
        const CProject before = *p;
        const PictureListEdit edit = c.op(*p);
        ASSERT_TRUE(edit.done()) << c.name;
        ASSERT_TRUE(session.record(c.name, kPictureListChanged, EditScope::AllPictures, edit.origin)) << c.name;
        std::vector<std::string> order;
        std::vector<std::string> leads;
        for (int k = 1; k <= p->pictureCount; ++k) {
            order.push_back(descriptionOf(*p, k));
            const int to = jumpOf(*p, k, 1);
            // A jump outside 1..pictureCount counts as lost and is shown as "".
            leads.push_back(to >= 1 && to <= p->pictureCount ? descriptionOf(*p, to) : "");
        }
        EXPECT_EQ(order, c.order) << c.name;
        EXPECT_EQ(leads, c.jumpsLeadTo) << c.name;
        EXPECT_EQ(edit.lost.size(), c.lost) << c.name;
        const int initial = parseProjectSettings(p->projectSettings).initialPicture;
        EXPECT_EQ(descriptionOf(*p, initial), c.lost ? "P1" : "P2") << c.name;
        // The ∧/∨ chain follows the new order.
        for (int k = 1; k <= p->pictureCount; ++k)
            EXPECT_EQ(getField(p->organs[static_cast<std::size_t>(k - 1)][0], header::downPicture),
                      k == p->pictureCount ? k : k + 1)
                << c.name;
        // One undo brings back the pictures, their jumps and the settings.
        ASSERT_TRUE(session.undo()) << c.name;
        EXPECT_EQ(p->pictureCount, before.pictureCount) << c.name;
        EXPECT_EQ(p->projectSettings, before.projectSettings) << c.name;
        // Only the original four pictures and slots 0 and 1 are compared. Each record is compared
        // from its second character on, since an organ record's first character is its selection
        // flag, which undo may set.
        for (int k = 0; k < 4; ++k)
            for (int i = 0; i <= 1; ++i)
                EXPECT_EQ(p->organs[static_cast<std::size_t>(k)][static_cast<std::size_t>(i)].substr(1),
                          before.organs[static_cast<std::size_t>(k)][static_cast<std::size_t>(i)].substr(1))
                    << c.name << " picture " << k + 1;
        ASSERT_TRUE(session.redo()) << c.name;
        // Redo repeats the edit, so the first picture again has the description the case expects.
        EXPECT_EQ(descriptionOf(*p, 1), c.order.front()) << c.name;
        EXPECT_TRUE(session.inStep()) << c.name;
    }
}
