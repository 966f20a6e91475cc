#pragma once
// The run the benchmarks measure: scenario 1 of the measuring farm (32 fields, every field
// insured, one malt barley field), 10 000 iterations, a fixed seed, over the built-in reference
// tables.

#include "data/Table.h"
#include "data/refdata/EmbeddedTables.h"
#include "engine/Clock.h"
#include "engine/RunContext.h"
#include "engine/RunDriver.h"
#include "testsupport/BenchFarm.h"

namespace tillwise {

struct MeasuringFarmRun {
    MeasuringFarmRun() : context(clock, random), record("record") {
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

} // namespace tillwise
