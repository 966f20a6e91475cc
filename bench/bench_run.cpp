// A whole run of one scenario: 32 fields, 10 000 iterations, every field insured, one malt
// barley field at 60 %, from the field checks to the scenario summary and the comparison grid
// texts, over the built-in reference tables.

#include "MeasuringFarmRun.h"
#include "data/DmRisk.h"
#include "data/refdata/EmbeddedTables.h"
#include "engine/Clock.h"
#include "engine/RiskSimulation.h"
#include "engine/RunContext.h"
#include "engine/RunDriver.h"

#include <benchmark/benchmark.h>

namespace {

using namespace tillwise;

void WholeRun(benchmark::State& state) {
    MeasuringFarmRun fixture;
    fixture.inputs.fields.resize(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        RunOutcome outcome = fixture.context.Run(fixture.inputs);
        benchmark::DoNotOptimize(outcome.results.fields.data());
    }
    state.counters["GMMean"] = fixture.context.MainEngine().GMMean[1];
}
// The run uses a helper thread: CPU time counts every thread of the process, and iterations are
// timed by the wall clock.
BENCHMARK(WholeRun)
    ->Arg(32)
    ->Arg(16)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

} // namespace
