// A picture refresh on a Modbus RTU line at 9600 baud: the demo project moved
// to the shipped "Modbus RTU" device (as the editor's device change moves it),
// its busiest picture polled through libmodbus from libmodbus's own slave
// behind a pty line that takes each character's wire time and 3.5 characters
// of silence before each frame. `ratio` holds the refresh against the wire
// time of the fewest requests that can read the picture.
#include "core/link/ModbusMaster.h"
#include "link/DemoOnModbus.h"
#include "link/ModbusSlave.h"

#include <benchmark/benchmark.h>

#include <chrono>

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
