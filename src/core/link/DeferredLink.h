#pragma once
// A link whose wire is driven elsewhere: the editor runs the wire in a thread
// of its own, so that its window never waits for an answer. Reads are
// answered from what the wire delivered for them; writes are handed on at
// once and their outcome arrives later. Only a read of units that no
// delivery holds (a ration's source) waits, through `readNow`.
#include "core/link/ControllerLink.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace grix {

struct WireRead {
    long mark = 0; // writes handed on before the read was asked for
    std::vector<LinkUnit> units;
    std::vector<std::uint16_t> values; // values[i] belongs to units[i]; none after a fault
    LinkFault fault;
    std::vector<std::string> notices;
};

class CDeferredLink : public CControllerLink {
public:
    using Accepts = std::function<Status(int encoding, bool isByte, int unitBytes)>;
    using Send = std::function<void(LinkUnit first, std::vector<std::uint16_t> values)>;
    using ReadNow = std::function<WireRead(std::vector<LinkUnit> units)>;

    CDeferredLink(std::string description, Accepts accepts, Send send, ReadNow readNow)
        : description_(std::move(description)), accepts_(std::move(accepts)), send_(std::move(send)),
          readNow_(std::move(readNow)) {}

    std::string describe() const override { return description_; }
    Status accepts(int encoding, bool isByte, int unitBytes) const override {
        return accepts_(encoding, isByte, unitBytes);
    }
    Status read(const std::vector<LinkUnit> &units, std::vector<std::uint16_t> &values) override;
    // Hands the write on and succeeds; its outcome comes with `wrote`.
    Status write(LinkUnit first, const std::vector<std::uint16_t> &values) override;

    // Writes handed on so far: the mark of a read asked for now.
    long writes() const { return writes_; }
    // A read the wire made: later reads of its units take its values, or its fault.
    void deliver(WireRead read);
    // Whether the delivered value of `unit` is still what the controller
    // holds as far as the panel knows: no write to it was handed on after
    // the read was asked for.
    bool fresh(LinkUnit unit) const;
    // The outcome of a write handed on earlier: its fault (none) and notices.
    void wrote(LinkFault fault, std::vector<std::string> notices);

private:
    Status take(const WireRead &read);

    std::string description_;
    Accepts accepts_;
    Send send_;
    ReadNow readNow_;
    long writes_ = 0;
    std::map<LinkUnit, long> written_; // unit -> the number of the last write to it
    WireRead delivered_;
    std::map<LinkUnit, std::uint16_t> values_; // the delivered read's values
};

} // namespace grix
