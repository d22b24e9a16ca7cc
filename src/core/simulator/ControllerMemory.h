#pragma once
// The controller side of the simulator: the memory behind the comm device's
// byte and bit variables, addressed as the device names them (D100, M5, X17
// in octal where the variable's radix is octal).
#include "core/Result.h"

#include <cstdint>
#include <map>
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
    // Stores the low bits of `value` in `units` consecutive units.
    void write(VarAddress at, int units, std::int64_t value);
    bool bit(VarAddress at) const { return read(at, 1, false) != 0; }

    // A value the controller may put into one unit: it must fit the unit as
    // an unsigned or a signed number (0 or 1 for a bit).
    Status checkUnitValue(VarAddress at, std::int64_t value) const;

private:
    std::vector<SimVariable> vars_;
    std::map<VarAddress, std::uint32_t> units_;
};

} // namespace grix
