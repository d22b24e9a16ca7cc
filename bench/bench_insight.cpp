// Lint, cross-reference and diff of the largest project: 255 pictures of 255
// organs of every type. The diff is timed for equal projects (every picture
// and organ matched) and for one where every picture changed one organ.
#include "core/insight/CrossReference.h"
#include "core/insight/Lint.h"
#include "core/insight/ProjectDiff.h"
#include "core/model/Activation.h"
#include "core/model/Organs.h"
#include "core/text/Fields.h"

#include <benchmark/benchmark.h>

#include <memory>

#ifdef GRIX_BENCH_REPORT
#include "report/ProjectReport.h"

#include <QGuiApplication>

#include <cstdlib>
#include <filesystem>
#endif

namespace {

using namespace grix;

// Fills every picture with kMaxOrgans organs whose types cycle through all kOrganTypeCount values;
// the lint, cross-reference, diff and report benchmarks all start from it.
std::unique_ptr<CProject> fullProject() {
    auto p = std::make_unique<CProject>();
    p->initialise();
    ScreenModel m;
    m.name = "B256";
    m.pixelRatio = 1;
    m.width = 256;
    m.height = 256;
    m.minSpacing = 4;
    m.downloadEnd = 0x7fff;
    m.keys = defaultScreenKeys();
    activateScreenModel(*p, m);
    CommDevice d;
    d.name = "BENCH";
    DeviceVariable byte;
    byte.name = "D";
    byte.end = 9999;
    // D is given two-byte units with an upper bound of 32767, and M is limited to 4095; both stay
    // at their defaults otherwise.
    byte.unitBytes = 2;
    byte.upper = 32767;
    DeviceVariable bit;
    bit.isByte = false;
    bit.name = "M";
    bit.end = 4095;
    d.variables = {byte, bit};
    activateCommDevice(*p, d);
    p->deviceName = d.name;
    p->pictureCount = kMaxPictures;
    for (int pic = 0; pic < kMaxPictures; ++pic) {
        PictureSlots &records = p->organs[static_cast<std::size_t>(pic)];
        // Worked values: picture 0 gets (1, 2, kMaxOrgans) and picture 5 gets (5, 7, ...). In the
        // last picture pic + 2 passes kMaxPictures, so the second field is clamped to
        // kMaxPictures.
        records[0] = makeHeader(pic == 0 ? 1 : pic, pic + 2 > kMaxPictures ? kMaxPictures : pic + 2, kMaxOrgans, "");
        for (int k = 1; k <= kMaxOrgans; ++k) {
            // x = (k * 8) % 240 and y = (k / 30) * 28; k = 31 gives x = 8 and y = 28, and k = 254
            // gives x = 32 and y = 224.
            std::string r =
                makeOrganRecord(*p, static_cast<OrganType>(k % kOrganTypeCount), (k * 8) % 240, (k / 30) * 28);
            setSelected(r, false);
            records[static_cast<std::size_t>(k)] = r;
        }
    }
    return p;
}

void BM_Lint(benchmark::State &state) {
    // Built before the timed loop, so only lintProject is measured.
    auto p = fullProject();
    for (auto _ : state)
        benchmark::DoNotOptimize(lintProject(*p));
}
BENCHMARK(BM_Lint)->Unit(benchmark::kMillisecond);

void BM_CrossReference(benchmark::State &state) {
    auto p = fullProject();
    for (auto _ : state)
        benchmark::DoNotOptimize(crossReference(*p));
}
BENCHMARK(BM_CrossReference)->Unit(benchmark::kMillisecond);

void BM_DiffEqual(benchmark::State &state) {
    auto a = fullProject();
    // A copy of the first project, so the diff matches every picture and organ.
    auto b = std::make_unique<CProject>(*a);
    for (auto _ : state)
        benchmark::DoNotOptimize(diffProjects(*a, *b));
}
BENCHMARK(BM_DiffEqual)->Unit(benchmark::kMillisecond);

void BM_DiffEveryPictureChanged(benchmark::State &state) {
    auto a = fullProject();
    auto b = std::make_unique<CProject>(*a);
    // Organ 128 starts at x = (128 * 8) % 240 = 64, so setting x to 4 makes exactly one organ
    // differ in each picture.
    for (int pic = 0; pic < kMaxPictures; ++pic)
        setField(b->organs[static_cast<std::size_t>(pic)][128], organ::x, 4);
    for (auto _ : state)
        benchmark::DoNotOptimize(diffProjects(*a, *b));
}
BENCHMARK(BM_DiffEveryPictureChanged)->Unit(benchmark::kMillisecond);

#ifdef GRIX_BENCH_REPORT
// The commissioning report of 255 pictures of a panel's usual size: 16
// organs each (texts, displays, keys, lamps, a bar and a trend graph), HTML
// and PDF written to files, compile and picture drawing included.
std::unique_ptr<CProject> reportProject() {
    // Only the header count drops to 16, and slots 1..16 are overwritten; the records from 17
    // onwards are still present but lie past the count.
    auto p = fullProject();
    for (int pic = 0; pic < kMaxPictures; ++pic) {
        PictureSlots &records = p->organs[static_cast<std::size_t>(pic)];
        setField(records[0], header::organCount, 16);
        for (int k = 1; k <= 16; ++k) {
            std::string r =
                makeOrganRecord(*p, static_cast<OrganType>(k % kOrganTypeCount), (k % 4) * 60, (k / 4) * 48);
            setSelected(r, false);
            // Records of type 3 get key index k % 8, function 2 and a jump picture of (pic + k) %
            // kMaxPictures + 1, which always lies in 1..kMaxPictures. With 255 pictures, pic = 254
            // and k = 3 give 3.
            if (organType(r) == 3) {
                setField(r, functionKey::keyIndex, k % 8);
                setField(r, functionKey::keyFunction, 2);
                setField(r, functionKey::jumpPicture, (pic + k) % kMaxPictures + 1);
            }
            records[static_cast<std::size_t>(k)] = r;
        }
    }
    return p;
}

void BM_Report255Pictures(benchmark::State &state) {
    // QGuiApplication needs argc and argv to stay valid for its whole life, and the static app is
    // built only once per process.
    static int argc = 1;
    static char name[] = "grix_bench";
    static char *argv[] = {name, nullptr};
    // Must be set before the application object is constructed, so that no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(argc, argv);
    auto p = reportProject();
    const std::filesystem::path dir = std::filesystem::temp_directory_path();
    for (auto _ : state) {
        // Constructed inside the loop, so building the report is timed together with both writes.
        report::CProjectReport report(*p, CompileOptions{}, "bench.grix");
        if (!report.writeHtml((dir / "grix-bench-report.html").string()) ||
            !report.writePdf((dir / "grix-bench-report.pdf").string()))
            state.SkipWithError("report not written");
    }
    // The files are deleted only after every iteration has finished.
    std::filesystem::remove(dir / "grix-bench-report.html");
    std::filesystem::remove(dir / "grix-bench-report.pdf");
}
BENCHMARK(BM_Report255Pictures)->Unit(benchmark::kMillisecond)->Iterations(3);
#endif

} // namespace
