/*
 * Measures how a project fills the panel's download area: the image bytes of each picture, and the
 * distinct glyphs its texts need per font and cell size. spaceBudget walks every organ of every
 * picture and feeds texts, digit sets and bitmap names into one tally keyed by font, width and
 * height, whose sets drop repeats. It then adds the alarm texts and flattens the tally in key
 * order. Bitmaps and tag pieces share the key font -1 with zero size, so they sort before every
 * font.
 */
#include "core/insight/SpaceBudget.h"

#include "core/compiler/CompileText.h"
#include "core/compiler/CompilerState.h"
#include "core/insight/References.h"
#include "core/model/Extents.h"
#include "core/model/Organs.h"
#include "core/settings/AlarmSettings.h"
#include "core/text/Fields.h"
#include "core/text/Gbk.h"

#include <set>

namespace grix {

namespace {

using SizeKey = std::tuple<int, int, int>; // font, width, height

// Splits text into tag pieces and plain runs: a tag counts as one bitmap under the key (-1, 0, 0),
// and each character splitCharacters yields from a run counts as one glyph of the given font and
// size.
void tallyText(std::map<SizeKey, std::set<std::string>> &tally, std::string_view text, int font, int w, int h) {
    for (const TextPiece &piece : splitTags(text)) {
        if (piece.tag) {
            tally[{-1, 0, 0}].insert(std::string(piece.bytes));
            continue;
        }
        for (std::string_view c : splitCharacters(piece.bytes))
            tally[{font, w, h}].insert(std::string(c));
    }
}

} // namespace

// number must lie in 1..pictureCount, because organs is indexed without a check. Slots are indexed
// by the 1-based slot number, so slot 0 is never counted. For example, three organs whose
// statements take 6 bytes each give 4 + 18 = 22 bytes.
int pictureImageBytes(const CProject &project, int number) {
    int bytes = 2 + 2; // start-table entry and end statement
    const PictureSlots &slots = project.organs[static_cast<std::size_t>(number - 1)];
    for (int k = 1; k <= pictureOrganCountSafe(project, number); ++k)
        bytes += statementSize(organType(slots[static_cast<std::size_t>(k)]));
    return bytes;
}

SpaceBudget spaceBudget(const CProject &project) {
    SpaceBudget budget;
    std::map<SizeKey, std::set<std::string>> tally;
    for (int p = 1; p <= pictureCountSafe(project); ++p) {
        budget.pictureBytes.push_back(pictureImageBytes(project, p));
        const PictureSlots &slots = project.organs[static_cast<std::size_t>(p - 1)];
        for (int k = 1; k <= pictureOrganCountSafe(project, p); ++k) {
            const std::string &r = slots[static_cast<std::size_t>(k)];
            const int font = getField(r, textAttr::font);
            const int w = getField(r, textAttr::charWidth);
            const int h = getField(r, textAttr::charHeight);
            // Vector text adds no glyphs: only non-vector static and dynamic texts are tallied
            // below.
            const bool vector = (getField(r, textAttr::attr) & textAttr::kVector) != 0;
            switch (static_cast<OrganType>(organType(r))) {
            case OrganType::StaticInfo:
                if (!vector)
                    tallyText(tally, staticText(r), font, w, h);
                break;
            case OrganType::DynamicInfo:
                if (!vector)
                    for (int s = 0; s < dynamicInfo::kStateCount; ++s)
                        tallyText(tally, stateText(r, s), font, w, h);
                break;
            case OrganType::DataDisplay:
                // The digit set of a data display: 0-9, A-F, 0.-9., space and minus.
                for (const char *g : {"0", "1", "2",  "3",  "4",  "5",  "6",  "7",  "8",  "9",  "A",  "B",  "C", "D",
                                      "E", "F", "0.", "1.", "2.", "3.", "4.", "5.", "6.", "7.", "8.", "9.", " ", "-"})
                    tally[{font, w, h}].insert(g);
                break;
            case OrganType::FunctionKey:
            case OrganType::IndicatorLamp:
                // Key and lamp bitmaps are counted by name, so the same bitmap on two organs
                // counts once.
                for (const std::string &name : organBitmapNames(r, project.screen))
                    tally[{-1, 0, 0}].insert(name);
                break;
            default:
                break;
            }
        }
    }
    // All alarm texts share the one font and size of the alarm settings; empty settings add
    // nothing.
    if (!project.alarmSettings.empty()) {
        const AlarmSettings a = parseAlarmSettings(project.alarmSettings);
        for (const std::string &t : a.texts)
            tallyText(tally, t, a.font, a.width, a.height);
    }
    for (const auto &[key, glyphs] : tally)
        budget.glyphs.push_back(
            {std::get<0>(key), std::get<1>(key), std::get<2>(key), static_cast<int>(glyphs.size())});
    // The integrated device offers 0x3800 = 14 336 bytes whatever its screen says; every other
    // device offers its screen's download size.
    budget.availableBytes = project.deviceName == gbk("一体化机") ? 0x3800 : project.screen.downloadSize;
    return budget;
}

} // namespace grix
