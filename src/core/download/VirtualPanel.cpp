/*
 * Parses fault descriptions and runs the virtual panel's byte-level protocol. onByte collects
 * bytes into frame_, synchronising on the two start bytes and taking the frame length from the
 * command byte. It then parses the complete frame and counts it in frames_ and in a per-kind
 * counter. Each fault from parsePanelFault that hits() the frame changes the reply: its status,
 * its page contents, corrupted, dropped or extra bytes, a delay, or no reply at all. memory_ holds
 * written pages and burnt_ the copy taken by an accepted burn; random_ makes every random choice,
 * so a given seed repeats the same faults.
 */
#include "core/download/VirtualPanel.h"

#include <algorithm>
#include <charconv>

namespace grix {

namespace {

// Accepts only a whole non-negative decimal int: "12" passes, while "", "-3", "1x" and values that
// overflow int fail.
bool parseNumber(std::string_view text, int &out) {
    if (text.empty())
        return false;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size() && out >= 0;
}

} // namespace

Result<PanelFault> parsePanelFault(std::string_view text) {
    auto bad = [&](const std::string &why) {
        return Result<PanelFault>::failure("bad fault \"" + std::string(text) + "\": " + why);
    };
    static const struct {
        const char *name;
        PanelFault::Kind kind;
    } kinds[] = {{"reject", PanelFault::Kind::Reject},     {"checksum", PanelFault::Kind::Checksum},
                 {"readback", PanelFault::Kind::Readback}, {"drop", PanelFault::Kind::Drop},
                 {"extra", PanelFault::Kind::Extra},       {"delay", PanelFault::Kind::Delay},
                 {"silence", PanelFault::Kind::Silence}};
    // Examples: "drop@w3:2" drops two reply bytes of the third write. "delay@b2+:500" delays every
    // burn reply from the second on by 500 ms. "reject@*" rejects every frame.
    std::size_t at = text.find('@');
    if (at == std::string_view::npos)
        return bad("expected KIND@WHICH[:ARG]");
    PanelFault fault;
    std::string_view name = text.substr(0, at);
    auto kind = std::find_if(std::begin(kinds), std::end(kinds), [&](const auto &k) { return name == k.name; });
    if (kind == std::end(kinds))
        return bad("unknown kind (reject, checksum, readback, drop, extra, delay, silence)");
    fault.kind = kind->kind;
    std::string_view which = text.substr(at + 1);
    std::size_t colon = which.find(':');
    if (colon != std::string_view::npos) {
        if (!parseNumber(which.substr(colon + 1), fault.argument))
            return bad("the argument must be a number");
        which = which.substr(0, colon);
    }
    // Ordinal 0 is how "*" is stored, which is why a parsed number must start from 1.
    if (which == "*") {
        fault.ordinal = 0;
    } else {
        // Without a prefix, frameKind keeps its constructed value. When frameKind is '*', hits
        // counts frames of all kinds together.
        if (!which.empty() && (which[0] == 'w' || which[0] == 'r' || which[0] == 'b')) {
            fault.frameKind = which[0];
            which.remove_prefix(1);
        }
        if (!which.empty() && which.back() == '+') {
            fault.andLater = true;
            which.remove_suffix(1);
        }
        if (!parseNumber(which, fault.ordinal) || fault.ordinal == 0)
            return bad("WHICH must be *, or a frame number from 1, optionally after w, r or b");
    }
    // For drop and extra, an argument of zero, whether given or left as constructed, becomes 1, so
    // "drop@3" removes one byte.
    if ((fault.kind == PanelFault::Kind::Drop || fault.kind == PanelFault::Kind::Extra) && fault.argument == 0)
        fault.argument = 1;
    return fault;
}

// Memory covers all pages and starts as 0xFF bytes, so a page never written reads back as 0xFF.
CVirtualPanel::CVirtualPanel(const BurnConstant &constant, std::vector<PanelFault> faults, std::uint32_t seed)
    : constant_(constant), faults_(std::move(faults)), random_(seed),
      memory_(static_cast<std::size_t>(kMemoryPages) * kPageSize, 0xFF) {}

bool CVirtualPanel::hits(const PanelFault &fault, char kind, int ordinal) const {
    // With frameKind '*', a fault with ordinal 4 hits the fourth good frame of any kind. With
    // frameKind 'r' and ordinal 2, it hits only the second read.
    int n = fault.frameKind == '*' ? frames_ : ordinal;
    if (fault.frameKind != '*' && fault.frameKind != kind)
        return false;
    if (fault.ordinal == 0)
        return true;
    return fault.andLater ? n >= fault.ordinal : n == fault.ordinal;
}

std::optional<CVirtualPanel::Reply> CVirtualPanel::onByte(std::uint8_t byte) {
    frame_.push_back(byte);
    // A stray byte before the first start byte is dropped, which lets the panel resynchronise
    // after noise.
    if (frame_.size() == 1 && byte != kFrameStart0) {
        frame_.clear();
        return std::nullopt;
    }
    if (frame_.size() == 2 && byte != kFrameStart1) {
        frame_.clear();
        // Example: start0, start0, start1 still begins a frame, because the second start0 is kept
        // as a new first byte.
        if (byte == kFrameStart0)
            frame_.push_back(byte);
        return std::nullopt;
    }
    if (frame_.size() == 3) {
        frameLength_ = frameLengthForCommand(byte);
        // A command with no known length cannot be framed, so it counts as a bad frame and
        // synchronisation starts over.
        if (frameLength_ == 0) {
            ++badFrames_;
            frame_.clear();
            return std::nullopt;
        }
    }
    if (frame_.size() < 3 || frame_.size() < frameLength_)
        return std::nullopt;
    auto parsed = parseFrame(frame_);
    // Cleared whether or not the frame parsed, so the next byte always starts a new search.
    frame_.clear();
    if (!parsed) {
        ++badFrames_;
        return std::nullopt;
    }
    ++frames_;
    char kind = 'w';
    int ordinal = 0;
    switch (parsed->kind) {
    case ParsedFrame::Kind::Write:
        ordinal = ++writes_;
        break;
    case ParsedFrame::Kind::Read:
        kind = 'r';
        ordinal = ++reads_;
        break;
    case ParsedFrame::Kind::Burn:
        kind = 'b';
        ordinal = ++burns_;
        break;
    }
    bool reject = false, checksum = false, readback = false, silence = false;
    int drop = 0, extra = 0, delay = 0;
    // Several matching faults combine: their flags add together as "any", and their drop, extra
    // and delay amounts are summed.
    for (const auto &fault : faults_) {
        if (!hits(fault, kind, ordinal))
            continue;
        switch (fault.kind) {
        case PanelFault::Kind::Reject:
            reject = true;
            break;
        case PanelFault::Kind::Checksum:
            checksum = true;
            break;
        case PanelFault::Kind::Readback:
            readback = true;
            break;
        case PanelFault::Kind::Drop:
            drop += fault.argument;
            break;
        case PanelFault::Kind::Extra:
            extra += fault.argument;
            break;
        case PanelFault::Kind::Delay:
            delay += fault.argument;
            break;
        case PanelFault::Kind::Silence:
            silence = true;
            break;
        }
    }
    // A silenced frame gets no reply. Because this returns before the switch, a silenced write
    // also leaves memory unchanged.
    if (silence)
        return std::nullopt;

    Reply reply;
    reply.delayMs = delay;
    const ParsedFrame &f = *parsed;
    std::size_t at = static_cast<std::size_t>(f.page) * kPageSize;
    switch (f.kind) {
    case ParsedFrame::Kind::Write:
        if (!reject)
            std::copy(f.data.begin(), f.data.end(), memory_.begin() + static_cast<long>(at));
        reply.bytes = statusReply(kCmdWrite, kSubWrite, f.page, reject ? 0xFF : 0);
        break;
    case ParsedFrame::Kind::Read: {
        Bytes page(memory_.begin() + static_cast<long>(at), memory_.begin() + static_cast<long>(at + kPageSize));
        if (readback)
            page[random_() % kPageSize] ^= static_cast<std::uint8_t>(1 + random_() % 255);
        reply.bytes = readReply(f.page, page);
        break;
    }
    case ParsedFrame::Kind::Burn: {
        // A burn is accepted only if no reject fault hits it and the frame's constant equals the
        // one the panel was built with.
        bool accepted = !reject && f.constant == constant_;
        if (accepted) {
            // Page 0 in a burn frame means all kMemoryPages pages.
            std::size_t pages = f.page == 0 ? kMemoryPages : f.page;
            burnt_ = Bytes(memory_.begin(), memory_.begin() + static_cast<long>(pages * kPageSize));
            ++burnsAccepted_;
        }
        reply.bytes = statusReply(kCmdBurn, kSubBurn, f.page, accepted ? 0 : 0xFF);
        break;
    }
    }
    if (checksum)
        reply.bytes[reply.bytes.size() - 2] += 1;
    // Each drop erases one byte at a random position; the loop stops early once the reply is
    // empty.
    for (int i = 0; i < drop && !reply.bytes.empty(); ++i)
        reply.bytes.erase(reply.bytes.begin() + static_cast<long>(random_() % reply.bytes.size()));
    for (int i = 0; i < extra; ++i)
        reply.bytes.push_back(static_cast<std::uint8_t>(random_() & 0xFF));
    return reply;
}

} // namespace grix
