/*
 * Keeps pictures, headers and organ records consistent as pictures are added, deleted, switched
 * and filled, and repairs organ records after a comm device or screen model change. While a
 * picture is edited its organ count lives in organCount and reaches the header only through
 * commitPicture; presentOrgans and switchPicture depend on that. Each picture change ends in
 * renumberPictures, which chains the headers' up and down targets. rebindAfterDeviceChange repairs
 * each reference through repairReference, which leaves the chosen variable in currentVar for the
 * limit clamps that follow.
 */
#include "core/model/Project.h"

#include "core/model/Organs.h"
#include "core/text/Fields.h"
#include "core/text/Gbk.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace grix {

namespace {

// Organ count 00 and description length 08, which matches the four double-byte GBK characters that
// follow.
std::string newPictureTail() { return "0008" + gbk("画面描述"); }

// Organs of picture `number` (1-based) that the model treats as present: the
// current picture's count is organCount, the others' their header's.
int presentOrgans(const CProject &p, int number) {
    if (number == p.currentPicture)
        return std::clamp(p.organCount, 0, kMaxOrgans);
    return p.pictureOrganCount(number);
}

struct Range {
    std::int64_t lo;
    std::int64_t hi;
};

// Range a pair of limits may take. Unsigned single-unit ranges are shifted to start at 0: lower
// -100, upper 100 gives 0..200.
Range limitRange(const Variable &v, bool isSigned, int unitCount) {
    // One unit when the variable cannot combine units or the record uses one.
    const bool oneUnit = v.multiSelect == 0 || unitCount == 1;
    if (isSigned) {
        if (oneUnit)
            return {v.lower, v.upper};
        if (v.unitBytes == 1)
            return {-32768, 32767};
        return {std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()};
    }
    if (oneUnit) {
        if (v.lower < 0)
            return {0, static_cast<std::int64_t>(v.upper) - v.lower};
        return {v.lower, v.upper};
    }
    if (v.unitBytes == 1)
        return {0, 65535};
    return {0, std::numeric_limits<std::int32_t>::max()};
}

// Clamps the pair of 8-hex limits at q (upper) and q + 8 (lower).
void clampLimitPair(std::string &record, std::size_t q, const Variable &v, bool isSigned, int unitCount) {
    const Range r = limitRange(v, isSigned, unitCount);
    for (std::size_t pos : {q, q + 8}) {
        std::int64_t value = hex8Field(record, pos);
        if (value < r.lo)
            value = r.lo;
        else if (value > r.hi)
            value = r.hi;
        setField(record, OrganField{pos, 8}, value);
    }
}

} // namespace

CProject::CProject() : organs(kMaxPictures) {}

void CProject::initialise() {
    screen.scale = 2.25f;
    // 192 by 64 dots at scale 2.25 gives a 432 by 144 canvas.
    screen.canvasWidth = static_cast<int>(192 * screen.scale);
    screen.canvasHeight = static_cast<int>(64 * screen.scale);
    screen.minSpacing = 4;
    integrated = 1;
    baudRate = 9600;
    station = 1;
    reserved1 = 0;
    reserved2 = 0;
    projectSettings.clear();
    rationSettings.clear();
    alarmSettings.clear();
    organCount = 0;
    selectedCount = 0;
    focusOrgan = 0;
    pictureCount = 1;
    currentPicture = 1;
    organs[0][0] = "0102" + newPictureTail();
}

bool CProject::addPicture(int index) {
    if (index != pictureCount || pictureCount >= kMaxPictures)
        return false;
    // The new picture's organ slots keep their old text; with organ count 00 none of them is read.
    organs[static_cast<std::size_t>(index)][0] = hex2(index) + hex2(std::min(index + 2, 255)) + newPictureTail();
    pictureCount += 1;
    currentPicture = pictureCount;
    focusOrgan = -1;
    organCount = 0;
    selectedCount = 0;
    renumberPictures();
    return true;
}

bool CProject::deletePicture(int index) {
    if (pictureCount <= 1 || index < 0 || index >= pictureCount)
        return false;
    if (index == pictureCount - 1) {
        // Deleting the last picture makes the one before it current, and its slots simply stop
        // being counted.
        currentPicture = index;
    } else {
        // The deleted picture's slots end up past the last picture, unused.
        std::rotate(organs.begin() + index, organs.begin() + index + 1, organs.begin() + pictureCount);
        currentPicture = index + 1;
    }
    pictureCount -= 1;
    renumberPictures();
    return true;
}

void CProject::renumberPictures() {
    for (int k = 1; k <= pictureCount; ++k) {
        std::string &h = organs[static_cast<std::size_t>(k - 1)][0];
        // The first picture's up target and the last picture's down target point to themselves.
        // Example for 3 pictures: (01,02), (01,03), (02,03).
        replaceField(h, 0, 2, hex2(k == 1 ? 1 : k - 1));
        replaceField(h, 2, 2, hex2(k == pictureCount ? k : k + 1));
    }
}

void CProject::commitPicture() {
    PictureSlots &slots = current();
    setField(slots[0], header::organCount, organCount);
    selectedCount = 0;
    const int n = std::clamp(organCount, 0, kMaxOrgans);
    for (int i = 1; i <= n; ++i)
        setSelected(slots[static_cast<std::size_t>(i)], false);
}

int CProject::pictureOrganCount(int number) const {
    if (number < 1 || number > kMaxPictures)
        return 0;
    return std::clamp(getField(organs[static_cast<std::size_t>(number - 1)][0], header::organCount), 0, kMaxOrgans);
}

void CProject::loadOrganCount() {
    organCount = pictureOrganCount(currentPicture);
    selectedCount = 0;
    const PictureSlots &slots = current();
    for (int i = 1; i <= organCount; ++i)
        selectedCount += isSelected(slots[static_cast<std::size_t>(i)]) ? 1 : 0;
    focusOrgan = 0;
}

bool CProject::switchPicture(int number) {
    if (number < 1 || number > pictureCount)
        return false;
    // The commit must come before currentPicture changes, or the old picture's header would keep a
    // stale count.
    commitPicture();
    currentPicture = number;
    loadOrganCount();
    return true;
}

int CProject::newOrgan(int type, int px, int py) {
    if (type < 0 || type >= kOrganTypeCount || organCount >= kMaxOrgans || organCount < 0)
        return 0;
    // Pixels become dots by truncation: px 100 at scale 2.25 gives 44.
    const auto xDots = static_cast<int>(static_cast<float>(px) / screen.scale);
    const auto yDots = static_cast<int>(static_cast<float>(py) / screen.scale);
    // Counted first, so the new organ's slot number equals the new count.
    organCount += 1;
    current()[static_cast<std::size_t>(organCount)] =
        makeOrganRecord(*this, static_cast<OrganType>(type), xDots, yDots);
    focusOrgan = organCount;
    selectedCount = 1;
    return organCount;
}

int CProject::resolveOrdinal(int kind, int ordinal, bool writableOnly) {
    const Candidates c{kind, writableOnly};
    int index = variableForOrdinal(*this, c, ordinal);
    if (index < 0) {
        if (kind == kByteVariable)
            index = writableOnly ? firstWritableByteVar : firstByteVar;
        else
            index = writableOnly ? firstWritableBitVar : firstBitVar;
    }
    // Keeps currentVar a valid index into variables even when a first-variable field is out of
    // range.
    currentVar = std::clamp(index, 0, kMaxVariables - 1);
    return currentVar;
}

std::string CProject::repairReference(std::string record, std::size_t pos, int kind, bool writableOnly) {
    const Candidates c{kind, writableOnly};
    const int ordinal = hexField(record, pos, 1);
    const int before = variableForOrdinal(*this, c, ordinal);
    resolveOrdinal(kind, ordinal, writableOnly);
    // The ordinal is rewritten only when it named no candidate. max(0, ...) writes 0 when the
    // fall-back variable is not itself in this candidate list.
    if (before < 0 || before != currentVar) {
        // Fallen back: the ordinal is written as the place of the fall-back
        // variable in this reference's own candidate list.
        setField(record, OrganField{pos, 1}, std::max(0, ordinalOfVariable(*this, c, currentVar)));
    }
    const Variable &v = variables[static_cast<std::size_t>(currentVar)];
    const int address = hexField(record, pos + 1, 4);
    // An address outside the variable's start..end range moves to its start.
    if (address < v.start || address > v.end)
        setField(record, OrganField{pos + 1, 4}, v.start);
    return record;
}

void CProject::rebindAfterDeviceChange() {
    for (int p = 1; p <= pictureCount; ++p) {
        PictureSlots &slots = organs[static_cast<std::size_t>(p - 1)];
        const int n = presentOrgans(*this, p);
        for (int i = 1; i <= n; ++i) {
            std::string &rec = slots[static_cast<std::size_t>(i)];
            const int type = organType(rec);
            if (type < 0)
                continue;
            for (const VariableReference &ref : organReferences(static_cast<OrganType>(type))) {
                rec = repairReference(std::move(rec), ref.pos, ref.candidates.kind, ref.candidates.writableOnly);
                // currentVar holds the variable repairReference just chose, so the clamps below
                // use the new device's range.
                const Variable &v = variables[static_cast<std::size_t>(currentVar)];
                if (type == OrganType::DataDisplay) {
                    const bool isSigned =
                        getField(rec, dataDisplay::isSigned) == 1 && getField(rec, dataDisplay::displayMode) == 0;
                    const int units = getField(rec, dataDisplay::unitCount);
                    clampLimitPair(rec, dataDisplay::inputUpper.pos, v, isSigned, units);
                    clampLimitPair(rec, dataDisplay::engUpper.pos, v, isSigned, units);
                } else if (type == OrganType::BarGraph || type == OrganType::TrendGraph) {
                    clampLimitPair(rec, graph::fullScale.pos, v, getField(rec, graph::isSigned) == 1,
                                   getField(rec, graph::unitCount));
                } else if (type == OrganType::FunctionKey && ref.candidates.kind == kByteVariable) {
                    // The cap is the variable's span when its lower bound is negative, else its
                    // upper bound. A value below the range is left as it is.
                    const std::int64_t max = v.lower < 0 ? static_cast<std::int64_t>(v.upper) - v.lower : v.upper;
                    const std::int64_t value = getField(rec, functionKey::setValue);
                    setField(rec, functionKey::setValue, std::min(value, max));
                }
            }
        }
    }
    rationSettings.clear();
    alarmSettings.clear();
}

void CProject::rebindAfterScreenChange() {
    for (int p = 1; p <= pictureCount; ++p) {
        PictureSlots &slots = organs[static_cast<std::size_t>(p - 1)];
        // presentOrgans uses the live organCount for the current picture, whose header may not be
        // committed yet.
        const int n = presentOrgans(*this, p);
        for (int i = 1; i <= n; ++i) {
            std::string &rec = slots[static_cast<std::size_t>(i)];
            if (organType(rec) == OrganType::FunctionKey && getField(rec, functionKey::keyIndex) >= screen.keyCount)
                setField(rec, functionKey::keyIndex, 0);
        }
    }
}

} // namespace grix
