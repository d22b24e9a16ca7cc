// Downloads: the protocol's own cost, and whole downloads of a full image over
// a pseudo-terminal with the line's time emulated at 9600 baud, in both
// pacings, against the wire limit (every frame and reply byte at 10 bits).
// The line runs take minutes each: select them with
//   --benchmark_filter=WireDownload
#include "core/download/DownloadRunner.h"
#include "core/download/PanelLink.h"

#include <benchmark/benchmark.h>

#include <thread>

namespace {

const grix::BurnConstant kKey{1, 2, 3, 4, 5};
// The largest image whose page numbers stay within one byte: 255 pages of
// data, 256 pages on the line.
constexpr std::size_t kFullImage = 32768 - 128;

grix::Bytes fullImage() {
    grix::Bytes image(kFullImage);
    for (std::size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<std::uint8_t>(i * 7 + (i >> 8));
    return image;
}

// Bytes on the line for an image of `length`: N + 1 pages written (135 + 8)
// and read back (7 + 135), and the burn (12 + 8).
double wireLimitSeconds(std::size_t length, int baud) {
    std::size_t pages = (length + 127) / 128 + 1;
    std::size_t bytes = pages * (135 + 8) + pages * (7 + 135) + 12 + 8;
    return static_cast<double>(bytes) * 10.0 / baud;
}

// The protocol and the panel in memory, no line: what the program itself spends.
void BM_ProtocolInMemory(benchmark::State &state) {
    const grix::Bytes image = fullImage();
    struct Host : grix::CDownloadHost {
        grix::CVirtualPanel *panel = nullptr;
        grix::CDownloadProtocol *protocol = nullptr;
        std::vector<grix::Bytes> queue;
        bool openLink() override { return true; }
        void closeLink() override {}
        void sendFrame(std::span<const std::uint8_t> frame) override { queue.emplace_back(frame.begin(), frame.end()); }
    };
    for (auto _ : state) {
        grix::CVirtualPanel panel(kKey);
        Host host;
        grix::CDownloadProtocol protocol(host);
        grix::DownloadOptions options;
        options.burnConstant = kKey;
        options.replyPaced = true;
        protocol.startDownload(image, image.size(), options);
        while (!host.queue.empty()) {
            grix::Bytes frame = std::move(host.queue.back());
            host.queue.pop_back();
            for (std::uint8_t b : frame)
                if (auto reply = panel.onByte(b))
                    for (std::uint8_t r : reply->bytes)
                        protocol.onByte(r);
        }
        if (!protocol.succeeded())
            state.SkipWithError("download failed");
    }
}
BENCHMARK(BM_ProtocolInMemory)->Unit(benchmark::kMillisecond);

// Arg: 0 tick-paced (the default), 1 reply-paced.
void BM_WireDownload(benchmark::State &state) {
    const bool paced = state.range(0) != 0;
    const grix::Bytes image = fullImage();
    const double limit = wireLimitSeconds(image.size(), 9600);
    double seconds = 0;
    for (auto _ : state) {
        auto pty = grix::openPanelPty();
        if (!pty) {
            state.SkipWithError(pty.message().c_str());
            return;
        }
        grix::CVirtualPanel panel(kKey);
        std::atomic_bool stop{false};
        std::thread line([&] {
            grix::CPanelLink link(pty->master, panel, grix::PanelLinkOptions{9600, 10, true});
            (void)link.serve(stop); // the run below reports the outcome
        });
        grix::DownloadRun run;
        run.devicePath = pty->slavePath;
        run.options.burnConstant = kKey;
        run.options.replyPaced = paced;
        auto start = std::chrono::steady_clock::now();
        grix::DownloadOutcome outcome = grix::runDownload(image, image.size(), run);
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        stop = true;
        line.join();
        if (!outcome.succeeded)
            state.SkipWithError("download failed");
        state.SetIterationTime(seconds);
    }
    state.counters["wire_limit_s"] = limit;
    state.counters["seconds"] = seconds;
    state.counters["ratio_to_limit"] = seconds / limit;
}
BENCHMARK(BM_WireDownload)->Arg(0)->Arg(1)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace
