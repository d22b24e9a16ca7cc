#pragma once
// The virtual panel on a line: reads frames from a descriptor, answers them
// through CVirtualPanel and, when asked, takes as long as a real line would
// (bits per byte / baud for every byte in each direction).
#include "core/Result.h"
#include "core/download/VirtualPanel.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <string>

namespace grix {

struct PanelLinkOptions {
    int baud = 9600;
    int bitsPerByte = 10; // start, 8 data, stop
    bool wireDelay = true;
};

// A pseudo-terminal for the panel: the master side is ours, the slave path is
// what a downloader opens. The slave is made raw, and one slave descriptor is
// kept open so the master never sees a hang-up between two downloads.
struct PanelPty {
    int master = -1;
    int heldSlave = -1;
    std::string slavePath;
    PanelPty() = default;
    PanelPty(PanelPty &&other) noexcept;
    PanelPty &operator=(PanelPty &&other) noexcept;
    ~PanelPty();
};
Result<PanelPty> openPanelPty();

class CPanelLink {
public:
    CPanelLink(int fd, CVirtualPanel &panel, PanelLinkOptions options) : fd_(fd), panel_(panel), options_(options) {}

    std::chrono::nanoseconds byteTime() const;
    // Serves until `stop` is set (checked at least every 50 ms). `afterReply`
    // runs after each reply has gone out; returning false ends serving.
    // Fails when the line breaks (read or write error other than a hang-up of
    // the far end).
    Status serve(const std::atomic_bool &stop, const std::function<bool()> &afterReply = {});

private:
    Status sendReply(const CVirtualPanel::Reply &reply, std::chrono::steady_clock::time_point frameDone);

    int fd_;
    CVirtualPanel &panel_;
    PanelLinkOptions options_;
    std::chrono::steady_clock::time_point rxDone_{};
    std::chrono::steady_clock::time_point txDone_{};
};

} // namespace grix
