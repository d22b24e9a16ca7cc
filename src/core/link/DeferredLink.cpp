/*
 * Answers reads from the last snapshot given to deliver when every unit asked for is still
 * current, and goes to the wire through readNow_ otherwise. Each write bumps a counter and stamps
 * its units with it, so a unit written after the snapshot's mark is fetched again rather than
 * served from the snapshot. Writes go to send_ and report success at once; their faults arrive
 * later through wrote.
 */
#include "core/link/DeferredLink.h"

#include <algorithm>

namespace grix {

// Makes the read's fault the link's current one, clearing it on success, and queues the read's
// notices.
Status CDeferredLink::take(const WireRead &read) {
    for (const std::string &text : read.notices)
        notices_.push_back(text);
    fault_ = read.fault;
    return read.fault ? Status::failure(linkFaultText(read.fault)) : Status::success();
}

Status CDeferredLink::read(const std::vector<LinkUnit> &units, std::vector<std::uint16_t> &values) {
    values.assign(units.size(), 0);
    const bool held = std::all_of(units.begin(), units.end(), [&](LinkUnit u) { return fresh(u); });
    if (delivered_.fault && held) {
        Status st = take(delivered_);
        // Clearing after take keeps one snapshot's notices from being reported again on every read
        // it serves.
        delivered_.notices.clear(); // told once
        return st;
    }
    if (held) {
        for (std::size_t i = 0; i < units.size(); ++i)
            values[i] = values_.at(units[i]);
        Status st = take(delivered_);
        delivered_.notices.clear();
        return st;
    }
    WireRead now = readNow_(units);
    if (Status st = take(now); !st)
        return st;
    values = now.values;
    return Status::success();
}

Status CDeferredLink::write(LinkUnit first, const std::vector<std::uint16_t> &values) {
    ++writes_;
    // Example: with writes_ at 3 and a snapshot mark of 2, these units are not fresh until a later
    // snapshot arrives.
    for (std::size_t i = 0; i < values.size(); ++i)
        written_[{first.encoding, first.address + static_cast<int>(i)}] = writes_;
    send_(first, values);
    return Status::success();
}

void CDeferredLink::deliver(WireRead read) {
    values_.clear();
    // A failed snapshot stores no values, but its units still answer with its fault through fresh.
    if (!read.fault)
        for (std::size_t i = 0; i < read.units.size() && i < read.values.size(); ++i)
            values_[read.units[i]] = read.values[i];
    delivered_ = std::move(read);
}

bool CDeferredLink::fresh(LinkUnit unit) const {
    auto w = written_.find(unit);
    if (w != written_.end() && w->second > delivered_.mark)
        return false;
    // A failed read holds its fault for each of the units it asked for.
    if (delivered_.fault)
        return std::find(delivered_.units.begin(), delivered_.units.end(), unit) != delivered_.units.end();
    return values_.count(unit) != 0;
}

// Records a write's fault and notices as the link's current ones without touching the snapshot.
void CDeferredLink::wrote(LinkFault fault, std::vector<std::string> notices) {
    (void)take({0, {}, {}, std::move(fault), std::move(notices)});
}

} // namespace grix
