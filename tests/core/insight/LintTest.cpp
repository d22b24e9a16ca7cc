// Each lint rule against a small project that breaks it, and a sound project
// that breaks none.
#include "core/insight/Lint.h"
#include "compiler/CompilerFixture.h"
#include "core/insight/References.h"
#include "core/io/Files.h"
#include "core/settings/AlarmSettings.h"
#include "core/settings/ProjectSettings.h"
#include "core/settings/RationSettings.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <ostream>
#include <set>

namespace grix::test {
namespace {

// The code every finding must carry, and the picture and organ of the first finding. Faults in the
// settings sit at picture 0, organ 0, and faults in a picture's header sit at organ 0.
struct LintCase {
    const char *name;
    std::function<void(CompilerFixture &)> build;
    const char *code;
    int picture;
    int organ;
};

// Test listings show the case by its name, not as raw bytes.
void PrintTo(const LintCase &c, std::ostream *os) { *os << c.name; }

// The dialog's defaults put both registers on one address (L063); the cases
// move the picture register aside unless they mean that fault.
void settings(CompilerFixture &f, const std::function<void(ProjectSettings &)> &edit) {
    // The defaults are taken from the project, so they fit its variables.
    ProjectSettings s = defaultProjectSettings(f.project);
    s.picAddress = s.passAddress + 2;
    // The edit runs after the shift, so a case can still put the picture register back on the
    // passphrase register.
    edit(s);
    f.project.projectSettings = formatProjectSettings(s);
}

// Adds a function key at (x, 0) on picture 1. The cases use function 0 for a coil key, 1 to set a
// register, 2 to jump and 3 to transfer a ration.
std::string &key(CompilerFixture &f, int x, int keyIndex, int function) {
    std::string &r = f.add(OrganType::FunctionKey, x, 0);
    setField(r, functionKey::keyIndex, keyIndex);
    setField(r, functionKey::keyFunction, function);
    return r;
}

// A second picture without organs, with the ∧/∨ targets given.
void addPicture(CompilerFixture &f, int up, int down) {
    // Slot 0 holds a picture's header. Writing one into the first unused picture and raising
    // pictureCount appends a picture whose ∧ and ∨ lead to up and down, counted from 1.
    f.project.organs[static_cast<std::size_t>(f.project.pictureCount)][0] = makeHeader(up, down, 0, "");
    ++f.project.pictureCount;
}

std::string &jumpKey(CompilerFixture &f, int x, int keyIndex, int target, int picture = 1) {
    // Function 2 is a jump. Cases overwrite character 33 of the returned record to change the jump
    // kind; '1' there makes an alarm jump, for which jumpPicture raises no L001.
    std::string &r = f.add(OrganType::FunctionKey, x, 0, picture);
    setField(r, functionKey::keyIndex, keyIndex);
    setField(r, functionKey::keyFunction, 2);
    setField(r, functionKey::jumpPicture, target);
    return r;
}

// A data display on the read/write variable D.
std::string &displayOnD(CompilerFixture &f, int x, int y) {
    // A display added without varOrdinal 1 is on a read-only variable, where making it settable
    // raises L014. On D it may be set.
    std::string &r = f.add(OrganType::DataDisplay, x, y);
    setField(r, dataDisplay::varOrdinal, 1);
    return r;
}

std::string &settableOnD(CompilerFixture &f, int x, int y, long long lower, long long upper) {
    std::string &r = displayOnD(f, x, y);
    // With the limit check on, the lower and upper input limits are what L040 and L042 look at.
    setField(r, dataDisplay::settable, 1);
    setField(r, dataDisplay::limitCheck, 1);
    setField(r, dataDisplay::inputLower, lower);
    setField(r, dataDisplay::inputUpper, upper);
    return r;
}

// The screen model gains SET, ENT, ← and → as keys 3..6.
void entryKeys(CompilerFixture &f) {
    // Names are stored as GBK. A key count of 7 makes indices 3..6 real keys, while the default
    // model ends at index 2: index 5 raises L031 and index 2 does not.
    const char *names[] = {"SET", "ENT", "←", "→"};
    for (int i = 0; i < 4; ++i)
        f.project.screen.keyName[static_cast<std::size_t>(3 + i)] = gbk(names[i]);
    f.project.screen.keyCount = 7;
}

void ration(CompilerFixture &f, int linkedResource, int length) {
    // Going by the L015 cases, linkedResource 0 is read-only and 1 is read-write. A length of 0
    // with a ration key raises L035.
    RationSettings r = defaultRationSettings(f.project);
    r.linkedResource = linkedResource;
    r.rationLength = length;
    f.project.rationSettings = formatRationSettings(r);
}

std::string &rationKey(CompilerFixture &f, int direction) {
    // Ration keys sit at (0, 0) on key index 2 with function 3; direction 0 uploads and 1
    // downloads.
    std::string &r = key(f, 0, 2, 3);
    setField(r, functionKey::rationDir, direction);
    return r;
}

// Each case breaks one rule. In the one-line cases the chosen number is the fault: jump target 3
// with one picture, a ∧ target of picture 4, address 2000 past a range whose last address is 999,
// "zz12" where the address field wants hex digits, "ABCDEFGH" at x 120 running to 120 + 8×8 = 184
// past the 128-dot screen, and key index 5 past the default model's last key, 2.
const LintCase kCases[] = {
    {"JumpPastLastPicture", [](CompilerFixture &f) { setField(key(f, 0, 2, 2), functionKey::jumpPicture, 3); }, "L001",
     1, 1},
    {"InitialPictureOutside", [](CompilerFixture &f) { settings(f, [](auto &s) { s.initialPicture = 5; }); }, "L002", 0,
     0},
    {"SaverPictureOutside",
     [](CompilerFixture &f) {
         // A saver delay of 1 with mode 0 would show picture 9, which does not exist. The near
         // misses show that a delay of 0, or mode 1, ignores the picture.
         settings(f, [](auto &s) {
             s.saverDelay = 1;
             s.saverMode = 0;
             s.saverPicture = 9;
         });
     },
     "L003", 0, 0},
    {"PictureRegisterValueOutside",
     [](CompilerFixture &f) {
         // The picture register is put on address 10. A register key writing 7 there names a
         // picture that does not exist, while writing 1, or writing 7 to address 11, raises
         // nothing.
         settings(f, [](auto &s) { s.picAddress = 10; });
         std::string &r = key(f, 0, 2, 1);
         setField(r, functionKey::byteAddress, 10);
         setField(r, functionKey::setValue, 7);
     },
     "L004", 1, 1},
    {"UpTargetOutside", [](CompilerFixture &f) { setField(f.project.organs[0][0], header::upPicture, 4); }, "L005", 1,
     0},
    {"OrdinalWithoutVariable",
     [](CompilerFixture &f) { setField(f.add(OrganType::IndicatorLamp, 0, 0), lamp::bitOrdinal, 5); }, "L010", 1, 1},
    {"AddressOutsideRange",
     [](CompilerFixture &f) { setField(f.add(OrganType::DynamicInfo, 0, 0), dynamicInfo::address, 2000); }, "L011", 1,
     1},
    {"AddressNotHex", [](CompilerFixture &f) { f.add(OrganType::IndicatorLamp, 0, 0).replace(12, 4, "zz12"); }, "L012",
     1, 1},
    {"TwoUnitsWithoutMultiSelect",
     [](CompilerFixture &f) { setField(f.add(OrganType::DataDisplay, 0, 0), dataDisplay::unitCount, 2); }, "L013", 1,
     1},
    {"SettableOnReadOnly",
     [](CompilerFixture &f) { setField(f.add(OrganType::DataDisplay, 0, 0), dataDisplay::settable, 1); }, "L014", 1, 1},
    {"PastTheScreen", [](CompilerFixture &f) { f.addText(120, 0, "ABCDEFGH"); }, "L020", 1, 1},
    {"TextsOverlap",
     [](CompilerFixture &f) {
         // "ABCD" covers x 0..32 and y 0..16, so "EF" at (16, 8) lies inside it. At (32, 0) the
         // two would only touch.
         f.addText(0, 0, "ABCD");
         f.addText(16, 8, "EF");
     },
     "L021", 1, 2},
    {"KeyBoundTwice",
     [](CompilerFixture &f) {
         // Two keys on one picture are both bound to panel key 2. The finding goes to the second
         // key, organ 2.
         key(f, 0, 2, 0);
         key(f, 32, 2, 0);
     },
     "L030", 1, 2},
    {"KeyBeyondModel", [](CompilerFixture &f) { key(f, 0, 5, 0); }, "L031", 1, 1},
    {"DigitsCannotShowLimits",
     [](CompilerFixture &f) { setField(settableOnD(f, 0, 0, 0, 500), dataDisplay::digits, 2); }, "L040", 1, 1},
    {"NegativeLimitUnsigned",
     [](CompilerFixture &f) {
         // dataKind 1 with a negative engineering lower limit on a display that is not signed.
         std::string &r = f.add(OrganType::DataDisplay, 0, 0);
         setField(r, dataDisplay::dataKind, 1);
         setField(r, dataDisplay::engLower, -5);
     },
     "L040", 1, 1},
    {"BarWithEqualScales", [](CompilerFixture &f) { f.add(OrganType::BarGraph, 0, 0); }, "L041", 1, 1},
    {"EmptyStaticText", [](CompilerFixture &f) { f.addText(0, 0, ""); }, "L050", 1, 1},
    {"DynamicAllEmpty",
     [](CompilerFixture &f) {
         // Clearing state text 0 leaves every state text empty. The near miss shows that one
         // non-empty state, number 7, is enough.
         std::string &r = f.add(OrganType::DynamicInfo, 0, 0);
         setStateText(r, 0, "");
     },
     "L051", 1, 1},
    {"AlarmResourceGone",
     [](CompilerFixture &f) {
         AlarmSettings a = defaultAlarmSettings(f.project);
         // Resource 3 names no variable of the default project.
         a.resource = 3;
         a.texts = {"A"};
         f.project.alarmSettings = formatAlarmSettings(a);
     },
     "L060", 0, 0},
    {"AlarmBitsPastEnd",
     [](CompilerFixture &f) {
         AlarmSettings a = defaultAlarmSettings(f.project);
         // Two alarm bits from 2047 would need bit 2048. Starting at 2046 they end on 2047, the
         // variable's last bit.
         a.start = 2047;
         a.texts = {"A", "B"};
         f.project.alarmSettings = formatAlarmSettings(a);
     },
     "L060", 0, 0},
    {"RationPastEnd",
     [](CompilerFixture &f) {
         RationSettings r = defaultRationSettings(f.project);
         // From 990, 40 bytes run past the end of the linked variable, while the near miss's 18
         // bytes end on it.
         r.linkedStart = 990;
         r.rationLength = 40;
         f.project.rationSettings = formatRationSettings(r);
     },
     "L061", 0, 0},
    {"RegisterResourceGone", [](CompilerFixture &f) { settings(f, [](auto &s) { s.passAssoc = 4; }); }, "L062", 0, 0},
    {"DecimalDisplayPastTheScreen",
     [](CompilerFixture &f) { setField(f.add(OrganType::DataDisplay, 64, 0), dataDisplay::digits, 8); }, "L020", 1, 1},
    {"PictureUnreachable", [](CompilerFixture &f) { addPicture(f, 1, 1); }, "L006", 2, 0},
    {"PictureWithoutWayBack",
     [](CompilerFixture &f) {
         // Picture 2's ∧ and ∨ both lead to itself, so once the key on picture 1 jumps there,
         // nothing leads back.
         addPicture(f, 2, 2);
         jumpKey(f, 0, 2, 2);
     },
     "L007", 2, 0},
    {"UpKeyTakenOnTheWayBack",
     [](CompilerFixture &f) {
         // Picture 2's ∧ leads to picture 1, but a coil key bound to ∧ on picture 2 takes that key
         // over.
         addPicture(f, 1, 2);
         jumpKey(f, 0, 2, 2);
         setField(f.add(OrganType::FunctionKey, 0, 0, 2), functionKey::keyIndex, 0); // a coil key on ∧
     },
     "L007", 2, 0},
    {"RationUploadIntoReadOnly",
     [](CompilerFixture &f) {
         // An upload writes into resource 0, which is read-only. A download from it only reads and
         // raises nothing.
         ration(f, 0, 10);
         rationKey(f, 0);
     },
     "L015", 1, 1},
    {"LampOverText",
     [](CompilerFixture &f) {
         // The lamp at x 16 lies inside the text's 0..32, and the finding lands on the lamp, organ
         // 2. At x 32 the lamp only touches the text.
         f.addText(0, 0, "ABCD");
         f.add(OrganType::IndicatorLamp, 16, 0);
     },
     "L022", 1, 2},
    {"KeyUnderText",
     [](CompilerFixture &f) {
         // Added first, the key is organ 1, and the finding lands on it rather than on the text
         // drawn over it.
         key(f, 8, 2, 0);
         f.addText(0, 0, "ABCD");
     },
     "L022", 1, 1},
    {"EntryKeysAllTaken",
     [](CompilerFixture &f) {
         // A settable display raises L032, on itself as organ 1, when all four entry keys 3..6 are
         // bound to other organs. One free key, or no settable display, clears it.
         entryKeys(f);
         settableOnD(f, 0, 20, 0, 100);
         for (int k = 3; k <= 6; ++k)
             key(f, 16 * (k - 3), k, 0);
     },
     "L032", 1, 1},
    {"EncryptedKeyWithoutPassphrase", [](CompilerFixture &f) { setField(key(f, 0, 2, 0), functionKey::encrypted, 1); },
     "L033", 1, 1},
    {"KeyFunctionDamaged", [](CompilerFixture &f) { key(f, 0, 2, 0)[17] = '7'; }, "L034", 1, 1},
    {"JumpKindDamaged", [](CompilerFixture &f) { jumpKey(f, 0, 2, 1)[33] = '5'; }, "L034", 1, 1},
    {"RationKeyWithoutSettings", [](CompilerFixture &f) { rationKey(f, 1); }, "L035", 1, 1},
    {"JumpToAlarmPicture", [](CompilerFixture &f) { jumpKey(f, 0, 2, 3)[33] = '1'; }, "L036", 1, 1},
    {"RationKeyOfLengthZero",
     [](CompilerFixture &f) {
         // The ration is on the read-write variable but has length 0, so L035 still fires for the
         // key.
         ration(f, 1, 0);
         rationKey(f, 1);
     },
     "L035", 1, 1},
    {"InputLimitsInverted", [](CompilerFixture &f) { settableOnD(f, 0, 0, 50, 10); }, "L042", 1, 1},
    {"InputLimitBeyondVariable", [](CompilerFixture &f) { settableOnD(f, 0, 0, 0, 70000); }, "L042", 1, 1},
    {"EngineeringLimitsEqual",
     [](CompilerFixture &f) {
         // Engineering data (kind 1) with upper and lower engineering limits both 7. The near
         // misses show that raw data, or limits that differ, raise nothing.
         std::string &r = displayOnD(f, 0, 0);
         setField(r, dataDisplay::dataKind, 1);
         setField(r, dataDisplay::inputUpper, 100);
         setField(r, dataDisplay::engUpper, 7);
         setField(r, dataDisplay::engLower, 7);
     },
     "L043", 1, 1},
    {"RegistersOnOneAddress", [](CompilerFixture &f) { settings(f, [](auto &s) { s.picAddress = s.passAddress; }); },
     "L063", 0, 0},
    {"BytesNoFaceDraws", [](CompilerFixture &f) { setStaticText(f.addText(0, 0, "AB"), "A\xAA\xA1"); }, "L024", 1, 1},
    {"DecimalsWithoutRoomForThePoint",
     [](CompilerFixture &f) {
         // At 4×8 dots a character, one decimal raises L044. The default size with a decimal, or
         // 4×8 without one, does not.
         std::string &r = displayOnD(f, 0, 0);
         setField(r, textAttr::charWidth, 4);
         setField(r, textAttr::charHeight, 8);
         setField(r, dataDisplay::decimals, 1);
     },
     "L044", 1, 1},
    {"PictureRegisterOnADisplay",
     [](CompilerFixture &f) {
         // A display on address 6 and the picture register on 6 collide. With the register on 7,
         // nothing is raised.
         setField(displayOnD(f, 0, 0), dataDisplay::address, 6);
         settings(f, [](auto &s) { s.picAddress = 6; });
     },
     "L064", 1, 1},
};

// Each row is one step away from a fault and must not raise its code.
struct NearMiss {
    const char *name;
    std::function<void(CompilerFixture &)> build;
    // Only this code must be absent; other codes may still appear in the findings.
    const char *code;
};
// Lets gtest show the near miss by its name.
void PrintTo(const NearMiss &c, std::ostream *os) { *os << c.name; }

// Each row stays just inside a rule's bound: jump target 1 in a one-picture project, address 999
// at the range's end, "0012" as hex digits, "ABCDEFGH" at x 64 ending on the 128-dot edge, key
// index 2 as the model's last key, a one-letter static text, and character 33 changed on a coil
// key, which is no jump.
const NearMiss kNearMisses[] = {
    {"JumpToLastPicture", [](CompilerFixture &f) { jumpKey(f, 0, 2, 1); }, "L001"},
    {"AlarmJumpIgnoresPicture", [](CompilerFixture &f) { jumpKey(f, 0, 2, 3)[33] = '1'; }, "L001"},
    {"PictureJump", [](CompilerFixture &f) { jumpKey(f, 0, 2, 1); }, "L036"},
    {"AlarmKindOnAnotherFunction", [](CompilerFixture &f) { key(f, 0, 2, 0)[33] = '1'; }, "L036"},
    {"InitialPictureLast",
     [](CompilerFixture &f) {
         // Picture 2 is added first, so an initial picture of 2 is within the count.
         addPicture(f, 1, 2);
         settings(f, [](auto &s) { s.initialPicture = 2; });
     },
     "L002"},
    {"SaverOffWithPictureOutside",
     [](CompilerFixture &f) {
         // With a delay of 0 the saver is off, so its picture is never shown.
         settings(f, [](auto &s) {
             s.saverDelay = 0;
             s.saverMode = 0;
             s.saverPicture = 9;
         });
     },
     "L003"},
    {"BacklightSaverWithPictureOutside",
     [](CompilerFixture &f) {
         // Mode 1 is the backlight saver, so the picture number is not used.
         settings(f, [](auto &s) {
             s.saverDelay = 1;
             s.saverMode = 1;
             s.saverPicture = 9;
         });
     },
     "L003"},
    {"RegisterValueIsAPicture",
     [](CompilerFixture &f) {
         // The value 1 names an existing picture.
         settings(f, [](auto &s) { s.picAddress = 10; });
         std::string &r = key(f, 0, 2, 1);
         setField(r, functionKey::byteAddress, 10);
         setField(r, functionKey::setValue, 1);
     },
     "L004"},
    {"OtherRegisterValueOutside",
     [](CompilerFixture &f) {
         // Address 11 is not the picture register, which is at 10, so the value 7 is not a picture
         // number.
         settings(f, [](auto &s) { s.picAddress = 10; });
         std::string &r = key(f, 0, 2, 1);
         setField(r, functionKey::byteAddress, 11);
         setField(r, functionKey::setValue, 7);
     },
     "L004"},
    {"UpTargetLastPicture", [](CompilerFixture &f) { setField(f.project.organs[0][0], header::upPicture, 1); }, "L005"},
    {"OrdinalOfLastBitVariable", [](CompilerFixture &f) { f.add(OrganType::IndicatorLamp, 0, 0); }, "L010"},
    {"AddressAtRangeEnd",
     [](CompilerFixture &f) { setField(f.add(OrganType::DynamicInfo, 0, 0), dynamicInfo::address, 999); }, "L011"},
    {"AddressHex", [](CompilerFixture &f) { f.add(OrganType::IndicatorLamp, 0, 0).replace(12, 4, "0012"); }, "L012"},
    {"TwoUnitsOnMultiSelect",
     [](CompilerFixture &f) {
         // Variable 1, D, must allow multi-select before a display may take two units.
         f.project.variables[1].multiSelect = 1;
         setField(displayOnD(f, 0, 0), dataDisplay::unitCount, 2);
     },
     "L013"},
    {"SettableOnReadWrite", [](CompilerFixture &f) { setField(displayOnD(f, 0, 0), dataDisplay::settable, 1); },
     "L014"},
    {"RationUploadIsNoKeyWrite",
     [](CompilerFixture &f) {
         // An upload writes through the ration settings, not as the key's own write, so L014 is
         // not raised.
         ration(f, 0, 10);
         rationKey(f, 0);
     },
     "L014"},
    {"RationDownloadFromReadOnly",
     [](CompilerFixture &f) {
         // A download only reads the read-only block.
         ration(f, 0, 10);
         rationKey(f, 1);
     },
     "L015"},
    {"RationUploadIntoReadWrite",
     [](CompilerFixture &f) {
         // Uploading into the read-write variable is allowed.
         ration(f, 1, 10);
         rationKey(f, 0);
     },
     "L015"},
    {"TextEndsAtTheEdge", [](CompilerFixture &f) { f.addText(64, 0, "ABCDEFGH"); }, "L020"},
    {"HexDisplayShowsFourDigits",
     [](CompilerFixture &f) {
         // Mode 1 shows hex, which needs four digits, so eight set digits stay on screen where the
         // decimal case at x 64 does not.
         std::string &r = f.add(OrganType::DataDisplay, 64, 0);
         setField(r, dataDisplay::digits, 8);
         setField(r, dataDisplay::displayMode, 1);
     },
     "L020"},
    {"TextsTouch",
     [](CompilerFixture &f) {
         // "ABCD" ends at x 32, where "EF" begins, so the two texts touch but do not overlap.
         f.addText(0, 0, "ABCD");
         f.addText(32, 0, "EF");
     },
     "L021"},
    {"LampBesideText",
     [](CompilerFixture &f) {
         // The lamp starts at x 32, where the text ends.
         f.addText(0, 0, "ABCD");
         f.add(OrganType::IndicatorLamp, 32, 0);
     },
     "L022"},
    {"HiddenKeyOverText",
     [](CompilerFixture &f) {
         // A hidden key over the text raises no L022.
         f.addText(0, 0, "ABCD");
         setField(key(f, 8, 2, 0), functionKey::hidden, 1);
     },
     "L022"},
    {"SameKeyOnTwoPictures",
     [](CompilerFixture &f) {
         // Key 2 is bound once on picture 1 and once on picture 2; a binding on one picture does
         // not clash with the other's.
         jumpKey(f, 0, 2, 2);
         jumpKey(f, 0, 2, 1, 2);
     },
     "L030"},
    {"KeyIndexLast", [](CompilerFixture &f) { key(f, 0, 2, 0); }, "L031"},
    {"OneEntryKeyFree",
     [](CompilerFixture &f) {
         // Binding keys 3..5 leaves → (index 6) free.
         entryKeys(f);
         settableOnD(f, 0, 20, 0, 100);
         for (int k = 3; k <= 5; ++k)
             key(f, 16 * (k - 3), k, 0);
     },
     "L032"},
    {"EntryKeysTakenWithoutSettable",
     [](CompilerFixture &f) {
         // Without a settable display, all four entry keys may be bound.
         entryKeys(f);
         displayOnD(f, 0, 20);
         for (int k = 3; k <= 6; ++k)
             key(f, 16 * (k - 3), k, 0);
     },
     "L032"},
    {"EncryptedKeyWithPassphrase",
     [](CompilerFixture &f) {
         // A panel passphrase is set before the encrypted key is added.
         settings(f, [](auto &s) { s.panelPassphrase = 1234; });
         setField(key(f, 0, 2, 0), functionKey::encrypted, 1);
     },
     "L033"},
    {"UnusedJumpKindDamaged", [](CompilerFixture &f) { key(f, 0, 2, 0)[33] = '5'; }, "L034"},
    {"RationKeyWithSettings",
     [](CompilerFixture &f) {
         // The ration is on the read-write variable with 10 bytes, so the key has settings to use.
         ration(f, 1, 10);
         rationKey(f, 1);
     },
     "L035"},
    {"ThreeDigitsShowLimit", [](CompilerFixture &f) { setField(settableOnD(f, 0, 0, 0, 999), dataDisplay::digits, 3); },
     "L040"},
    {"LimitsOfDisplayNotSettable",
     [](CompilerFixture &f) {
         // Limits that need three digits are not checked once the display is no longer settable,
         // so 2 digits pass.
         std::string &r = settableOnD(f, 0, 0, 0, 500);
         setField(r, dataDisplay::settable, 0);
         setField(r, dataDisplay::digits, 2);
     },
     "L040"},
    {"ScalesDiffer", [](CompilerFixture &f) { setField(f.add(OrganType::BarGraph, 0, 0), graph::fullScale, 1); },
     "L041"},
    {"InputLimitsEqual", [](CompilerFixture &f) { settableOnD(f, 0, 0, 10, 10); }, "L042"},
    {"InvertedLimitsNotChecked",
     [](CompilerFixture &f) { setField(settableOnD(f, 0, 0, 50, 10), dataDisplay::limitCheck, 0); }, "L042"},
    {"SignedLimitWithinVariable",
     [](CompilerFixture &f) { setField(settableOnD(f, 0, 0, -5, 10), dataDisplay::isSigned, 1); }, "L042"},
    {"EqualEngineeringLimitsOnRawData",
     [](CompilerFixture &f) {
         // Left at raw data, equal engineering limits raise nothing.
         std::string &r = displayOnD(f, 0, 0);
         setField(r, dataDisplay::engUpper, 7);
         setField(r, dataDisplay::engLower, 7);
     },
     "L043"},
    {"EngineeringLimitsDiffer",
     [](CompilerFixture &f) {
         // Engineering limits 8 and 7 differ, so L043 stays quiet.
         std::string &r = displayOnD(f, 0, 0);
         setField(r, dataDisplay::dataKind, 1);
         setField(r, dataDisplay::inputUpper, 100);
         setField(r, dataDisplay::engUpper, 8);
         setField(r, dataDisplay::engLower, 7);
     },
     "L043"},
    {"StaticTextOneLetter", [](CompilerFixture &f) { f.addText(0, 0, "A"); }, "L050"},
    {"CharactersBeyondGb2312FromTheFallbackFace", [](CompilerFixture &f) { f.addText(0, 0, "喆€"); }, "L024"},
    {"DecimalsWithRoomForThePoint", [](CompilerFixture &f) { setField(displayOnD(f, 0, 0), dataDisplay::decimals, 1); },
     "L044"},
    {"NoDecimalsAtASmallSize",
     [](CompilerFixture &f) {
         // The small size alone, without decimals, raises no L044.
         std::string &r = displayOnD(f, 0, 0);
         setField(r, textAttr::charWidth, 4);
         setField(r, textAttr::charHeight, 8);
     },
     "L044"},
    {"DynamicOneStateText",
     [](CompilerFixture &f) {
         // State 0 is emptied, but state 7 holds "A".
         std::string &r = f.add(OrganType::DynamicInfo, 0, 0);
         setStateText(r, 0, "");
         setStateText(r, 7, "A");
     },
     "L051"},
    {"AlarmBitsEndAtVariableEnd",
     [](CompilerFixture &f) {
         // Two bits from 2046 end on 2047, the last bit.
         AlarmSettings a = defaultAlarmSettings(f.project);
         a.start = 2046;
         a.texts = {"A", "B"};
         f.project.alarmSettings = formatAlarmSettings(a);
     },
     "L060"},
    {"RationEndsAtVariableEnd",
     [](CompilerFixture &f) {
         // From 990, 18 bytes end exactly on the variable's end.
         RationSettings r = defaultRationSettings(f.project);
         r.linkedStart = 990;
         r.rationLength = 18;
         f.project.rationSettings = formatRationSettings(r);
     },
     "L061"},
    {"RegisterResourceExists", [](CompilerFixture &f) { settings(f, [](auto &s) { s.passAssoc = 0; }); }, "L062"},
    {"RegistersSideBySide", [](CompilerFixture &f) { settings(f, [](auto &s) { s.picAddress = s.passAddress + 1; }); },
     "L063"},
    {"PictureRegisterBesideADisplay",
     [](CompilerFixture &f) {
         // The display on address 6 and the register on 7 are neighbours, not the same address.
         setField(displayOnD(f, 0, 0), dataDisplay::address, 6);
         settings(f, [](auto &s) { s.picAddress = 7; });
     },
     "L064"},
    {"PictureReachedByKey",
     [](CompilerFixture &f) {
         // A jump key on picture 1 reaches picture 2, whose ∧ and ∨ lead back to 1.
         addPicture(f, 1, 1);
         jumpKey(f, 0, 2, 2);
     },
     "L006"},
    {"PictureReachedByDownKey",
     [](CompilerFixture &f) {
         // Picture 1's ∨ leads to picture 2; setting it before picture 2 exists changes only the
         // header field.
         setField(f.project.organs[0][0], header::downPicture, 2);
         addPicture(f, 1, 2);
     },
     "L006"},
    {"PictureReachedByRegisterKey",
     [](CompilerFixture &f) {
         // A register key writing 2 into the picture register at 10 reaches picture 2.
         addPicture(f, 1, 1);
         settings(f, [](auto &s) { s.picAddress = 10; });
         std::string &r = key(f, 0, 2, 1);
         setField(r, functionKey::byteAddress, 10);
         setField(r, functionKey::setValue, 2);
     },
     "L006"},
    {"UpKeyLeadsBack",
     [](CompilerFixture &f) {
         // Picture 2's ∧ leads back to picture 1, and nothing else on picture 2 is bound to ∧.
         addPicture(f, 1, 2);
         jumpKey(f, 0, 2, 2);
     },
     "L007"},
};

class LintNearMissTest : public ::testing::TestWithParam<NearMiss> {};

TEST_P(LintNearMissTest, DoesNotRaiseTheRule) {
    const NearMiss &c = GetParam();
    CompilerFixture f;
    c.build(f);
    // Linting with the styles measures bitmaps as they are drawn.
    for (const Finding &x : lintProject(f.project, &f.options.styles))
        EXPECT_NE(x.code, c.code) << formatFinding(x);
}

INSTANTIATE_TEST_SUITE_P(Rules, LintNearMissTest, ::testing::ValuesIn(kNearMisses),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(LintTest, EveryRuleHasAFaultAndANearMiss) {
    // Collects the codes each table covers, so that every rule can be checked against both tables.
    std::set<std::string> faults, misses;
    for (const LintCase &c : kCases)
        faults.insert(c.code);
    for (const NearMiss &c : kNearMisses)
        misses.insert(c.code);
    // A rule without a fault case or without a near miss fails, with its code printed.
    for (const LintRule &r : lintRules()) {
        EXPECT_TRUE(faults.count(r.code)) << r.code;
        EXPECT_TRUE(misses.count(r.code)) << r.code;
    }
}

TEST(LintTest, OffScreenCornerCountsDotsExactly) {
    // At 2.25 pixels a dot, x 118 lies at pixel 265.5: truncated pixels would
    // put the right edge at dot 133 instead of 118 + 16.
    CompilerFixture f;
    // 288 / 2.25 = 128 and 144 / 2.25 = 64 dots, the screen the message names. Two 8-dot letters
    // from 118 end at 134 and 16 dots down.
    f.project.screen.scale = 2.25f;
    f.project.screen.canvasWidth = 288;
    f.project.screen.canvasHeight = 144;
    f.addText(118, 0, "AB");
    const auto findings = lintProject(f.project, &f.options.styles);
    ASSERT_EQ(findings.size(), 1u);
    EXPECT_EQ(findings[0].code, "L020");
    EXPECT_NE(findings[0].message.find("右下角 (134,16) 点,屏幕为 128×64 点"), std::string::npos)
        << findings[0].message;
}

class LintRuleTest : public ::testing::TestWithParam<LintCase> {};

TEST_P(LintRuleTest, FindsExactlyTheBrokenRule) {
    const LintCase &c = GetParam();
    CompilerFixture f;
    c.build(f);
    const std::vector<Finding> findings = lintProject(f.project, &f.options.styles);
    ASSERT_FALSE(findings.empty());
    std::set<std::string> codes;
    for (const Finding &x : findings)
        codes.insert(x.code);
    // Every finding must carry the case's code: a fault may be reported more than once, but no
    // other rule may fire.
    EXPECT_EQ(codes, std::set<std::string>{c.code}) << formatFinding(findings.front());
    EXPECT_EQ(findings.front().picture, c.picture);
    EXPECT_EQ(findings.front().organ, c.organ);
    EXPECT_FALSE(findings.front().message.empty());
    // The first finding's code must be in the rule table, and its severity must match that rule's
    // entry.
    bool known = false;
    for (const LintRule &r : lintRules())
        if (r.code == findings.front().code) {
            known = true;
            EXPECT_EQ(r.severity, findings.front().severity);
        }
    EXPECT_TRUE(known);
}

INSTANTIATE_TEST_SUITE_P(Rules, LintRuleTest, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(LintTest, SoundProjectHasNoFindings) {
    CompilerFixture f;
    // One organ of each kind, settings whose registers are moved apart, a 10-byte ration and one
    // alarm text. Any finding fails the test and is printed.
    f.addText(0, 0, "ABCD");
    f.add(OrganType::DataDisplay, 0, 20);
    key(f, 64, 2, 2); // jumps to picture 1
    f.add(OrganType::IndicatorLamp, 96, 0);
    f.add(OrganType::DynamicInfo, 0, 40);
    std::string &bar = f.add(OrganType::BarGraph, 100, 16);
    setField(bar, graph::fullScale, 100);
    settings(f, [](auto &) {});
    RationSettings r = defaultRationSettings(f.project);
    r.rationLength = 10;
    f.project.rationSettings = formatRationSettings(r);
    AlarmSettings a = defaultAlarmSettings(f.project);
    a.texts = {gbk("温度过高")};
    f.project.alarmSettings = formatAlarmSettings(a);
    const std::vector<Finding> findings = lintProject(f.project, &f.options.styles);
    for (const Finding &x : findings)
        ADD_FAILURE() << formatFinding(x);
}

TEST(LintTest, BitmapSizesComeFromTheStyles) {
    // Key style 1 is 24 x 12 dots: at x 108 it ends at 132, past the 128-dot
    // screen. Without the styles every bitmap measures 16 x 16 and it fits.
    CompilerFixture f;
    // Gives key index 2 bitmap style 1.
    f.project.screen.keyStyle[2] = 1;
    key(f, 108, 2, 0);
    // Without the styles, every bitmap measures 16×16, so the key ends at 108 + 16 = 124 and fits.
    EXPECT_TRUE(lintProject(f.project).empty());
    const auto findings = lintProject(f.project, &f.options.styles);
    ASSERT_EQ(findings.size(), 1u);
    EXPECT_EQ(findings[0].code, "L020");
    EXPECT_EQ(findings[0].organ, 1);
}

TEST(LintTest, JsonCarriesEveryField) {
    CompilerFixture f;
    f.addText(0, 0, "");
    // An empty static text gives exactly one finding, a warning, with its place and message.
    const auto json = nlohmann::json::parse(findingsToJson(lintProject(f.project)));
    ASSERT_EQ(json.size(), 1u);
    EXPECT_EQ(json[0]["code"], "L050");
    EXPECT_EQ(json[0]["severity"], "warning");
    EXPECT_EQ(json[0]["picture"], 1);
    EXPECT_EQ(json[0]["organ"], 1);
    EXPECT_EQ(json[0]["message"], "静态信息的文字为空");
}

TEST(LintTest, EveryCodeIsUniqueAndDocumented) {
    // The document is found relative to the test data directory. Each rule's "| code | severity |"
    // row must appear in it.
    const auto doc = readFile(std::string(GRIX_TEST_DATA) + "/../../../docs/insight.md");
    ASSERT_TRUE(doc);
    std::set<std::string> seen;
    for (const LintRule &r : lintRules()) {
        // insert returns false in .second for a code already seen, which catches a duplicate.
        EXPECT_TRUE(seen.insert(r.code).second) << r.code;
        EXPECT_STRNE(r.meaning, "");
        const std::string row = std::string("| ") + r.code + " | " + severityName(r.severity) + " |";
        EXPECT_NE(doc->find(row), std::string::npos) << row;
    }
}

} // namespace
} // namespace grix::test

namespace grix::test {
namespace {

// 工程设定's proposal for a project without 工程设置: two addresses of the
// first association variable that no organ uses, so that lint finds nothing
// in the control registers. Addresses count from the variable's start.
struct Proposal {
    const char *name;
    // The display addresses are offsets from the variable's start.
    std::vector<int> displays; // data displays on these addresses
    // Expected offset of the passphrase register.
    int pass;
    // Expected offset of the picture register.
    int picture;
};

void PrintTo(const Proposal &c, std::ostream *os) { *os << c.name; }

class ProposalTest : public ::testing::TestWithParam<Proposal> {};

TEST_P(ProposalTest, ControlRegistersGoWhereNothingIs) {
    const Proposal &c = GetParam();
    CompilerFixture f;
    // Addresses count from the start of the first association variable.
    const int start = f.project.variables[static_cast<std::size_t>(associationVariables(f.project).at(0))].start;
    int x = 0;
    for (int at : c.displays) {
        // The displays are placed 40 dots apart along x.
        setField(displayOnD(f, x, 0), dataDisplay::address, start + at);
        x += 40;
    }
    // With displays on offsets 0 and 2, the passphrase goes to 1 and the picture register to 3.
    // The list {1, 0, 2} gives 3 and 4, so the order of the used addresses does not matter.
    const ProjectSettings s = proposedProjectSettings(f.project);
    EXPECT_EQ(s.passAddress, start + c.pass);
    // Both registers are on the same association variable.
    EXPECT_EQ(s.picAssoc, s.passAssoc);
    EXPECT_EQ(s.picAddress, start + c.picture);
    f.project.projectSettings = formatProjectSettings(s);
    // Once written into the project, the proposal must raise none of the register codes L062, L063
    // or L064.
    for (const Finding &x : lintProject(f.project, &f.options.styles))
        EXPECT_TRUE(x.code != "L062" && x.code != "L063" && x.code != "L064") << formatFinding(x);
}

INSTANTIATE_TEST_SUITE_P(Settings, ProposalTest,
                         ::testing::Values(Proposal{"NothingUsed", {}, 0, 1}, Proposal{"FirstUsed", {0}, 1, 2},
                                           Proposal{"HolesBetween", {0, 2}, 1, 3},
                                           Proposal{"FirstThreeUsed", {1, 0, 2}, 3, 4}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace grix::test
