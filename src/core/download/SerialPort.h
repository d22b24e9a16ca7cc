#pragma once
// The serial link of a download: a serial device opened for non-blocking use,
// a worker thread that waits on the device and on two event descriptors
// (shutdown first, then the device, then a write request), hands every
// received byte to the owner one at a time and in order, and writes a buffer
// on request after discarding unread input.
#include <atomic>
#include <cstdint>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <termios.h>
#include <thread>
#include <vector>

namespace grix {

// Owner notifications, numbered as the messages the download window handles.
inline constexpr int kMsgRxChar = 0x400 + 7;
inline constexpr int kMsgCts = 0x400 + 2;
inline constexpr int kMsgBreak = 0x400 + 1;
inline constexpr int kMsgErr = 0x400 + 4;
inline constexpr int kMsgRing = 0x400 + 5;
inline constexpr int kMsgRxFlag = 0x400 + 8;

// Event mask bits.
inline constexpr unsigned kEvRxChar = 0x0001;
inline constexpr unsigned kEvRxFlag = 0x0002;
inline constexpr unsigned kEvCts = 0x0008;
inline constexpr unsigned kEvBreak = 0x0040;
inline constexpr unsigned kEvErr = 0x0080;
inline constexpr unsigned kEvRing = 0x0100;

struct SerialOwner {
    // Every received byte, called on the worker thread; the worker reads the
    // next byte only after this returns. An owner on another thread must hand
    // the byte over and wait for it to be handled (and stop waiting once it
    // shuts down, before it destroys or reopens the port: both wait for the
    // worker to end).
    std::function<void(std::uint8_t byte, int port)> onByte;
    // The other notifications (kMsgCts ... kMsgRxFlag).
    std::function<void(int message, int port)> onNotify;
    // A failed system call, formatted as the error report.
    std::function<void(const std::string &text)> onError;
    // The device went away (unplugged, the far end of a pseudo-terminal
    // closed); the port is closed. Without this handler onError is told, in
    // words (the text of hangupReport).
    std::function<void(int port)> onHangup;
};

// Raw transfer with the given line settings: baud 110...921600, parity
// N/E/O/M/S (any case), 5...8 data bits, 1 or 2 stop bits, no flow control.
// False (and `tio` untouched) for settings the system cannot take.
bool applyLineSettings(termios &tio, int baud, char parity, int dataBits, int stopBits);

class CSerialPort {
public:
    CSerialPort() = default;
    ~CSerialPort();
    CSerialPort(const CSerialPort &) = delete;
    CSerialPort &operator=(const CSerialPort &) = delete;

    // Opens `devicePath` as port `portNumber` (the slot it was chosen from,
    // used in reports). False when the device cannot be opened, is not a
    // serial device (a terminal: pseudo-terminals count) or is in use; the
    // port is then closed and openProblem() says why.
    // A configuration call that fails is reported and the port stays open.
    bool openPort(SerialOwner owner, int portNumber, const std::string &devicePath, int baud, char parity, int dataBits,
                  int stopBits, unsigned eventMask, int bufferSize);
    bool startWorker();
    // Copies at most the buffer size given to openPort and asks the worker to write.
    void writeBytes(const std::uint8_t *bytes, std::size_t length);
    // Asks the worker to close the port and end; returns at once.
    void stopWorker();
    // Waits until the worker has ended (it closes the port on its way out).
    void waitForWorker();

    bool isOpen() const;
    bool workerAlive() const;
    int portNumber() const { return portNumber_; }

    // For tests: runs on the worker, under the port lock, with the device
    // descriptor, just before the input is discarded for a write.
    void setWriteProbe(std::function<void(int fd)> probe) { writeProbe_ = std::move(probe); }

    // Why the last openPort could not open its device, for the download log;
    // empty after a successful open.
    std::string openProblem() const { return openFailure(devicePath_, openError_); }
    // The log text for a device that could not be opened with `err` (ENOENT,
    // ENOTTY for a file that is no serial device, EBUSY, EACCES, ...).
    static std::string openFailure(const std::string &devicePath, int err);
    // What is said when the device went away during a transfer (UTF-8).
    static std::string hangupReport(const std::string &devicePath);
    // The log text for a device that `err` (EACCES, EPERM) kept closed: who
    // owns it and how to get access. Empty for other errors.
    static std::string permissionProblem(const std::string &devicePath, int err);

    // "WARNING:  <call> Failed with the following error: \n<system text>\nPort: <n>\n"
    static std::string errorReport(const std::string &call, int err, int port);

private:
    void worker(std::promise<void> &ready);
    void receive();
    void write();
    int writeLocked();
    void report(const std::string &call, int err);
    void closeDevice();
    void joinWorker();
    int configure(int baud, char parity, int dataBits, int stopBits, std::string &call);

    int writeLength_ = 1;
    int fd_ = -1;
    std::thread thread_;
    mutable std::mutex lock_;
    std::atomic_bool threadAlive_{false};
    int writeEvent_ = -1;
    int shutdownEvent_ = -1;
    SerialOwner owner_;
    int portNumber_ = 0;
    std::string devicePath_;
    int openError_ = 0;
    std::vector<std::uint8_t> writeBuffer_;
    unsigned eventMask_ = 0;
    int bufferSize_ = 0;
    std::function<void(int fd)> writeProbe_;
};

} // namespace grix
