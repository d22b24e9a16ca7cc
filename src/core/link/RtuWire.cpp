// The RTU line is framed here rather than by a library: the master must know
// when the line is quiet, drain it before each request and after a time-out,
// and tell a frame that belongs to the request from one that does not.
#include "core/link/ModbusWire.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace grix {

namespace {

using Clock = std::chrono::steady_clock;
using Micros = std::chrono::microseconds;

struct Rate {
    int baud;
    speed_t code;
};

constexpr Rate kRates[] = {
    {50, B50},           {75, B75},           {110, B110},         {134, B134},         {150, B150},
    {200, B200},         {300, B300},         {600, B600},         {1200, B1200},       {1800, B1800},
    {2400, B2400},       {4800, B4800},       {9600, B9600},       {19200, B19200},     {38400, B38400},
    {57600, B57600},     {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000}, {1500000, B1500000},
    {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000}, {3500000, B3500000}, {4000000, B4000000},
};

std::string hexBytes(const std::vector<std::uint8_t> &b) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (std::size_t i = 0; i < b.size() && i < 16; ++i) {
        if (i)
            out += ' ';
        out += digits[b[i] >> 4];
        out += digits[b[i] & 15];
    }
    return b.size() > 16 ? out + " …" : out;
}

class CRtuWire : public CModbusWire {
public:
    CRtuWire(std::string device, int baud, char parity, int timeoutMs)
        : device_(std::move(device)), baud_(baud), parity_(parity), timeout_(std::chrono::milliseconds(timeoutMs)) {
        // 11 bits a character; above 19200 baud the gap is fixed at 1.75 ms.
        gap_ = baud > 19200 ? Micros(1750) : Micros(11 * 3'500'000LL / baud);
        // A frame in progress ends after this silence: serial adapters hand
        // on bytes in bursts, so a pause of a few gaps is still one frame.
        frameEnd_ = std::max(gap_ * 4, Micros(20'000));
    }

    Status open() override {
        if (fd_ >= 0)
            return Status::success();
        auto rate = std::find_if(std::begin(kRates), std::end(kRates), [&](const Rate &r) { return r.baud == baud_; });
        if (rate == std::end(kRates))
            return Status::failure("a serial port runs at " + serialBaudRatesText() + " baud, not " +
                                   std::to_string(baud_));
        int fd = ::open(device_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return Status::failure(std::strerror(errno));
        termios t{};
        if (tcgetattr(fd, &t) != 0) {
            std::string why = std::strerror(errno);
            ::close(fd);
            return Status::failure("not a serial port (" + why + ")");
        }
        cfmakeraw(&t);
        t.c_cflag |= CLOCAL | CREAD;
        t.c_cflag &= ~static_cast<tcflag_t>(CSTOPB | PARENB | PARODD | CSIZE);
        t.c_cflag |= CS8;
        if (parity_ != 'N')
            t.c_cflag |= PARENB | (parity_ == 'O' ? PARODD : 0);
        t.c_cc[VMIN] = 0;
        t.c_cc[VTIME] = 0;
        if (cfsetispeed(&t, rate->code) != 0 || cfsetospeed(&t, rate->code) != 0 || tcsetattr(fd, TCSANOW, &t) != 0) {
            std::string why = std::strerror(errno);
            ::close(fd);
            return Status::failure("the port refuses " + std::to_string(baud_) + " baud (" + why + ")");
        }
        tcflush(fd, TCIOFLUSH);
        fd_ = fd;
        return Status::success();
    }

    WireOutcome transact(int unit, const ModbusBytes &request) override {
        if (fd_ < 0)
            return lost("the port is closed");
        // Whatever is on the line now answers nothing that is open: it goes,
        // and the request waits until the line is quiet.
        if (auto busy = settle(gap_, "arrived while no request was open"); busy.kind != LinkFaultKind::None)
            return busy;
        ModbusBytes frame(request.size() + 1);
        frame[0] = static_cast<std::uint8_t>(unit);
        std::copy(request.begin(), request.end(), frame.begin() + 1);
        std::uint16_t crc = modbusCrc(frame.data(), frame.size());
        frame.push_back(static_cast<std::uint8_t>(crc & 0xFF));
        frame.push_back(static_cast<std::uint8_t>(crc >> 8));
        if (!send(frame))
            return lost(std::strerror(errno));
        WireOutcome out = receive(unit, request);
        if (out.kind == LinkFaultKind::NoAnswer || out.kind == LinkFaultKind::BadCrc ||
            out.kind == LinkFaultKind::BadAnswer) {
            // An answer that comes now is late: it is drained, and the next
            // request goes out only after a whole time-out of quiet.
            auto quietFor = std::chrono::duration_cast<Micros>(timeout_);
            lastByte_ = Clock::now();
            if (auto busy = settle(quietFor, "came after the time-out"); busy.kind == LinkFaultKind::Disconnected)
                return busy;
        }
        return out;
    }

private:
    // Waits up to `wait` for bytes; appends them. 1: bytes, 0: quiet, -1: the port is gone.
    int readFor(Micros wait, ModbusBytes &into) {
        pollfd p{fd_, POLLIN, 0};
        int ms = static_cast<int>((wait.count() + 999) / 1000);
        int rc = ::poll(&p, 1, std::max(ms, 0));
        if (rc < 0)
            return errno == EINTR ? 0 : -1;
        if (rc == 0)
            return 0;
        if (p.revents & (POLLERR | POLLNVAL))
            return -1;
        std::uint8_t buf[256];
        ssize_t n = ::read(fd_, buf, sizeof buf);
        if (n > 0) {
            into.insert(into.end(), buf, buf + n);
            lastByte_ = Clock::now();
            return 1;
        }
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            return 0;
        return -1; // end of file or an error: the port has gone (a hang-up reads as 0)
    }

    // Reads and discards until the line has been quiet for `quiet` since the
    // last byte it carried.
    WireOutcome settle(Micros quiet, const char *why) {
        ModbusBytes junk;
        auto limit = Clock::now() + quiet + timeout_ * 4;
        for (;;) {
            auto since = std::chrono::duration_cast<Micros>(Clock::now() - lastByte_);
            int rc = readFor(since >= quiet ? Micros(0) : quiet - since, junk);
            if (rc < 0)
                return lost(std::strerror(errno ? errno : EIO));
            if (rc == 0 && Clock::now() - lastByte_ >= quiet)
                break;
            if (Clock::now() > limit) {
                notice("丢弃 " + std::to_string(junk.size()) + " 字节: the line does not go quiet");
                return {LinkFaultKind::BadAnswer, 0, "the line does not go quiet", {}};
            }
        }
        if (!junk.empty())
            notice("丢弃 " + std::to_string(junk.size()) + " 字节 (" + hexBytes(junk) + "): " + why);
        return {};
    }

    bool send(const ModbusBytes &frame) {
        std::size_t off = 0;
        while (off < frame.size()) {
            ssize_t w = ::write(fd_, frame.data() + off, frame.size() - off);
            if (w > 0) {
                off += static_cast<std::size_t>(w);
                continue;
            }
            if (w < 0 && errno != EAGAIN && errno != EINTR)
                return false;
            pollfd p{fd_, POLLOUT, 0};
            if (::poll(&p, 1, 100) < 0 && errno != EINTR)
                return false;
        }
        tcdrain(fd_);
        lastByte_ = Clock::now(); // the answer's silence counts from the request's end
        return true;
    }

    // Frames arriving for the request until its answer, a fault or the time-out.
    WireOutcome receive(int unit, const ModbusBytes &request) {
        const std::size_t want = 3 + modbusAnswerLength(request);
        const auto deadline = Clock::now() + timeout_;
        WireOutcome fault{LinkFaultKind::NoAnswer, 0, "no answer in " + std::to_string(timeout_.count()) + " ms", {}};
        ModbusBytes buf;
        for (;;) {
            if (Clock::now() > deadline + timeout_)
                return {LinkFaultKind::BadAnswer, 0, "the line does not go quiet", {}};
            std::size_t need = buf.size() >= 2 && (buf[1] & 0x80) ? 5 : want;
            bool whole = buf.size() >= need && modbusCrc(buf.data(), need - 2) == (buf[need - 1] << 8 | buf[need - 2]);
            Micros wait =
                buf.empty() ? std::chrono::duration_cast<Micros>(deadline - Clock::now()) : (whole ? gap_ : frameEnd_);
            if (buf.empty() && wait.count() <= 0)
                return fault;
            std::size_t had = buf.size();
            int rc = readFor(wait, buf);
            if (rc < 0)
                return lost(std::strerror(errno ? errno : EIO));
            if (rc > 0) {
                if (!whole || buf.size() == had)
                    continue;
                // More bytes right behind a whole frame: two answers back to
                // back, or a frame that only looked whole. Neither is taken.
                if (auto busy = settle(gap_, "ran into the answer"); busy.kind != LinkFaultKind::None)
                    return busy;
                notice("丢弃 " + std::to_string(buf.size()) + " 字节 (" + hexBytes(buf) +
                       "): more than one frame without a pause");
                return {LinkFaultKind::BadAnswer, 0, "more than one frame without a pause", {}};
            }
            if (buf.empty())
                continue; // nothing yet: the time-out is checked above
            // The line went quiet: the frame is over.
            if (whole && buf.size() > need) {
                notice("丢弃 " + std::to_string(buf.size()) + " 字节 (" + hexBytes(buf) +
                       "): more than one frame without a pause");
                return {LinkFaultKind::BadAnswer, 0, "more than one frame without a pause", {}};
            }
            if (!whole) {
                notice("丢弃 " + std::to_string(buf.size()) + " 字节 (" + hexBytes(buf) +
                       "): " + (buf.size() < need ? "a cut frame" : "a bad CRC"));
                fault = {LinkFaultKind::BadCrc, 0, buf.size() < need ? "a cut frame" : "a bad CRC", {}};
                buf.clear();
                continue;
            }
            ModbusBytes pdu(buf.begin() + 1, buf.begin() + static_cast<std::ptrdiff_t>(need) - 2);
            AnswerCheck check = checkModbusAnswer(request, unit, buf[0], pdu);
            if (check.verdict == AnswerVerdict::Taken)
                return {LinkFaultKind::None, 0, {}, std::move(pdu)};
            if (check.verdict == AnswerVerdict::Exception)
                return {LinkFaultKind::Exception, check.exception, "exception " + std::to_string(check.exception), {}};
            notice("丢弃应答 (" + hexBytes(buf) + "): " + check.reason);
            fault = {LinkFaultKind::BadAnswer, 0, check.reason, {}};
            buf.clear();
        }
    }

    std::string device_;
    int baud_;
    char parity_;
    std::chrono::milliseconds timeout_;
    Micros gap_{};
    Micros frameEnd_{};
    Clock::time_point lastByte_{}; // the last byte on the line, either way
};

} // namespace

const std::vector<int> &serialBaudRates() {
    static const std::vector<int> rates = [] {
        std::vector<int> out;
        for (const Rate &r : kRates)
            out.push_back(r.baud);
        return out;
    }();
    return rates;
}

std::string serialBaudRatesText() {
    std::string out;
    for (int r : serialBaudRates())
        out += (out.empty() ? "" : ", ") + std::to_string(r);
    return out;
}

std::unique_ptr<CModbusWire> makeRtuWire(std::string device, int baud, char parity, int timeoutMs) {
    return std::make_unique<CRtuWire>(std::move(device), baud, parity, timeoutMs);
}

} // namespace grix
