// The engine's part of a run: Setup, triangles and target correlations, the correlated sampling
// pass with its input statistics, five output rows filled from the samples, and CalcY.

#include "engine/Clock.h"
#include "engine/DeviateBlocks.h"
#include "engine/RiskSimulation.h"
#include "engine/WorkPool.h"

#include <vector>

#include <benchmark/benchmark.h>

namespace {

using namespace tillwise;

constexpr int kFields = 32; // 64 variables

void SetInputs(TRiskSimulation& engine) {
    for (int p = 0; p < kFields; ++p) {
        engine.getTriangle(p).SetValue(20 + p, 40 + p, 60 + 2 * p);             // yield
        engine.getTriangle(kFields + p).SetValue(4, 5 + 0.01 * p, 8 + 0.1 * p); // price
    }
    // Eight crops of four fields each: fields of one crop have identical price rows (correlation
    // 1) and correlated yields; crops are moderately correlated with each other.
    for (int p = 1; p <= kFields; ++p)
        for (int q = p + 1; q <= kFields; ++q) {
            const bool sameCrop = (p - 1) / 4 == (q - 1) / 4;
            engine.setCorrelation(p, q, sameCrop ? 0.7 : 0.2);
            engine.setCorrelation(kFields + p, kFields + q, sameCrop ? 1.0 : 0.3);
        }
}

// Whole-farm totals per iteration, in the shape of the run driver's margin loop.
void FillOutputs(TRiskSimulation& engine) {
    for (int j = 1; j <= engine.N(); ++j) {
        double revenue = 0, payout = 0, cm = 0, rent = 0, gm = 0;
        for (int p = 1; p <= kFields; ++p) {
            const double acres = 160;
            const double fieldRevenue = acres * engine.X[p][j] * engine.X[kFields + p][j];
            revenue += fieldRevenue;
            cm += fieldRevenue - acres * 180;
            rent += 0.0;
            gm += fieldRevenue - acres * 230;
        }
        engine.Y[1][j] = revenue;
        engine.Y[2][j] = payout;
        engine.Y[3][j] = cm;
        engine.Y[4][j] = rent;
        engine.Y[5][j] = gm;
    }
}

void EngineRun(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    SteadyClock clock;
    TRandom random(12345);
    TRiskSimulation engine(8, clock, random);
    engine.CMCol = 3;
    engine.GMCol = 5;
    for (auto _ : state) {
        engine.Setup(2 * kFields, n, 5);
        engine.SamplingMethod = 1;
        SetInputs(engine);
        engine.CalcInput();
        FillOutputs(engine);
        engine.AddSmartTick();
        engine.CalcY();
        benchmark::DoNotOptimize(engine.CM[1][500]);
    }
    state.SetComplexityN(n);
}
BENCHMARK(EngineRun)->Arg(1000)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity();

// The normal scores of a run of 32 fields and 10 000 iterations (640 000) from one stream: in
// order on the calling thread (argument 0), or in blocks on a pool of 1 or 2 threads.
void DrawScores(benchmark::State& state) {
    constexpr long kScores = 2L * kFields * 10000;
    const int threads = static_cast<int>(state.range(0));
    TRandom random(12345);
    std::vector<double> inOrder(kScores);
    TWorkPool pool(threads);
    DeviateBlocks blocks;
    for (auto _ : state) {
        if (threads == 0)
            random.NormalDeviates(inOrder.data(), static_cast<int>(kScores));
        else
            blocks.Draw(random, kScores, pool);
        benchmark::DoNotOptimize(inOrder.data());
    }
}
BENCHMARK(DrawScores)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

} // namespace
