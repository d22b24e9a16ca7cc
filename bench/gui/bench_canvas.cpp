// Composing one canvas frame: a 256 x 256-dot picture at scale 2.25 with 255
// organs of all seven types, bitmaps present.
#include "core/libraries/Activation.h"
#include "core/model/Extents.h"
#include "core/model/Organs.h"
#include "core/text/Gbk.h"
#include "gui/CanvasPainter.h"

#include <QApplication>

#include <benchmark/benchmark.h>

namespace {

grix::Bitmap checkerBitmap(const std::string &name, int w, int h) {
    grix::Bitmap b;
    b.name = name;
    b.width = w;
    b.height = h;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            b.dots.push_back(static_cast<std::uint8_t>((x + y) % 2));
    return b;
}

struct Picture {
    grix::CProject p;
    grix::BitmapList bitmaps;
    Picture() {
        using namespace grix;
        p.initialise();
        p.screen.scale = 2.25f;
        p.screen.minSpacing = 4;
        p.screen.canvasWidth = dotsToPixels(256, 2.25f);
        p.screen.canvasHeight = dotsToPixels(256, 2.25f);
        p.screen.keyCount = 1;
        p.screen.keyStyle[0] = 3;
        p.organCount = 0;
        for (int i = 0; i < kMaxOrgans; ++i) {
            const auto type = static_cast<OrganType>(i % 7);
            std::string r = makeOrganRecord(p, type, (i * 37) % 224, (i * 11) % 232);
            setSelected(r, i % 5 == 0);
            if (type == OrganType::StaticInfo)
                setStaticText(r, gbk(i % 2 ? "温度<i>U0001</i>PV" : "压力值"));
            if (type == OrganType::DynamicInfo)
                setStateText(r, 0, gbk("运行中"));
            if (type == OrganType::BarGraph || type == OrganType::TrendGraph) {
                setField(r, graph::width, 32);
                setField(r, graph::height, 24);
            }
            for (const std::string &name : organBitmapNames(r, p.screen))
                if (bitmaps.find(name) < 0)
                    bitmaps.add(checkerBitmap(name, 16, 16));
            p.current()[static_cast<std::size_t>(++p.organCount)] = r;
        }
        bitmaps.add(checkerBitmap("U0001", 12, 12));
    }
    // Moves organs first..last (1-based) by one grid step to the right and back.
    void move(int first, int last, int frame) {
        const int step = frame % 2 == 0 ? 4 : -4;
        for (int i = first; i <= last; ++i) {
            std::string &r = p.current()[static_cast<std::size_t>(i)];
            grix::setField(r, grix::organ::x, grix::getField(r, grix::organ::x) + step);
        }
    }
};

// Composes frames of the picture; `change` runs before each, with the
// frame's number.
template <typename Change> void composeFrames(benchmark::State &state, Change change, bool cached = true) {
    Picture pic;
    grix::gui::CanvasState canvas;
    QImage image;
    int frame = 0;
    for (auto _ : state) {
        change(pic, frame++);
        if (cached)
            grix::gui::composeFrame(image, pic.p, pic.bitmaps, canvas);
        else
            grix::gui::composeFrameUncached(image, pic.p, pic.bitmaps, canvas);
        benchmark::DoNotOptimize(image.constBits());
    }
}

// A repaint with nothing changed but the overlays (the rubber band of a
// selection drag): the organs and the grid are kept.
void BM_ComposeFrame(benchmark::State &state) {
    composeFrames(state, [](Picture &, int) {});
}
BENCHMARK(BM_ComposeFrame)->Unit(benchmark::kMillisecond);

// A drag of one organ: only where it was and where it is are repainted.
void BM_ComposeFrameMoveOne(benchmark::State &state) {
    composeFrames(state, [](Picture &pic, int frame) { pic.move(128, 128, frame); });
}
BENCHMARK(BM_ComposeFrameMoveOne)->Unit(benchmark::kMillisecond);

// A drag of all 255 organs: every organ's kept drawing is placed anew.
void BM_ComposeFrameMoveAll(benchmark::State &state) {
    composeFrames(state, [](Picture &pic, int frame) { pic.move(1, grix::kMaxOrgans, frame); });
}
BENCHMARK(BM_ComposeFrameMoveAll)->Unit(benchmark::kMillisecond);

// The first frame of a picture: every organ drawn from nothing.
void BM_ComposeFrameCold(benchmark::State &state) {
    composeFrames(state, [](Picture &, int) { grix::gui::clearCanvasCache(); });
}
BENCHMARK(BM_ComposeFrameCold)->Unit(benchmark::kMillisecond);

// Every organ drawn straight into the frame, as before any caching.
void BM_ComposeFrameUncached(benchmark::State &state) {
    composeFrames(
        state, [](Picture &, int) {}, false);
}
BENCHMARK(BM_ComposeFrameUncached)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    // Fonts need a GUI application; no window is shown.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
