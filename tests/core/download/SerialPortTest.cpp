#include "core/download/SerialPort.h"
#include "core/download/Frames.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace grix {
namespace {

using namespace std::chrono_literals;

// The far end of a pseudo-terminal; the port under test opens its slave.
struct Pty {
    int master = -1;
    std::string slave;
    Pty() {
        master = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0)
            return;
        slave = ::ptsname(master);
        // Raw from the start so nothing is echoed back before the port is set up.
        int s = ::open(slave.c_str(), O_RDWR | O_NOCTTY);
        termios tio{};
        ::tcgetattr(s, &tio);
        ::cfmakeraw(&tio);
        ::tcsetattr(s, TCSANOW, &tio);
        ::close(s);
    }
    ~Pty() { closeMaster(); }
    void closeMaster() {
        if (master >= 0)
            ::close(master);
        master = -1;
    }
    void send(const Bytes &bytes) const {
        ASSERT_EQ(::write(master, bytes.data(), bytes.size()), (ssize_t)bytes.size());
    }
    // Reads `count` bytes, or what came within a generous time limit.
    Bytes receive(std::size_t count) const {
        Bytes out;
        auto deadline = std::chrono::steady_clock::now() + 5s;
        while (out.size() < count && std::chrono::steady_clock::now() < deadline) {
            pollfd p{master, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0)
                continue;
            std::uint8_t buf[256];
            ssize_t n = ::read(master, buf, std::min(sizeof buf, count - out.size()));
            if (n > 0)
                out.insert(out.end(), buf, buf + n);
        }
        return out;
    }
};

// Collects what the worker hands over.
struct Collector {
    std::mutex m;
    std::condition_variable cv;
    Bytes bytes;
    std::vector<std::string> errors;
    std::vector<int> notices;
    std::function<void(std::uint8_t)> onEach;

    SerialOwner owner() {
        SerialOwner o;
        o.onByte = [this](std::uint8_t b, int) {
            if (onEach)
                onEach(b);
            std::lock_guard<std::mutex> g(m);
            bytes.push_back(b);
            cv.notify_all();
        };
        o.onNotify = [this](int message, int) {
            std::lock_guard<std::mutex> g(m);
            notices.push_back(message);
            cv.notify_all();
        };
        o.onError = [this](const std::string &text) {
            std::lock_guard<std::mutex> g(m);
            errors.push_back(text);
            cv.notify_all();
        };
        return o;
    }
    template <typename Pred> bool waitFor(Pred pred) {
        std::unique_lock<std::mutex> g(m);
        return cv.wait_for(g, 5s, pred);
    }
};

bool openDefault(CSerialPort &port, Collector &c, const std::string &path, int number = 3) {
    return port.openPort(c.owner(), number, path, 9600, 'N', 8, 1, kEvRxChar | kEvRxFlag, 512);
}

TEST(SerialPort, DeliversEveryByteInOrderOneAtATime) {
    Pty pty;
    ASSERT_FALSE(pty.slave.empty());
    Collector c;
    // A slow owner: the worker must not run ahead of it or lose bytes.
    c.onEach = [](std::uint8_t b) {
        if (b % 50 == 0)
            std::this_thread::sleep_for(5ms);
    };
    CSerialPort port;
    ASSERT_TRUE(openDefault(port, c, pty.slave));
    ASSERT_TRUE(port.startWorker());
    Bytes sent(300);
    for (std::size_t i = 0; i < sent.size(); ++i)
        sent[i] = static_cast<std::uint8_t>(i);
    pty.send(Bytes(sent.begin(), sent.begin() + 2)); // two bytes together
    pty.send(Bytes(sent.begin() + 2, sent.end()));
    ASSERT_TRUE(c.waitFor([&] { return c.bytes.size() >= sent.size(); }))
        << c.bytes.size() << " " << (c.errors.empty() ? "" : c.errors[0]);
    EXPECT_EQ(c.bytes, sent);
    EXPECT_TRUE(c.errors.empty());
    // The configured mask is what is notified after each port event.
    ASSERT_TRUE(c.waitFor([&] { return !c.notices.empty(); }));
    std::lock_guard<std::mutex> g(c.m);
    for (int n : c.notices)
        EXPECT_EQ(n, kMsgRxFlag);
}

TEST(SerialPort, WritesTheBufferAndDiscardsUnreadInputFirst) {
    Pty pty;
    Collector c;
    CSerialPort port;
    ASSERT_TRUE(openDefault(port, c, pty.slave));
    // Bytes that land while the write is being set up never reach the owner.
    port.setWriteProbe([&](int fd) {
        Bytes noise{0xEE, 0xEF, 0xF0};
        ASSERT_EQ(::write(pty.master, noise.data(), noise.size()), 3);
        int queued = 0;
        for (int i = 0; i < 500 && queued < 3; ++i) {
            ::ioctl(fd, FIONREAD, &queued);
            if (queued < 3)
                std::this_thread::sleep_for(1ms);
        }
        EXPECT_EQ(queued, 3);
    });
    ASSERT_TRUE(port.startWorker());
    Bytes frame(135);
    for (std::size_t i = 0; i < frame.size(); ++i)
        frame[i] = static_cast<std::uint8_t>(255 - i);
    port.writeBytes(frame.data(), frame.size());
    EXPECT_EQ(pty.receive(frame.size()), frame);
    pty.send({0x42});
    ASSERT_TRUE(c.waitFor([&] { return !c.bytes.empty(); }));
    EXPECT_EQ(c.bytes, Bytes{0x42});
    // Longer than the buffer given to openPort: cut to it.
    Bytes big(600, 0x11);
    port.writeBytes(big.data(), big.size());
    EXPECT_EQ(pty.receive(512).size(), 512u);
    pollfd more{pty.master, POLLIN, 0};
    EXPECT_EQ(::poll(&more, 1, 100), 0);
}

TEST(SerialPort, LineSettings) {
    struct Case {
        int baud;
        char parity;
        int data, stop;
        bool valid;
        speed_t speed;
        tcflag_t flags; // size, parity and stop bits
    } cases[] = {
        {9600, 'N', 8, 1, true, B9600, CS8},
        {19200, 'E', 7, 2, true, B19200, CS7 | PARENB | CSTOPB},
        {115200, 'o', 8, 1, true, B115200, CS8 | PARENB | PARODD},
        {4800, 'M', 5, 1, true, B4800, CS5 | PARENB | PARODD | CMSPAR},
        {1200, 's', 6, 1, true, B1200, CS6 | PARENB | CMSPAR},
        {12345, 'N', 8, 1, false, 0, 0},
        {9600, 'X', 8, 1, false, 0, 0},
        {9600, 'N', 9, 1, false, 0, 0},
        {9600, 'N', 8, 3, false, 0, 0},
    };
    for (const auto &k : cases) {
        termios tio{};
        tio.c_lflag = ICANON | ECHO;
        tio.c_cflag = CRTSCTS;
        ASSERT_EQ(applyLineSettings(tio, k.baud, k.parity, k.data, k.stop), k.valid) << k.baud << k.parity;
        if (!k.valid) {
            EXPECT_EQ(tio.c_lflag, tcflag_t(ICANON | ECHO));
            continue;
        }
        EXPECT_EQ(::cfgetospeed(&tio), k.speed);
        EXPECT_EQ(::cfgetispeed(&tio), k.speed);
        EXPECT_EQ(tio.c_cflag & (CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS), k.flags);
        EXPECT_EQ(tio.c_lflag & (ICANON | ECHO), 0u);
    }
    // And on a device: the port leaves the terminal raw at the chosen speed.
    Pty pty;
    Collector c;
    CSerialPort port;
    // Opened first: while the port holds the line, nobody else may open it.
    int fd = ::open(pty.slave.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_TRUE(port.openPort(c.owner(), 1, pty.slave, 19200, 'N', 8, 1, kEvRxChar, 64));
    termios tio{};
    ASSERT_EQ(::tcgetattr(fd, &tio), 0);
    ::close(fd);
    EXPECT_EQ(::cfgetospeed(&tio), speed_t(B19200));
    EXPECT_EQ(tio.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_TRUE(c.errors.empty());
}

TEST(SerialPort, OpenFailuresAndConfigurationReports) {
    Collector c;
    CSerialPort port;
    // No device: failure, the reason for the log, no error report.
    EXPECT_FALSE(openDefault(port, c, "/nonexistent/ttyX"));
    EXPECT_EQ(port.openProblem(), "\r\n串口设备/nonexistent/ttyX不存在,请检查端口设置。\r\n");
    EXPECT_TRUE(c.errors.empty());
    EXPECT_FALSE(port.isOpen());

    // Not a terminal: refused, and nothing is read from it or written to it.
    test::TempDir dir;
    test::spit(dir.file("plain"), "x");
    EXPECT_FALSE(openDefault(port, c, dir.file("plain"), 4));
    EXPECT_EQ(port.openProblem(), "\r\n" + dir.file("plain") + "不是串口设备,请检查端口设置。\r\n");
    EXPECT_FALSE(port.isOpen());
    EXPECT_TRUE(c.errors.empty());
    EXPECT_EQ(test::slurp(dir.file("plain")), "x");

    Pty pty;
    CSerialPort bad;
    Collector c2;
    EXPECT_TRUE(bad.openPort(c2.owner(), 2, pty.slave, 12345, 'N', 8, 1, kEvRxChar, 16));
    ASSERT_EQ(c2.errors.size(), 1u);
    EXPECT_EQ(c2.errors[0], CSerialPort::errorReport("BuildCommDCB()", EINVAL, 2));
    EXPECT_EQ(CSerialPort::errorReport("WriteFile()", EIO, 7),
              std::string("WARNING:  WriteFile() Failed with the following error: \n") + std::strerror(EIO) +
                  "\nPort: 7\n");
}

TEST(SerialPort, RefusedDeviceNamesItsGroupAndTheRemedy) {
    test::TempDir dir;
    const std::string device = dir.file("ttyUSB9");
    test::spit(device, "");
    // The group that owns the device, as on a real system when we may.
    const group *dialout = ::getgrnam("dialout");
    if (dialout && ::geteuid() == 0) {
        ASSERT_EQ(::chown(device.c_str(), 0, dialout->gr_gid), 0);
    }
    struct stat st {};
    ASSERT_EQ(::stat(device.c_str(), &st), 0);
    const std::string groupName = ::getgrgid(st.st_gid)->gr_name;
    const std::string user = ::getpwuid(::getuid())->pw_name;

    const std::string text = CSerialPort::permissionProblem(device, EACCES);
    EXPECT_NE(text.find("无权打开串口设备" + device), std::string::npos) << text;
    EXPECT_NE(text.find("该设备属于用户组" + groupName), std::string::npos) << text;
    EXPECT_NE(text.find("sudo adduser " + user + " " + groupName), std::string::npos) << text;
    EXPECT_TRUE(text.ends_with("\r\n"));
    EXPECT_EQ(CSerialPort::permissionProblem(device, ENOENT), "");

    Collector c;
    CSerialPort port;
    EXPECT_FALSE(openDefault(port, c, "/nonexistent/ttyX"));
    EXPECT_EQ(port.openProblem().find("无权"), std::string::npos) << "a missing device is no permission problem";
    if (::geteuid() != 0) { // root opens anything
        ::chmod(device.c_str(), 0);
        EXPECT_FALSE(openDefault(port, c, device));
        EXPECT_EQ(port.openProblem(), text);
    }
}

TEST(SerialPort, OnePortOneOwnerAndReleasedAfterStop) {
    Pty pty;
    Collector c, other;
    CSerialPort port, second;
    ASSERT_TRUE(openDefault(port, c, pty.slave));
    ASSERT_TRUE(port.startWorker());
    EXPECT_FALSE(openDefault(second, other, pty.slave)); // not shared
    if (::geteuid() != 0) {                              // root may open an exclusive terminal all the same
        errno = 0;
        int plain = ::open(pty.slave.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        EXPECT_LT(plain, 0) << "a program that does not lock is kept out as well";
        EXPECT_EQ(errno, EBUSY);
        if (plain >= 0)
            ::close(plain);
    }
    EXPECT_EQ(second.openProblem(), "\r\n串口设备" + pty.slave + "正被其他程序使用,请关闭该程序后再下载。\r\n");
    port.stopWorker();
    port.waitForWorker();
    EXPECT_FALSE(port.isOpen());
    EXPECT_FALSE(port.workerAlive());
    int plain = ::open(pty.slave.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    EXPECT_GE(plain, 0) << "released for everybody";
    if (plain >= 0)
        ::close(plain);
    EXPECT_TRUE(openDefault(second, other, pty.slave));

    // Stop, then open at once: the old worker is gone before the new port is used.
    second.stopWorker();
    ASSERT_TRUE(second.startWorker());
    second.stopWorker();
    EXPECT_TRUE(openDefault(second, other, pty.slave));
    EXPECT_FALSE(second.workerAlive());
    ASSERT_TRUE(second.startWorker());
    pty.send({7, 8});
    ASSERT_TRUE(other.waitFor([&] { return other.bytes.size() >= 2; }));
    EXPECT_EQ(other.bytes, (Bytes{7, 8}));
}

TEST(SerialPort, VanishedDeviceIsReportedAndReleased) {
    Pty pty;
    Collector c;
    CSerialPort port;
    ASSERT_TRUE(openDefault(port, c, pty.slave, 5));
    ASSERT_TRUE(port.startWorker());
    pty.closeMaster();
    ASSERT_TRUE(c.waitFor([&] { return !c.errors.empty(); }));
    // Said in words, with the device, not as a failed system call of port 5.
    EXPECT_EQ(c.errors[0], CSerialPort::hangupReport(pty.slave));
    EXPECT_NE(c.errors[0].find("的连接已断开"), std::string::npos);
    EXPECT_FALSE(port.isOpen());
    // Writes to the vanished device go nowhere and report nothing more.
    std::uint8_t b = 1;
    port.writeBytes(&b, 1);
    port.stopWorker();
    port.waitForWorker();
    EXPECT_EQ(c.errors.size(), 1u);
}

} // namespace
} // namespace grix
