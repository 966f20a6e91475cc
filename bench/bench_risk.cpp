// A run's risk analysis for 32 fields and 10 000 iterations: what every run adds (its gross
// margins and sampled yields and prices kept for the scenario), and what is computed when asked
// for: the drivers (rank and linear fit of every field's yield and price against the farm gross
// margin), the certainty equivalents at every relative aversion the curve and the command line
// report, and the two sentences of the chances; each on the samples of one whole run of the
// measuring farm.

#include "MeasuringFarmRun.h"
#include "data/refdata/EmbeddedTables.h"
#include "engine/CertaintyEquivalent.h"
#include "engine/Clock.h"
#include "engine/PlainChances.h"
#include "engine/RiskDrivers.h"
#include "engine/RiskSimulation.h"
#include "engine/RunContext.h"
#include "engine/RunDriver.h"
#include "engine/ScenarioRisk.h"
#include "engine/WorkPool.h"
#include "testsupport/BenchFarm.h"

#include <benchmark/benchmark.h>

namespace {

using namespace tillwise;

struct RunOnce {
    RunOnce() {
        farm.context.Run(farm.inputs);
        const TRiskSimulation& engine = farm.context.MainEngine();
        const int h = static_cast<int>(farm.inputs.fields.size());
        for (int p = 1; p <= h; ++p) {
            yields.push_back(engine.X[p] + 1);
            prices.push_back(engine.X[h + p] + 1);
        }
        margins = engine.Y[5] + 1;
        count = engine.N();
    }
    MeasuringFarmRun farm;
    // The run's samples where they lie in the engine.
    std::vector<const double*> yields, prices;
    const double* margins = nullptr;
    int count = 0;
};

RunOnce& Run() {
    static RunOnce run;
    return run;
}

void Drivers(benchmark::State& state) {
    const RunOnce& run = Run();
    for (auto _ : state) {
        RiskDrivers drivers =
            RankRiskDrivers(run.yields, run.prices, run.margins, run.count, &SharedWorkPool());
        benchmark::DoNotOptimize(drivers.ranked.data());
    }
}
BENCHMARK(Drivers)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// What every run adds: its gross margins and sampled yields and prices copied for the scenario.
void KeepRunSamples(benchmark::State& state) {
    const RunOnce& run = Run();
    ScenarioRisk kept;
    for (auto _ : state) {
        kept = ScenarioRisk(run.yields, run.prices, run.margins, run.count);
        benchmark::DoNotOptimize(kept.GrossMargins().data());
    }
}
BENCHMARK(KeepRunSamples)->Unit(benchmark::kMillisecond);

void CertaintyEquivalentCurve(benchmark::State& state) {
    const std::vector<double>& margins = Run().farm.context.Summaries().Risk[1].GrossMargins();
    const std::vector<double> steps = RelativeAversionSteps();
    for (auto _ : state)
        benchmark::DoNotOptimize(CertaintyEquivalents(margins, kDefaultNetWorth, steps));
}
BENCHMARK(CertaintyEquivalentCurve)->Unit(benchmark::kMillisecond);

void ChanceSentences(benchmark::State& state) {
    const std::vector<double>& curve = Run().farm.context.MainEngine().GM[1];
    for (auto _ : state)
        benchmark::DoNotOptimize(PlainChances(curve));
}
BENCHMARK(ChanceSentences)->Unit(benchmark::kMicrosecond);

} // namespace

namespace {

// The rank pass of one input: the sorting that every yield, price and the margin go through.
void RanksOfOneInput(benchmark::State& state) {
    const TRiskSimulation& engine = Run().farm.context.MainEngine();
    RankScratch scratch;
    std::vector<double> ranks(static_cast<std::size_t>(engine.N()));
    for (auto _ : state) {
        AverageRanks(engine.X[1] + 1, engine.N(), ranks.data(), scratch);
        benchmark::DoNotOptimize(ranks.data());
    }
}
BENCHMARK(RanksOfOneInput)->Unit(benchmark::kMicrosecond);

} // namespace
