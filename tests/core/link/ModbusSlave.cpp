/*
 * Runs a test Modbus slave over libmodbus, either on a loopback TCP socket or on two
 * pseudo-terminals joined by a bridge thread that plays an RTU line. The factories build the
 * context and a 10000-entry mapping, then start a server thread that waits at most 20 ms at a time
 * so it notices stop_, and passes each whole query to handle, which records it, applies the delay
 * and the mode, and answers. Values and queries are shared with the test thread under mutex_,
 * fault and mode settings are atomics, and lineMutex_ keeps the bridge and lineNoise from writing
 * to the link's pty at once. The destructor joins both threads before freeing the context and
 * mapping they use.
 */
#include "link/ModbusSlave.h"

#include "core/link/ModbusFrame.h"

#include <modbus/modbus.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <deque>

namespace grix::test {

namespace {

// Entries per area; number n lives at index n - 1, so numbers 1 to 10000 are valid.
constexpr int kNumbers = 10000;

// A poll with a time-out keeps each loop from blocking for good, so a set stop_ is seen within
// about ms.
bool waitReadable(int fd, int ms) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, ms) > 0 && (p.revents & POLLIN);
}

// A pty pair in raw mode; returns the master, the slave stays open in `pts`.
int openPty(int &pts, std::string &path) {
    // The slave side is opened here and kept open, and raw mode makes the pty pass every byte
    // unchanged, with no echo or line editing.
    int m = posix_openpt(O_RDWR | O_NOCTTY);
    if (m < 0 || grantpt(m) != 0 || unlockpt(m) != 0)
        return -1;
    path = ptsname(m);
    pts = ::open(path.c_str(), O_RDWR | O_NOCTTY);
    termios t{};
    tcgetattr(pts, &t);
    cfmakeraw(&t);
    tcsetattr(pts, TCSANOW, &t);
    return m;
}

} // namespace

std::unique_ptr<CModbusSlave> CModbusSlave::tcp() {
    std::unique_ptr<CModbusSlave> s(new CModbusSlave);
    // Port 0 lets the system pick a free port; getsockname reads it back for the URL.
    s->ctx_ = modbus_new_tcp("127.0.0.1", 0);
    s->map_ = modbus_mapping_new(kNumbers, kNumbers, kNumbers, kNumbers);
    s->listen_ = modbus_tcp_listen(s->ctx_, 1);
    sockaddr_in addr{};
    socklen_t len = sizeof addr;
    getsockname(s->listen_, reinterpret_cast<sockaddr *>(&addr), &len);
    s->url_ = "modbus-tcp://127.0.0.1:" + std::to_string(ntohs(addr.sin_port));
    s->server_ = std::thread([p = s.get()] { p->serveTcp(); });
    return s;
}

std::unique_ptr<CModbusSlave> CModbusSlave::rtu(int baud) {
    std::unique_ptr<CModbusSlave> s(new CModbusSlave);
    std::string linkEnd, slaveEnd;
    // The path of the first pair goes to the link and that of the second to libmodbus; the two
    // ends meet only through bridge.
    s->ptm_[0] = openPty(s->pts_[0], linkEnd);
    s->ptm_[1] = openPty(s->pts_[1], slaveEnd);
    s->url_ = "modbus-rtu:" + linkEnd;
    s->map_ = modbus_mapping_new(kNumbers, kNumbers, kNumbers, kNumbers);
    // A pty does not pace bytes, so this rate does not set the timing; any wire time comes from
    // bridge(baud).
    s->ctx_ = modbus_new_rtu(slaveEnd.c_str(), 9600, 'N', 8, 1);
    modbus_set_slave(s->ctx_, 1);
    modbus_connect(s->ctx_);
    // Both threads get a raw pointer; the destructor joins them before the object goes away.
    s->bridge_ = std::thread([p = s.get(), baud] { p->bridge(baud); });
    s->server_ = std::thread([p = s.get()] { p->serveRtu(); });
    return s;
}

// stop_ is set before joining because the threads keep using ctx_, map_ and the descriptors until
// they leave their loops.
CModbusSlave::~CModbusSlave() {
    stop_ = true;
    if (server_.joinable())
        server_.join();
    if (bridge_.joinable())
        bridge_.join();
    if (listen_ >= 0)
        ::close(listen_);
    modbus_close(ctx_);
    modbus_free(ctx_);
    modbus_mapping_free(map_);
    for (int fd : {ptm_[0], ptm_[1], pts_[0], pts_[1]})
        if (fd >= 0)
            ::close(fd);
}

// number is 1-based and must lie in 1 to 10000; the lock orders this write against modbus_reply in
// handle, which reads the map under the same mutex.
void CModbusSlave::setHolding(int number, std::uint16_t v) {
    std::lock_guard lock(mutex_);
    map_->tab_registers[number - 1] = v;
}
std::uint16_t CModbusSlave::holding(int number) const {
    std::lock_guard lock(mutex_);
    return map_->tab_registers[number - 1];
}
void CModbusSlave::setInput(int number, std::uint16_t v) {
    std::lock_guard lock(mutex_);
    map_->tab_input_registers[number - 1] = v;
}
void CModbusSlave::setCoil(int number, bool on) {
    std::lock_guard lock(mutex_);
    map_->tab_bits[number - 1] = on;
}
bool CModbusSlave::coil(int number) const {
    std::lock_guard lock(mutex_);
    return map_->tab_bits[number - 1] != 0;
}
void CModbusSlave::setDiscrete(int number, bool on) {
    std::lock_guard lock(mutex_);
    map_->tab_input_bits[number - 1] = on;
}

// Returns a copy, so the caller can inspect it while the server goes on recording.
std::vector<CModbusSlave::Query> CModbusSlave::queries() const {
    std::lock_guard lock(mutex_);
    return queries_;
}
void CModbusSlave::clearQueries() {
    std::lock_guard lock(mutex_);
    queries_.clear();
}

// The PDU starts after the header length libmodbus reports for the backend, so one parse serves
// TCP and RTU: the function code, then the 0-based address big-endian, made 1-based here. For
// functions 1 to 4, 15 and 16 the next two bytes are a count, so a read of holding registers at
// address 9 for 3 is recorded as {3, 10, 3}; other functions keep count 1.
void CModbusSlave::handle(const std::uint8_t *query, int length) {
    int h = modbus_get_header_length(ctx_);
    Query q{query[h], (query[h + 1] << 8 | query[h + 2]) + 1, 1};
    if (q.function <= 4 || q.function == 15 || q.function == 16)
        q.count = query[h + 3] << 8 | query[h + 4];
    {
        std::lock_guard lock(mutex_);
        queries_.push_back(q);
    }
    // The delay runs before the lock is taken, so queries() and the setters stay usable while a
    // slow answer is pending.
    if (delayMs_ > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs_.load()));
    std::lock_guard lock(mutex_);
    // answersLeft_ is -1 while no change is pending; with n = 2 two queries are answered in the
    // old mode, the third sees 0, switches to later_ and leaves the counter at -1.
    if (answersLeft_ >= 0 && answersLeft_-- == 0)
        mode_ = later_.load();
    // Silent records the query but sends nothing, so the master has to time out.
    if (mode_ == Mode::Silent)
        return;
    if (mode_ == Mode::Exception)
        modbus_reply_exception(ctx_, query, MODBUS_EXCEPTION_ILLEGAL_DATA_ADDRESS);
    else
        modbus_reply(ctx_, query, length, map_);
}

void CModbusSlave::serveTcp() {
    std::uint8_t query[MODBUS_TCP_MAX_ADU_LENGTH];
    while (!stop_) {
        if (!waitReadable(listen_, 20))
            continue;
        // Serves one master at a time until it disconnects or stop_ is set, then closes it and
        // goes back to accepting.
        int client = modbus_tcp_accept(ctx_, &listen_);
        while (!stop_ && client >= 0) {
            if (!waitReadable(client, 20))
                continue;
            int rc = modbus_receive(ctx_, query);
            if (rc < 0)
                break; // the master went away: wait for the next one
            if (rc > 0)
                handle(query, rc);
        }
        if (client >= 0)
            ::close(client);
    }
}

void CModbusSlave::serveRtu() {
    std::uint8_t query[MODBUS_RTU_MAX_ADU_LENGTH];
    while (!stop_) {
        if (!waitReadable(modbus_get_socket(ctx_), 20))
            continue;
        // On a receive error the rest of the bad frame is flushed, so the next query starts from a
        // clean buffer.
        int rc = modbus_receive(ctx_, query);
        if (rc > 0)
            handle(query, rc);
        else if (rc < 0)
            modbus_flush(ctx_);
    }
}

// Written straight to the link's end under lineMutex_, so it cannot land in the middle of an
// answer the bridge is writing.
void CModbusSlave::lineNoise(const std::vector<std::uint8_t> &bytes) {
    std::lock_guard lock(lineMutex_);
    (void)!::write(ptm_[0], bytes.data(), bytes.size());
}

// Carries bytes between the two pty masters as a line would: at `baud`, each
// character takes 10 bit times, and a frame starts after 3.5 characters of
// silence. Answers of the slave get a spoilt last byte on request, or the one
// fault injected; what goes to the link keeps its order (a held-back answer
// holds back the ones behind it, as on a line).
void CModbusSlave::bridge(int baud) {
    using Clock = std::chrono::steady_clock;
    // Ten bit times per character: at 9600 baud that is 1,041,666 ns; baud 0 gives zero, which
    // turns off all pacing below.
    const auto charTime = std::chrono::nanoseconds(baud > 0 ? 10'000'000'000LL / baud : 0);
    Clock::time_point lineFree = Clock::now();
    struct Pending {
        Clock::time_point at;
        std::vector<std::uint8_t> bytes;
    };
    std::deque<Pending> toLink;
    // Each entry is due no earlier than the one before it, so the deque stays in send order and
    // only its front needs checking.
    auto queue = [&](Clock::time_point at, std::vector<std::uint8_t> bytes) {
        if (!toLink.empty())
            at = std::max(at, toLink.back().at);
        toLink.push_back({at, std::move(bytes)});
    };
    // Loops over partial writes and gives up on an error or a zero-byte write.
    auto writeAll = [](int fd, const std::uint8_t *data, std::size_t n) {
        std::size_t off = 0;
        while (off < n) {
            ssize_t w = ::write(fd, data + off, n - off);
            if (w <= 0)
                break;
            off += static_cast<std::size_t>(w);
        }
    };
    std::uint8_t buf[512];
    while (!stop_) {
        // Sleeps in poll no longer than until the front answer is due, and at most 20 ms so stop_
        // is checked.
        int wait = 20;
        if (!toLink.empty())
            wait = static_cast<int>(std::clamp<long long>(
                std::chrono::duration_cast<std::chrono::milliseconds>(toLink.front().at - Clock::now()).count(), 0,
                20));
        pollfd p[2] = {{ptm_[0], POLLIN, 0}, {ptm_[1], POLLIN, 0}};
        int ready = ::poll(p, 2, wait);
        // Index 0 is the link's end, where queries come in; index 1 is the slave's end, where
        // answers come out.
        for (int from = 0; ready > 0 && from < 2; ++from) {
            if (!(p[from].revents & POLLIN))
                continue;
            ssize_t n = ::read(ptm_[from], buf, sizeof buf);
            if (n <= 0)
                continue;
            lineChars_ += n;
            // Flipping bits of the last byte read spoils the CRC whenever a whole answer arrives
            // in one read.
            if (from == 1 && spoil_)
                buf[n - 1] ^= 0x5A;
            auto now = Clock::now();
            if (baud > 0) {
                // An idle line adds the 3.5-character silence before the chunk; a busy one sends
                // it right after the previous chunk ends. At 9600 baud 8 bytes from idle finish
                // about 3.6 + 8.3 ms later, and now becomes that finish time.
                auto start = now >= lineFree ? now + charTime * 7 / 2 : lineFree;
                lineFree = start + charTime * n;
                now = lineFree;
            }
            std::vector<std::uint8_t> bytes(buf, buf + n);
            if (from == 0) {
                // Queries reach the slave once their wire time has passed, blocking the bridge
                // meanwhile; only answers go through the fault queue.
                std::this_thread::sleep_until(now);
                writeAll(ptm_[1], bytes.data(), bytes.size());
                continue;
            }
            // The fault waits out faultAfter_ reads from the slave's end and is then reset, so it
            // hits one answer only; with after = 1 the first answer passes and the second is
            // faulted.
            LineFault fault = fault_;
            if (fault != LineFault::None && faultAfter_-- > 0)
                fault = LineFault::None;
            else
                fault_ = LineFault::None;
            switch (fault) {
            case LineFault::None:
                queue(now, std::move(bytes));
                break;
            case LineFault::Late:
                // Because queue keeps order, each answer behind a late one is held back as well.
                queue(now + std::chrono::milliseconds(lateMs_.load()), std::move(bytes));
                break;
            case LineFault::Cut:
                // Integer halving: a 7-byte answer keeps 3 bytes.
                bytes.resize(bytes.size() / 2);
                queue(now, std::move(bytes));
                break;
            case LineFault::Duplicate: {
                std::vector<std::uint8_t> twice = bytes;
                twice.insert(twice.end(), bytes.begin(), bytes.end());
                queue(now, std::move(twice));
                break;
            }
            // A copy with station byte 2 and a fresh CRC, appended low byte first as RTU frames
            // carry it, goes out first; the real answer follows 10 ms later.
            case LineFault::OtherStation: {
                std::vector<std::uint8_t> other = bytes;
                other[0] = 2;
                other.resize(other.size() - 2);
                std::uint16_t crc = modbusCrc(other.data(), other.size());
                other.push_back(static_cast<std::uint8_t>(crc & 0xFF));
                other.push_back(static_cast<std::uint8_t>(crc >> 8));
                queue(now, std::move(other));
                queue(now + std::chrono::milliseconds(10), std::move(bytes));
                break;
            }
            }
        }
        // Sends everything now due, under lineMutex_ so bytes from lineNoise cannot interleave
        // with it.
        std::lock_guard lock(lineMutex_);
        while (!toLink.empty() && toLink.front().at <= Clock::now()) {
            writeAll(ptm_[0], toLink.front().bytes.data(), toLink.front().bytes.size());
            toLink.pop_front();
        }
    }
}

} // namespace grix::test
