// The simulated panel on a real controller: what it polls, and how a fault
// of the link shows on its screen and in its log.
#include "core/simulator/PanelSimulator.h"

#include "core/text/Gbk.h"

#include <algorithm>
#include <chrono>
#include <set>
#include <thread>

namespace grix {

Status CPanelSimulator::attachLink(std::shared_ptr<CControllerLink> link) {
    if (Status st = memory_.attachLink(std::move(link)); !st)
        return st;
    // A new link starts with no fault recorded, so the first failure after attaching is logged.
    linkFault_ = {};
    // The controller learns the picture shown, as from a panel switched on.
    if (VarAddress reg = binding(144); reg.valid() && picture_ != kAlarmPicture) {
        // A panel linked before it ran (the editor's restart keeps its link)
        // is switched on onto the controller: its switch-on write to the
        // simulated memory is this write, not one more.
        const std::string switchOn = memory_.format(reg) + " = " + std::to_string(picture_ + 1);
        // The earlier switch-on entry counts as the same write only when, at time 0, the log holds
        // that write and nothing else. It is dropped so that panelWrite below logs it once.
        if (linked() && timeMs_ == 0 && log_.size() == 1 && log_[0].write && log_[0].text == switchOn)
            log_.clear();
        panelWrite(reg, 1, picture_ + 1);
    }
    // A send failure inside panelWrite goes through linkFailed, which may set linkFault_; in that
    // case the fault is returned and no poll follows.
    if (linkFault_)
        return Status::failure(linkFaultText(linkFault_));
    return poll();
}

std::vector<VarAddress> CPanelSimulator::unitRange(VarAddress first, int count) const {
    std::vector<VarAddress> units;
    for (int u = 0; first.valid() && u < count; ++u)
        units.push_back({first.variable, first.address + u});
    return units;
}

std::vector<VarAddress> CPanelSimulator::polledUnits() const {
    std::set<VarAddress> units;
    auto add = [&](std::size_t field, int count) {
        for (VarAddress at : unitRange(binding(field), count))
            units.insert(at);
    };
    if (const std::vector<Statement> *statements = shownStatements())
        for (const Statement &st : *statements)
            for (auto [field, count] : statementFields(st, true))
                add(field, count);
    add(144, 1);
    add(148, 1);
    std::size_t alarms = u16(162);
    // The alarm table's first word is the count of alarm bits, capped at 256; the field bound at
    // +2 is the first of those bits.
    add(alarms + 2, static_cast<int>(std::min(u16(alarms), 256u)));
    return {units.begin(), units.end()};
}

void CPanelSimulator::tellLinkNotices() {
    if (CControllerLink *link = memory_.link())
        for (std::string &text : link->takeNotices())
            note("通讯: " + std::move(text));
}

std::vector<VarAddress> CPanelSimulator::pollUnits(const std::vector<VarAddress> &alsoRead) const {
    std::vector<VarAddress> units = polledUnits();
    units.insert(units.end(), alsoRead.begin(), alsoRead.end());
    // Sorting and removing duplicates gives fetch each unit once, even when alsoRead repeats a
    // polled unit.
    std::sort(units.begin(), units.end());
    units.erase(std::unique(units.begin(), units.end()), units.end());
    return units;
}

Status CPanelSimulator::poll(const std::vector<VarAddress> &alsoRead) { return pollRead(pollUnits(alsoRead)); }

void CPanelSimulator::linkNews(const Status &outcome) {
    if (!outcome)
        return linkFailed(outcome);
    tellLinkNotices();
}

Status CPanelSimulator::pollRead(const std::vector<VarAddress> &units) {
    // Without a link nothing is read, and the poll succeeds.
    if (!linked())
        return Status::success();
    std::vector<VarAddress> changed;
    Status st = memory_.fetch(units, &changed);
    // Link notices are logged whether or not the fetch failed.
    tellLinkNotices();
    if (!st) {
        linkFailed(st);
        return st;
    }
    linkWorks();
    // Only units whose value changed go to controllerWrote for the picture and alarm checks.
    if (!changed.empty())
        controllerWrote(changed);
    return Status::success();
}

Status CPanelSimulator::runLive(std::int64_t ms) {
    using Clock = std::chrono::steady_clock;
    // A negative duration becomes 0. The loop still polls once, and then once more at the end.
    auto start = Clock::now(), end = start + std::chrono::milliseconds(std::max<std::int64_t>(ms, 0));
    auto passed = [&] { return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count(); };
    std::int64_t simulated = 0;
    for (;;) {
        auto next = Clock::now() + std::chrono::milliseconds(kPollPeriodMs);
        if (Status st = poll(); !st)
            return st;
        // Sleep ends at the next poll time or at the end, whichever comes first.
        std::this_thread::sleep_until(std::min(next, end));
        // Simulated time moves by the wall time passed since the last step, capped at ms, so the
        // total never exceeds ms even when a poll runs late.
        advance(std::min<std::int64_t>(passed(), ms) - simulated);
        simulated = std::min<std::int64_t>(passed(), ms);
        if (Clock::now() >= end)
            return poll();
    }
}

// A fault is logged when it begins or changes, not at every poll.
void CPanelSimulator::linkFailed(const Status &st) {
    tellLinkNotices();
    CControllerLink *link = memory_.link();
    // With no link, or no fault code from it, every failure message is logged.
    if (!link || !link->fault()) {
        note(st.message());
        return;
    }
    if (link->fault() == linkFault_)
        return;
    linkFault_ = link->fault();
    note("通讯故障: " + linkFaultText(linkFault_));
}

void CPanelSimulator::linkWorks() {
    if (!linkFault_)
        return;
    linkFault_ = {};
    note("通讯恢复");
}

CFontRasterizer &CPanelSimulator::firmwareFont() const {
    // The rasterizer is created on first use, from a const method.
    if (!fonts_)
        fonts_ = std::make_unique<CFontRasterizer>();
    return *fonts_;
}

// The fault in the firmware's own 8 x 16 font, inverse, over the top lines.
void CPanelSimulator::drawLinkFault(DotCanvas &screen) const {
    auto lines = linkFaultPanelLines(linkFault_);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Each text line takes a 16-dot band from the top; rows below the screen height are cut
        // off.
        int top = 16 * static_cast<int>(i);
        DotCanvas band(screen.width, 16);
        firmwareFont().drawText(band, gbk(lines[i]), 0, 16, 8, 0, 0);
        for (int y = 0; y < 16 && top + y < screen.height; ++y)
            for (int x = 0; x < screen.width; ++x) {
                auto &dot = screen.dots[static_cast<std::size_t>(top + y) * static_cast<std::size_t>(screen.width) +
                                        static_cast<std::size_t>(x)];
                // Inverse drawing: ink becomes 0 and background 1, across the band's full width.
                dot = band.ink(x, y) ? 0 : 1;
            }
    }
}

} // namespace grix
