/*
 * Checks CProject's picture bookkeeping and the repair of organ references after the communication
 * device or the screen model changes. Each picture is a list of text records whose slot 0 is a
 * header. The header's first four characters hold the pictures reached by ∧ and ∨ as two hex
 * bytes, and characters 4–5 hold the committed organ count in hex. The tests build projects with
 * the fixture helpers, set header and organ fields directly, call a CProject or rebinding
 * function, and compare the resulting strings and fields. Organ counts reach the header only
 * through commitPicture, so several tests commit before they add or switch pictures.
 */
#include "core/model/Organs.h"
#include "core/model/Project.h"
#include "core/settings/DeviceFollow.h"
#include "core/settings/ProjectSettings.h"
#include "core/text/Gbk.h"
#include "model/ModelFixtures.h"

#include <gtest/gtest.h>

using namespace grix;
using namespace grix::test;

namespace {

// Returns the first four header characters of 1-based picture `number`, which are its up and down
// picture numbers in hex; for example, picture 2 of 3 gives "0103".
std::string targets(const CProject &p, int number) {
    return p.organs[static_cast<std::size_t>(number - 1)][0].substr(0, 4);
}

// Reads the description from the header of 1-based picture `number`.
std::string descriptionOf(const CProject &p, int number) {
    return headerDescription(p.organs[static_cast<std::size_t>(number - 1)][0]);
}

} // namespace

// initialise must overwrite everything set beforehand. The junk header, the settings and the baud
// rate all return to the defaults of a one-picture project with no organs.
TEST(ProjectModel, NewProject) {
    auto p = std::make_unique<CProject>();
    p->projectSettings = "x";
    p->baudRate = 19200;
    p->organs[0][0] = "junk";
    p->initialise();
    EXPECT_EQ(p->organs[0][0], gbk("01020008画面描述"));
    EXPECT_EQ(p->pictureCount, 1);
    EXPECT_EQ(p->currentPicture, 1);
    EXPECT_EQ(p->organCount, 0);
    EXPECT_TRUE(p->projectSettings.empty());
    EXPECT_EQ(p->baudRate, 9600);
    EXPECT_EQ(p->station, 1);
    EXPECT_EQ(p->integrated, 1);
    EXPECT_EQ(p->screen.canvasWidth, 432);
    EXPECT_EQ(p->screen.canvasHeight, 144);
}

TEST(ProjectModel, AddAndDeletePicturesKeepTheChain) {
    auto p = newProject();
    ASSERT_TRUE(p->addPicture(1));
    ASSERT_TRUE(p->addPicture(2));
    EXPECT_FALSE(p->addPicture(5)); // only ever appended
    EXPECT_EQ(p->pictureCount, 3);
    EXPECT_EQ(p->currentPicture, 3);
    EXPECT_EQ(p->focusOrgan, -1);
    // Each end of the chain points to itself: picture 1 goes up to 1 and down to 2, and picture 3
    // goes up to 2 and down to 3.
    EXPECT_EQ(targets(*p, 1), "0102");
    EXPECT_EQ(targets(*p, 2), "0103");
    EXPECT_EQ(targets(*p, 3), "0203");
    EXPECT_EQ(p->organs[2][0].substr(4), gbk("0008画面描述"));

    // Deleting the last picture makes the one before it current.
    auto q = std::make_unique<CProject>(*p);
    // q is a copy, so p keeps its three pictures for the second half. deletePicture takes a
    // 0-based index, so 2 removes picture 3, and picture 2 then ends the chain by pointing down to
    // itself.
    ASSERT_TRUE(q->deletePicture(2));
    EXPECT_EQ(q->pictureCount, 2);
    EXPECT_EQ(q->currentPicture, 2);
    EXPECT_EQ(targets(*q, 2), "0102");

    // Deleting picture 1 moves the others down; the former picture 2 is current.
    setHeaderDescription(p->organs[1][0], "two");
    setHeaderDescription(p->organs[2][0], "three");
    // Index 0 removes picture 1. The descriptions set just before show that the other headers move
    // down intact while their targets are rebuilt.
    ASSERT_TRUE(p->deletePicture(0));
    EXPECT_EQ(p->pictureCount, 2);
    EXPECT_EQ(p->currentPicture, 1);
    EXPECT_EQ(descriptionOf(*p, 1), "two");
    EXPECT_EQ(descriptionOf(*p, 2), "three");
    EXPECT_EQ(targets(*p, 1), "0102");
    EXPECT_EQ(targets(*p, 2), "0102");

    // Only one picture remains afterwards, so its header points to itself both ways and a further
    // delete is refused.
    ASSERT_TRUE(p->deletePicture(1));
    EXPECT_FALSE(p->deletePicture(0)); // the only picture stays
    EXPECT_EQ(targets(*p, 1), "0101");
}

TEST(ProjectModel, AddingStopsAtTheLimit) {
    auto p = newProject();
    // The loop adds kMaxPictures − 1 pictures to the initial one, which fills the project; the
    // checks below show that picture 255 is the last one.
    for (int i = 1; i < kMaxPictures; ++i)
        ASSERT_TRUE(p->addPicture(i));
    EXPECT_FALSE(p->addPicture(kMaxPictures));
    // Picture 254 has up fd (253) and down ff (255). Picture 255 points down to itself. Picture 16
    // has 0f and 11, that is, 15 and 17.
    EXPECT_EQ(targets(*p, 254), "fdff");
    EXPECT_EQ(targets(*p, 255), "feff");
    EXPECT_EQ(targets(*p, 16), "0f11");
}

TEST(ProjectModel, RenumberReplacesTypedTargetsOnly) {
    auto p = newProject();
    p->addPicture(1);
    // Only the targets are replaced by "7777". renumberPictures rewrites those four characters and
    // keeps the count and the description.
    p->organs[0][0] = gbk("77770008画面描述");
    p->renumberPictures();
    EXPECT_EQ(p->organs[0][0], gbk("01020008画面描述"));
}

TEST(ProjectModel, CommitWritesTheCountAndClearsSelection) {
    auto p = newProject();
    for (int i = 0; i < 31; ++i)
        p->newOrgan(4, 0, 0);
    EXPECT_EQ(p->organs[0][0].substr(4, 2), "00"); // stale until committed
    // selectedCount is set by hand so the test can see commitPicture reset it and set the
    // selection flag, the first character of every organ record, to '0'.
    p->selectedCount = 31;
    p->commitPicture();
    EXPECT_EQ(p->organs[0][0].substr(4, 2), "1f");
    EXPECT_EQ(p->pictureOrganCount(1), 31);
    EXPECT_EQ(p->selectedCount, 0);
    for (int i = 1; i <= 31; ++i)
        EXPECT_EQ(p->current()[static_cast<std::size_t>(i)][0], '0');
}

TEST(ProjectModel, SwitchingPicturesCommits) {
    auto p = newProject();
    // The organ on picture 1 is never committed, because addPicture does not commit, so switching
    // back to picture 1 loads a count of 0.
    p->newOrgan(0, 0, 0);
    p->addPicture(1);
    ASSERT_TRUE(p->switchPicture(1));
    EXPECT_EQ(p->organCount, 0); // picture 1 was never committed before the add
    // Setting the current picture and the count by hand stands for one uncommitted organ.
    // Switching away writes it into picture 1's header and loads picture 2's count of 0. Picture 3
    // does not exist, so the last switch fails.
    p->currentPicture = 1;
    p->organCount = 1;
    ASSERT_TRUE(p->switchPicture(2));
    EXPECT_EQ(p->pictureOrganCount(1), 1);
    EXPECT_EQ(p->organCount, 0);
    EXPECT_FALSE(p->switchPicture(3));
}

TEST(Rebinding, DeviceChangeRepairsReferences) {
    // Old device: byte variables D (100..7999) and W (0..99), bits M and Y.
    CommDevice old;
    old.variables = {byteVariable("D", 100, 7999, false, -100, 100), byteVariable("W", 0, 99),
                     bitVariable("M", 0, 2047), bitVariable("Y", 0, 7)};
    auto p = newProject(screenModel(), old);
    p->newOrgan(1, 0, 0); // dynamic info on W, address out of D's range
    std::string &dyn = p->current()[1];
    setField(dyn, dynamicInfo::varOrdinal, 1);
    setField(dyn, dynamicInfo::address, 50);
    p->newOrgan(2, 0, 0); // unsigned data display with limits -100 and 300
    std::string &data = p->current()[2];
    setField(data, dataDisplay::address, 200);
    setField(data, dataDisplay::inputUpper, 300);
    setField(data, dataDisplay::inputLower, -100);
    p->newOrgan(4, 0, 0); // lamp on Y 5
    setField(p->current()[3], lamp::bitOrdinal, 1);
    setField(p->current()[3], lamp::bitAddress, 5);
    p->newOrgan(3, 0, 0); // key writing 500 to register D
    setField(p->current()[4], functionKey::setValue, 500);
    p->commitPicture();
    p->rationSettings = "00000000000000";

    // New device: W and Y are gone.
    CommDevice next;
    next.variables = {byteVariable("D", 100, 7999, false, -100, 100), bitVariable("M", 0, 2047)};
    // activateCommDevice installs the new variable list, and rebindToNewDevice then repairs every
    // organ and the settings strings against it.
    activateCommDevice(*p, next);
    rebindToNewDevice(*p);

    // W's ordinal 1 is gone, so the dynamic info falls back to ordinal 0 (D). Its address 50 lies
    // below D's start, so it moves to 100.
    EXPECT_EQ(getField(dyn, dynamicInfo::varOrdinal), 0);
    EXPECT_EQ(getField(dyn, dynamicInfo::address), 100);
    // Unsigned one-unit display of a variable from -100 to 100: 0..200.
    EXPECT_EQ(getField(data, dataDisplay::inputUpper), 200);
    EXPECT_EQ(getField(data, dataDisplay::inputLower), 0);
    // Address 200 is inside D's range 100..7999, so it stays.
    EXPECT_EQ(getField(data, dataDisplay::address), 200);
    // Y is gone, so the lamp moves to M at ordinal 0. Bit 5 fits M's range 0..2047 and is kept.
    EXPECT_EQ(getField(p->current()[3], lamp::bitOrdinal), 0);
    EXPECT_EQ(getField(p->current()[3], lamp::bitAddress), 5);
    // The set value is clamped to D's shifted range 0..200, where the lower bound −100 moves to 0,
    // so 500 becomes 200.
    EXPECT_EQ(getField(p->current()[4], functionKey::setValue), 200);
    // The rebind empties the ration settings string that was set just before.
    EXPECT_TRUE(p->rationSettings.empty());
}

// Each case rebinds a bar graph on a fresh project whose D ranges over −100..100. Only the graph's
// sign and unit count and the variable's multiSelect and unit size decide the limit range.
TEST(Rebinding, LimitRangesBySignAndUnits) {
    struct Case {
        bool multi;
        int unitBytes;
        int units;
        int isSigned;
        std::int32_t upper, lower; // stored limits
        std::int32_t wantUpper, wantLower;
    };
    // Variable range -100..100.
    const Case cases[] = {
        {false, 2, 1, 1, 500, -500, 100, -100},
        {true, 2, 2, 1, 50000, -50000, 50000, -50000},
        {true, 1, 2, 1, 50000, -50000, 32767, -32768},
        {true, 1, 2, 0, 70000, -5, 65535, 0},
        {true, 2, 2, 0, -1, 7, 0, 7},
    };
    for (const Case &c : cases) {
        CommDevice d;
        // Without multi-select, one unit counts, so ±500 clamps to ±100. Two one-byte units give
        // 16 bits, so signed ±50000 clamps to −32768..32767, and unsigned 70000 and −5 become
        // 65535 and 0. Two two-byte units keep ±50000.
        d.variables = {byteVariable("D", 0, 99, false, -100, 100, c.multi, c.unitBytes), bitVariable("M", 0, 7)};
        auto p = newProject(screenModel(), d);
        p->newOrgan(5, 0, 0);
        std::string &bar = p->current()[1];
        setField(bar, graph::unitCount, c.units);
        setField(bar, graph::isSigned, c.isSigned);
        setField(bar, graph::fullScale, c.upper);
        setField(bar, graph::zeroScale, c.lower);
        rebindToNewDevice(*p);
        EXPECT_EQ(getField(bar, graph::fullScale), c.wantUpper) << c.upper;
        EXPECT_EQ(getField(bar, graph::zeroScale), c.wantLower) << c.lower;
    }
}

// A read-only byte variable before the first read/write one: the fall-back
// ordinal of a function key counts among the read/write variables.
TEST(Rebinding, FunctionKeyFallBackCountsWritableVariables) {
    // R and X are read-only, so among the writable variables W is byte ordinal 0 and M is bit
    // ordinal 0.
    CommDevice d;
    d.variables = {byteVariable("R", 0, 99, true), byteVariable("W", 10, 99), bitVariable("X", 0, 7, true),
                   bitVariable("M", 0, 7)};
    auto p = newProject(screenModel(), d);
    p->newOrgan(3, 0, 0);
    std::string &key = p->current()[1];
    setField(key, functionKey::byteOrdinal, 5);
    setField(key, functionKey::bitOrdinal, 3);
    // Both stored ordinals, 5 and 3, lie beyond the writable lists. The key therefore falls back
    // to ordinal 0 and takes W's start address 10.
    rebindToNewDevice(*p);
    EXPECT_EQ(getField(key, functionKey::byteOrdinal), 0);
    EXPECT_EQ(getField(key, functionKey::byteAddress), 10);
    EXPECT_EQ(getField(key, functionKey::bitOrdinal), 0);
    EXPECT_EQ(p->currentVar, 1);
    // resolveOrdinal maps an ordinal within one kind back to a position in the full list. Bit
    // ordinal 0 is X at index 2 when all variables count, and M at index 3 when only writable ones
    // count.
    EXPECT_EQ(p->resolveOrdinal(kBitVariable, 0, false), 2);
    EXPECT_EQ(p->resolveOrdinal(kBitVariable, 0, true), 3);
}

TEST(Rebinding, ProjectSettingsRegister) {
    CommDevice d;
    // S has the single address 5, which lies above its end − 1, so S is passed over and the first
    // eligible register is D at ordinal 1.
    d.variables = {byteVariable("S", 5, 5), byteVariable("D", 100, 199), bitVariable("M", 0, 7)};
    auto p = newProject(screenModel(), d);
    ProjectSettings s;
    s.passAssoc = 7; // beyond the list: first eligible register at its start
    s.picAssoc = 9;
    p->projectSettings = formatProjectSettings(s);
    rebindToNewDevice(*p);
    ProjectSettings r = parseProjectSettings(p->projectSettings);
    EXPECT_EQ(r.passAssoc, 1);
    EXPECT_EQ(r.passAddress, 100);
    EXPECT_EQ(r.picAssoc, 9); // never touched

    s.passAssoc = 1;
    s.passAddress = 199; // above end - 1
    p->projectSettings = formatProjectSettings(s);
    rebindToNewDevice(*p);
    // 199 exceeds D's end − 1 (198), so the pass address returns to D's start, 100.
    EXPECT_EQ(parseProjectSettings(p->projectSettings).passAddress, 100);
    s.passAddress = 198;
    p->projectSettings = formatProjectSettings(s);
    // 198 is allowed, so repointProjectSettings changes nothing and returns false.
    EXPECT_FALSE(repointProjectSettings(*p));

    // An empty settings string stays empty and is not filled with defaults.
    p->projectSettings.clear();
    rebindToNewDevice(*p);
    EXPECT_TRUE(p->projectSettings.empty());
}

TEST(Rebinding, ScreenChangeResetsMissingKeys) {
    auto p = newProject(screenModel("ZT-S0", 5));
    p->newOrgan(3, 0, 0);
    setField(p->current()[1], functionKey::keyIndex, 4);
    p->newOrgan(3, 0, 0);
    setField(p->current()[2], functionKey::keyIndex, 1);
    p->commitPicture();
    // The new model has 3 keys, so key index 4 no longer exists and is reset to 0, while index 1
    // is kept.
    activateScreenModel(*p, screenModel("ZT-S0", 3));
    p->rebindAfterScreenChange();
    EXPECT_EQ(getField(p->current()[1], functionKey::keyIndex), 0);
    EXPECT_EQ(getField(p->current()[2], functionKey::keyIndex), 1);
}
