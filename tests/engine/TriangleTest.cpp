/*
 * Tests the triangular distribution TTriangle: its inverse mapping, its derived values and its
 * density and cumulative functions, plus its random draws. MakeTriangle builds every instance
 * through SetValue, and the numeric cases cross-check each other, for example
 * Cumulative(Inverse(u)) must return u. The draws are judged against Cumulative with the
 * Kolmogorov-Smirnov helpers.
 */
#include "engine/Triangle.h"
#include "engine/Random.h"
#include "engine/SampleChecks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

namespace tillwise {
namespace {

// Builds the triangle with a null first argument, so draws need an engine passed in, as
// TriRandom(random) below does.
TTriangle MakeTriangle(double low, double likely, double high) {
    TTriangle triangle(nullptr, 1);
    triangle.SetValue(low, likely, high);
    return triangle;
}

struct InverseCase {
    const char* name;
    double low, likely, high;
    double u;
    double expected;
};

class TriangleInverse : public ::testing::TestWithParam<InverseCase> {};

TEST_P(TriangleInverse, MapsProbabilityToValue) {
    const InverseCase& c = GetParam();
    EXPECT_NEAR(MakeTriangle(c.low, c.likely, c.high).Inverse(c.u), c.expected, 1e-12) << c.name;
}

// The expected values follow the triangular inverse. For 20, 50, 80 at u = 0.125 it is 20 +
// sqrt(0.125 * 60 * 30) = 35, and at u = 0.875 it is 80 - sqrt(0.125 * 60 * 30) = 65. The
// mode-at-an-end cases check that a zero-width branch is never taken wrongly.
INSTANTIATE_TEST_SUITE_P(
    Cases, TriangleInverse,
    ::testing::Values(InverseCase{"symmetric at the mode", 20, 50, 80, 0.5, 50},
                      InverseCase{"symmetric lower branch", 20, 50, 80, 0.125, 35},
                      InverseCase{"symmetric upper branch", 20, 50, 80, 0.875, 65},
                      InverseCase{"symmetric u = 0", 20, 50, 80, 0.0, 20},
                      InverseCase{"symmetric u = 1", 20, 50, 80, 1.0, 80},
                      InverseCase{"mode at low end", 0, 0, 10, 0.75, 5},
                      InverseCase{"mode at low end, u = 0", 0, 0, 10, 0.0, 0},
                      InverseCase{"mode at low end, u = 1", 0, 0, 10, 1.0, 10},
                      InverseCase{"mode at high end", 0, 10, 10, 0.25, 5},
                      InverseCase{"mode at high end, u = 0", 0, 10, 10, 0.0, 0},
                      InverseCase{"mode at high end, u = 1", 0, 10, 10, 1.0, 10},
                      InverseCase{"equal triple, u = 0", 7, 7, 7, 0.0, 7},
                      InverseCase{"equal triple, u = 0.4", 7, 7, 7, 0.4, 7},
                      InverseCase{"equal triple, u = 1", 7, 7, 7, 1.0, 7},
                      InverseCase{"skewed at the mode", 1, 3, 9, 0.25, 3}));

// For 20, 50, 80: Cp = 30 / 60 = 0.5 and Height = 2 / 60. Vars = (400 + 2500 + 6400 - 1000 - 1600
// - 4000) / 18 = 150.
TEST(Triangle, DerivedValuesOfSymmetricAndDegenerateTriples) {
    const TTriangle symmetric = MakeTriangle(20, 50, 80);
    EXPECT_DOUBLE_EQ(symmetric.Cp(), 0.5);
    EXPECT_DOUBLE_EQ(symmetric.Height(), 2.0 / 60.0);
    EXPECT_DOUBLE_EQ(symmetric.Mean(), 50);
    EXPECT_DOUBLE_EQ(symmetric.Vars(), 150);
    EXPECT_DOUBLE_EQ(symmetric.Stdev(), std::sqrt(150.0));

    // The mode sits exactly at u = cp, whichever branch takes it.
    const TTriangle skewed = MakeTriangle(1, 3, 9);
    EXPECT_EQ(skewed.Inverse(skewed.Cp()), 3.0);

    // A zero-width triple must still give finite results: Cp 0, the stated height, no spread and
    // the value itself as mean.
    for (double value : {0.0, 7.0, 1234.5678, -3.1}) {
        const TTriangle equal = MakeTriangle(value, value, value);
        EXPECT_EQ(equal.Cp(), 0.0);
        EXPECT_DOUBLE_EQ(equal.Height(), 2e10);
        EXPECT_EQ(equal.Vars(), 0.0) << value;
        EXPECT_EQ(equal.Stdev(), 0.0) << value;
        EXPECT_DOUBLE_EQ(equal.Mean(), value);
    }
}

TEST(Triangle, LastSetValueWins) {
    TTriangle triangle = MakeTriangle(20, 50, 80);
    triangle.SetValue(0, 0, 10);
    EXPECT_EQ(triangle.Low(), 0);
    EXPECT_EQ(triangle.Likely(), 0);
    EXPECT_EQ(triangle.High(), 10);
    EXPECT_DOUBLE_EQ(triangle.Inverse(0.75), 5);
}

// On the rising side, Density(2) = (2 - 1) / (3 - 1) * 0.25 = 0.125. On the falling side,
// Density(6) = (9 - 6) / (9 - 3) * 0.25 = 0.125. Cumulative(3) equals Cp = 2 / 8.
TEST(Triangle, DensityAndCumulativeAgreeWithTheInverse) {
    const TTriangle triangle = MakeTriangle(1, 3, 9); // area check: base 8 x height 0.25 / 2 = 1
    EXPECT_DOUBLE_EQ(triangle.Density(3), triangle.Height());
    EXPECT_DOUBLE_EQ(triangle.Density(2), 0.125);
    EXPECT_DOUBLE_EQ(triangle.Density(6), 0.125);
    EXPECT_DOUBLE_EQ(triangle.Cumulative(1), 0.0);
    EXPECT_DOUBLE_EQ(triangle.Cumulative(3), 0.25);
    EXPECT_DOUBLE_EQ(triangle.Cumulative(9), 1.0);
    // The values 0.2499 and 0.25 sit on either side of the branch switch at Cp, where a mismatch
    // between the branches would show.
    for (double u : {0.01, 0.1, 0.2499, 0.25, 0.5, 0.9, 0.999})
        EXPECT_NEAR(triangle.Cumulative(triangle.Inverse(u)), u, 1e-12) << u;
}

// A NaN fails every ordering comparison, so it must be refused like a triple that is out of order.
TEST(Triangle, RejectsTriplesOutOfOrder) {
    TTriangle triangle(nullptr, 4);
    EXPECT_THROW(triangle.SetValue(5, 4, 6), std::invalid_argument);
    EXPECT_THROW(triangle.SetValue(1, 7, 6), std::invalid_argument);
    EXPECT_THROW(triangle.SetValue(std::numeric_limits<double>::quiet_NaN(), 1, 2),
                 std::invalid_argument);
    EXPECT_THROW(triangle.TriRandom(), std::logic_error); // no engine to draw from
}

TEST(Triangle, TriRandomFollowsTheTriangle) {
    // The fixed seed makes the sample repeatable. At n = 20000 the KS limit is 1.95 / sqrt(20000),
    // about 0.0138.
    TRandom random(20240611);
    const TTriangle triangle = MakeTriangle(10, 14, 30);
    const int n = 20000;
    std::vector<double> sample(n);
    for (double& value : sample)
        value = triangle.TriRandom(random);

    EXPECT_LT(testing::KolmogorovSmirnovDistance(sample,
                                                 [&](double x) { return triangle.Cumulative(x); }),
              testing::KolmogorovSmirnovLimit(sample.size()));
    double sum = 0;
    for (double value : sample) {
        ASSERT_GE(value, 10);
        ASSERT_LE(value, 30);
        sum += value;
    }
    // The mean is 18. Vars = 336 / 18, so Stdev is about 4.32, and four standard errors allow
    // about 0.12.
    EXPECT_NEAR(sum / n, (10 + 14 + 30) / 3.0, 4 * triangle.Stdev() / std::sqrt(double(n)));
}

} // namespace
} // namespace tillwise
