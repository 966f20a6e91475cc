// The run context over the data module's tables and over tables loaded alone: set up once, the
// same run gives the same bits either way, and the engines keep their scenario slots between
// runs.

#include "engine/RunContext.h"
#include "data/DmRisk.h"
#include "data/refdata/EmbeddedTables.h"
#include "testsupport/BenchFarm.h"
#include "testsupport/ManualClock.h"

#include <gtest/gtest.h>

namespace tillwise {
namespace {

// Builds one scenario's run inputs from the bench farm, turning each record row into a run field;
// callers pass the same seed so both contexts draw alike.
RunInputs BenchFarmInputs(int scenario, int fields, std::uint64_t seed) {
    TTable record("record", FieldRecordFields());
    testing::AppendBenchFarm(record, scenario, fields);
    RunInputs inputs;
    for (record.First(); !record.Eof(); record.Next())
        inputs.fields.push_back(RunFieldFromRecord(record));
    inputs.scenario = scenario;
    inputs.riskArea = testing::kBenchRiskArea;
    inputs.iterations = 1000;
    inputs.seed = seed;
    return inputs;
}

TEST(RunContext, TheDataModulesTablesAndTablesLoadedAloneRunAlike) {
    ManualClock clock;
    TRandom random;
    TdmRisk dm(BuiltInTablePacket);
    TRunContext overDataModule(dm, clock, random);
    TRunContext alone(clock, random);
    alone.LoadReferenceTables(BuiltInTablePacket);
    EXPECT_EQ(alone.MainEngine().CMCol, 3);
    EXPECT_EQ(alone.MainEngine().GMCol, 5);
    EXPECT_EQ(alone.MainEngine().ScenarioCount(), 8);

    // Scenario 2 runs before scenario 1 in each context, so the second run must leave scenario 2's
    // results in place.
    for (TRunContext* context : {&overDataModule, &alone}) {
        ASSERT_FALSE(context->Run(BenchFarmInputs(2, 16, 5)).Refused());
        ASSERT_FALSE(context->Run(BenchFarmInputs(1, 32, 5)).Refused());
    }
    for (int s : {1, 2}) {
        SCOPED_TRACE(s);
        // A nonzero mean keeps the equality below from passing merely because both slots are still
        // empty.
        EXPECT_NE(alone.MainEngine().GMMean[s], 0.0);
        // Exact equality, not a tolerance: tables from the data module and tables loaded alone
        // must give bit-identical margins.
        EXPECT_EQ(overDataModule.MainEngine().GMMean[s], alone.MainEngine().GMMean[s]);
        EXPECT_EQ(overDataModule.MainEngine().CM[s], alone.MainEngine().CM[s]);
        EXPECT_EQ(overDataModule.Summaries().ScenarioSummary[s],
                  alone.Summaries().ScenarioSummary[s]);
    }
    // Different field counts per scenario should give different means if each slot holds its own
    // run.
    EXPECT_NE(alone.MainEngine().GMMean[1], alone.MainEngine().GMMean[2])
        << "scenario 2 keeps its own slot";
}

} // namespace
} // namespace tillwise
