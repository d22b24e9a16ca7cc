/*
 * Downloads a compiled image to the panel in three phases. It writes every page, reads each one
 * back and compares it with the image, then sends one burn frame. startDownload pads the image,
 * opens the link and sends the first frame. Reply bytes arrive through onByte, and onTick drives
 * resends and the time-out, and also the next frame unless replies pace the exchange. The phase,
 * the page number, the receive buffer and the GBK log are shared by every step. The log's trailing
 * "page N..." text is cut and rewritten in place as pages advance, and stopDownload ends every
 * path.
 */
#include "core/download/DownloadProtocol.h"

#include "core/text/Gbk.h"

#include <algorithm>

namespace grix {

const char *const CDownloadProtocol::kMsgWriteError = "\r\n下载错误!请重新尝试!";
const char *const CDownloadProtocol::kMsgCompareError = "\r\n比较画面数据错误!请重新尝试!";
const char *const CDownloadProtocol::kMsgBurnError = "\r\n画面数据固化错误!请重新下载!";
const char *const CDownloadProtocol::kMsgBurnDone = "\r\n画面数据固化成功!";
const char *const CDownloadProtocol::kMsgTimeout = "\r\n通讯超时,下载停止!\r\n请检查后尝试重新下载。";
const char *const CDownloadProtocol::kMsgNoPort = "\r\n无法打开串口。\r\n";
const char *const CDownloadProtocol::kMsgPortFailed = "下载停止!";

namespace {

// "页..." in GBK: one double-byte character and three dots.
constexpr std::size_t kPageWordBytes = 5;
// "正在下载第" / "正在比较第": five double-byte characters.
constexpr std::size_t kDoingWordBytes = 10;

} // namespace

void CDownloadProtocol::startDownload(std::span<const std::uint8_t> image, std::size_t length,
                                      const DownloadOptions &options) {
    options_ = options;
    // Rounds up, with at least one page: a length of 3*kPageSize+1 gives 4. Pages 0 through
    // pageCount_ are sent, one more than this count, which is why the log and the burn frame use
    // pageCount_+1.
    pageCount_ = std::max<int>(1, static_cast<int>((length + kPageSize - 1) / kPageSize));
    // Pages 0...N go out; whatever lies past the caller's buffer is the 0xFF fill.
    image_.assign(static_cast<std::size_t>(pageCount_ + 1) * kPageSize, 0xFF);
    // Copies no more than either buffer holds.
    std::copy_n(image.begin(), std::min(image.size(), image_.size()), image_.begin());

    setProgress(0);
    // Writing spreads 450 progress units over the page confirmations, rounded down; with 4 each
    // step is 112, and the last write confirmation sets 450 exactly.
    progressStep_ = 450 / pageCount_;
    phase_ = Write;
    currentPage_ = 0;
    retryCount_ = 0;
    tickCount_ = 0;
    replyProcessed_ = false;
    succeeded_ = false;
    pageCountText_ = std::to_string(pageCount_ + 1);
    currentPageText_ = "1";

    appendLog("\r\n开始下载画面数据,请等待...\r\n");
    appendLog("数据画面共有" + pageCountText_ + "页数据,正在下载第1页...");
    host_.logChanged();

    if (portOpen_) {
        host_.closeLink();
        portOpen_ = false;
    }
    portOpen_ = host_.openLink();
    if (!portOpen_) {
        // Nobody would answer: stop at once, with the reason, instead of
        // waiting for the time-out.
        const std::string problem = host_.linkProblem();
        appendLog(problem.empty() ? std::string(kMsgNoPort) : problem);
        stopDownload(kMsgPortFailed);
        return;
    }

    // The first frame is sent before the timer starts, so the first tick already counts toward a
    // resend.
    buildFrame();
    sendCurrentFrame();
    timerRunning_ = true;
    host_.setTimerRunning(true);
    host_.setControlsEnabled(false);
}

// Clears the receive buffer, then picks the frame and the reply length for the current phase. Any
// other phase gets length 0, so onByte ignores every byte.
void CDownloadProtocol::buildFrame() {
    receiveBuffer_.fill(0);
    switch (phase_) {
    case Write:
        sendBuffer_ = writePageFrame(
            currentPage_, std::span(image_).subspan(static_cast<std::size_t>(currentPage_) * kPageSize, kPageSize));
        expectedLength_ = kStatusReplyLength;
        break;
    case Compare:
        sendBuffer_ = readPageFrame(currentPage_);
        expectedLength_ = kReadReplyLength;
        break;
    case Burn:
        sendBuffer_ = burnFrame(pageCount_ + 1, options_.burnConstant);
        expectedLength_ = kStatusReplyLength;
        break;
    default:
        sendBuffer_.clear();
        expectedLength_ = 0;
        break;
    }
}

void CDownloadProtocol::sendCurrentFrame() {
    // Resets the position so the reply fills the buffer from its start, even after a resend.
    receivePosition_ = 0;
    receiving_ = true;
    host_.sendFrame(sendBuffer_);
}

void CDownloadProtocol::onByte(std::uint8_t byte) {
    // Bytes that arrive while no reply is awaited, or after a stop, are dropped.
    if (!receiving_ || expectedLength_ == 0)
        return;
    receiveBuffer_[receivePosition_++] = byte;
    if (receivePosition_ < expectedLength_)
        return;
    receivePosition_ = 0;
    processReply();
    // Without reply pacing, this flag has the next tick send the next frame.
    replyProcessed_ = true;
    receiving_ = false;
    // With reply pacing, the next frame goes out at once; checking timerRunning_ keeps a download
    // that processReply just stopped from sending. After a rejected write the page number is
    // unchanged, so this resends the same page.
    if (options_.replyPaced && timerRunning_) {
        buildFrame();
        sendCurrentFrame();
        replyProcessed_ = false;
        tickCount_ = 0;
    }
}

void CDownloadProtocol::processReply() {
    std::span<const std::uint8_t> reply(receiveBuffer_.data(), expectedLength_);
    switch (phase_) {
    case Write:
        if (!statusReplyAccepted(reply)) {
            // retryCount_ is reset only by startDownload, so rejections add up across all pages,
            // and the fourth one stops the download.
            if (++retryCount_ >= 4)
                stopDownload(kMsgWriteError);
            break;
        }
        acceptPage("下载完成!\r\n与上位机比较画面数据...\r\n正在比较第1页...", 450);
        break;
    case Compare:
        // A compare mismatch stops the download at once, with no retry.
        if (!readReplyAccepted(
                reply, currentPage_,
                std::span(image_).subspan(static_cast<std::size_t>(currentPage_) * kPageSize, kPageSize))) {
            stopDownload(kMsgCompareError);
            break;
        }
        acceptPage("比较完成!\r\n校验画面数据成功,开始固化...", 900);
        break;
    case Burn:
        if (!statusReplyAccepted(reply)) {
            stopDownload(kMsgBurnError);
            break;
        }
        // Set before stopping, so it already holds when the stop runs.
        succeeded_ = true;
        stopDownload(kMsgBurnDone);
        setProgress(kProgressMax);
        break;
    default:
        break;
    }
    host_.logChanged();
}

// A page was confirmed: either the next page number replaces the last one in
// the log, or the phase is complete and its "正在...第N页..." gives way to
// `phaseDone`.
void CDownloadProtocol::acceptPage(const char *phaseDone, int progressAtEnd) {
    currentPage_ += 1;
    // Confirming the last page, number pageCount_, ends the phase: writing moves on to comparing
    // from page 0, and comparing moves on to burning.
    if (currentPage_ == pageCount_ + 1) {
        setProgress(progressAtEnd);
        // Removes "正在...第N页..." (10 bytes, the page number, then 5 bytes): with page text "12"
        // that is 17 bytes.
        cutLog(kDoingWordBytes + currentPageText_.size() + kPageWordBytes);
        appendLog(phaseDone);
        if (phase_ == Write) {
            phase_ = Compare;
            currentPage_ = 0;
            currentPageText_ = "1";
        } else {
            phase_ = Burn;
            currentPage_ = pageCount_ + 1;
        }
        // A new phase starts its time-out count from zero.
        tickCount_ = 0;
        return;
    }
    setProgress(progress_ + progressStep_);
    // Replaces only "N页..." in the log: "3页..." (6 bytes) gives way to "4页...", since pages are
    // shown counting from 1.
    cutLog(currentPageText_.size() + kPageWordBytes);
    currentPageText_ = std::to_string(currentPage_ + 1);
    appendLog(currentPageText_ + "页...");
}

// Counts ticks without a confirmed reply. The counter keeps running through resends, so the
// time-out measures from the last reply, not from the last send.
void CDownloadProtocol::onTick() {
    if (!timerRunning_)
        return;
    if (replyProcessed_) {
        buildFrame();
        sendCurrentFrame();
        replyProcessed_ = false;
        tickCount_ = 0;
        return;
    }
    tickCount_ += 1;
    if (tickCount_ % kResendTicks == 0) {
        buildFrame();
        sendCurrentFrame();
    }
    if (tickCount_ > kTimeoutTicks)
        stopDownload(kMsgTimeout);
}

// Logs the message and closes the link, and the timer stops whatever phase is running.
void CDownloadProtocol::stopDownload(std::string_view message) {
    appendLog(message);
    // Bytes that still trickle in belong to no frame any more.
    receiving_ = false;
    host_.logChanged();
    timerRunning_ = false;
    host_.setTimerRunning(false);
    host_.setControlsEnabled(true);
    if (portOpen_) {
        host_.closeLink();
        portOpen_ = false;
    }
}

void CDownloadProtocol::setProgress(int position) {
    progress_ = position;
    host_.progressChanged(position);
}

void CDownloadProtocol::appendLog(std::string_view utf8) { log_ += gbk(utf8); }

// Clamped, so cutting more bytes than the log holds just empties it.
void CDownloadProtocol::cutLog(std::size_t bytes) { log_.resize(log_.size() - std::min(bytes, log_.size())); }

} // namespace grix
