// Saving and opening the largest project (255 pictures of 255 organs), next
// to plain stdio moving the same number of bytes.
#include "core/io/RecordList.h"
#include "core/libraries/Records.h"
#include "core/model/Activation.h"
#include "core/model/Organs.h"
#include "core/model/ProjectFile.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <unistd.h>

namespace {

// A temporary program directory holding screen and device libraries, the largest project and its
// formatted text; every benchmark in this file shares it.
struct Fixture {
    std::string dir;
    grix::ProgramPaths paths;
    std::unique_ptr<grix::CProject> project = std::make_unique<grix::CProject>();
    std::string bytes;

    Fixture() {
        // mkdtemp replaces the X's in this buffer with a unique name and creates the directory.
        std::string tmpl = (std::filesystem::temp_directory_path() / "grix-bench-XXXXXX").string();
        dir = ::mkdtemp(tmpl.data());
        // Trailing slash, so the library paths are joined onto the directory.
        paths = grix::ProgramPaths::inDirectory(dir + "/");
        grix::ScreenModel screen;
        screen.name = "ZT-S0";
        screen.width = 192;
        screen.height = 64;
        screen.minSpacing = 4;
        screen.keys = grix::defaultScreenKeys();
        grix::CommDevice device;
        device.name = "DEV";
        grix::DeviceVariable byteVar;
        byteVar.name = "D";
        byteVar.end = 7999;
        grix::DeviceVariable bitVar;
        bitVar.isByte = false;
        bitVar.name = "M";
        bitVar.end = 2047;
        device.variables = {byteVar, bitVar};
        (void)grix::writeRecordList(paths.screenLib, {grix::formatScreenModel(screen)});
        (void)grix::writeRecordList(paths.deviceLib, {grix::formatCommDevice(device)});

        grix::CProject &p = *project;
        p.initialise();
        grix::activateScreenModel(p, screen);
        grix::activateCommDevice(p, device);
        p.deviceName = device.name;
        // The first picture gets no addPicture call; each later one calls it with the previous
        // number, then receives kMaxOrgans organs and is committed before moving on.
        for (int pic = 1; pic <= grix::kMaxPictures; ++pic) {
            if (pic > 1)
                p.addPicture(pic - 1);
            // Types cycle by i % kOrganTypeCount; i = 254 puts the organ at (254, 114).
            for (int i = 0; i < grix::kMaxOrgans; ++i)
                p.newOrgan(i % grix::kOrganTypeCount, i % 400, i % 140);
            p.commitPicture();
        }
        // Its size is the byte count for all throughput figures, and the stdio runs write these
        // exact bytes.
        bytes = grix::formatProject(p);
    }
    // The error_code form keeps a failed cleanup from throwing out of the destructor.
    ~Fixture() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

Fixture &fixture() {
    // Built on first use, outside any timed loop, and shared by all benchmarks here.
    static Fixture f;
    return f;
}

void BM_WriteMaximalProject(benchmark::State &state) {
    Fixture &f = fixture();
    const std::string path = f.dir + "/max.grix";
    for (auto _ : state)
        benchmark::DoNotOptimize(grix::writeProject(path, *f.project));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.bytes.size()));
    state.counters["file_bytes"] = static_cast<double>(f.bytes.size());
}
BENCHMARK(BM_WriteMaximalProject)->Unit(benchmark::kMillisecond);

void BM_ReadMaximalProject(benchmark::State &state) {
    Fixture &f = fixture();
    const std::string path = f.dir + "/max.grix";
    (void)grix::writeProject(path, *f.project);
    auto target = std::make_unique<grix::CProject>();
    for (auto _ : state)
        benchmark::DoNotOptimize(grix::readProject(path, f.paths, *target));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.bytes.size()));
}
BENCHMARK(BM_ReadMaximalProject)->Unit(benchmark::kMillisecond);

void BM_FormatMaximalProjectInMemory(benchmark::State &state) {
    Fixture &f = fixture();
    for (auto _ : state)
        benchmark::DoNotOptimize(grix::formatProject(*f.project));
}
BENCHMARK(BM_FormatMaximalProjectInMemory)->Unit(benchmark::kMillisecond);

// Plain stdio; with `durable` it also flushes to the disk as the project
// writer does before it renames the new file into place.
void stdioWrite(benchmark::State &state, bool durable) {
    Fixture &f = fixture();
    const std::string path = f.dir + "/plain.bin";
    for (auto _ : state) {
        std::FILE *out = std::fopen(path.c_str(), "wb");
        std::fwrite(f.bytes.data(), 1, f.bytes.size(), out);
        if (durable) {
            // Moves stdio's buffer to the kernel first; otherwise fsync would not cover the bytes
            // still held in the FILE buffer.
            std::fflush(out);
            ::fsync(::fileno(out));
        }
        std::fclose(out);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.bytes.size()));
}
void BM_StdioWriteSameBytes(benchmark::State &state) { stdioWrite(state, false); }
void BM_StdioWriteSameBytesAndSync(benchmark::State &state) { stdioWrite(state, true); }
BENCHMARK(BM_StdioWriteSameBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StdioWriteSameBytesAndSync)->Unit(benchmark::kMillisecond);

void BM_StdioReadSameBytes(benchmark::State &state) {
    Fixture &f = fixture();
    const std::string path = f.dir + "/plain.bin";
    {
        // Written once outside the loop, and the buffer is sized in advance, so only open, read
        // and close are timed.
        std::FILE *out = std::fopen(path.c_str(), "wb");
        std::fwrite(f.bytes.data(), 1, f.bytes.size(), out);
        std::fclose(out);
    }
    std::string buffer(f.bytes.size(), '\0');
    for (auto _ : state) {
        std::FILE *in = std::fopen(path.c_str(), "rb");
        benchmark::DoNotOptimize(std::fread(buffer.data(), 1, buffer.size(), in));
        std::fclose(in);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.bytes.size()));
}
BENCHMARK(BM_StdioReadSameBytes)->Unit(benchmark::kMillisecond);

} // namespace
