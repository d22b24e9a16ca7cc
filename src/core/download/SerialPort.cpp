/*
 * Implements the serial port of a download on POSIX terminals and Linux eventfds. openPort opens
 * and locks the device, configures it raw and prepares two eventfds; startWorker then runs worker
 * on its own thread, which polls the shutdown event, the device and the write event. Received
 * bytes go one at a time to owner_.onByte. writeBytes fills writeBuffer_ and signals the write
 * event, and the worker performs the write after flushing unread input. lock_ guards fd_ between
 * the worker and the caller's thread. The device is closed by the worker when it ends or sees a
 * hang-up, or by the destructor.
 */
#include "core/download/SerialPort.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <future>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace grix {

namespace {

// Maps a numeric rate to its termios speed constant; any rate not listed, such as 14400, is
// refused.
bool baudConstant(int baud, speed_t &out) {
    static const struct {
        int baud;
        speed_t constant;
    } table[] = {{110, B110},       {300, B300},       {600, B600},       {1200, B1200},    {2400, B2400},
                 {4800, B4800},     {9600, B9600},     {19200, B19200},   {38400, B38400},  {57600, B57600},
                 {115200, B115200}, {230400, B230400}, {460800, B460800}, {921600, B921600}};
    for (const auto &entry : table) {
        if (entry.baud == baud) {
            out = entry.constant;
            return true;
        }
    }
    return false;
}

// Writing to an eventfd adds one to its counter, which stays readable until resetEvent drains it.
// A negative descriptor, left when creation failed, is ignored.
void signalEvent(int fd) {
    if (fd < 0)
        return;
    std::uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(fd, &one, sizeof one);
}

// Reading a non-semaphore eventfd returns the whole counter and sets it to zero, so any number of
// signals is cleared at once. On an empty counter the non-blocking read simply fails.
void resetEvent(int fd) {
    std::uint64_t value;
    [[maybe_unused]] ssize_t n = ::read(fd, &value, sizeof value);
}

int createEvent() { return ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC); }

// A zero-timeout poll tests the event without consuming the signal, unlike resetEvent.
bool eventSignalled(int fd) {
    pollfd p{fd, POLLIN, 0};
    return fd >= 0 && ::poll(&p, 1, 0) > 0;
}

} // namespace

bool applyLineSettings(termios &tio, int baud, char parity, int dataBits, int stopBits) {
    speed_t speed;
    char p = static_cast<char>(std::toupper(static_cast<unsigned char>(parity)));
    // Every argument is checked before tio is touched, so a refusal leaves the caller's settings
    // as they were.
    if (!baudConstant(baud, speed) || dataBits < 5 || dataBits > 8 || (stopBits != 1 && stopBits != 2) ||
        (p != 'N' && p != 'E' && p != 'O' && p != 'M' && p != 'S'))
        return false;
    ::cfmakeraw(&tio);
    ::cfsetispeed(&tio, speed);
    ::cfsetospeed(&tio, speed);
    // All framing and hardware-flow bits are cleared first, so settings left by earlier use cannot
    // mix with the new ones.
    tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
    static const tcflag_t sizes[] = {CS5, CS6, CS7, CS8};
    // Example: dataBits 7 picks sizes[2], which is CS7. CLOCAL ignores the modem control lines and
    // CREAD enables the receiver.
    tio.c_cflag |= sizes[dataBits - 5] | CLOCAL | CREAD;
    if (p != 'N')
        tio.c_cflag |= PARENB;
    if (p == 'O' || p == 'M')
        tio.c_cflag |= PARODD;
    // With CMSPAR, PARODD selects mark parity and its absence selects space parity; that is why
    // 'M' also sets PARODD above.
    if (p == 'M' || p == 'S')
        tio.c_cflag |= CMSPAR;
    if (stopBits == 2)
        tio.c_cflag |= CSTOPB;
    tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    // VMIN and VTIME of zero make read return at once with whatever is queued, possibly nothing.
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    return true;
}

std::string CSerialPort::errorReport(const std::string &call, int err, int port) {
    return "WARNING:  " + call + " Failed with the following error: \n" + std::strerror(err) +
           "\nPort: " + std::to_string(port) + "\n";
}

CSerialPort::~CSerialPort() {
    // The worker must be gone before the device and the eventfds it polls are closed. stopWorker
    // only signals; joinWorker waits.
    stopWorker();
    joinWorker();
    {
        std::lock_guard<std::mutex> guard(lock_);
        closeDevice();
    }
    for (int *event : {&writeEvent_, &shutdownEvent_}) {
        if (*event >= 0)
            ::close(*event);
        *event = -1;
    }
}

void CSerialPort::report(const std::string &call, int err) {
    if (owner_.onError)
        owner_.onError(errorReport(call, err, portNumber_));
}

void CSerialPort::closeDevice() {
    if (fd_ >= 0) {
        ::ioctl(fd_, TIOCNXCL);
        ::flock(fd_, LOCK_UN);
        ::close(fd_);
    }
    fd_ = -1;
}

void CSerialPort::joinWorker() {
    // Joining from the worker's own thread, as a callback running on it might, would throw, so
    // that case is skipped.
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id())
        thread_.join();
}

std::string CSerialPort::permissionProblem(const std::string &devicePath, int err) {
    if (err != EACCES && err != EPERM)
        return {};
    std::string text = "\r\n无权打开串口设备" + devicePath + "。";
    struct stat st {};
    // The advice names the device's owning group. If stat or the group lookup fails, only generic
    // advice to ask an administrator is given.
    const group *owner = ::stat(devicePath.c_str(), &st) == 0 ? ::getgrgid(st.st_gid) : nullptr;
    if (!owner || !owner->gr_name)
        return text + "请让管理员给当前用户读写该设备的权限。\r\n";
    const passwd *me = ::getpwuid(::getuid());
    // Without a passwd entry, the literal text "$USER" goes into the suggested command.
    const std::string user = me && me->pw_name ? me->pw_name : "$USER";
    const std::string name = owner->gr_name;
    return text + "该设备属于用户组" + name + ",请把当前用户加入该组(sudo adduser " + user + " " + name +
           "),重新登录后再下载。\r\n";
}

std::string CSerialPort::openFailure(const std::string &devicePath, int err) {
    switch (err) {
    case 0:
        // Zero stands for a successful open, so openProblem() is empty then.
        return {};
    case EACCES:
    case EPERM:
        return permissionProblem(devicePath, err);
    case ENOENT:
        return "\r\n串口设备" + devicePath + "不存在,请检查端口设置。\r\n";
    case ENXIO:
    case ENODEV:
        return "\r\n串口设备" + devicePath + "不存在或没有连接,请检查端口设置。\r\n";
    case ENOTTY:
    case EISDIR:
        return "\r\n" + devicePath + "不是串口设备,请检查端口设置。\r\n";
    case EBUSY:
    case EWOULDBLOCK:
        return "\r\n串口设备" + devicePath + "正被其他程序使用,请关闭该程序后再下载。\r\n";
    default:
        return "\r\n无法打开串口设备" + devicePath + ": " + std::strerror(err) + "\r\n";
    }
}

std::string CSerialPort::hangupReport(const std::string &devicePath) {
    return "\r\n串口设备" + devicePath + "的连接已断开,下载停止!\r\n请检查连接后重新下载。";
}

bool CSerialPort::openPort(SerialOwner owner, int portNumber, const std::string &devicePath, int baud, char parity,
                           int dataBits, int stopBits, unsigned eventMask, int bufferSize) {
    // A previous worker must be gone before its events are reused.
    if (threadAlive_ || thread_.joinable()) {
        stopWorker();
        joinWorker();
    }
    // Existing eventfds are drained rather than recreated, so a shutdown or write signal left from
    // the previous session cannot stop or trigger the new worker at once.
    for (int *event : {&writeEvent_, &shutdownEvent_}) {
        if (*event < 0)
            *event = createEvent();
        else
            resetEvent(*event);
    }
    owner_ = std::move(owner);
    portNumber_ = portNumber;
    bufferSize_ = bufferSize;
    eventMask_ = eventMask;
    // A negative bufferSize gives an empty buffer, and writeBytes then copies nothing.
    writeBuffer_.assign(static_cast<std::size_t>(std::max(bufferSize, 0)), 0);

    std::string failedCall;
    int err = 0;
    {
        std::lock_guard<std::mutex> guard(lock_);
        closeDevice();
        // Without both eventfds the worker could never be told to write or stop, so the open is
        // refused.
        if (writeEvent_ < 0 || shutdownEvent_ < 0)
            return false;
        devicePath_ = devicePath;
        openError_ = 0;
        // O_NONBLOCK keeps the open from waiting on modem lines and lets later reads and writes
        // return EAGAIN instead of blocking. O_NOCTTY keeps the device from becoming this
        // process's controlling terminal.
        int fd = ::open(devicePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            openError_ = errno;
            return false;
        }
        // A regular file or a FIFO would be read as the panel's replies.
        if (!::isatty(fd)) {
            openError_ = ENOTTY;
            ::close(fd);
            return false;
        }
        // Not shared: a second opener that locks (this program, or others
        // that use flock) is refused, and TIOCEXCL keeps every other opener
        // out for as long as we hold the port.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            // Any flock failure is recorded as EBUSY, so openProblem reports the port as in use
            // whatever errno said.
            openError_ = EBUSY;
            ::close(fd);
            return false;
        }
        ::ioctl(fd, TIOCEXCL);
        fd_ = fd;
        // A configuration error is only remembered here and reported after the lock is released,
        // because report calls the owner's onError.
        err = configure(baud, parity, dataBits, stopBits, failedCall);
        ::tcflush(fd_, TCIOFLUSH);
    }
    if (err != 0)
        report(failedCall, err);
    // A configuration failure still counts as an open.
    return true;
}

// Raw transfer at the given line settings. Returns 0, or the error of the
// first failing step (named in `call`); the device then keeps whatever
// settings it had.
int CSerialPort::configure(int baud, char parity, int dataBits, int stopBits, std::string &call) {
    termios tio{};
    if (::tcgetattr(fd_, &tio) != 0) {
        // The names stored in `call` label the failing step in errorReport's text.
        call = "GetCommState()";
        return errno;
    }
    if (!applyLineSettings(tio, baud, parity, dataBits, stopBits)) {
        call = "BuildCommDCB()";
        // EINVAL stands for settings that applyLineSettings refused, such as an unlisted baud
        // rate.
        return EINVAL;
    }
    if (::tcsetattr(fd_, TCSANOW, &tio) != 0) {
        call = "SetCommState()";
        return errno;
    }
    // RTS on; devices without modem lines (pseudo-terminals) have none to set.
    int rts = TIOCM_RTS;
    ::ioctl(fd_, TIOCMBIS, &rts);
    return 0;
}

bool CSerialPort::startWorker() {
    // A worker still running is kept. One that has ended is joined first, because assigning to a
    // joinable std::thread would terminate the program.
    if (thread_.joinable()) {
        if (threadAlive_)
            return true;
        thread_.join();
    }
    // Set before the thread starts, so workerAlive() is already true when this returns.
    threadAlive_ = true;
    std::promise<void> ready;
    auto started = ready.get_future();
    try {
        // The lambda holds a reference to the local `ready`. It stays valid because the wait below
        // returns only after the worker has called set_value.
        thread_ = std::thread([this, &ready] { worker(ready); });
    } catch (const std::system_error &) {
        threadAlive_ = false;
        return false;
    }
    // The worker discards stale input when it starts; wait for that, so that
    // nothing that arrives after this call is lost to it.
    started.wait();
    return true;
}

void CSerialPort::writeBytes(const std::uint8_t *bytes, std::size_t length) {
    // Example: with a 64-byte buffer, a request for 100 bytes sends only the first 64.
    length = std::min(length, writeBuffer_.size());
    std::copy_n(bytes, length, writeBuffer_.begin());
    writeLength_ = static_cast<int>(length);
    // Signalling after the copy means the worker finds the complete buffer when it wakes.
    signalEvent(writeEvent_);
}

void CSerialPort::stopWorker() { signalEvent(shutdownEvent_); }

void CSerialPort::waitForWorker() { joinWorker(); }

bool CSerialPort::isOpen() const {
    std::lock_guard<std::mutex> guard(lock_);
    return fd_ >= 0;
}

bool CSerialPort::workerAlive() const { return threadAlive_; }

void CSerialPort::worker(std::promise<void> &ready) {
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (fd_ >= 0)
            ::tcflush(fd_, TCIOFLUSH);
    }
    ready.set_value();
    for (;;) {
        // The order of entries sets priority in the if-chain below: shutdown wins over device
        // activity, which wins over a pending write.
        pollfd fds[3] = {{shutdownEvent_, POLLIN, 0}, {-1, 0, 0}, {writeEvent_, POLLIN, 0}};
        {
            std::lock_guard<std::mutex> guard(lock_);
            // fd_ is read under the lock on each pass because a hang-up closes it. poll ignores a
            // negative descriptor, so after a hang-up the worker waits only for the two events.
            fds[1].fd = fd_;
        }
        // Without EV_RXCHAR nobody reads, so only hang-ups are of interest.
        fds[1].events = (eventMask_ & kEvRxChar) ? POLLIN : 0;
        // An infinite timeout still ends on request, because stopWorker signals shutdownEvent_ and
        // that wakes the poll.
        if (::poll(fds, 3, -1) < 0) {
            if (errno == EINTR)
                continue;
            report("WaitCommEvent()", errno);
            break;
        }
        if (fds[0].revents) {
            break;
        } else if (fds[1].revents) {
            if (eventMask_ & kEvRxChar)
                receive();
            // The owner asked for a write while bytes were still queued:
            // they belong to the exchange it has finished, and the write
            // discards them before sending, so a stray byte after a reply
            // never counts as the start of the next one.
            if (eventSignalled(writeEvent_))
                write();
            static const struct {
                unsigned bit;
                int message;
            } notices[] = {{kEvCts, kMsgCts},
                           {kEvBreak, kMsgBreak},
                           {kEvErr, kMsgErr},
                           {kEvRing, kMsgRing},
                           {kEvRxFlag, kMsgRxFlag}};
            for (const auto &n : notices)
                if ((eventMask_ & n.bit) && owner_.onNotify)
                    owner_.onNotify(n.message, portNumber_);
            // poll reports POLLHUP, POLLERR and POLLNVAL even when no events are requested, so
            // hang-ups are seen without reading.
            if (fds[1].revents & (POLLHUP | POLLERR | POLLNVAL)) {
                // The device went away (unplugged, or the far end of a
                // pseudo-terminal closed): report it and let the port go.
                {
                    std::lock_guard<std::mutex> guard(lock_);
                    closeDevice();
                }
                if (owner_.onHangup)
                    owner_.onHangup(portNumber_);
                else if (owner_.onError)
                    owner_.onError(hangupReport(devicePath_));
            }
        } else if (fds[2].revents) {
            write();
        }
    }
    {
        std::lock_guard<std::mutex> guard(lock_);
        closeDevice();
    }
    // Cleared last, after the device is closed, so a false workerAlive() means the port is no
    // longer held.
    threadAlive_ = false;
}

void CSerialPort::receive() {
    for (;;) {
        // Checked before each byte, so a long stream of input does not hold up a write request;
        // the worker performs the write next.
        if (eventSignalled(writeEvent_))
            return;
        std::uint8_t byte = 0;
        int err = 0;
        {
            std::lock_guard<std::mutex> guard(lock_);
            int queued = 0;
            // FIONREAD gives the number of queued bytes. Reading stops once none are left, so the
            // end of input is never found by a failing read.
            if (fd_ < 0 || ::ioctl(fd_, FIONREAD, &queued) != 0 || queued <= 0)
                return;
            ssize_t n = ::read(fd_, &byte, 1);
            if (n != 1)
                err = n < 0 && errno != EAGAIN && errno != EINTR ? errno : -1;
        }
        if (err > 0)
            report("ReadFile()", err);
        if (err != 0)
            return;
        // onByte runs after lock_ is released, so the callback can call isOpen, which takes lock_,
        // without deadlocking.
        if (owner_.onByte)
            owner_.onByte(byte, portNumber_);
    }
}

void CSerialPort::write() {
    // The signal is cleared before writing, so a writeBytes that arrives during the write signals
    // again and is not lost.
    resetEvent(writeEvent_);
    if (int err = writeLocked(); err != 0)
        report("WriteFile()", err);
}

// Returns 0 or the error of the failed write.
int CSerialPort::writeLocked() {
    std::lock_guard<std::mutex> guard(lock_);
    if (fd_ < 0)
        return 0;
    if (writeProbe_)
        writeProbe_(fd_);
    // Unread input belongs to an earlier exchange: drop it before every write.
    ::tcflush(fd_, TCIOFLUSH);
    using Clock = std::chrono::steady_clock;
    // As the link's write time-outs: one second per byte plus one second.
    auto deadline = Clock::now() + std::chrono::milliseconds(1000LL * (writeLength_ + 1));
    std::size_t done = 0;
    std::size_t length = static_cast<std::size_t>(std::max(writeLength_, 0));
    while (done < length) {
        ssize_t n = ::write(fd_, writeBuffer_.data() + done, length - done);
        // After a partial write, the next call continues from where the last one ended.
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            return errno;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return 0; // timed out: the write ends short, as the link's time-out does
        pollfd out{fd_, POLLOUT, 0};
        ::poll(&out, 1, static_cast<int>(left));
    }
    return 0;
}

} // namespace grix
