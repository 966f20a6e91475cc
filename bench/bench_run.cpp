// A whole run of one scenario: 32 fields, 10 000 iterations, every field insured, one malt
// barley field at 60 %, from the field checks to the scenario summary and the comparison grid
// texts, over the built-in reference tables.

#include "data/DmRisk.h"
#include "data/refdata/EmbeddedTables.h"
#include "engine/Clock.h"
#include "engine/RiskSimulation.h"
#include "engine/RunContext.h"
#include "engine/RunDriver.h"
#include "testsupport/BenchFarm.h"

#include <benchmark/benchmark.h>

namespace {

using namespace tillwise;

struct RunFixture {
    RunFixture() : context(clock, random), record("record") {
        context.LoadReferenceTables(BuiltInTablePacket);
        record.Define(FieldRecordFields());
        testing::AppendBenchFarm(record, 1, 32);
        for (record.First(); !record.Eof(); record.Next())
            inputs.fields.push_back(RunFieldFromRecord(record));
        inputs.riskArea = testing::kBenchRiskArea;
        inputs.iterations = 10000;
        inputs.seed = 20200312;
    }
    SteadyClock clock;
    TRandom random;
    TRunContext context;
    TTable record;
    RunInputs inputs;
};

void WholeRun(benchmark::State& state) {
    RunFixture fixture;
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
