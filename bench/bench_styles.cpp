// Styles: converting the largest bitmap the import takes, and reading the
// last style of a full library, which the editor does for every lamp and key
// it draws.
#include "core/styles/BitmapImport.h"
#include "core/styles/StyleLibrary.h"
#include "core/styles/StyleRecord.h"

#include <benchmark/benchmark.h>
#include <cstdint>
#include <filesystem>
#include <unistd.h>

namespace {

// Appends the low `bytes` bytes of value, least significant first, as BMP headers store them;
// putLe(out, 54, 4) appends 0x36, 0, 0, 0.
void putLe(std::string &out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

// Builds in memory a whole uncompressed 24-bit BMP of 256 by 256 pixels: a 14-byte file header, a
// 40-byte info header, then the pixels. Each row is 768 bytes, already a multiple of four, so no
// row padding is written and the pixel data is 196608 bytes.
std::string bitmap256x256x24() {
    std::string pixels;
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            for (int c = 0; c < 3; ++c)
                pixels.push_back(static_cast<char>((x * 7 + y * 3 + c * 50) & 0xff));
    std::string file = "BM";
    // File size: 54 + 196608 = 196662.
    putLe(file, static_cast<std::uint32_t>(54 + pixels.size()), 4);
    putLe(file, 0, 4);
    putLe(file, 54, 4);
    for (std::uint32_t v : {40u, 256u, 256u})
        putLe(file, v, 4);
    putLe(file, 1, 2);
    putLe(file, 24, 2);
    // Compression, image size, both resolutions and both palette counts are all zero, which means
    // no compression and no palette.
    for (int i = 0; i < 6; ++i)
        putLe(file, 0, 4);
    return file + pixels;
}

void BM_ConvertBitmap256x256x24(benchmark::State &state) {
    const std::string file = bitmap256x256x24();
    for (auto _ : state)
        benchmark::DoNotOptimize(grix::convertBitmap(file));
}
BENCHMARK(BM_ConvertBitmap256x256x24);

void BM_DecodeStyle256x256(benchmark::State &state) {
    // The record is converted once, outside the timed loop, so only decoding is measured.
    const std::string record = *grix::convertBitmap(bitmap256x256x24());
    for (auto _ : state)
        benchmark::DoNotOptimize(grix::decodeStyleRecord(record));
}
BENCHMARK(BM_DecodeStyle256x256);

void BM_ReadLastOfFullLampLibrary(benchmark::State &state) {
    namespace fs = std::filesystem;
    // The process id keeps concurrent runs from sharing one directory.
    const fs::path dir = fs::temp_directory_path() / ("grix-bench-styles-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    grix::StyleIndex index;
    std::vector<std::string> records;
    for (int i = 0; i < grix::kMaxStylesPerKind; ++i) {
        records.push_back(grix::formatStyleRecord(grix::packStyleDots(16, 16, std::vector<bool>(256, i % 2 == 0))));
        index.of(grix::StyleKind::Lamp).push_back("lamp " + std::to_string(i));
    }
    (void)grix::writeStyleIndex(dir.string(), index);
    {
        std::FILE *f = std::fopen((dir / "lamp.lib").c_str(), "wb");
        const std::string bytes = grix::formatStyleLibrary(records);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(grix::readStyle(dir.string(), grix::StyleKind::Lamp, grix::kMaxStylesPerKind - 1));
    fs::remove_all(dir);
}
BENCHMARK(BM_ReadLastOfFullLampLibrary);

} // namespace
