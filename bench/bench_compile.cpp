// Compiling a project that nearly fills the 32 KB image: many pictures and a
// few hundred distinct GBK characters in several sizes. The stages are timed
// on their own to show where a compile spends its time.
#include "BenchProject.h"
#include "core/compiler/Compiler.h"
#include "core/compiler/CompilerState.h"
#include "core/compiler/GlyphPainter.h"
#include "core/model/Activation.h"
#include "core/model/Organs.h"
#include "core/styles/StyleRecord.h"
#include "core/text/Fields.h"
#include "core/text/Gbk.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace grix;

// Characters of GB2312 rows 16 onwards: B0A1, B0A2, ...
std::string hanzi(int i) {
    std::string s;
    s += static_cast<char>(0xB0 + i / 94);
    s += static_cast<char>(0xA1 + i % 94);
    return s;
}

struct LargeProject {
    CProject project;
    CompileOptions options;

    LargeProject() {
        bench::activateWideScreen(project, 14);
        bench::activatePlc(project);
        options.styles.records[kStyleLamp] = {bench::fullStyle(16, 16), bench::fullStyle(16, 16)};
        options.styles.records[kStyleFunctionKey] = {bench::fullStyle(16, 16), bench::fullStyle(24, 16)};
        options.styles.records[kStyleCustom] = {bench::fullStyle(16, 16)};

        // 50 pictures of 5 texts of 6 characters: 380 distinct characters at
        // 8 x 16 in font 0, 64 of them again at 12 x 24 in font 1, and a row
        // of data displays in four sizes with a lamp and a key.
        project.pictureCount = 50;
        int next = 0;
        for (int p = 0; p < 50; ++p) {
            auto &slots = project.organs[static_cast<std::size_t>(p)];
            int n = 0;
            for (int t = 0; t < 5; ++t) {
                bool large = t == 4;
                std::string text;
                for (int c = 0; c < 6; ++c)
                    text += hanzi(large ? (p * 6 + c) % 64 : next++ % 380);
                std::string r = makeOrganRecord(project, OrganType::StaticInfo, 0, t * 24);
                setField(r, textAttr::font, large ? 1 : 0);
                setField(r, textAttr::charWidth, large ? 12 : 8);
                setField(r, textAttr::charHeight, large ? 24 : 16);
                setStaticText(r, text);
                slots[static_cast<std::size_t>(++n)] = r;
            }
            if (p < 8) {
                static const int sizes[4][2] = {{8, 16}, {12, 24}, {16, 32}, {6, 12}};
                std::string r = makeOrganRecord(project, OrganType::DataDisplay, 136, 0);
                setField(r, textAttr::font, p / 4);
                setField(r, textAttr::charWidth, sizes[p % 4][0]);
                setField(r, textAttr::charHeight, sizes[p % 4][1]);
                slots[static_cast<std::size_t>(++n)] = r;
            }
            slots[static_cast<std::size_t>(++n)] = makeOrganRecord(project, OrganType::IndicatorLamp, 200, 0);
            slots[static_cast<std::size_t>(++n)] = makeOrganRecord(project, OrganType::FunctionKey, 200, 40);
            slots[0] = makeHeader(1, 1, n, "");
        }
    }
};

const LargeProject &large() {
    static const LargeProject p;
    return p;
}

void BM_CompileNearlyFullImage(benchmark::State &state) {
    const LargeProject &p = large();
    int length = 0;
    for (auto _ : state) {
        auto out = compileProject(p.project, p.options);
        if (out->errorCount != 0) {
            static std::string log;
            log = gbkToUtf8Lossy(out->logGbk);
            state.SkipWithError(log.c_str());
            break;
        }
        length = out->imageLength;
        benchmark::DoNotOptimize(out->image.data());
    }
    state.counters["image_bytes"] = length;
}
BENCHMARK(BM_CompileNearlyFullImage)->Unit(benchmark::kMillisecond);

// A compile state of its own over a copy of the large project, for timing
// one stage at a time.
struct StageRun {
    const LargeProject &p = large();
    CProject project = p.project;
    CompileLog log;
    int errors = 0;
    CCompilerState s{project, p.options, log, errors};
};

void BM_Checks(benchmark::State &state) {
    StageRun run;
    CCompilerState &s = run.s;
    for (auto _ : state) {
        run.log.clear();
        benchmark::DoNotOptimize(s.displayCheck() && s.bitmapCheck() && s.parameterCheck());
    }
}
BENCHMARK(BM_Checks)->Unit(benchmark::kMillisecond);

void BM_Conversion(benchmark::State &state) {
    StageRun run;
    CCompilerState &s = run.s;
    int length = 0;
    for (auto _ : state) {
        run.log.clear();
        benchmark::DoNotOptimize(s.convert() && s.spaceReport(length));
    }
    state.counters["glyph_requests"] = static_cast<double>(s.tables.requests().size());
}
BENCHMARK(BM_Conversion)->Unit(benchmark::kMillisecond);

// Every glyph of the fixed libraries drawn with a fresh rasteriser, as one
// compile does (faces opened and glyphs rendered once).
void BM_Rasterise(benchmark::State &state) {
    StageRun run;
    CCompilerState &s = run.s;
    s.convert();
    std::vector<unsigned char> dest(8192);
    int glyphs = 0;
    for (auto _ : state) {
        CFontRasterizer fonts;
        CGlyphPainter painter(run.p.options.styles, s.tables, fonts);
        glyphs = 0;
        for (const FixedLibrary &lib : s.tables.fixedLibraries())
            for (const LibraryGlyph &g : lib.glyphs) {
                painter.drawGlyph(g.text, g.font, lib.width, lib.height, dest.data());
                ++glyphs;
            }
    }
    state.counters["glyphs"] = glyphs;
}
BENCHMARK(BM_Rasterise)->Unit(benchmark::kMillisecond);

// The image and the listing, rasterising included.
void BM_BuildImageAndListing(benchmark::State &state) {
    StageRun run;
    CCompilerState &s = run.s;
    s.convert();
    std::vector<unsigned char> buffer;
    for (auto _ : state) {
        buildImage(s, buffer);
        benchmark::DoNotOptimize(writeListing(s, buffer).size());
    }
}
BENCHMARK(BM_BuildImageAndListing)->Unit(benchmark::kMillisecond);

} // namespace
