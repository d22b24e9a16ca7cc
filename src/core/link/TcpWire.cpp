// Modbus over TCP: each request carries a transaction number that its answer
// must echo. A connection that timed out or carried a stray answer is closed,
// so that nothing late can come through it.
#include "core/link/ModbusWire.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace grix {

namespace {

using Clock = std::chrono::steady_clock;

// Returns the milliseconds left until t, clamped to 0 once t has passed, so poll gets a
// non-negative timeout and comes back at once after the deadline instead of waiting with a
// negative value. For example, a deadline already 5 ms past gives 0.
int msUntil(Clock::time_point t) {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(t - Clock::now()).count();
    return ms < 0 ? 0 : static_cast<int>(ms);
}

class CTcpWire : public CModbusWire {
public:
    // timeoutMs bounds two waits: the connect wait for each resolved address in open(), and the
    // whole wait for one answer in transact().
    CTcpWire(std::string host, int port, int timeoutMs)
        : host_(std::move(host)), port_(port), timeout_(std::chrono::milliseconds(timeoutMs)) {}

    // Does nothing when a socket is already held. Otherwise it resolves host and port for IPv4 or
    // IPv6 stream sockets and tries each address in order, keeping the first that connects. `why`
    // holds the reason of the last failed attempt, so the failure message describes the last
    // address tried. It stays "no address" only when no socket could be created at all.
    Status open() override {
        if (fd_ >= 0)
            return Status::success();
        addrinfo hints{}, *found = nullptr;
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        if (int rc = getaddrinfo(host_.c_str(), std::to_string(port_).c_str(), &hints, &found); rc != 0)
            return Status::failure(gai_strerror(rc));
        std::string why = "no address";
        for (addrinfo *a = found; a; a = a->ai_next) {
            // The socket is non-blocking so the connect can be bounded by timeout_ through poll.
            // CLOEXEC keeps it from leaking into child processes.
            int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
            if (fd < 0)
                continue;
            int rc = ::connect(fd, a->ai_addr, a->ai_addrlen);
            // A non-blocking connect reports EINPROGRESS while the connection is pending. The
            // socket turning writable ends the wait, and SO_ERROR then gives the outcome. If poll
            // times out or fails, err stays ETIMEDOUT. errno is set from err so the strerror below
            // reports the real reason.
            if (rc != 0 && errno == EINPROGRESS) {
                pollfd p{fd, POLLOUT, 0};
                int err = ETIMEDOUT;
                socklen_t len = sizeof err;
                if (::poll(&p, 1, static_cast<int>(timeout_.count())) > 0)
                    getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len);
                rc = err == 0 ? 0 : -1;
                errno = err;
            }
            if (rc == 0) {
                int on = 1;
                // TCP_NODELAY makes each small request frame go out at once rather than be held
                // back for coalescing. Its result is not checked.
                setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
                fd_ = fd;
                break;
            }
            why = std::strerror(errno);
            ::close(fd);
        }
        // fd_ is set only on a successful connect, so the return value follows from it alone after
        // the address list is freed.
        freeaddrinfo(found);
        return fd_ >= 0 ? Status::success() : Status::failure(why);
    }

    // Flushes anything left on the connection, wraps the request in a 7-byte header, sends it,
    // then reads answers until one echoes this transaction number or the deadline passes.
    WireOutcome transact(int unit, const ModbusBytes &request) override {
        if (fd_ < 0)
            return lost("the connection is closed");
        // Bytes before the request answer nothing: the connection is spoilt.
        ModbusBytes stray;
        // The `until` passed here is now, so poll waits 0 ms and only picks up bytes already
        // queued. Any such bytes, or a closed peer, cause a close and a fresh open() before
        // sending.
        if (readSome(stray, Clock::now()) != 0 || !stray.empty()) {
            notice("丢弃 " + std::to_string(stray.size()) + " 字节: arrived while no request was open");
            close();
            if (Status st = open(); !st)
                return lost(st.message());
        }
        // transaction_ is 16 bits wide, so it wraps from 65535 to 0. The first request after
        // construction carries 1.
        std::uint16_t tid = ++transaction_;
        // The length field counts the unit byte plus the request PDU. A 5-byte request gives 6,
        // sent as bytes 0x00 0x06 after the transaction number and two zero protocol bytes.
        auto length = static_cast<int>(request.size() + 1);
        ModbusBytes frame{static_cast<std::uint8_t>(tid >> 8),
                          static_cast<std::uint8_t>(tid & 0xFF),
                          0,
                          0,
                          static_cast<std::uint8_t>(length >> 8),
                          static_cast<std::uint8_t>(length & 0xFF),
                          static_cast<std::uint8_t>(unit)};
        frame.insert(frame.end(), request.begin(), request.end());
        // A short or failed send is reported as a lost connection. MSG_NOSIGNAL makes a closed
        // peer return an error rather than raise SIGPIPE.
        if (::send(fd_, frame.data(), frame.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(frame.size()))
            return lost(std::strerror(errno));
        // One deadline covers the whole wait, including any answers of other transactions skipped
        // below, so skipped answers never extend it.
        const auto deadline = Clock::now() + timeout_;
        for (;;) {
            ModbusBytes head;
            // rc 0 means the deadline passed, and timedOut() closes the connection. -1 means the
            // peer closed.
            if (int rc = readExactly(head, 7, deadline); rc != 1)
                return rc == 0 ? timedOut() : lost("the connection was closed");
            // The header fields are big-endian. `size` counts the unit byte plus the PDU. A
            // nonzero protocol id, or a size outside 2..254, means the stream is out of step, so
            // the connection is closed rather than read on.
            int answerTid = head[0] << 8 | head[1], size = head[4] << 8 | head[5];
            if (head[2] != 0 || head[3] != 0 || size < 2 || size > 254) {
                notice("丢弃应答: not a Modbus TCP header");
                close();
                return {LinkFaultKind::BadAnswer, 0, "not a Modbus TCP header", {}};
            }
            ModbusBytes pdu;
            // The PDU is read even for a foreign transaction, so that the next read starts on the
            // following header.
            if (int rc = readExactly(pdu, static_cast<std::size_t>(size - 1), deadline); rc != 1)
                return rc == 0 ? timedOut() : lost("the connection was closed");
            // An answer for another transaction number, such as a late one, is dropped, and the
            // loop waits for the next header within the same deadline.
            if (answerTid != tid) {
                notice("丢弃应答 of transaction " + std::to_string(answerTid) + ": waiting for " + std::to_string(tid));
                continue;
            }
            // checkModbusAnswer judges the unit byte and PDU against the request. A Modbus
            // exception is a well-formed answer and leaves the connection open. Any other
            // rejection closes it.
            AnswerCheck check = checkModbusAnswer(request, unit, head[6], pdu);
            if (check.verdict == AnswerVerdict::Taken)
                return {LinkFaultKind::None, 0, {}, std::move(pdu)};
            if (check.verdict == AnswerVerdict::Exception)
                return {LinkFaultKind::Exception, check.exception, "exception " + std::to_string(check.exception), {}};
            notice("丢弃应答: " + check.reason);
            close();
            return {LinkFaultKind::BadAnswer, 0, check.reason, {}};
        }
    }

private:
    WireOutcome timedOut() {
        // A late answer would come through this connection: it goes.
        close();
        return {LinkFaultKind::NoAnswer, 0, "no answer in " + std::to_string(timeout_.count()) + " ms", {}};
    }

    // Reads what is there until `until`; 0 when the time ran out or nothing
    // waits, -1 when the peer closed.
    int readSome(ModbusBytes &into, Clock::time_point until, std::size_t most = 260) {
        // Makes one poll and at most one recv. It also returns 0 when bytes did arrive, so callers
        // detect progress through into.size().
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, msUntil(until)) <= 0)
            return 0;
        std::uint8_t buf[260];
        // `most` caps the read so that bytes of a following frame stay in the socket for the next
        // read.
        ssize_t n = ::recv(fd_, buf, std::min(most, sizeof buf), 0);
        if (n > 0) {
            into.insert(into.end(), buf, buf + n);
            return 0;
        }
        // recv returning 0 is an orderly shutdown by the peer, so the result is -1. EAGAIN and
        // EINTR count as no data yet, which the caller may retry.
        return n < 0 && (errno == EAGAIN || errno == EINTR) ? 0 : -1;
    }

    // 1 with `size` bytes, 0 at the deadline, -1 when the peer closed.
    int readExactly(ModbusBytes &into, std::size_t size, Clock::time_point deadline) {
        // Loops on readSome until `size` bytes are held. It gives up only when a pass adds nothing
        // and the deadline has passed. After the deadline each poll waits 0 ms, so data already
        // queued is still collected. For example, 3 header bytes followed by 4 more take two
        // passes and return 1.
        while (into.size() < size) {
            std::size_t had = into.size();
            if (readSome(into, deadline, size - into.size()) < 0)
                return -1;
            if (into.size() == had && Clock::now() >= deadline)
                return 0;
        }
        return 1;
    }

    std::string host_;
    int port_;
    std::chrono::milliseconds timeout_;
    // The number of the last request sent, echoed back by its answer.
    std::uint16_t transaction_ = 0;
};

} // namespace

// Returns the wire unconnected: no socket exists until open() is called.
std::unique_ptr<CModbusWire> makeTcpWire(std::string host, int port, int timeoutMs) {
    return std::make_unique<CTcpWire>(std::move(host), port, timeoutMs);
}

} // namespace grix
