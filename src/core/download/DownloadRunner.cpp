#include "core/download/DownloadRunner.h"

#include "core/download/SerialPort.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>

namespace grix {

namespace {

// What the worker hands to the owner thread: one byte at a time, the worker
// waiting until it was processed, and error reports (which do not wait).
class Inbox {
public:
    void deliverByte(std::uint8_t byte) {
        std::unique_lock<std::mutex> lock(m_);
        if (closed_)
            return;
        byte_ = byte;
        cv_.notify_all();
        cv_.wait(lock, [&] { return !byte_ || closed_; });
    }
    void deliverError(const std::string &text) {
        std::lock_guard<std::mutex> lock(m_);
        errors_.push_back(text);
        cv_.notify_all();
    }
    void deliverHangup() {
        std::lock_guard<std::mutex> lock(m_);
        hungUp_ = true;
        cv_.notify_all();
    }
    bool hungUp() {
        std::lock_guard<std::mutex> lock(m_);
        return hungUp_;
    }
    // Waits until `deadline` for a byte or a report; runs the handlers on
    // this thread. Returns when the deadline has passed or something was handled.
    template <typename Clock>
    void serve(typename Clock::time_point deadline, const std::function<void(std::uint8_t)> &onByte,
               const std::function<void(const std::string &)> &onError) {
        std::unique_lock<std::mutex> lock(m_);
        cv_.wait_until(lock, deadline, [&] { return byte_.has_value() || !errors_.empty() || hungUp_; });
        while (!errors_.empty()) {
            std::string text = std::move(errors_.front());
            errors_.pop_front();
            lock.unlock();
            onError(text);
            lock.lock();
        }
        if (byte_) {
            std::uint8_t b = *byte_;
            lock.unlock();
            onByte(b);
            lock.lock();
            byte_.reset();
            cv_.notify_all();
        }
    }
    void close() {
        std::lock_guard<std::mutex> lock(m_);
        closed_ = true;
        byte_.reset();
        cv_.notify_all();
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    std::optional<std::uint8_t> byte_;
    std::deque<std::string> errors_;
    bool closed_ = false;
    bool hungUp_ = false;
};

class RunnerHost : public CDownloadHost {
public:
    RunnerHost(const DownloadRun &run, Inbox &inbox) : run_(run), inbox_(inbox) {}
    CDownloadProtocol *protocol = nullptr;

    bool openLink() override {
        SerialOwner owner;
        owner.onByte = [this](std::uint8_t b, int) { inbox_.deliverByte(b); };
        owner.onError = [this](const std::string &text) { inbox_.deliverError(text); };
        owner.onHangup = [this](int) { inbox_.deliverHangup(); };
        if (!port_.openPort(std::move(owner), run_.portNumber, run_.devicePath, 9600, 'N', 8, 1, kEvRxChar | kEvRxFlag,
                            512))
            return false;
        return port_.startWorker();
    }
    std::string linkProblem() const override { return port_.openProblem(); }
    void closeLink() override { port_.stopWorker(); }
    void sendFrame(std::span<const std::uint8_t> frame) override { port_.writeBytes(frame.data(), frame.size()); }
    void logChanged() override {
        if (run_.onLog && protocol)
            run_.onLog(protocol->log());
    }
    void progressChanged(int position) override {
        if (run_.onProgress)
            run_.onProgress(position);
    }

private:
    const DownloadRun &run_;
    Inbox &inbox_;
    CSerialPort port_;
};

} // namespace

DownloadOutcome runDownload(std::span<const std::uint8_t> image, std::size_t length, const DownloadRun &run) {
    using Clock = std::chrono::steady_clock;
    Inbox inbox;
    RunnerHost host(run, inbox);
    CDownloadProtocol protocol(host);
    host.protocol = &protocol;
    // Closing the inbox releases a worker that waits on a byte hand-over, so
    // the port's destruction (which joins the worker) cannot hang.
    struct CloseOnExit {
        Inbox &inbox;
        ~CloseOnExit() { inbox.close(); }
    } closer{inbox};

    auto onByte = [&](std::uint8_t b) { protocol.onByte(b); };
    auto onError = [&](const std::string &text) {
        if (run.onError)
            run.onError(text);
    };
    protocol.startDownload(image, length, run.options);
    auto nextTick = Clock::now() + run.tick;
    while (protocol.running()) {
        inbox.serve<Clock>(nextTick, onByte, onError);
        if (inbox.hungUp() && protocol.running()) {
            protocol.stopDownload(CSerialPort::hangupReport(run.devicePath));
            break;
        }
        auto now = Clock::now();
        if (now >= nextTick && protocol.running()) {
            protocol.onTick();
            // Like a window timer: ticks that fell due while busy are not queued up.
            nextTick += run.tick;
            if (nextTick <= now)
                nextTick = now + run.tick;
        }
    }
    // Reports that arrived with the last bytes still belong to this download.
    inbox.serve<Clock>(Clock::now(), onByte, onError);
    return DownloadOutcome{protocol.succeeded(), protocol.log(), protocol.progress()};
}

} // namespace grix
