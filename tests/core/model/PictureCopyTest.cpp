/*
 * Checks copying the current picture elsewhere in the project, and the dialog that proposes and
 * filters the target number. confirmCopyPicture takes a mode, 0 to insert at the target and 1 to
 * overwrite it, and a 1-based picture number. The tests follow the resulting picture order through
 * the header descriptions. They also check which picture is current, the organ count and
 * selection, and the picture number stored in the last header.
 */
#include "core/model/PictureCopy.h"
#include "core/model/Organs.h"
#include "model/ModelFixtures.h"

#include <gtest/gtest.h>

using namespace grix;
using namespace grix::test;

namespace {

// Pictures described "P1", "P2", "P3"; picture 2 current with one organ.
std::unique_ptr<CProject> threePictures() {
    auto p = newProject();
    p->addPicture(1);
    p->addPicture(2);
    // Header i - 1 holds picture i, so the descriptions P1 to P3 follow the picture numbers.
    for (int i = 1; i <= 3; ++i)
        setHeaderDescription(p->organs[static_cast<std::size_t>(i - 1)][0], "P" + std::to_string(i));
    p->switchPicture(2);
    // The lamp is added after switching, so picture 2 is the one being copied.
    p->newOrgan(4, 0, 0);
    return p;
}

std::vector<std::string> descriptions(const CProject &p) {
    std::vector<std::string> out;
    for (int i = 0; i < p.pictureCount; ++i)
        out.push_back(headerDescription(p.organs[static_cast<std::size_t>(i)][0]));
    return out;
}

} // namespace

TEST(PictureCopy, AppendInsertAndOverwrite) {
    struct Case {
        int mode;
        int target;
        std::vector<std::string> pictures;
        int current;
    };
    // Target 4 is one past the end, so both modes append; otherwise mode 0 inserts before the
    // target picture and mode 1 replaces it.
    const Case cases[] = {
        {0, 4, {"P1", "P2", "P3", "P2"}, 4},
        {1, 4, {"P1", "P2", "P3", "P2"}, 4}, // the first free number always
                                             // appends
        {0, 1, {"P2", "P1", "P2", "P3"}, 1},
        {0, 3, {"P1", "P2", "P2", "P3"}, 3},
        {1, 3, {"P1", "P2", "P2"}, 3},
        {1, 1, {"P2", "P2", "P3"}, 1},
    };
    for (const Case &c : cases) {
        auto p = threePictures();
        ASSERT_TRUE(confirmCopyPicture(*p, c.mode, c.target)) << c.target;
        EXPECT_EQ(descriptions(*p), c.pictures) << c.mode << " " << c.target;
        EXPECT_EQ(p->currentPicture, c.current);
        // The copy is current and holds the committed organ.
        EXPECT_EQ(p->pictureOrganCount(c.current), 1);
        EXPECT_EQ(p->organCount, 1);
        EXPECT_EQ(p->selectedCount, 0);
        EXPECT_EQ(p->current()[1][0], '0');
        // The chain is renumbered.
        const int n = p->pictureCount;
        // Characters 2 and 3 of the last header hold that picture's number in hex, which shows the
        // chain was renumbered after inserts.
        EXPECT_EQ(p->organs[static_cast<std::size_t>(n - 1)][0].substr(2, 2), hex2(n));
    }
    auto p = threePictures();
    // Overwriting the current picture with itself is refused, and so is a target past pictureCount
    // + 1.
    EXPECT_FALSE(confirmCopyPicture(*p, 1, 2)); // onto itself
    EXPECT_FALSE(confirmCopyPicture(*p, 0, 5));
    EXPECT_EQ(p->pictureCount, 3);
}

TEST(PictureCopy, DialogProposalAndTargetFilter) {
    auto p = threePictures();
    // With 3 pictures the proposal is 4, an append, so neither insert nor overwrite is offered.
    CopyTargetState s = proposeCopyTarget(*p);
    EXPECT_EQ(s.targetText, "4");
    EXPECT_EQ(s.mode, 0);
    EXPECT_FALSE(s.insertEnabled || s.overwriteEnabled);

    struct Case {
        std::string previous, typed, shown;
        bool radios;
    };
    // Text that is not an allowed target reverts to the previous text: the current picture, a
    // number above pictureCount + 1, or one too long to parse. Empty text or 0 becomes 1, and "3a"
    // keeps 3.
    const Case cases[] = {
        {"4", "2", "4", false}, // the current picture: reverted
        {"4", "9", "4", false}, // limited to pictureCount + 1
        {"4", "3", "3", true},
        {"3", "3a", "3", true},
        {"3", "", "1", true},
        {"4", "0", "1", true},
        {"4", "99999999999999999999", "4", false},
    };
    for (const Case &c : cases) {
        CopyTargetState r = filterCopyTarget(*p, s, c.previous, c.typed);
        EXPECT_EQ(r.targetText, c.shown) << c.typed;
        EXPECT_EQ(r.insertEnabled, c.radios) << c.typed;
        EXPECT_EQ(r.overwriteEnabled, c.radios) << c.typed;
    }
}

TEST(PictureCopy, FullProjectOnlyOverwrites) {
    auto p = newProject();
    // Adding pictures 1 to kMaxPictures - 1 fills the project.
    for (int i = 1; i < kMaxPictures; ++i)
        p->addPicture(i);
    p->switchPicture(7);
    CopyTargetState s = proposeCopyTarget(*p);
    // No free number remains, so the proposal is the last picture in overwrite mode, with insert
    // disabled.
    EXPECT_EQ(s.targetText, "255");
    EXPECT_EQ(s.mode, 1);
    EXPECT_FALSE(s.insertEnabled);
    EXPECT_TRUE(s.overwriteEnabled);
    EXPECT_EQ(filterCopyTarget(*p, s, "255", "300").targetText, "255");
    // Inserting would exceed kMaxPictures, so only overwrite succeeds, and the copy becomes
    // current.
    EXPECT_FALSE(confirmCopyPicture(*p, 0, 3));
    EXPECT_TRUE(confirmCopyPicture(*p, 1, 3));
    EXPECT_EQ(p->pictureCount, kMaxPictures);
    EXPECT_EQ(p->currentPicture, 3);
    EXPECT_FALSE(p->copyPicture(false, 0, kMaxPictures));

    p->switchPicture(kMaxPictures);
    // With the last picture current, the proposal falls back to 1.
    EXPECT_EQ(proposeCopyTarget(*p).targetText, "1");
}
