/*
 * Holds the simulated controller's memory as a map from (variable, address) to a 32-bit unit
 * value, and parses and formats addresses in each variable's own radix. Reads and writes that span
 * several units join consecutive units, low unit first. With a link attached, send and sendUnits
 * check every unit, write to the controller through the link, and only then update the map; fetch
 * reads units from the link into the map and reports which ones changed. Without a link, sends
 * update only the map and fetch does nothing.
 */
#include "core/simulator/ControllerMemory.h"

#include <algorithm>
#include <cstdio>

namespace grix {

Result<VarAddress> CControllerMemory::parse(std::string_view text) const {
    bool wantBit = false;
    if (text.rfind("bit:", 0) == 0) {
        wantBit = true;
        text.remove_prefix(4);
    }
    int best = -1;
    for (std::size_t i = 0; i < vars_.size(); ++i) {
        const SimVariable &v = vars_[i];
        // An address must follow the name, so "D" alone never matches D. This first pass looks
        // only at variables of the wanted kind: byte variables without the bit: prefix, bit
        // variables with it.
        if (v.isByte == wantBit || v.name.empty() || text.size() <= v.name.size() ||
            text.compare(0, v.name.size(), v.name) != 0)
            continue;
        // Longer names first; at equal names the byte variable (listed first
        // here by the kind test above) wins.
        if (best < 0 || v.name.size() > vars_[static_cast<std::size_t>(best)].name.size())
            best = static_cast<int>(i);
    }
    // Without the prefix, a bit variable is tried only when no byte variable name matched.
    if (best < 0 && !wantBit)
        for (std::size_t i = 0; i < vars_.size(); ++i) {
            const SimVariable &v = vars_[i];
            if (!v.isByte && !v.name.empty() && text.size() > v.name.size() &&
                text.compare(0, v.name.size(), v.name) == 0 &&
                (best < 0 || v.name.size() > vars_[static_cast<std::size_t>(best)].name.size()))
                best = static_cast<int>(i);
        }
    std::string shown(text);
    // A bit: name that only a byte variable matches gets a message about the wrong kind rather
    // than an unknown-variable error.
    if (best < 0 && wantBit)
        for (const SimVariable &v : vars_)
            if (v.isByte && !v.name.empty() && text.size() > v.name.size() &&
                text.compare(0, v.name.size(), v.name) == 0)
                return Result<VarAddress>::failure("\"bit:" + shown + "\": " + v.name +
                                                   " is a byte variable, not a bit variable");
    if (best < 0)
        return Result<VarAddress>::failure("unknown variable \"" + std::string(wantBit ? "bit:" : "") + shown + "\"");
    const SimVariable &v = vars_[static_cast<std::size_t>(best)];
    std::string_view digits = text.substr(v.name.size());
    long address = 0;
    for (char c : digits) {
        int d = c - '0';
        // A character below '0' gives a negative d and is refused. The guard stops accumulating
        // once the value passes 0xFFFF, so long inputs cannot overflow. For example, "X17" with
        // radix 8 gives 1*8+7 = 15.
        if (d < 0 || d >= v.radix || address > 0xFFFF)
            return Result<VarAddress>::failure("\"" + shown + "\" is not an address of " + v.name +
                                               (v.radix == 8 ? " (octal)" : ""));
        address = address * v.radix + d;
    }
    if (address < v.start || address > v.end)
        return Result<VarAddress>::failure("\"" + shown + "\" is outside " + v.name + " (" + format({best, v.start}) +
                                           " to " + format({best, v.end}) + ")");
    return VarAddress{best, static_cast<int>(address)};
}

std::string CControllerMemory::format(VarAddress at) const {
    if (at.variable < 0 || static_cast<std::size_t>(at.variable) >= vars_.size())
        return "?" + std::to_string(at.address);
    const SimVariable &v = variable(at);
    char buf[24];
    std::snprintf(buf, sizeof buf, v.radix == 8 ? "%o" : "%d", at.address);
    return v.name + buf;
}

int CControllerMemory::unitBits(VarAddress at) const {
    const SimVariable &v = variable(at);
    // unitBytes is clamped to 1..4, so a byte unit has 8 to 32 bits.
    return v.isByte ? 8 * std::clamp(v.unitBytes, 1, 4) : 1;
}

std::int64_t CControllerMemory::read(VarAddress at, int units, bool isSigned) const {
    if (!at.valid())
        return 0;
    int bits = unitBits(at);
    std::uint64_t raw = 0;
    int total = 0;
    // Units never written read as 0. Accumulation stops once 64 bits are gathered, so four 32-bit
    // units contribute only the first two.
    for (int u = 0; u < units && total < 64; ++u) {
        auto it = units_.find({at.variable, at.address + u});
        std::uint64_t unit = it == units_.end() ? 0 : it->second;
        raw |= unit << total;
        total += bits;
    }
    total = std::min(total, 64);
    // Sign extension applies only to byte variables with fewer than 64 bits gathered: two 16-bit
    // units holding raw 0xFFFFFFFF have bit 31 set and give -1.
    if (isSigned && bits > 1 && total < 64 && (raw >> (total - 1) & 1))
        return static_cast<std::int64_t>(raw) - (std::int64_t{1} << total);
    return static_cast<std::int64_t>(raw);
}

void CControllerMemory::write(VarAddress at, int units, std::int64_t value) {
    if (!at.valid())
        return;
    int bits = unitBits(at);
    std::uint64_t raw = static_cast<std::uint64_t>(value);
    // The mask is capped at 32 bits because the map stores uint32_t values; for a bit variable it
    // is 1.
    std::uint64_t mask = bits >= 32 ? 0xFFFFFFFFu : (std::uint64_t{1} << bits) - 1;
    for (int u = 0; u < units; ++u) {
        units_[{at.variable, at.address + u}] = static_cast<std::uint32_t>(raw & mask);
        raw = bits >= 64 ? 0 : raw >> bits;
    }
}

Status CControllerMemory::checkUnitValue(VarAddress at, std::int64_t value) const {
    int bits = unitBits(at);
    // A unit accepts the union of its signed and unsigned ranges: -32768 to 65535 for 16 bits, and
    // 0 to 1 for a bit.
    std::int64_t low = bits == 1 ? 0 : -(std::int64_t{1} << (bits - 1));
    std::int64_t high = (std::int64_t{1} << bits) - 1;
    if (value < low || value > high)
        return Status::failure(format(at) + " holds " + std::to_string(low) + " to " + std::to_string(high));
    return Status::success();
}

Status CControllerMemory::attachLink(std::shared_ptr<CControllerLink> link) {
    // Every variable is checked against the new link before it replaces the old one; a null link
    // detaches and succeeds.
    if (link)
        for (const SimVariable &v : vars_)
            if (Status st = link->accepts(v.encoding, v.isByte, v.unitBytes); !st)
                return Status::failure(v.name + ": " + st.message());
    link_ = std::move(link);
    return Status::success();
}

Status CControllerMemory::send(VarAddress at, int units, std::int64_t value) {
    if (!at.valid())
        return Status::failure("no such variable");
    // A single unit skips the range check below, because sendUnits checks it through
    // checkUnitValue.
    if (units == 1)
        return sendUnits(at, {value}); // the unit's own check
    int bits = unitBits(at), total = bits * units;
    // At 63 bits or more the range cannot be formed in int64_t, so any value passes. Otherwise the
    // range spans both the signed and unsigned readings: for two 16-bit units, -2147483648 to
    // 4294967295.
    if (total < 63) {
        std::int64_t low = -(std::int64_t{1} << (total - 1)), high = (std::int64_t{1} << total) - 1;
        if (value < low || value > high)
            return Status::failure(format(at) + ": " + std::to_string(value) + " does not fit " +
                                   std::to_string(units) + (units == 1 ? " unit" : " units"));
    }
    std::vector<std::int64_t> parts;
    auto raw = static_cast<std::uint64_t>(value);
    // Each part is the next bits-wide slice of the value, low unit first, and slices past bit 64
    // are 0: 0x12345 in two 16-bit units gives 0x2345, then 0x1.
    for (int u = 0; u < units; ++u)
        parts.push_back(
            static_cast<std::int64_t>(bits * u >= 64 ? 0 : raw >> (bits * u) & ((std::uint64_t{1} << bits) - 1)));
    return sendUnits(at, parts);
}

Status CControllerMemory::sendUnits(VarAddress at, const std::vector<std::int64_t> &unitValues) {
    if (!at.valid())
        return Status::failure("no such variable");
    std::vector<std::uint16_t> wire;
    // Every unit is checked before anything is sent, so a refused value leaves both the controller
    // and the map unchanged.
    for (std::size_t u = 0; u < unitValues.size(); ++u) {
        VarAddress unit{at.variable, at.address + static_cast<int>(u)};
        if (unit.address > variable(at).end)
            return Status::failure(format(unit) + " is outside " + variable(at).name);
        if (Status st = checkUnitValue(unit, unitValues[u]); !st)
            return st;
        // The wire carries 16-bit values, so a negative value travels as its two's-complement low
        // bits.
        wire.push_back(static_cast<std::uint16_t>(unitValues[u]));
    }
    if (link_) {
        if (unitBits(at) > 16)
            return Status::failure(format(at) + ": units of more than 16 bits do not go on the wire");
        if (Status st = link_->write(linkUnit(at), wire); !st)
            return st;
    }
    for (std::size_t u = 0; u < unitValues.size(); ++u)
        write({at.variable, at.address + static_cast<int>(u)}, 1, unitValues[u]);
    return Status::success();
}

Status CControllerMemory::fetch(const std::vector<VarAddress> &units, std::vector<VarAddress> *changed) {
    if (!link_)
        return Status::success();
    std::vector<LinkUnit> wire;
    for (VarAddress at : units)
        wire.push_back(linkUnit(at));
    std::vector<std::uint16_t> values;
    if (Status st = link_->read(wire, values); !st)
        return st;
    for (std::size_t i = 0; i < units.size(); ++i) {
        // The comparison comes before the write, so changed lists only units whose stored value
        // differed. values needs one entry for each requested unit.
        if (read(units[i], 1, false) != values[i] && changed)
            changed->push_back(units[i]);
        write(units[i], 1, values[i]);
    }
    return Status::success();
}

} // namespace grix
