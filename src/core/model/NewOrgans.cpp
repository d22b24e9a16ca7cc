/*
 * Sets the starting size and content of a newly placed organ. newOrganDots takes the default for
 * the type number from kDefaultDots and, for graphs only, raises it to the least size
 * typedSizeRange accepts on the canvas. fitNewOrgan writes that size into a graph record, or cuts
 * an info organ's placeholder text to the room right of its x.
 */
#include "core/model/NewOrgans.h"

#include "core/model/Project.h"
#include "core/model/PropertyEdits.h"
#include "core/text/Gbk.h"

#include <algorithm>

namespace grix {

namespace {

// The default record's sizes: 8-dot characters 16 high, "静态文字" and
// "动态文字" (eight bytes), five digits of a data display, a 16-dot key or
// lamp bitmap, a 16 x 48 bar and a 96 x 48 trend.
constexpr DotSize kDefaultDots[kOrganTypeCount] = {{64, 16}, {64, 16}, {48, 16}, {16, 16},
                                                   {16, 16}, {16, 48}, {96, 48}};
constexpr int kDefaultCharWidth = 8;

// When the accepted range is empty the default stays. Otherwise the default is raised to the
// range's minimum, never lowered.
int atLeastAccepted(int dots, int limitPixels, const ActiveScreen &s) {
    const DotRange accepted = typedSizeRange(limitPixels, s.minSpacing, s.scale);
    return accepted.any ? std::max(dots, accepted.min) : dots;
}

} // namespace

DotSize newOrganDots(OrganType type, const ActiveScreen &screen) {
    DotSize d = kDefaultDots[static_cast<int>(type)];
    if (type == OrganType::BarGraph || type == OrganType::TrendGraph) {
        d.width = atLeastAccepted(d.width, screen.canvasWidth, screen);
        d.height = atLeastAccepted(d.height, screen.canvasHeight, screen);
    }
    return d;
}

// This is two default characters, 16 dots, whatever the screen.
int narrowestNewText(const ActiveScreen &) { return 2 * kDefaultCharWidth; }

void fitNewOrgan(std::string &record, const ActiveScreen &screen) {
    const auto type = static_cast<OrganType>(organType(record));
    if (type == OrganType::BarGraph || type == OrganType::TrendGraph) {
        const DotSize d = newOrganDots(type, screen);
        // Taking the max keeps a size already in the record when it is larger.
        setField(record, graph::width, std::max(getField(record, graph::width), d.width));
        setField(record, graph::height, std::max(getField(record, graph::height), d.height));
        return;
    }
    if (type != OrganType::StaticInfo && type != OrganType::DynamicInfo)
        return;
    // charWidth is at least 1, so the division below never divides by zero.
    const int charWidth = std::max(1, getField(record, textAttr::charWidth));
    // Converts the canvas width back to dots. Example: 320 pixels at scale 2 is 160 dots; at x 150
    // with 8-dot characters, room / charWidth is 1, which is raised to 2 bytes.
    const int canvasDots = static_cast<int>(static_cast<float>(screen.canvasWidth) / screen.scale);
    const int room = canvasDots - getField(record, organ::x);
    const auto bytes = static_cast<std::size_t>(std::max(room / charWidth, 2));
    if (type == OrganType::StaticInfo) {
        const std::string text = staticText(record);
        if (text.size() > bytes)
            setStaticText(record, gbkCut(text, bytes));
    } else {
        // Only the first state's text is cut; the other states are left as they are.
        const std::string text = stateText(record, 0);
        if (text.size() > bytes)
            setStateText(record, 0, gbkCut(text, bytes));
    }
}

} // namespace grix
