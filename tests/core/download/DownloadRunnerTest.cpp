#include "core/download/DownloadRunner.h"
#include "core/download/PanelLink.h"
#include "core/text/Gbk.h"

#include <gtest/gtest.h>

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
            link.serve(stop, [this] { return ++replies != stopAfter; });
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

TEST(DownloadRunner, NoPortOrVanishedDeviceEndsInTheTimeout) {
    const std::string timeout = "\r\n通讯超时,下载停止!\r\n请检查后尝试重新下载。";
    Bytes image = testImage(300);
    {
        DownloadOutcome out = runDownload(image, image.size(), runTo("/nonexistent/tty", 1ms));
        EXPECT_FALSE(out.succeeded);
        EXPECT_EQ(gbkToUtf8Lossy(out.log),
                  "\r\n开始下载画面数据,请等待...\r\n数据画面共有4页数据,正在下载第1页..." + timeout);
    }
    {
        PanelThread panel;
        panel.stopAfter = 3;
        panel.start();
        std::vector<std::string> errors;
        DownloadRun run = runTo(panel.pty.slavePath, 1ms);
        std::string path = panel.pty.slavePath;
        run.onError = [&](const std::string &text) { errors.push_back(text); };
        DownloadOutcome out = runDownload(image, image.size(), run);
        EXPECT_FALSE(out.succeeded);
        EXPECT_TRUE(gbkToUtf8Lossy(out.log).ends_with(timeout)) << gbkToUtf8Lossy(out.log);
        EXPECT_NE(gbkToUtf8Lossy(out.log).find("正在下载第"), std::string::npos);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].rfind("WARNING:  ReadFile() Failed", 0), 0u);
    }
}

} // namespace
} // namespace grix
