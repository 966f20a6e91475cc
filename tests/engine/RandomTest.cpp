#include "engine/Random.h"
#include "engine/Clock.h"
#include "engine/CorrelatedSampling.h"
#include "engine/DeviateBlocks.h"
#include "engine/SampleChecks.h"
#include "engine/WorkPool.h"
#include "testsupport/ManualClock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace tillwise {
namespace {

std::vector<double> Draw(TRandom& random, int n, bool normal) {
    std::vector<double> values(n);
    for (double& value : values)
        value = normal ? random.NormalDeviate() : random.Random();
    return values;
}

TEST(Random, SameSeedGivesSameSequenceAndReseedingRestarts) {
    TRandom first(42), second(42), other(43);
    const std::vector<double> a = Draw(first, 1000, false);
    EXPECT_EQ(a, Draw(second, 1000, false));
    EXPECT_NE(a, Draw(other, 1000, false));

    first.Seed(42);
    EXPECT_EQ(a, Draw(first, 1000, false));

    // Reseeding from the clock: the same tick gives the same run, the next tick another one.
    ManualClock clock(5000);
    first.Randomize(clock);
    second.Seed(5000);
    EXPECT_EQ(Draw(first, 100, true), Draw(second, 100, true));
    clock.Advance(1);
    first.Randomize(clock);
    second.Seed(5000);
    EXPECT_NE(Draw(first, 100, true), Draw(second, 100, true));
}

TEST(Random, UniformsLieInTheHalfOpenUnitIntervalAndAreUniform) {
    TRandom random(7);
    const std::vector<double> sample = Draw(random, 50000, false);
    for (double value : sample) {
        ASSERT_GE(value, 0.0);
        ASSERT_LT(value, 1.0);
    }
    EXPECT_LT(testing::KolmogorovSmirnovDistance(sample, [](double x) { return x; }),
              testing::KolmogorovSmirnovLimit(sample.size()));
}

TEST(Random, NormalDeviatesAreSinglePrecisionStandardNormals) {
    TRandom random(11);
    const std::vector<double> sample = Draw(random, 50000, true);
    double sum = 0, squares = 0;
    for (double value : sample) {
        ASSERT_EQ(value, static_cast<double>(static_cast<float>(value)));
        sum += value;
        squares += value * value;
    }
    const double n = static_cast<double>(sample.size());
    const double mean = sum / n;
    EXPECT_NEAR(mean, 0.0, 4 / std::sqrt(n));
    // The variance of a sample variance of standard normals is 2 / n.
    EXPECT_NEAR(squares / n - mean * mean, 1.0, 4 * std::sqrt(2 / n));
    EXPECT_LT(testing::KolmogorovSmirnovDistance(sample, NormalCDF),
              testing::KolmogorovSmirnovLimit(sample.size()));
}

TEST(Random, SuccessiveNormalDeviatesAreUncorrelated) {
    // The second deviate of each polar pair is discarded, so neighbours are independent.
    TRandom random(3);
    const std::vector<double> sample = Draw(random, 40001, true);
    const std::vector<double> current(sample.begin(), sample.end() - 1);
    const std::vector<double> next(sample.begin() + 1, sample.end());
    EXPECT_NEAR(testing::PearsonCorrelation(current, next), 0.0, 4 / std::sqrt(40000.0));
}

TEST(Random, AJumpLandsWhereThatManyStepsWould) {
    for (const std::uint64_t steps : {0ull, 1ull, 2ull, 255ull, 256ull, 16384ull, 1000003ull}) {
        TRandom stepped(42), jumped(42);
        for (std::uint64_t k = 0; k < steps; ++k)
            stepped.Next();
        jumped.Jump(TRandom::JumpPolynomial(steps));
        EXPECT_EQ(jumped.GetState(), stepped.GetState()) << steps;
    }
}

// Drawn in blocks on any number of threads, the deviates are those of the stream drawn in order,
// and the generator goes on from the same place; copies may start and end anywhere, across the
// blocks' ends.
TEST(DeviateBlocks, GiveTheStreamsDeviatesInOrderOnAnyNumberOfThreads) {
    for (const int threads : {1, 2, 3}) {
        TWorkPool pool(threads);
        DeviateBlocks blocks;
        // A few numbers, the most drawn in order, one more, and many blocks; drawn one after
        // another, so a draw reuses the memory of a larger one before it.
        for (const long count : {100L, 8192L, 8193L, 200000L, 30000L}) {
            SCOPED_TRACE(std::to_string(threads) + " threads, " + std::to_string(count));
            TRandom inOrder(9), inBlocks(9);
            std::vector<double> expected(static_cast<std::size_t>(count));
            inOrder.NormalDeviates(expected.data(), static_cast<int>(count));
            blocks.Draw(inBlocks, count, pool);
            ASSERT_EQ(blocks.Count(), count);
            std::vector<double> copied(static_cast<std::size_t>(count));
            for (long first = 0; first < count; first += 997)
                blocks.Copy(first, static_cast<int>(std::min(997L, count - first)),
                            copied.data() + first);
            EXPECT_EQ(copied, expected);
            EXPECT_EQ(inBlocks.GetState(), inOrder.GetState());
        }
    }
}

} // namespace
} // namespace tillwise
