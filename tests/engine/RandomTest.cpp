#include "engine/Random.h"
#include "engine/Clock.h"
#include "engine/CorrelatedSampling.h"
#include "engine/SampleChecks.h"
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

} // namespace
} // namespace tillwise
