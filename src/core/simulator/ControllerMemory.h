#pragma once
// The controller side of the simulator: the memory behind the comm device's
// byte and bit variables, addressed as the device names them (D100, M5, X17
// in octal where the variable's radix is octal).
#include "core/Result.h"
#include "core/link/ControllerLink.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace grix {

struct SimVariable {
    std::string name; // UTF-8
    bool isByte = true;
    int radix = 10;
    bool readOnly = false;
    int unitBytes = 1; // bits of a byte-variable unit = 8 x unitBytes
    int start = 0;
    int end = 0;
    bool isSigned = false; // its values are shown with a sign (the device's lower limit is below 0)
    int encoding = 0;      // how the panel names the variable on the wire
};

struct VarAddress {
    int variable = -1; // index in the variable table
    int address = 0;
    bool valid() const { return variable >= 0; }
    auto operator<=>(const VarAddress &) const = default;
};

class CControllerMemory {
public:
    explicit CControllerMemory(std::vector<SimVariable> variables) : vars_(std::move(variables)) {}

    const std::vector<SimVariable> &variables() const { return vars_; }
    const SimVariable &variable(VarAddress at) const { return vars_[static_cast<std::size_t>(at.variable)]; }

    // "D100", "X17" (octal for an octal variable), "4X1"; the longest variable
    // name that leaves an address wins. A name that is both a byte and a bit
    // variable means the byte variable; "bit:NAME..." the bit variable.
    Result<VarAddress> parse(std::string_view text) const;
    std::string format(VarAddress at) const;

    // Bits in one unit of the variable (1 for a bit variable).
    int unitBits(VarAddress at) const;
    // `units` consecutive units from `at`, low unit first, read as one
    // number, sign-extended when `isSigned`.
    std::int64_t read(VarAddress at, int units, bool isSigned) const;
    // Stores the low bits of `value` in `units` consecutive units (the table
    // alone: what the controller holds, as last seen).
    void write(VarAddress at, int units, std::int64_t value);

    // The real controller under the table; none keeps the table alone. Fails
    // when a variable cannot be reached through the link.
    Status attachLink(std::shared_ptr<CControllerLink> link);
    CControllerLink *link() const { return link_.get(); }
    // Writes `units` consecutive unit values from `at`, to the controller
    // first when linked (one request), then to the table. A value a unit
    // cannot hold is refused and nothing is sent.
    Status sendUnits(VarAddress at, const std::vector<std::int64_t> &unitValues);
    // `value` in `units` consecutive units, low unit first (the device's word
    // order); refused when the units cannot hold it.
    Status send(VarAddress at, int units, std::int64_t value);
    // Reads the units from the controller into the table; `changed` gets the
    // units whose value differs from the table's. Without a link nothing changes.
    Status fetch(const std::vector<VarAddress> &units, std::vector<VarAddress> *changed = nullptr);
    bool bit(VarAddress at) const { return read(at, 1, false) != 0; }

    // A value the controller may put into one unit: it must fit the unit as
    // an unsigned or a signed number (0 or 1 for a bit).
    Status checkUnitValue(VarAddress at, std::int64_t value) const;

    // How the link names a unit.
    LinkUnit linkUnit(VarAddress at) const { return {variable(at).encoding, at.address}; }

private:
    std::vector<SimVariable> vars_;
    std::map<VarAddress, std::uint32_t> units_;
    std::shared_ptr<CControllerLink> link_;
};

} // namespace grix
