/*
 * Checks the serial download: the frame builders and reply checks, burn-constant text, and whole
 * CDownloadProtocol runs against a CVirtualPanel. FakeHost stands in for the window and records
 * every frame, log snapshot, progress value and open or close. Session::go starts a download,
 * hands each sent frame byte by byte to the panel, and feeds the panel's reply bytes back into the
 * protocol. It then ticks the protocol until it stops. Fault texts parsed by parsePanelFault make
 * the panel reject, corrupt, drop, pad or stay silent on chosen frames, which drives the retry,
 * time-out and failure paths.
 */
#include "core/download/DownloadProtocol.h"
#include "core/download/VirtualPanel.h"
#include "core/text/Gbk.h"

#include <gtest/gtest.h>

#include <deque>

namespace grix {
namespace {

// The panel and the download options both use this one burn constant, so the burn passes unless a
// test gives the panel another key.
const BurnConstant kKey{0x12, 0x34, 0x56, 0x78, 0x9a};

// Records what the protocol asks of its window.
struct FakeHost : CDownloadHost {
    // Returned by openLink; false makes startDownload stop before any frame is sent.
    bool openResult = true;
    // Returned by linkProblem; when set, the port test expects it in the log in place of the
    // default open-failure line.
    std::string problem;
    int opens = 0;
    int closes = 0;
    bool timer = false;
    bool controlsEnabled = true;
    // Every frame ever sent, kept for inspection; pending holds only those Session::deliver has
    // not yet handed to the panel.
    std::vector<Bytes> frames;
    std::deque<Bytes> pending;
    std::vector<int> progress;
    std::vector<std::string> logs;
    // Set by Session; while null, as in the restart test, logChanged records nothing.
    const CDownloadProtocol *protocol = nullptr;

    bool openLink() override {
        ++opens;
        return openResult;
    }
    std::string linkProblem() const override { return problem; }
    void closeLink() override { ++closes; }
    void sendFrame(std::span<const std::uint8_t> frame) override {
        frames.emplace_back(frame.begin(), frame.end());
        pending.emplace_back(frame.begin(), frame.end());
    }
    void setTimerRunning(bool running) override { timer = running; }
    void setControlsEnabled(bool enabled) override { controlsEnabled = enabled; }
    // Each change stores a UTF-8 snapshot of the whole log, which the page-counting test scans.
    void logChanged() override {
        if (protocol)
            logs.push_back(gbkToUtf8Lossy(protocol->log()));
    }
    void progressChanged(int position) override { progress.push_back(position); }
};

// Byte i is i*7+3 modulo 256, so bytes 128 apart differ by 128 and a page landing in the wrong
// place shows in the comparison.
Bytes testImage(std::size_t length) {
    Bytes image(length);
    for (std::size_t i = 0; i < length; ++i)
        image[i] = static_cast<std::uint8_t>(i * 7 + 3);
    return image;
}

// The panel's expected content: the image, then 0xFF up to a whole number of pages.
Bytes padded(Bytes image, std::size_t pages) {
    image.resize(pages * kPageSize, 0xFF);
    return image;
}

struct Session {
    FakeHost host;
    // Members are built in declaration order, so host exists before protocol binds to it.
    CDownloadProtocol protocol{host};
    CVirtualPanel panel;
    int ticks = 0;

    explicit Session(std::vector<PanelFault> faults = {}, BurnConstant panelKey = kKey)
        : panel(panelKey, std::move(faults)) {
        // Lets FakeHost read the protocol's log whenever it changes.
        host.protocol = &protocol;
    }

    // Frames reach the panel at once and its replies come straight back;
    // then one timer tick, until the download ends or `maxTicks` passed.
    void go(const Bytes &image, bool replyPaced = false, int maxTicks = 100000) {
        DownloadOptions options;
        options.burnConstant = kKey;
        options.replyPaced = replyPaced;
        protocol.startDownload(image, image.size(), options);
        // startDownload sends the first frame itself, so it is delivered before any tick.
        deliver();
        while (protocol.running() && ticks < maxTicks) {
            protocol.onTick();
            ++ticks;
            deliver();
        }
    }
    void deliver() {
        while (!host.pending.empty()) {
            // The frame is copied before popping. A reply can make the protocol send its next
            // frame at once, and that frame joins pending and goes out in this same loop, which is
            // how a reply-paced download finishes without ticks.
            Bytes frame = host.pending.front();
            host.pending.pop_front();
            // The panel answers only once it has a complete frame, and its reply goes back to the
            // protocol byte by byte as well.
            for (std::uint8_t b : frame)
                if (auto reply = panel.onByte(b))
                    for (std::uint8_t r : reply->bytes)
                        protocol.onByte(r);
        }
    }
    std::string log() const { return gbkToUtf8Lossy(protocol.log()); }
};

// A text that does not parse fails the test with its message; the others are still used.
std::vector<PanelFault> faults(const std::vector<const char *> &texts) {
    std::vector<PanelFault> out;
    for (const char *t : texts) {
        auto f = parsePanelFault(t);
        EXPECT_TRUE(f) << f.message();
        if (f)
            out.push_back(*f);
    }
    return out;
}

TEST(DownloadFrames, BytesOnTheWire) {
    // The checksum is the low byte of the sum from the third byte up to the one before it: 0x03 +
    // 0x80 + 0x03 = 0x86. For the burn frame, 0x08 through 0x9a sum to 0x27B, giving 0x7B. Every
    // frame ends in 0x03.
    EXPECT_EQ(readPageFrame(3), (Bytes{0x05, 0x02, 0x03, 0x80, 0x03, 0x86, 0x03}));
    EXPECT_EQ(burnFrame(4, kKey), (Bytes{0x05, 0x02, 0x08, 0xC1, 0x04, 0x12, 0x34, 0x56, 0x78, 0x9a, 0x7B, 0x03}));
    // Page numbers go out as their low byte.
    EXPECT_EQ(readPageFrame(256)[4], 0x00);
    Bytes data(kPageSize, 0x01);
    Bytes write = writePageFrame(2, data);
    ASSERT_EQ(write.size(), kWriteFrameLength);
    EXPECT_EQ(write[2], 0x83);
    EXPECT_EQ(write[3], 0x40);
    EXPECT_EQ(write[4], 0x02);
    // A page holds 128 bytes here, all 0x01, so the sum is 0x83 + 0x40 + 2 + 128.
    EXPECT_EQ(write[133], static_cast<std::uint8_t>(0x83 + 0x40 + 2 + 128));
    EXPECT_EQ(write[134], 0x03);
}

TEST(DownloadFrames, ReplyChecks) {
    struct Case {
        Bytes reply;
        bool accepted;
    } cases[] = {
        {{0, 0, 0x83, 0x40, 0x05, 0x00, 0xC8, 0}, true},
        {{0xAA, 0xBB, 0x83, 0x40, 0x05, 0x00, 0xC8, 0xCC}, true}, // bytes 0, 1 and 7 are not checked
        {{0, 0, 0x83, 0x40, 0x05, 0x01, 0xC9, 0}, false},         // right checksum, status 1
        {{0, 0, 0x83, 0x40, 0x05, 0x00, 0xC9, 0}, false},         // wrong checksum
        {{0, 0, 0x83, 0x40, 0x05, 0x00, 0xC8}, false},            // short
    };
    for (const auto &c : cases)
        EXPECT_EQ(statusReplyAccepted(c.reply), c.accepted) << ::testing::PrintToString(c.reply);

    Bytes page = testImage(kPageSize);
    // The reply the panel would give for page 7 holding this data.
    Bytes good = readReply(7, page);
    EXPECT_TRUE(readReplyAccepted(good, 7, page));
    EXPECT_FALSE(readReplyAccepted(good, 8, page)); // the checksum counts the page number
    Bytes wrongData = good;
    wrongData[5 + 40] ^= 0x10;
    wrongData[133] += 0x10; // a matching checksum does not save a wrong byte
    EXPECT_FALSE(readReplyAccepted(wrongData, 7, page));
    Bytes wrongSum = good;
    wrongSum[133] ^= 1;
    EXPECT_FALSE(readReplyAccepted(wrongSum, 7, page));
}

TEST(DownloadFrames, BurnConstantText) {
    // Ten hex digits are parsed in either case and formatted back in lower case; empty, shorter,
    // longer and non-hex texts are refused.
    auto parsed = parseBurnConstant("123456789A");
    ASSERT_TRUE(parsed);
    EXPECT_EQ(*parsed, kKey);
    EXPECT_EQ(formatBurnConstant(*parsed), "123456789a");
    for (const char *bad : {"", "12345", "123456789", "123456789ab", "12345678xz"})
        EXPECT_FALSE(parseBurnConstant(bad)) << bad;
}

TEST(DownloadProtocol, CleanDownloadSendsPagesZeroToNAndBurns) {
    struct Case {
        std::size_t length;
        int pages; // N + 1
    } cases[] = {{300, 4}, {128, 2}, {129, 3}, {0, 2}, {1, 2}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.length);
        Session run;
        Bytes image = testImage(c.length);
        run.go(image);
        ASSERT_TRUE(run.protocol.succeeded()) << run.log();
        EXPECT_EQ(run.protocol.pageCount(), c.pages - 1);
        // N+1 write frames, then N+1 read frames, then one burn frame carrying the page total.
        ASSERT_EQ(run.host.frames.size(), static_cast<std::size_t>(2 * c.pages + 1));
        for (int k = 0; k < c.pages; ++k) {
            // Byte 4 of each frame carries the page number.
            EXPECT_EQ(run.host.frames[static_cast<std::size_t>(k)][4], k);
            EXPECT_EQ(run.host.frames[static_cast<std::size_t>(c.pages + k)], readPageFrame(k));
        }
        EXPECT_EQ(run.host.frames.back(), burnFrame(c.pages, kKey));
        ASSERT_TRUE(run.panel.burntImage());
        // The panel holds the image from page 0 on, filled with 0xFF to the end of the last page.
        EXPECT_EQ(*run.panel.burntImage(), padded(image, static_cast<std::size_t>(c.pages)));
        EXPECT_NE(run.log().find("数据画面共有" + std::to_string(c.pages) + "页数据"), std::string::npos);
        EXPECT_EQ(run.host.opens, 1);
        EXPECT_EQ(run.host.closes, 1);
        EXPECT_FALSE(run.host.timer);
        EXPECT_TRUE(run.host.controlsEnabled);
        EXPECT_EQ(run.protocol.progress(), 1000);
    }
}

TEST(DownloadProtocol, LogReadsAsTheSequenceAfterACleanDownload) {
    Session run;
    run.go(testImage(300));
    EXPECT_EQ(run.log(), "\r\n开始下载画面数据,请等待...\r\n"
                         "数据画面共有4页数据,下载完成!\r\n"
                         "与上位机比较画面数据...\r\n"
                         "比较完成!\r\n"
                         "校验画面数据成功,开始固化...\r\n"
                         "画面数据固化成功!");
}

// The page number in the log is replaced in place, across the change from
// one digit to two, in both phases.
TEST(DownloadProtocol, LogCountsPagesInPlace) {
    Session run;
    // Text already in the log stays in front of the download's own lines.
    run.protocol.log() = gbk("编译完成。\r\n");
    run.go(testImage(11 * kPageSize)); // N = 11, 12 pages
    ASSERT_TRUE(run.protocol.succeeded());
    std::vector<std::string> writing, comparing;
    for (const auto &log : run.host.logs) {
        EXPECT_EQ(log.rfind("编译完成。\r\n\r\n开始下载画面数据,请等待...\r\n数据画面共有12页数据,", 0), 0u) << log;
        std::size_t w = log.rfind("正在下载第");
        // Counts only write snapshots taken before the write phase reports that it has finished.
        if (w != std::string::npos && log.find("下载完成") == std::string::npos)
            writing.push_back(log.substr(w));
        std::size_t c = log.rfind("正在比较第");
        if (c != std::string::npos)
            comparing.push_back(log.substr(c));
    }
    // One snapshot per page in each phase. Each ends with just the current page number, so the
    // number is replaced rather than appended, also when 9 becomes 10.
    ASSERT_EQ(writing.size(), 12u);
    ASSERT_EQ(comparing.size(), 12u);
    for (int k = 1; k <= 12; ++k) {
        EXPECT_EQ(writing[static_cast<std::size_t>(k - 1)], "正在下载第" + std::to_string(k) + "页...");
        EXPECT_EQ(comparing[static_cast<std::size_t>(k - 1)], "正在比较第" + std::to_string(k) + "页...");
    }
}

TEST(DownloadProtocol, ProgressStepsThenJumpsAtPhaseEnds) {
    Session run;
    run.go(testImage(300)); // N = 3, step 150
    // Writes climb by 150 to 450, which is reported again at the phase end; comparing climbs to
    // 900, again reported twice, and the burn ends at 1000.
    EXPECT_EQ(run.host.progress, (std::vector<int>{0, 150, 300, 450, 450, 600, 750, 900, 900, 1000}));
}

TEST(DownloadProtocol, WriteRejections) {
    struct Case {
        std::vector<const char *> faults;
        bool succeeded;
        int retries;
    } cases[] = {
        {{"reject@w1", "reject@w2", "reject@w3"}, true, 3},               // three in a row, same page
        {{"reject@w1", "reject@w4", "checksum@w6"}, true, 3},             // spread over pages; a bad checksum counts
        {{"reject@w2", "reject@w4", "reject@w6", "reject@w7"}, false, 4}, // the fourth ends it, not per page
    };
    // Retries are counted over the whole download, not per page. In the third case, w1 writes page
    // 0, w2 rejects page 1 and w3 resends it, w4 rejects page 2 and w5 resends it, w6 rejects page
    // 3, and w7 rejects it again. That fourth rejection ends the run after seven frames.
    for (const auto &c : cases) {
        Session run(faults(c.faults));
        run.go(testImage(300));
        EXPECT_EQ(run.protocol.succeeded(), c.succeeded) << run.log();
        EXPECT_EQ(run.protocol.retryCount(), c.retries);
        if (!c.succeeded) {
            EXPECT_TRUE(run.log().ends_with("\r\n下载错误!请重新尝试!")) << run.log();
            EXPECT_EQ(run.host.frames.size(), 7u); // nothing after the fourth rejected frame
            EXPECT_EQ(run.host.closes, 1);
        }
    }
    // A rejected page goes out again, unchanged.
    Session run(faults({"reject@w2"}));
    run.go(testImage(300));
    // Frames 1 and 2 are both page 1: the first was rejected and the second resends it.
    EXPECT_EQ(run.host.frames[1], run.host.frames[2]);
    EXPECT_EQ(run.host.frames[1][4], 1);
}

TEST(DownloadProtocol, CompareAndBurnFailuresStopAtOnce) {
    struct Case {
        std::vector<const char *> faults;
        BurnConstant panelKey;
        const char *message;
        std::size_t frames;
    } cases[] = {
        {{"readback@r2"}, kKey, "\r\n比较画面数据错误!请重新尝试!", 4 + 2},
        {{"checksum@r1"}, kKey, "\r\n比较画面数据错误!请重新尝试!", 4 + 1},
        {{}, BurnConstant{1, 2, 3, 4, 5}, "\r\n画面数据固化错误!请重新下载!", 9},
        {{"reject@b1"}, kKey, "\r\n画面数据固化错误!请重新下载!", 9},
    };
    // A failed read stops after four writes and that read. A wrong panel key or a rejected burn
    // still sends all nine frames before failing.
    for (const auto &c : cases) {
        Session run(faults(c.faults), c.panelKey);
        run.go(testImage(300));
        EXPECT_FALSE(run.protocol.succeeded());
        EXPECT_TRUE(run.log().ends_with(c.message)) << run.log();
        EXPECT_EQ(run.host.frames.size(), c.frames);
        // Nothing is burnt after a failed comparison or burn.
        EXPECT_FALSE(run.panel.burntImage());
        EXPECT_EQ(run.host.closes, 1);
        EXPECT_FALSE(run.host.timer);
    }
}

TEST(DownloadProtocol, SilenceResendsEveryTenTicksAndTimesOutAfter101) {
    for (bool paced : {false, true}) {
        // From the second read frame on, the panel never answers.
        Session run(faults({"silence@r2+"}));
        run.go(testImage(300), paced);
        EXPECT_FALSE(run.protocol.succeeded());
        EXPECT_TRUE(run.log().ends_with("\r\n通讯超时,下载停止!\r\n请检查后尝试重新下载。")) << run.log();
        // 4 writes, read 1, read 2 and ten resends of read 2.
        ASSERT_EQ(run.host.frames.size(), 4u + 2u + 10u);
        for (std::size_t i = 6; i < run.host.frames.size(); ++i)
            EXPECT_EQ(run.host.frames[i], readPageFrame(1));
        // Read 2 is resent every ten ticks, ten times in all, and the run gives up at tick 101,
        // with either pacing.
        EXPECT_EQ(run.protocol.tickCount(), 101);
        EXPECT_EQ(run.host.closes, 1);
        EXPECT_FALSE(run.host.timer);
    }
}

// Nobody can answer on a port that did not open: the download stops at once
// instead of running 15 s into the time-out.
TEST(DownloadProtocol, PortThatDoesNotOpenStopsAtOnceWithoutClosing) {
    Session run;
    run.host.openResult = false;
    DownloadOptions options;
    options.burnConstant = kKey;
    Bytes image = testImage(300);
    run.protocol.startDownload(image, image.size(), options);
    EXPECT_EQ(run.log(), "\r\n开始下载画面数据,请等待...\r\n数据画面共有4页数据,正在下载第1页...\r\n"
                         "无法打开串口。\r\n下载停止!");
    EXPECT_FALSE(run.protocol.portOpen());
    EXPECT_FALSE(run.protocol.running());
    EXPECT_FALSE(run.protocol.succeeded());
    EXPECT_TRUE(run.host.frames.empty()) << "no frame goes to a port that is not open";
    EXPECT_FALSE(run.host.timer);
    EXPECT_TRUE(run.host.controlsEnabled);
    // The port was never opened, so it is not closed either.
    EXPECT_EQ(run.host.closes, 0);
}

TEST(DownloadProtocol, WhyThePortDidNotOpenGoesIntoTheLog) {
    Session run;
    run.host.openResult = false;
    run.host.problem = "\r\n无权打开串口设备/dev/ttyS0。\r\n";
    DownloadOptions options;
    options.burnConstant = kKey;
    Bytes image = testImage(300);
    run.protocol.startDownload(image, image.size(), options);
    EXPECT_EQ(run.log(), "\r\n开始下载画面数据,请等待...\r\n数据画面共有4页数据,正在下载第1页...\r\n"
                         "无权打开串口设备/dev/ttyS0。\r\n下载停止!");
    // The last log snapshot handed to the host already holds the full failure text.
    EXPECT_EQ(run.host.logs.back(), run.log()) << "the dialog is told at once";
    EXPECT_FALSE(run.protocol.running());
}

TEST(DownloadProtocol, LateAndDroppedBytes) {
    // Bytes after a complete reply and before the next frame are ignored;
    // a short reply is healed by the resend ten ticks later.
    Session run(faults({"extra@w1:3", "extra@r2", "drop@w2"}));
    run.go(testImage(300));
    EXPECT_TRUE(run.protocol.succeeded()) << run.log();
    // Resending after a short reply is not counted as a retry; the nine usual frames gain one
    // resend of page 1.
    EXPECT_EQ(run.protocol.retryCount(), 0);
    EXPECT_EQ(run.host.frames.size(), 9u + 1u);
    EXPECT_EQ(run.host.frames[1], run.host.frames[2]);

    // After the download has ended, nothing is collected any more.
    Session done;
    // Ten bytes make two pages, hence five frames: two writes, two reads and the burn.
    done.go(testImage(10));
    std::string log = done.protocol.log();
    for (int i = 0; i < 300; ++i)
        done.protocol.onByte(0);
    done.protocol.onTick();
    EXPECT_EQ(done.protocol.log(), log);
    EXPECT_EQ(done.host.frames.size(), 5u);
}

TEST(DownloadProtocol, ReplyPacedNeedsNoTicksWhenThePanelAnswers) {
    Session run;
    run.go(testImage(1000), /*replyPaced=*/true);
    EXPECT_TRUE(run.protocol.succeeded());
    // 1000 bytes make N = 8 and nine pages. Each reply sends the next frame at once, so no tick is
    // needed.
    EXPECT_EQ(run.ticks, 0);
    EXPECT_EQ(*run.panel.burntImage(), padded(testImage(1000), 9));

    // Tick pacing sends one frame per tick.
    Session ticked;
    ticked.go(testImage(1000));
    EXPECT_TRUE(ticked.protocol.succeeded());
    // The first frame goes out at start, and each of the other 18 (eight writes, nine reads and
    // the burn) waits for its own tick.
    EXPECT_EQ(ticked.ticks, 2 * 9);
}

TEST(DownloadProtocol, FullBufferSendsTheFillPastItsEnd) {
    // 32 768 bytes: page 256 lies past the buffer and goes out as 0xFF.
    Session run;
    Bytes image = testImage(32768);
    DownloadOptions options;
    options.burnConstant = kKey;
    run.protocol.startDownload(image, image.size(), options);
    for (int i = 0; i < 256; ++i) {
        // An accepted write reply followed by a tick sends the next page, so 256 rounds send pages
        // 1 to 256.
        for (std::uint8_t b : statusReply(kCmdWrite, kSubWrite, 0, 0))
            run.protocol.onByte(b);
        run.protocol.onTick();
    }
    Bytes last = run.host.frames.back();
    EXPECT_EQ(last[4], 0x00);
    // Page 256 starts at byte 32 768, past the image, so its data is all 0xFF and its page byte is
    // the low byte 0x00.
    EXPECT_TRUE(std::all_of(last.begin() + 5, last.begin() + 133, [](std::uint8_t b) { return b == 0xFF; }));
}

TEST(DownloadProtocol, RestartWhilePortOpenClosesItFirst) {
    FakeHost host;
    CDownloadProtocol protocol(host);
    Bytes image = testImage(10);
    protocol.startDownload(image, image.size(), {});
    protocol.startDownload(image, image.size(), {});
    // The second start closes the open port before opening it again.
    EXPECT_EQ(host.opens, 2);
    EXPECT_EQ(host.closes, 1);
    EXPECT_TRUE(protocol.portOpen());
}

TEST(VirtualPanel, ParsesFaults) {
    // Read as kind, "@", frame kind and ordinal, "+" for that frame and all later ones, then ":"
    // and an argument.
    auto f = parsePanelFault("delay@r3+:400");
    ASSERT_TRUE(f);
    EXPECT_EQ(f->kind, PanelFault::Kind::Delay);
    EXPECT_EQ(f->frameKind, 'r');
    EXPECT_EQ(f->ordinal, 3);
    EXPECT_TRUE(f->andLater);
    EXPECT_EQ(f->argument, 400);
    // "*" parses to ordinal 0, and the argument defaults to 1 when none is given.
    auto all = parsePanelFault("drop@*");
    ASSERT_TRUE(all);
    EXPECT_EQ(all->ordinal, 0);
    EXPECT_EQ(all->argument, 1);
    for (const char *bad : {"reject", "boom@1", "reject@0", "reject@x1", "reject@w", "delay@1:abc", "reject@-1"})
        EXPECT_FALSE(parsePanelFault(bad)) << bad;
}

TEST(VirtualPanel, ResynchronisesOnGarbage) {
    CVirtualPanel panel(kKey);
    // None of these bytes completes a valid frame, so none gets a reply.
    Bytes noise{0x00, 0x05, 0x05, 0x01, 0x05, 0x02, 0x77, 0x13};
    for (std::uint8_t b : noise)
        EXPECT_FALSE(panel.onByte(b));
    Bytes frame = readPageFrame(0);
    frame[5] ^= 1; // bad checksum: no reply
    for (std::uint8_t b : frame)
        EXPECT_FALSE(panel.onByte(b));
    std::optional<CVirtualPanel::Reply> reply;
    for (std::uint8_t b : readPageFrame(0))
        reply = panel.onByte(b);
    ASSERT_TRUE(reply);
    // Nothing has been written yet, so page 0 reads back as all 0xFF.
    EXPECT_TRUE(readReplyAccepted(reply->bytes, 0, Bytes(kPageSize, 0xFF)));
    EXPECT_EQ(panel.badFrames(), 2);
}

} // namespace
} // namespace grix
