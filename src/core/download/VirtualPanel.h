#pragma once
// The panel's side of the download exchange, without any I/O: bytes in,
// replies out. Used by the virtual panel program and by tests and benchmarks
// that run a download in memory. Faults can be injected per frame, with a seed
// so a faulty run can be repeated exactly.
#include "core/Result.h"
#include "core/download/Frames.h"

#include <optional>
#include <random>
#include <string_view>
#include <vector>

namespace grix {

struct PanelFault {
    enum class Kind {
        Reject,   // status 0xFF in a write or burn reply (the page is not stored)
        Checksum, // reply checksum off by one
        Readback, // one data byte of a read reply wrong (checksum matches the wrong data)
        Drop,     // `argument` bytes of the reply left out (default 1)
        Extra,    // `argument` random bytes after the reply (default 1)
        Delay,    // the reply waits `argument` ms
        Silence,  // no reply at all
    };
    Kind kind = Kind::Reject;
    // Which frames: kind letter 'w', 'r', 'b' or '*' (any), and the 1-based
    // number among frames of that kind; 0 = every one. `andLater` extends the
    // choice to every later frame of that kind.
    char frameKind = '*';
    int ordinal = 0;
    bool andLater = false;
    int argument = 0;
};

// Parses "KIND@WHICH[:ARG]": KIND one of reject, checksum, readback, drop,
// extra, delay, silence; WHICH "*" or an optional w/r/b and a number, with an
// optional "+" for "and every later one" (e.g. "reject@w2", "silence@5+",
// "delay@r3:400", "extra@*:2").
Result<PanelFault> parsePanelFault(std::string_view text);

class CVirtualPanel {
public:
    static constexpr int kMemoryPages = 256;

    struct Reply {
        Bytes bytes;
        int delayMs = 0;
    };

    CVirtualPanel(const BurnConstant &constant, std::vector<PanelFault> faults = {}, std::uint32_t seed = 1);

    // One byte from the line; a reply when it completes a valid frame (with
    // faults applied; a silenced frame gives none). Bytes that do not form a
    // valid frame are dropped, as the panel resynchronises on 05 02.
    std::optional<Reply> onByte(std::uint8_t byte);

    // The panel memory: 256 pages addressed by the frame's page byte.
    const Bytes &memory() const { return memory_; }
    // The pages made permanent by the last accepted burn frame.
    const std::optional<Bytes> &burntImage() const { return burnt_; }
    int burnsAccepted() const { return burnsAccepted_; }
    int framesReceived() const { return frames_; }
    int badFrames() const { return badFrames_; }

private:
    bool hits(const PanelFault &fault, char kind, int ordinal) const;
    Reply answer(const ParsedFrame &frame);

    BurnConstant constant_;
    std::vector<PanelFault> faults_;
    std::mt19937 random_;
    Bytes memory_;
    std::optional<Bytes> burnt_;
    Bytes frame_;
    std::size_t frameLength_ = 0;
    int frames_ = 0;
    int writes_ = 0, reads_ = 0, burns_ = 0;
    int badFrames_ = 0;
    int burnsAccepted_ = 0;
};

} // namespace grix
