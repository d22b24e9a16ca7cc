// Reading the hardware libraries: done every time a dialog opens or a project
// is read, so it must stay far below a frame.
#include "core/io/RecordList.h"
#include "core/libraries/Records.h"

#include <benchmark/benchmark.h>

namespace {

std::string fullDeviceLibrary() {
    std::vector<std::string> records;
    for (int d = 0; d < 100; ++d) {
        grix::CommDevice dev;
        dev.name = "DEV" + std::to_string(d);
        for (int v = 0; v < 16; ++v) {
            grix::DeviceVariable var;
            var.isByte = v % 2 == 0;
            var.name = "D";
            var.end = 9999;
            var.upper = 32767;
            dev.variables.push_back(var);
        }
        records.push_back(grix::formatCommDevice(dev));
    }
    return grix::formatRecordList(records);
}

void BM_ParseFullDeviceLibrary(benchmark::State &state) {
    const std::string bytes = fullDeviceLibrary();
    for (auto _ : state) {
        auto records = grix::parseRecordList(bytes, "device.lib");
        for (const auto &r : *records)
            benchmark::DoNotOptimize(grix::parseCommDevice(r));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_ParseFullDeviceLibrary);

} // namespace
