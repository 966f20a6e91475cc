// The repair of a 32 x 32 target correlation block, which every run does once per block before it
// factorises: a block built from the built-in correlation table, a block of pairwise values drawn
// at random (much further from any correlation matrix), and the check alone of a valid block.
// Last, both blocks of the measuring farm of bench_run, as its runs repair them.

#include "data/DmRisk.h"
#include "data/RiskTables.h"
#include "data/refdata/EmbeddedTables.h"
#include "engine/Clock.h"
#include "engine/Correlations.h"
#include "engine/NearestCorrelation.h"
#include "engine/Random.h"
#include "engine/RiskSimulation.h"
#include "engine/RunDriver.h"
#include "testsupport/BenchFarm.h"
#include "testsupport/ManualClock.h"

#include <benchmark/benchmark.h>

namespace {

using namespace tillwise;

constexpr int kFields = 32;

// XR0 of a run of 32 dryland fields of crops 1..32 in risk area 3. Its price block (no two
// fields of one crop, so nothing merges) has a smallest eigenvalue of about -0.45; its yield
// block is valid.
TMatrix BuiltInTarget() {
    TdmRisk dm(BuiltInTablePacket);
    ManualClock clock;
    TRandom random(1);
    TRiskSimulation engine(1, clock, random);
    engine.Setup(2 * kFields, 1000, 5);
    std::vector<CorrelationField> fields;
    for (int crop = 1; crop <= kFields; ++crop)
        fields.push_back({crop, false});
    SetupCorrelations(engine, fields, 3, dm.cdsPYMatrix);
    return engine.XR0;
}

// Pairwise values uniform in -1..1 in the block 1..32.
TMatrix RandomTarget() {
    TRandom random(20240611);
    TMatrix target(kFields + 1, kFields + 1);
    for (int i = 1; i <= kFields; ++i) {
        target[i][i] = 1.0;
        for (int j = i + 1; j <= kFields; ++j)
            target[i][j] = target[j][i] = 2.0 * random.Random() - 1.0;
    }
    return target;
}

void Repair(benchmark::State& state, const TMatrix& target, int first) {
    double change = 0.0;
    for (auto _ : state) {
        TMatrix block = target;
        change = RepairCorrelationBlock(block, first, first + kFields - 1);
        benchmark::DoNotOptimize(block[first]);
    }
    state.counters["change"] = change;
}

void RepairBuiltInPriceBlock(benchmark::State& state) {
    Repair(state, BuiltInTarget(), kFields + 1);
}
void RepairRandomBlock(benchmark::State& state) {
    Repair(state, RandomTarget(), 1);
}
// A valid block is only checked: this is what a run of a valid plan pays.
void CheckValidYieldBlock(benchmark::State& state) {
    Repair(state, BuiltInTarget(), 1);
}

// 32 fields of 12 crops in risk area 7: fields of one crop are alike in the yield block and tied
// in the price block, and both blocks need the repair.
void RepairMeasuringFarmBlocks(benchmark::State& state) {
    TdmRisk dm(BuiltInTablePacket);
    TTable record("record", FieldRecordFields());
    testing::AppendBenchFarm(record, 1, kFields);
    std::vector<CorrelationField> fields;
    for (record.First(); !record.Eof(); record.Next()) {
        const RunField f = RunFieldFromRecord(record);
        fields.push_back({f.Crop, f.SFI == kIrrigatedLandUse});
    }
    ManualClock clock;
    TRandom random(1);
    TRiskSimulation engine(1, clock, random);
    engine.Setup(2 * kFields, 1000, 5);
    SetupCorrelations(engine, fields, testing::kBenchRiskArea, dm.cdsPYMatrix);
    const TMatrix target = engine.XR0;
    CorrelationAdjustment adjustment;
    for (auto _ : state) {
        engine.XR0 = target;
        adjustment = engine.RepairCorrelations();
        benchmark::DoNotOptimize(engine.XR0[1]);
    }
    state.counters["yield"] = adjustment.Yield;
    state.counters["price"] = adjustment.Price;
}

BENCHMARK(RepairBuiltInPriceBlock)->Unit(benchmark::kMicrosecond);
BENCHMARK(RepairRandomBlock)->Unit(benchmark::kMicrosecond);
BENCHMARK(CheckValidYieldBlock)->Unit(benchmark::kMicrosecond);
BENCHMARK(RepairMeasuringFarmBlocks)->Unit(benchmark::kMicrosecond);

} // namespace
