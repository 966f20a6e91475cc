#include "engine/VectorMath.h"
#include "engine/CorrelatedSampling.h"
#include "engine/Random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

// The four-double vectors only pass to functions that are inlined; the ABI note is noise.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace tillwise {
namespace {

// Distance between two doubles in units of the last place of the reference.
double UnitsInLastPlace(double value, double reference) {
    if (value == reference)
        return 0.0;
    const double magnitude = std::fabs(reference);
    const double unit =
        std::nextafter(magnitude, std::numeric_limits<double>::infinity()) - magnitude;
    return std::fabs(value - reference) / unit;
}

// Arguments spread over the whole range in steps that are no round numbers, so every reduction
// interval and both sides of the sqrt(2) split of the logarithm are met many times.
std::vector<double> Spread(double from, double to, int count) {
    std::vector<double> values;
    for (int k = 0; k < count; ++k)
        values.push_back(from + (to - from) * (k + 0.318309886) / count);
    return values;
}

TEST(VectorMath, ExpIsWithinTwoUnitsInTheLastPlace) {
    std::vector<double> arguments = Spread(-708.0, 709.0, 200000);
    for (double x : Spread(-1.0, 1.0, 20000))
        arguments.push_back(x);
    for (double x : {0.0, -0.5, 1.0, -1e-300, 0.34657359, -0.34657359, -707.9, 709.0})
        arguments.push_back(x);
    for (double x : arguments)
        ASSERT_LE(UnitsInLastPlace(vec::Exp(x), std::exp(x)), 2.0) << x;
    EXPECT_EQ(vec::Exp(0.0), 1.0);
}

TEST(VectorMath, ExpFlushesBelowTheNormalRangeAndKeepsNaN) {
    EXPECT_EQ(vec::Exp(-708.5), 0.0);
    EXPECT_EQ(vec::Exp(-1800.0), 0.0); // -x²/2 at the largest score NormalCDF still evaluates
    EXPECT_GT(vec::Exp(-708.0), 0.0);
    EXPECT_TRUE(std::isnan(vec::Exp(std::numeric_limits<double>::quiet_NaN())));
}

TEST(VectorMath, LogIsWithinTwoUnitsInTheLastPlace) {
    // The polar method takes the logarithm of s in (0, 1); s = 1 - tiny and s near powers of two
    // are where a careless reduction loses digits.
    std::vector<double> arguments = Spread(1e-6, 1.0, 200000);
    for (double x : Spread(0.5, 2.0, 20000))
        arguments.push_back(x);
    for (double x :
         {1.0, 0.5, 0.25, 0x1.6a09e667f3bccp+0, 0x1.6a09e667f3bcep+0, 0x1.6a09e667f3bccp-1,
          0x1.6a09e667f3bcep-1, 1.0 - 0x1p-53, 1.0 - 1e-9, 0x1p-104, 1e-300, 1e300})
        arguments.push_back(x);
    for (double x : arguments)
        ASSERT_LE(UnitsInLastPlace(vec::Log(x), std::log(x)), 2.0) << x;
    EXPECT_EQ(vec::Log(1.0), 0.0);
}

TEST(VectorMath, EachLaneIsComputedOnItsOwn) {
    // Lanes of different kinds side by side: each must equal its value computed alone.
    const vec::Doubles scores{-61.0, -0.7, 0.0, 37.9};
    const vec::Doubles probabilities = NormalCDFLanes(scores);
    const vec::Doubles exponentials = vec::Exp(vec::Doubles{-710.0, -3.2, 0.0, 5.5});
    const vec::Doubles logarithms = vec::Log(vec::Doubles{0x1p-104, 0.3, 1.0, 0.99999});
    const double exponentArguments[] = {-710.0, -3.2, 0.0, 5.5};
    const double logArguments[] = {0x1p-104, 0.3, 1.0, 0.99999};
    for (int lane = 0; lane < vec::kLanes; ++lane) {
        EXPECT_EQ(probabilities[lane], NormalCDF(scores[lane])) << lane;
        EXPECT_EQ(exponentials[lane], vec::Exp(exponentArguments[lane])) << lane;
        EXPECT_EQ(logarithms[lane], vec::Log(logArguments[lane])) << lane;
    }
}

TEST(VectorMath, BatchedNormalDeviatesEqualOneAtATime) {
    // Counts below, at and above the internal batch and not multiples of the lane count.
    for (int count : {1, 3, 255, 256, 257, 1003}) {
        TRandom batched(2024), single(2024);
        std::vector<double> values(static_cast<std::size_t>(count));
        batched.NormalDeviates(values.data(), count);
        for (int k = 0; k < count; ++k)
            ASSERT_EQ(values[static_cast<std::size_t>(k)], single.NormalDeviate())
                << count << " deviates, number " << k;
        EXPECT_EQ(batched.Next(), single.Next()) << count; // both used the same uniforms
    }
}

} // namespace
} // namespace tillwise
