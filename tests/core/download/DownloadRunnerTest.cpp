#include "core/download/DownloadRunner.h"
#include "core/download/PanelLink.h"
#include "core/text/Gbk.h"

#include <gtest/gtest.h>

#include "core/download/SerialPort.h"
#include "support/TempDir.h"

#include <sys/stat.h>
#include <thread>

namespace grix {
namespace {

using namespace std::chrono_literals;

const BurnConstant kKey{0xA1, 0xB2, 0xC3, 0xD4, 0xE5};

Bytes testImage(std::size_t length) {
    Bytes image(length);
    for (std::size_t i = 0; i < length; ++i)
        image[i] = static_cast<std::uint8_t>(i * 13 + 1);
    return image;
}

// A virtual panel serving a pseudo-terminal on its own thread.
struct PanelThread {
    PanelPty pty;
    CVirtualPanel panel;
    std::atomic_bool stop{false};
    std::atomic_int replies{0};
    int stopAfter = -1; // go quiet and close the line after this many replies
    std::thread thread;

    explicit PanelThread(std::vector<PanelFault> faults = {}) : panel(kKey, std::move(faults)) {
        auto opened = openPanelPty();
        EXPECT_TRUE(opened) << opened.message();
        if (opened)
            pty = std::move(*opened);
    }
    void start() {
        thread = std::thread([this] {
            CPanelLink link(pty.master, panel, PanelLinkOptions{9600, 10, false});
            (void)link.serve(stop, [this] { return ++replies != stopAfter; });
            if (stopAfter >= 0) {
                // The device disappears.
                PanelPty gone = std::move(pty);
            }
        });
    }
    ~PanelThread() {
        stop = true;
        if (thread.joinable())
            thread.join();
    }
};

DownloadRun runTo(const std::string &path, std::chrono::milliseconds tick, bool paced = false) {
    DownloadRun run;
    run.devicePath = path;
    run.portNumber = 1;
    run.options.burnConstant = kKey;
    run.options.replyPaced = paced;
    run.tick = tick;
    return run;
}

TEST(DownloadRunner, DownloadsOverALine) {
    for (bool paced : {false, true}) {
        PanelThread panel;
        panel.start();
        Bytes image = testImage(700);
        std::vector<std::string> logs;
        // Ticks short enough for a quick test, long enough that a loaded machine
        // does not run into the resend (a resend in the compare phase that
        // meets the tail of the late reply ends the download, as on a real line).
        DownloadRun run = runTo(panel.pty.slavePath, 20ms, paced);
        run.onLog = [&](const std::string &log) { logs.push_back(gbkToUtf8Lossy(log)); };
        DownloadOutcome out = runDownload(image, image.size(), run);
        EXPECT_TRUE(out.succeeded) << gbkToUtf8Lossy(out.log);
        EXPECT_EQ(out.progress, 1000);
        ASSERT_TRUE(panel.panel.burntImage());
        Bytes expected = image;
        expected.resize(7 * kPageSize, 0xFF);
        EXPECT_EQ(*panel.panel.burntImage(), expected);
        ASSERT_FALSE(logs.empty());
        EXPECT_EQ(logs.back(), gbkToUtf8Lossy(out.log));
    }
}

// A port that is not a port ends the download at once, with the reason; a
// pseudo-terminal is a serial device like any other.
TEST(DownloadRunner, PortThatIsNoPortFailsAtOnceWithTheReason) {
    test::TempDir dir;
    test::spit(dir.file("replies.bin"), std::string(4096, '\0')); // would read as accepted replies
    ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
    PanelThread holder; // its line is held by another port
    CSerialPort other;
    ASSERT_TRUE(other.openPort({}, 3, holder.pty.slavePath, 9600, 'N', 8, 1, kEvRxChar, 16));
    const struct {
        std::string path;
        std::string reason;
    } cases[] = {
        {"/nonexistent/tty", "串口设备/nonexistent/tty不存在,请检查端口设置。"},
        {dir.path(), dir.path() + "不是串口设备,请检查端口设置。"},
        {dir.file("replies.bin"), dir.file("replies.bin") + "不是串口设备,请检查端口设置。"},
        {dir.file("fifo"), dir.file("fifo") + "不是串口设备,请检查端口设置。"},
        {holder.pty.slavePath, "串口设备" + holder.pty.slavePath + "正被其他程序使用,请关闭该程序后再下载。"},
    };
    Bytes image = testImage(300);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        // A tick of a minute: a download that waited for its time-out would not end here.
        DownloadOutcome out = runDownload(image, image.size(), runTo(c.path, 60s));
        EXPECT_FALSE(out.succeeded);
        EXPECT_EQ(gbkToUtf8Lossy(out.log),
                  "\r\n开始下载画面数据,请等待...\r\n数据画面共有4页数据,正在下载第1页...\r\n" + c.reason +
                      "\r\n下载停止!");
    }
    EXPECT_EQ(test::slurp(dir.file("replies.bin")), std::string(4096, '\0')) << "nothing written to a plain file";
}

// A panel that goes away mid-transfer ends the download in words of the
// program, not with a system call's report.
TEST(DownloadRunner, VanishedDeviceEndsTheDownloadInWords) {
    Bytes image = testImage(300);
    {
        PanelThread panel;
        panel.stopAfter = 3;
        panel.start();
        std::vector<std::string> errors;
        // Ticks long enough that the hang-up is seen before the time-out of
        // about a hundred ticks, even on a loaded machine.
        DownloadRun run = runTo(panel.pty.slavePath, 20ms);
        std::string path = panel.pty.slavePath;
        run.onError = [&](const std::string &text) { errors.push_back(text); };
        DownloadOutcome out = runDownload(image, image.size(), run);
        EXPECT_FALSE(out.succeeded);
        EXPECT_TRUE(gbkToUtf8Lossy(out.log).ends_with("\r\n串口设备" + path +
                                                      "的连接已断开,下载停止!\r\n请检查连接后重新下载。"))
            << gbkToUtf8Lossy(out.log);
        EXPECT_NE(gbkToUtf8Lossy(out.log).find("正在下载第"), std::string::npos);
        EXPECT_EQ(gbkToUtf8Lossy(out.log).find("通讯超时"), std::string::npos);
        EXPECT_TRUE(errors.empty()) << errors.front();
    }
}

// Sending the next frame as soon as a reply is in must not take a stray byte
// that came after the reply as the start of the next one: the normal pacing
// lets it pass, and so does --fast.
TEST(DownloadRunner, StrayByteAfterEveryReplyInBothPacings) {
    for (bool paced : {false, true}) {
        SCOPED_TRACE(paced ? "reply-paced" : "tick-paced");
        PanelThread panel({*parsePanelFault("extra@*:1")});
        panel.start();
        Bytes image = testImage(700);
        DownloadOutcome out = runDownload(image, image.size(), runTo(panel.pty.slavePath, 20ms, paced));
        EXPECT_TRUE(out.succeeded) << gbkToUtf8Lossy(out.log);
    }
}

} // namespace
} // namespace grix
