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

void BM_ComposeFrame(benchmark::State &state) {
    using namespace grix;
    CProject p;
    p.initialise();
    p.screen.scale = 2.25f;
    p.screen.minSpacing = 4;
    p.screen.canvasWidth = dotsToPixels(256, 2.25f);
    p.screen.canvasHeight = dotsToPixels(256, 2.25f);
    p.screen.keyCount = 1;
    p.screen.keyStyle[0] = 3;
    p.organCount = 0;
    BitmapList bitmaps;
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
    gui::CanvasState canvas;
    QImage image;
    for (auto _ : state) {
        gui::composeFrame(image, p, bitmaps, canvas);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_ComposeFrame)->Unit(benchmark::kMillisecond);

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
