/*
 * Connects the virtual panel to a file descriptor and can pace its traffic as a serial line would.
 * openPanelPty builds a raw pseudo-terminal whose slave path a downloader can open.
 * CPanelLink::serve reads bytes from the descriptor, feeds them one at a time to
 * CVirtualPanel::onByte, and passes each reply to sendReply. The time points rxDone_ and txDone_
 * carry a simulated line clock across calls. Received bytes push rxDone_ forward, and each reply
 * starts no earlier than the end of its frame plus the reply's delay, nor before the previous
 * reply has finished.
 */
#include "core/download/PanelLink.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace grix {

// Starts from the default -1 descriptors and swaps, so `other` is left with nothing to close.
PanelPty::PanelPty(PanelPty &&other) noexcept { *this = std::move(other); }

// Swaps rather than copies: whatever this object held passes to `other`, whose destructor then
// closes it.
PanelPty &PanelPty::operator=(PanelPty &&other) noexcept {
    std::swap(master, other.master);
    std::swap(heldSlave, other.heldSlave);
    std::swap(slavePath, other.slavePath);
    return *this;
}

PanelPty::~PanelPty() {
    if (heldSlave >= 0)
        ::close(heldSlave);
    if (master >= 0)
        ::close(master);
}

Result<PanelPty> openPanelPty() {
    PanelPty pty;
    pty.master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (pty.master < 0 || ::grantpt(pty.master) != 0 || ::unlockpt(pty.master) != 0)
        return Result<PanelPty>::failure(std::string("cannot open a pseudo-terminal: ") + std::strerror(errno));
    const char *name = ::ptsname(pty.master);
    if (!name)
        return Result<PanelPty>::failure(std::string("cannot name the pseudo-terminal: ") + std::strerror(errno));
    pty.slavePath = name;
    pty.heldSlave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (pty.heldSlave < 0)
        return Result<PanelPty>::failure(pty.slavePath + ": " + std::strerror(errno));
    // If the attributes cannot be read, the slave keeps its default mode. Raw mode stops the
    // terminal from echoing or translating the binary frames.
    termios tio{};
    if (::tcgetattr(pty.heldSlave, &tio) == 0) {
        ::cfmakeraw(&tio);
        ::tcsetattr(pty.heldSlave, TCSANOW, &tio);
    }
    // A non-blocking master lets serve's read return EAGAIN instead of stalling after poll has
    // reported data.
    int flags = ::fcntl(pty.master, F_GETFL);
    ::fcntl(pty.master, F_SETFL, flags | O_NONBLOCK);
    return pty;
}

std::chrono::nanoseconds CPanelLink::byteTime() const {
    if (!options_.wireDelay || options_.baud <= 0)
        return std::chrono::nanoseconds(0);
    // Worked example: 1,000,000,000 × 10 bits / 9600 baud = 1,041,666 ns, about 1.04 ms per byte;
    // integer division drops the remainder.
    return std::chrono::nanoseconds(1'000'000'000LL * options_.bitsPerByte / options_.baud);
}

Status CPanelLink::serve(const std::atomic_bool &stop, const std::function<bool()> &afterReply) {
    using Clock = std::chrono::steady_clock;
    while (!stop) {
        pollfd p{fd_, POLLIN, 0};
        // The 50 ms timeout bounds how long a set `stop` goes unnoticed while the line is idle.
        int ready = ::poll(&p, 1, 50);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            return Status::failure(std::string("poll: ") + std::strerror(errno));
        }
        if (ready == 0)
            continue;
        if (!(p.revents & POLLIN)) {
            // The far end is closed for now (a device whose peer went away):
            // wait for it to come back rather than spin.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            continue;
        }
        std::uint8_t buf[512];
        ssize_t n = ::read(fd_, buf, sizeof buf);
        if (n < 0) {
            if (errno == EAGAIN || errno == EINTR || errno == EIO)
                continue;
            return Status::failure(std::string("read: ") + std::strerror(errno));
        }
        auto arrived = Clock::now();
        for (ssize_t i = 0; i < n; ++i) {
            // Each byte takes its time on the wire, one after the other.
            rxDone_ = std::max(arrived, rxDone_) + byteTime();
            if (auto reply = panel_.onByte(buf[i])) {
                // The time passed on is the end of the frame's last byte. A reply that cannot be
                // sent ends serving with its error.
                if (Status st = sendReply(*reply, rxDone_); !st)
                    return st;
                if (afterReply && !afterReply())
                    return Status::success();
            }
        }
    }
    return Status::success();
}

Status CPanelLink::sendReply(const CVirtualPanel::Reply &reply, std::chrono::steady_clock::time_point frameDone) {
    using Clock = std::chrono::steady_clock;
    // The reply waits for the frame's end plus any requested delay, and never overlaps the
    // previous reply still on the line.
    auto start = std::max(frameDone + std::chrono::milliseconds(reply.delayMs), txDone_);
    std::this_thread::sleep_until(start);
    auto step = byteTime();
    // Byte i reaches the far end at start + (i + 1) steps. A late wake-up of
    // this thread hands over every byte that is due by then, so scheduling
    // delays do not stretch the line's time.
    std::size_t i = 0;
    while (i < reply.bytes.size()) {
        std::size_t due = reply.bytes.size();
        if (step.count() != 0) {
            auto next = start + step * static_cast<long>(i + 1);
            std::this_thread::sleep_until(next);
            auto elapsed = Clock::now() - start;
            // Example: with a 1.04 ms step, waking 3.5 ms after start makes 3 bytes due. The max
            // ensures each pass sends at least one new byte.
            due = std::min<std::size_t>(reply.bytes.size(), static_cast<std::size_t>(elapsed / step));
            due = std::max(due, i + 1);
        }
        // With no pacing (step of zero), due is the whole reply, so everything left goes out in
        // one call.
        ssize_t n = ::write(fd_, reply.bytes.data() + i, due - i);
        if (n < 0) {
            if (errno == EAGAIN || errno == EINTR) {
                pollfd p{fd_, POLLOUT, 0};
                ::poll(&p, 1, 50);
                continue;
            }
            if (errno == EIO)
                return Status::success(); // nobody on the line any more
            return Status::failure(std::string("write: ") + std::strerror(errno));
        }
        i += static_cast<std::size_t>(n);
    }
    // txDone_ records the nominal end of the reply on the line, not the moment the last write
    // returned.
    txDone_ = start + step * static_cast<long>(reply.bytes.size());
    return Status::success();
}

} // namespace grix
