#pragma once
// The download exchange with the panel: write every page, read every page back
// and compare, then burn. Bytes and timer ticks go in, frames come out through
// the host; time enters only through onTick (every 150 ms in the program), so
// a whole download, time-outs included, can run without waiting.
#include "core/download/Frames.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace grix {

// What the protocol asks of the window that owns it.
class CDownloadHost {
public:
    virtual ~CDownloadHost() = default;
    // Opens the chosen port and starts its worker; false when it cannot be
    // opened (the download then stops at once).
    virtual bool openLink() = 0;
    // After a failed openLink: why, and what the user can do about it, for
    // the log (GBK is made of it there); empty when there is nothing to say.
    virtual std::string linkProblem() const { return {}; }
    // Stops the port's worker; it closes the port.
    virtual void closeLink() = 0;
    // Hands a frame to the link (which discards unread input before writing).
    virtual void sendFrame(std::span<const std::uint8_t> frame) = 0;
    // Timer 1 and the controls that a running download disables.
    virtual void setTimerRunning(bool running) { (void)running; }
    virtual void setControlsEnabled(bool enabled) { (void)enabled; }
    // The log text (GBK) or the progress position (0...1000) changed.
    virtual void logChanged() {}
    virtual void progressChanged(int position) { (void)position; }
};

struct DownloadOptions {
    BurnConstant burnConstant{};
    // Send the next frame as soon as a reply is processed instead of on the
    // next tick. Resends and the time-out stay tick-driven.
    bool replyPaced = false;
};

class CDownloadProtocol {
public:
    enum Phase { Idle = 0, Write = 1, Compare = 2, Burn = 3 };
    static constexpr int kProgressMax = 1000;
    static constexpr int kResendTicks = 10;
    static constexpr int kTimeoutTicks = 100; // more than this many ticks without a reply

    explicit CDownloadProtocol(CDownloadHost &host) : host_(host) {}

    // Starts sending `length` bytes of `image`; bytes the image does not hold
    // (pages past its end) are sent as 0xFF, the fill of the image buffer.
    void startDownload(std::span<const std::uint8_t> image, std::size_t length, const DownloadOptions &options);
    void onByte(std::uint8_t byte);
    void onTick();
    // Ends the exchange with `message` (UTF-8) appended to the log.
    void stopDownload(std::string_view message);

    // The compile log the download appends to, in GBK. The owner may put the
    // compile messages in front before starting.
    std::string &log() { return log_; }
    const std::string &log() const { return log_; }

    int phase() const { return phase_; }
    int pageCount() const { return pageCount_; }
    int currentPage() const { return currentPage_; }
    int retryCount() const { return retryCount_; }
    int tickCount() const { return tickCount_; }
    int progress() const { return progress_; }
    bool running() const { return timerRunning_; }
    bool portOpen() const { return portOpen_; }
    // True after a download that ended with the panel confirming the burn.
    bool succeeded() const { return succeeded_; }

    // The texts that end a download (UTF-8).
    static const char *const kMsgWriteError;
    static const char *const kMsgCompareError;
    static const char *const kMsgBurnError;
    static const char *const kMsgBurnDone;
    static const char *const kMsgTimeout;
    static const char *const kMsgNoPort;
    static const char *const kMsgPortFailed;

private:
    void buildFrame();
    void sendCurrentFrame();
    void processReply();
    void acceptPage(const char *doingWord, int progressAtEnd);
    void setProgress(int position);
    void appendLog(std::string_view utf8);
    void cutLog(std::size_t bytes);

    CDownloadHost &host_;
    DownloadOptions options_;
    Bytes image_; // (pageCount + 1) pages

    int phase_ = Idle;
    int pageCount_ = 0;
    int currentPage_ = 0;
    int retryCount_ = 0;
    int tickCount_ = 0;
    bool replyProcessed_ = false;
    bool receiving_ = false;
    bool timerRunning_ = false;
    bool portOpen_ = false;
    bool succeeded_ = false;

    Bytes sendBuffer_;
    std::array<std::uint8_t, kReadReplyLength> receiveBuffer_{};
    std::size_t receivePosition_ = 0;
    std::size_t expectedLength_ = 0;

    std::string pageCountText_;
    std::string currentPageText_;
    int progressStep_ = 0;
    int progress_ = 0;
    std::string log_;
};

} // namespace grix
