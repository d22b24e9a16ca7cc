// The editor's dot view after one edit: the current picture of a project of
// 255 pictures, 255 organs each (all seven types, texts in two faces), is
// compiled on its own and drawn by the panel renderer. The faces and glyphs
// are kept between edits, as the editor keeps them.
#include "core/compiler/Compiler.h"
#include "core/glyphs/GlyphRasterizer.h"
#include "core/model/Activation.h"
#include "core/model/Organs.h"
#include "core/panel/PictureDots.h"
#include "core/styles/StyleRecord.h"
#include "core/text/Fields.h"
#include "core/text/Gbk.h"

#include <benchmark/benchmark.h>

namespace {

using namespace grix;

// Packs a w by h bitmap with every dot clear into a style record, so 16 x 16 gives 256 dots; only
// the size matters here, not the pattern.
std::string style(int w, int h) {
    return formatStyleRecord(packStyleDots(w, h, std::vector<bool>(static_cast<std::size_t>(w * h), false)));
}

// Built once, through the static in the benchmark, and then edited in place on every iteration.
struct FullProject {
    CProject project;
    CompileOptions options;

    FullProject() {
        ScreenModel m;
        m.name = "L256";
        m.pixelRatio = 1;
        m.width = 256;
        m.height = 256;
        m.minSpacing = 4;
        m.downloadEnd = 0x7fff;
        // Fourteen keys named K0 to K13; only K0 and K1 have the first flag set, and the second
        // field alternates 0, 1, 0, ...
        for (int k = 0; k < 14; ++k)
            m.keys.push_back({k < 2, k % 2, "K" + std::to_string(k)});
        activateScreenModel(project, m);
        CommDevice d;
        d.name = "PLC";
        DeviceVariable byteVar;
        byteVar.name = "D";
        byteVar.end = 9999;
        byteVar.encoding = 0x84;
        // Copied from the byte variable, so M keeps its range up to 9999; only the kind, the name
        // and the encoding are changed.
        DeviceVariable bitVar = byteVar;
        bitVar.isByte = false;
        bitVar.name = "M";
        bitVar.encoding = 0x88;
        d.variables = {byteVar, bitVar};
        activateCommDevice(project, d);
        project.deviceName = "PLC";
        options.styles.records[kStyleLamp] = {style(16, 16), style(16, 16)};
        options.styles.records[kStyleFunctionKey] = {style(16, 16), style(24, 16)};
        options.styles.records[kStyleCustom] = {style(16, 16)};
        // The rasteriser lives in the options of the static project, so every iteration draws with
        // the same one and keeps what it already holds.
        options.fonts = std::make_shared<CFontRasterizer>();
        project.pictureCount = kMaxPictures;
        for (int p = 0; p < kMaxPictures; ++p) {
            auto &slots = project.organs[static_cast<std::size_t>(p)];
            // Slot 0 is left for the header written after the loop. With i % 7 the types cycle: i
            // = 1 gives type 1, i = 7 gives type 0.
            for (int i = 1; i <= kMaxOrgans; ++i) {
                const auto type = static_cast<OrganType>(i % 7);
                // x = (i * 36) % 160 and y = (i * 12) % 200; i = 5 gives x = 20 and y = 60.
                std::string r = makeOrganRecord(project, type, (i * 36) % 160, (i * 12) % 200);
                if (type == OrganType::StaticInfo) {
                    std::string text;
                    for (int c = 0; c < 4; ++c) {
                        // k lies in 0..399, so the lead byte runs from 0xB0 to 0xB4. For p = 0, i
                        // = 1 and c = 2, k = 27, which gives 0xB0 0xBC.
                        const int k = (p * 7 + i + c * 13) % 400;
                        text += static_cast<char>(0xB0 + k / 94);
                        text += static_cast<char>(0xA1 + k % 94);
                    }
                    // Odd slots use font 1 and even slots font 0: the two faces.
                    setField(r, textAttr::font, i % 2);
                    setStaticText(r, text);
                }
                if (type == OrganType::DynamicInfo)
                    setStateText(r, 0, gbk("运行中"));
                if (type == OrganType::BarGraph || type == OrganType::TrendGraph) {
                    setField(r, graph::width, 32);
                    setField(r, graph::height, 24);
                }
                slots[static_cast<std::size_t>(i)] = r;
            }
            slots[0] = makeHeader(1, 1, kMaxOrgans, "");
        }
        // Runs last, once every picture and header is in place.
        project.currentPicture = 1;
        project.loadOrganCount();
    }
};

void BM_DotViewAfterAnEdit(benchmark::State &state) {
    static FullProject f;
    int frame = 0;
    for (auto _ : state) {
        // An organ moved by one grid step, as a drag or an arrow key does.
        std::string &r = f.project.current()[static_cast<std::size_t>(1 + frame % kMaxOrgans)];
        // Wraps at 160 to stay in the x range used above; 156 becomes 0.
        setField(r, organ::x, (getField(r, organ::x) + 4) % 160);
        auto dots = renderCurrentPictureDots(f.project, f.options);
        if (!dots) {
            // Static so the text outlives this branch while the pointer handed on is still in use.
            static std::string why;
            why = dots.message();
            state.SkipWithError(why.c_str());
            break;
        }
        benchmark::DoNotOptimize(dots->dots.data());
        // Counts only frames that rendered, so a failed frame doesn't move the next edit on.
        ++frame;
    }
}
BENCHMARK(BM_DotViewAfterAnEdit)->Unit(benchmark::kMillisecond);

} // namespace
