// Simulated time against wall time: trend graphs sampled once a second, the
// worst a project ships (many trends, or trends of 65535 points), over a long
// `wait` and over a week stepped as the simulator window steps it at ×60.
#include "BenchProject.h"
#include "core/model/Organs.h"
#include "core/simulator/PanelSimulator.h"
#include "core/text/Fields.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace grix;

// `trends` trend graphs of `points` points, 1 s apart, ten to a picture, each
// on a register of its own.
SimulatorSetup trendProject(int trends, int points) {
    CProject project;
    bench::activateWideScreen(project, 2);
    bench::activatePlc(project, 2);
    CompileOptions options;
    options.styles.records[kStyleFunctionKey] = {bench::fullStyle(16, 16), bench::fullStyle(16, 16)};
    project.pictureCount = (trends + 9) / 10;
    for (int p = 0; p < project.pictureCount; ++p) {
        auto &slots = project.organs[static_cast<std::size_t>(p)];
        int n = std::min(10, trends - 10 * p);
        slots[0] = makeHeader(1, 1, n, "");
        for (int i = 0; i < n; ++i) {
            std::string r = makeOrganRecord(project, OrganType::TrendGraph, 0, 0);
            setField(r, graph::width, 240);
            setField(r, graph::height, 128);
            setField(r, graph::fullScale, 1000);
            setField(r, graph::points, points);
            setField(r, graph::interval, 1);
            setField(r, graph::address, 10 * p + i);
            slots[static_cast<std::size_t>(i + 1)] = r;
        }
    }
    project.currentPicture = 1;
    project.loadOrganCount();
    auto setup = buildSimulatorSetup(project, options);
    if (!setup)
        throw std::runtime_error(setup.message());
    return std::move(*setup);
}

std::unique_ptr<CPanelSimulator> start(const SimulatorSetup &setup) {
    auto sim = CPanelSimulator::create(setup);
    if (!sim)
        throw std::runtime_error(sim.message());
    return std::move(*sim);
}

constexpr std::int64_t kWeekMs = 7LL * 24 * 3600 * 1000;

// Simulated time passes in steps of `stepMs` (0: all at once) while a register
// changes at each step, so every sample is fresh.
void runSimulated(benchmark::State &state, int trends, int points, std::int64_t totalMs, std::int64_t stepMs) {
    SimulatorSetup setup = trendProject(trends, points);
    for (auto _ : state) {
        state.PauseTiming();
        auto sim = start(setup);
        VarAddress d0{0, 0};
        state.ResumeTiming();
        if (stepMs == 0) {
            sim->advance(totalMs);
        } else {
            for (std::int64_t t = 0; t < totalMs; t += stepMs) {
                (void)sim->set(d0, (t / stepMs) % 1000);
                sim->advance(stepMs);
            }
        }
        benchmark::DoNotOptimize(sim->timeMs());
    }
    // Divided by the wall time of one iteration: simulated seconds a wall second.
    state.counters["sim_s_per_s"] =
        benchmark::Counter(static_cast<double>(totalMs) / 1000.0, benchmark::Counter::kIsIterationInvariantRate);
}

// `wait 1e7` with 80 trends of 100 points.
void BM_SimulatorWait1e7With80Trends(benchmark::State &state) { runSimulated(state, 80, 100, 10'000'000'000LL, 0); }
BENCHMARK(BM_SimulatorWait1e7With80Trends)->Unit(benchmark::kMillisecond)->UseRealTime();

// One simulated week of 8 trends of 65535 points in one `wait`.
void BM_SimulatorWeekOf8LongTrends(benchmark::State &state) { runSimulated(state, 8, 65535, kWeekMs, 0); }
BENCHMARK(BM_SimulatorWeekOf8LongTrends)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same week as the window runs it at ×60: 6 simulated seconds a tick, the
// controller changing a value every tick.
void BM_SimulatorWeekOf8LongTrendsStepped(benchmark::State &state) { runSimulated(state, 8, 65535, kWeekMs, 6000); }
BENCHMARK(BM_SimulatorWeekOf8LongTrendsStepped)->Unit(benchmark::kMillisecond)->UseRealTime();

// Drawing a picture of ten full 65535-point trends, as each tick of the window does.
void BM_SimulatorScreenOf10FullTrends(benchmark::State &state) {
    auto sim = start(trendProject(10, 65535));
    sim->advance(65535LL * 1000);
    for (auto _ : state)
        benchmark::DoNotOptimize(sim->screen());
}
BENCHMARK(BM_SimulatorScreenOf10FullTrends)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
