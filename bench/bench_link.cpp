// A picture refresh on a Modbus RTU line at 9600 baud: the demo project moved
// to the shipped "Modbus RTU" device (as the editor's device change moves it),
// its busiest picture polled by the link from libmodbus's own slave
// behind a pty line that takes each character's wire time and 3.5 characters
// of silence before each frame. `ratio` holds the refresh against the wire
// time of the fewest requests that can read the picture.
#include "core/link/ModbusMaster.h"
#include "link/DemoOnModbus.h"
#include "link/FaultLine.h"
#include "link/ModbusSlave.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <random>

namespace {

using namespace grix;

constexpr int kBaud = 9600;

std::vector<LinkUnit> wireUnits(const CPanelSimulator &sim) {
    std::vector<LinkUnit> units;
    for (VarAddress at : sim.polledUnits())
        units.push_back({sim.memory().variable(at).encoding, at.address});
    return units;
}

double wireMs(const std::vector<ModbusRequest> &requests) {
    double chars = 0;
    for (const ModbusRequest &r : requests)
        chars += modbusRtuReadCharacters(r);
    return chars * 10 * 1000 / kBaud; // 8N1: ten bits a character
}

void BM_LinkRefreshBusiestPictureRtu9600(benchmark::State &state) {
    auto made = grix::test::demoOnModbus(GRIX_PROGRAM_DIR);
    if (!made)
        return state.SkipWithError(made.message().c_str());
    std::unique_ptr<CPanelSimulator> sim = std::move(*made);
    // The picture whose fewest requests take the longest on the wire.
    VarAddress reg = sim->pictureRegister();
    if (!reg.valid())
        return state.SkipWithError("the demo names no picture register");
    int busiest = 1;
    double fewestMs = 0;
    for (int p = 1; p <= sim->pictureCount(); ++p) {
        (void)sim->set(reg, p);
        if (double ms = wireMs(fewestModbusReads(wireUnits(*sim))); ms > fewestMs) {
            fewestMs = ms;
            busiest = p;
        }
    }
    (void)sim->set(reg, busiest);
    auto slave = grix::test::CModbusSlave::rtu(kBaud);
    auto settings = parseModbusUrl(slave->url(), kBaud, 1);
    auto link = settings ? CModbusMaster::open(*settings) : Result<std::unique_ptr<CModbusMaster>>(settings.status());
    if (!link)
        return state.SkipWithError(link.message().c_str());
    CModbusMaster *master = link->get();
    if (Status st = sim->attachLink(std::shared_ptr<CModbusMaster>(std::move(*link))); !st)
        return state.SkipWithError(st.message().c_str());
    long requestsBefore = master->requests();
    double totalMs = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        if (Status st = sim->poll(); !st)
            return state.SkipWithError(st.message().c_str());
        totalMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
    double refreshMs = totalMs / static_cast<double>(state.iterations());
    state.counters["picture"] = busiest;
    state.counters["units"] = static_cast<double>(sim->polledUnits().size());
    state.counters["requests"] =
        static_cast<double>(master->requests() - requestsBefore) / static_cast<double>(state.iterations());
    state.counters["fewest_requests"] = static_cast<double>(fewestModbusReads(wireUnits(*sim)).size());
    state.counters["fewest_wire_ms"] = fewestMs;
    state.counters["refresh_ms"] = refreshMs;
    state.counters["ratio"] = refreshMs / fewestMs;
}
BENCHMARK(BM_LinkRefreshBusiestPictureRtu9600)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(30);

} // namespace

namespace {

// 100 random faults of one kind on an RTU line (link time-out 100 ms): after
// each, reads until two in a row succeed. `wrong_values` counts values read
// that differ from what the slave held at their address (the goal is 0);
// `recovery_ms` is the time from the start of the read the fault hit to the
// end of the first read that succeeds after it.
void BM_LinkLineFaultsRtu(benchmark::State &state) {
    using Fault = grix::test::CModbusSlave::LineFault;
    const int kind = static_cast<int>(state.range(0));
    constexpr int kTimeoutMs = 100, kFaults = 100;
    grix::test::FaultLine line(kTimeoutMs);
    if (!line.master)
        return state.SkipWithError(line.opened.message().c_str());
    std::mt19937 random(20240 + static_cast<unsigned>(kind));
    long wrong = 0, failedReads = 0, unrecovered = 0;
    double totalMs = 0, worstMs = 0;
    std::vector<std::uint16_t> values;
    for (auto _ : state) {
        for (int f = 0; f < kFaults; ++f) {
            line.hold(static_cast<int>(random() % 50000));
            int at = static_cast<int>(random() % line.units.size());
            if (kind == 0) {
                std::vector<std::uint8_t> noise(1 + random() % 16);
                for (auto &b : noise)
                    b = static_cast<std::uint8_t>(random());
                line.slave->lineNoise(noise);
            } else {
                static constexpr Fault kinds[] = {Fault::Late, Fault::Cut, Fault::Duplicate, Fault::OtherStation};
                int late = kTimeoutMs + 10 + static_cast<int>(random() % (kTimeoutMs * 8 / 10));
                line.slave->injectFault(kinds[kind - 1], late, at);
            }
            auto start = std::chrono::steady_clock::now();
            int inARow = 0;
            double recoveredMs = -1;
            for (int attempt = 0; attempt < 10 && inARow < 2; ++attempt) {
                if (!line.master->read(line.units, values)) {
                    ++failedReads;
                    inARow = 0;
                    continue;
                }
                if (recoveredMs < 0)
                    recoveredMs =
                        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
                ++inARow;
                wrong += line.wrongValues(values);
            }
            if (inARow < 2)
                ++unrecovered;
            totalMs += std::max(recoveredMs, 0.0);
            worstMs = std::max(worstMs, recoveredMs);
            (void)line.master->takeNotices();
        }
    }
    static const char *const names[] = {"noise on the idle line", "late answer", "cut answer", "answer twice",
                                        "answer from station 2"};
    state.SetLabel(names[kind]);
    state.counters["faults"] = kFaults;
    state.counters["wrong_values"] = static_cast<double>(wrong);
    state.counters["failed_reads"] = static_cast<double>(failedReads);
    state.counters["unrecovered"] = static_cast<double>(unrecovered);
    state.counters["recovery_ms"] = totalMs / kFaults;
    state.counters["worst_recovery_ms"] = worstMs;
}
BENCHMARK(BM_LinkLineFaultsRtu)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace
