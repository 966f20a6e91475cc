// The recorded regression value of a seeded run. Two fixed plans (the measuring farm's 32 fields
// with its malt barley field, whose samples all come from the malt steps, and 16 of its fields
// without malt barley, sampled by the main engine) are run with fixed seeds; a checksum of every
// result a user sees and one of every sampled value must equal the recorded ones. A change that
// alters users' seeded results must update these values in the commit that makes it, saying why.
//
// ctest runs this three times: as built (the AVX2 code on a processor that has it), with
// TILLWISE_BASELINE_CODE set (the baseline code) and with TILLWISE_THREADS=1 (everything on one
// thread). Each must give the recorded values, and so must pools of one, two and three threads.

#include "data/RiskTables.h"
#include "data/refdata/EmbeddedTables.h"
#include "engine/InstructionSet.h"
#include "engine/RunContext.h"
#include "engine/WorkPool.h"
#include "testsupport/BenchFarm.h"
#include "testsupport/ManualClock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace tillwise {
namespace {

// Recorded after the correlation repair came to be solved on groups of alike variables (its last
// digits differ from the repair of the whole block).
constexpr std::uint64_t kResultsChecksum = 0x90bd64309468aca4;
constexpr std::uint64_t kSamplesChecksum = 0x51863b7bf00c2395;

// 64-bit FNV-1a over the bits of numbers and the bytes of texts.
class Checksum {
public:
    void Add(double v) {
        unsigned char bytes[sizeof v];
        std::memcpy(bytes, &v, sizeof v);
        for (unsigned char b : bytes)
            Byte(b);
    }
    void Add(const std::string& text) {
        for (unsigned char b : text)
            Byte(b);
        Byte(0);
    }
    std::uint64_t Value() const { return hash_; }

private:
    void Byte(unsigned char b) {
        hash_ ^= b;
        hash_ *= 0x100000001b3ull;
    }
    std::uint64_t hash_ = 0xcbf29ce484222325ull;
};

RunInputs Plan(int scenario, int firstField, int lastField, int iterations, std::uint64_t seed) {
    TTable record("record", FieldRecordFields());
    testing::AppendBenchFarm(record, scenario, lastField);
    RunInputs inputs;
    for (record.First(); !record.Eof(); record.Next())
        if (record.AsInteger("FieldID") >= firstField)
            inputs.fields.push_back(RunFieldFromRecord(record));
    inputs.scenario = scenario;
    inputs.riskArea = testing::kBenchRiskArea;
    inputs.iterations = iterations;
    inputs.seed = seed;
    inputs.targets = {"50,000", "100000", "25"};
    return inputs;
}

void AddResults(Checksum& sum, const TRunContext& context, const RunOutcome& outcome, int s) {
    for (const FieldResult& f : outcome.results.fields)
        for (double v : {f.CM, f.CMSD, f.GM, f.GMSD})
            sum.Add(v);
    for (const auto& cell : outcome.results.grid)
        sum.Add(cell.value_or("(kept)"));
    const TRiskSimulation& engine = context.MainEngine();
    for (double v : {engine.CMMean[s], engine.CMStd[s], engine.GMMean[s], engine.GMStd[s]})
        sum.Add(v);
    for (int k = 1; k <= TRiskSimulation::kCurvePoints; ++k) {
        sum.Add(engine.CM[s][k]);
        sum.Add(engine.GM[s][k]);
    }
    for (double item : context.Summaries().ScenarioSummary[s])
        sum.Add(item);
}

void AddSamples(Checksum& sum, const TRiskSimulation& engine) {
    for (int i = 1; i <= engine.Count(); ++i)
        for (int j = 1; j <= engine.N(); ++j)
            sum.Add(engine.X[i][j]);
}

std::string Hex(std::uint64_t v) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%016llx", static_cast<unsigned long long>(v));
    return text;
}

struct Checksums {
    std::uint64_t results = 0;
    std::uint64_t samples = 0;
};

// Both fixed plans run one after another in one context, on the given pool or the program's.
Checksums RunFixedPlans(TWorkPool* pool) {
    ManualClock clock;
    TRandom random;
    TRunContext context(clock, random);
    if (pool != nullptr)
        context.SetWorkPool(*pool);
    context.LoadReferenceTables(BuiltInTablePacket);
    Checksum results, samples;
    const RunInputs plans[] = {Plan(1, 1, 32, 5000, 20200312), Plan(2, 2, 17, 1000, 7)};
    for (const RunInputs& plan : plans) {
        const RunOutcome outcome = context.Run(plan);
        EXPECT_FALSE(outcome.Refused()) << outcome.refusal->text;
        if (outcome.Refused())
            return {};
        AddResults(results, context, outcome, plan.scenario);
        AddSamples(samples, context.MainEngine());
    }
    return {results.Value(), samples.Value()};
}

TEST(Regression, ASeededRunOfTheFixedPlansGivesTheRecordedValues) {
    const bool baselineAsked = std::getenv(kBaselineCodeVariable) != nullptr;
    if (baselineAsked) {
        EXPECT_FALSE(UseAvx2Code()) << "the baseline code runs when it is asked for";
    }
#if defined(__GNUC__) && defined(__x86_64__)
    else if (__builtin_cpu_supports("avx2")) {
        EXPECT_TRUE(UseAvx2Code()) << "a processor with AVX2 runs the AVX2 code";
    }
#endif
    std::printf("Sampling code: %s, threads: %d\n", UseAvx2Code() ? "AVX2" : "baseline",
                SharedWorkPool().Threads());

    const Checksums sums = RunFixedPlans(nullptr);
    EXPECT_EQ(Hex(sums.results), Hex(kResultsChecksum))
        << "the seeded results changed; if that is deliberate, record the new value";
    EXPECT_EQ(Hex(sums.samples), Hex(kSamplesChecksum))
        << "the seeded samples changed; if that is deliberate, record the new value";
}

TEST(Regression, TheRecordedValuesHoldOnOneTwoAndThreeThreads) {
    for (int threads : {1, 2, 3}) {
        TWorkPool pool(threads);
        const Checksums sums = RunFixedPlans(&pool);
        EXPECT_EQ(Hex(sums.results), Hex(kResultsChecksum)) << threads << " threads";
        EXPECT_EQ(Hex(sums.samples), Hex(kSamplesChecksum)) << threads << " threads";
    }
}

} // namespace
} // namespace tillwise
