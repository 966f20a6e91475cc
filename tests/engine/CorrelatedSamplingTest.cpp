#include "engine/CorrelatedSampling.h"
#include "engine/Clock.h"
#include "engine/NearestCorrelation.h"
#include "engine/RiskSimulation.h"
#include "engine/SampleChecks.h"
#include "testsupport/ManualClock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace tillwise {
namespace {

TEST(NormalCDF, ValuesTailsAndSymmetry) {
    EXPECT_NEAR(NormalCDF(0), 0.5, 1e-7);
    EXPECT_EQ(NormalCDF(61), 1.0);
    EXPECT_EQ(NormalCDF(-61), 0.0);
    // Reference values of the standard normal distribution; the approximation is good to 1e-7.
    const struct {
        double x, p;
    } table[] = {{0.5, 0.6914624613},
                 {1.0, 0.8413447461},
                 {1.96, 0.9750021049},
                 {3.0, 0.9986501020},
                 {-2.5, 0.0062096653}};
    for (const auto& row : table)
        EXPECT_NEAR(NormalCDF(row.x), row.p, 2e-7) << row.x;
    for (double x : {0.1, 0.7, 1.5, 2.9, 6.0, 59.0})
        EXPECT_NEAR(NormalCDF(-x), 1.0 - NormalCDF(x), 1e-15) << x;
}

// A (size + 1)-square matrix indexed from 1 with unit diagonal and the given off-diagonal pairs.
TMatrix Correlations(int size, std::initializer_list<std::tuple<int, int, double>> pairs) {
    TMatrix a(size + 1, size + 1);
    for (int i = 1; i <= size; ++i)
        a[i][i] = 1.0;
    for (const auto& [i, j, value] : pairs)
        a[i][j] = a[j][i] = value;
    return a;
}

// The block s..e of L times its transpose.
double ProductEntry(const TMatrix& l, int s, int i, int j) {
    double sum = 0;
    for (int k = s; k <= std::min(i, j); ++k)
        sum += l[i][k] * l[j][k];
    return sum;
}

TEST(CholeskyBlock, FactorisesAPositiveDefiniteBlockInPlace) {
    // Variables 4..6 form the block; 1..3 and every cross entry must stay untouched.
    const TMatrix a = Correlations(6, {{1, 2, 0.9}, {4, 5, 0.6}, {4, 6, 0.3}, {5, 6, -0.2}});
    TMatrix l(7, 7);
    EXPECT_TRUE(CholeskyBlock(a, 4, 6, l));
    for (int i = 4; i <= 6; ++i)
        for (int j = 4; j <= 6; ++j)
            EXPECT_NEAR(ProductEntry(l, 4, i, j), a[i][j], 1e-14) << i << "," << j;
    for (int i = 0; i <= 6; ++i)
        for (int j = 0; j <= 6; ++j)
            if (i < 4 || j < 4 || j > i) {
                EXPECT_EQ(l[i][j], 0.0) << i << "," << j;
            }
}

TEST(CholeskyBlock, DuplicateRowCopiesItsTwinAndLaterRowsKeepTheirOwnComponent) {
    // Variables 2 and 3 are the same crop: identical rows. Variable 4 is uncorrelated with all.
    const TMatrix a =
        Correlations(5, {{1, 2, 0.5}, {1, 3, 0.5}, {2, 3, 1.0}, {2, 5, 0.4}, {3, 5, 0.4}});
    TMatrix l(6, 6);
    EXPECT_FALSE(CholeskyBlock(a, 1, 5, l));
    for (int k = 1; k <= 5; ++k)
        EXPECT_EQ(l[3][k], k <= 2 ? l[2][k] : 0.0) << k;
    for (int r = 3; r <= 5; ++r)
        EXPECT_EQ(l[r][3], 0.0) << r;
    EXPECT_EQ(l[4][4], 1.0);
    EXPECT_GT(l[5][5], 0.5); // 5 keeps an independent component after the dependent row
    for (int i = 1; i <= 5; ++i)
        for (int j = 1; j <= 5; ++j)
            EXPECT_NEAR(ProductEntry(l, 1, i, j), a[i][j], 1e-14) << i << "," << j;
}

TEST(CholeskyBlock, DependentRowThatIsNoCopyGetsAZeroPivot) {
    // x3 = (x1 + x2) / sqrt(2) for uncorrelated x1, x2: row 3 depends on rows 1 and 2.
    const double c = 1 / std::sqrt(2.0);
    const TMatrix a = Correlations(4, {{1, 3, c}, {2, 3, c}, {1, 4, 0.3}});
    TMatrix l(5, 5);
    EXPECT_FALSE(CholeskyBlock(a, 1, 4, l));
    EXPECT_EQ(l[3][3], 0.0);
    EXPECT_EQ(l[4][3], 0.0);
    EXPECT_GT(l[4][4], 0.9);
}

TEST(CholeskyBlock, MatrixThatIsNotPositiveSemidefiniteStaysFinite) {
    // No three variables can correlate like this; the negative remaining value counts as zero.
    const TMatrix a = Correlations(3, {{1, 2, 0.9}, {1, 3, 0.9}, {2, 3, -0.9}});
    TMatrix l(4, 4);
    EXPECT_FALSE(CholeskyBlock(a, 1, 3, l));
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= i; ++j)
            EXPECT_TRUE(std::isfinite(l[i][j])) << i << "," << j;
    EXPECT_EQ(l[3][3], 0.0);
}

// A run of h fields: variables 1..h are yields, h + 1..2h prices.
class SamplingPass : public ::testing::Test {
protected:
    static constexpr int kFields = 4;
    static constexpr int kIterations = 10000;

    SamplingPass() : random(987654321), engine(8, clock, random) {}

    void SetUpRun() {
        engine.Setup(2 * kFields, kIterations, 5);
        engine.SamplingMethod = 1;
        const double triangles[2 * kFields][3] = {
            {20, 35, 45}, {10, 30, 32}, {1.5, 1.5, 1.5}, {0, 10, 40},       // yields
            {4, 5, 7},    {4, 5, 7},    {300, 450, 500}, {0.1, 0.12, 0.2}}; // prices
        for (int i = 0; i < 2 * kFields; ++i)
            engine.getTriangle(i).SetValue(triangles[i][0], triangles[i][1], triangles[i][2]);
        // Yields: 1-2 correlated, 3 fixed (but correlated on paper), 4 with 1.
        engine.setCorrelation(1, 2, 0.6);
        engine.setCorrelation(1, 3, 0.5);
        engine.setCorrelation(1, 4, 0.3);
        // Prices: fields 1 and 2 grow one crop (identical rows), field 3 is independent of all,
        // field 4 is tied to the crop of fields 1 and 2.
        engine.setCorrelation(5, 6, 1.0);
        engine.setCorrelation(5, 8, -0.4);
        engine.setCorrelation(6, 8, -0.4);
    }

    std::vector<double> Row(int i) const {
        return std::vector<double>(engine.X[i] + 1, engine.X[i] + kIterations + 1);
    }

    ManualClock clock;
    TRandom random;
    TRiskSimulation engine;
};

TEST_F(SamplingPass, EveryVariableFollowsItsTriangle) {
    SetUpRun();
    engine.CalcInput();
    for (int i = 1; i <= 2 * kFields; ++i) {
        const TTriangle& triangle = engine.getTriangle(i - 1);
        const std::vector<double> sample = Row(i);
        EXPECT_NEAR(engine.XMean[i], triangle.Mean(),
                    4 * triangle.Stdev() / std::sqrt(double(kIterations)))
            << i;
        EXPECT_GE(engine.XMin[i], triangle.Low()) << i;
        EXPECT_LE(engine.XMax[i], triangle.High()) << i;
        if (triangle.Stdev() == 0) {
            for (double value : sample)
                ASSERT_EQ(value, triangle.Likely()) << i;
            continue;
        }
        EXPECT_LT(testing::KolmogorovSmirnovDistance(
                      sample, [&](double x) { return triangle.Cumulative(x); }),
                  testing::KolmogorovSmirnovLimit(sample.size()))
            << i;
        // The sample standard deviation of n values has a standard error of about sd / sqrt(2n)
        // for these short-tailed distributions; a triangle's kurtosis is below the normal's.
        EXPECT_NEAR(engine.XSD[i], triangle.Stdev(),
                    4 * triangle.Stdev() / std::sqrt(2.0 * kIterations))
            << i;
    }
}

TEST_F(SamplingPass, ScoresReachTheTargetCorrelations) {
    SetUpRun();
    engine.CalcInput();
    // Rank correlations survive the monotone transforms, so they reveal the score correlation.
    const struct {
        int i, j;
        double target;
    } pairs[] = {{1, 2, 0.6}, {1, 4, 0.3}, {2, 4, 0.0}, {5, 8, -0.4}, {7, 8, 0.0},
                 {5, 7, 0.0}, {1, 5, 0.0}, {2, 6, 0.0}, {4, 8, 0.0}};
    for (const auto& pair : pairs) {
        const double expected = testing::SpearmanOfGaussianCopula(pair.target);
        // Standard error of a rank correlation: about (1 - rho_s^2) / sqrt(n) (below 1.1 /
        // sqrt(n)).
        const double tolerance =
            4 * 1.1 * (1 - expected * expected) / std::sqrt(double(kIterations));
        EXPECT_NEAR(testing::SpearmanCorrelation(Row(pair.i), Row(pair.j)), expected, tolerance)
            << pair.i << "-" << pair.j;
    }
}

TEST_F(SamplingPass, FieldsOfOneCropMoveTogetherAndAnIndependentLaterFieldKeepsItsSpread) {
    SetUpRun();
    engine.CalcInput();
    const std::vector<double> first = Row(5), second = Row(6);
    for (int j = 0; j < kIterations; ++j)
        ASSERT_EQ(first[static_cast<std::size_t>(j)], second[static_cast<std::size_t>(j)]) << j;

    // Field 3's price comes after the dependent row and is uncorrelated with everything.
    const TTriangle& independent = engine.getTriangle(6);
    EXPECT_LT(testing::KolmogorovSmirnovDistance(
                  Row(7), [&](double x) { return independent.Cumulative(x); }),
              testing::KolmogorovSmirnovLimit(kIterations));
    EXPECT_GT(engine.XSD[7], 0.9 * independent.Stdev());
}

TEST_F(SamplingPass, FixedSeedReproducesTheRunBitForBit) {
    SetUpRun();
    engine.CalcInput();
    std::vector<std::vector<double>> firstRun;
    for (int i = 1; i <= 2 * kFields; ++i)
        firstRun.push_back(Row(i));

    random.Seed(987654321);
    SetUpRun();
    engine.CalcInput();
    for (int i = 1; i <= 2 * kFields; ++i)
        EXPECT_EQ(Row(i), firstRun[static_cast<std::size_t>(i - 1)]) << i;
}

// An engine of the given number of variables and 10 000 iterations, ready for its inputs.
class TargetRepair : public ::testing::Test {
protected:
    static constexpr int kIterations = 10000;
    TargetRepair() : random(4242), engine(1, clock, random) {}
    void Start(int variables) {
        engine.Setup(variables, kIterations, 5);
        engine.SamplingMethod = 1;
    }
    ManualClock clock;
    TRandom random;
    TRiskSimulation engine;
};

// Two fields whose yields and prices both correlate 0.6: a valid target, used as it stands.
TEST_F(TargetRepair, AValidTargetIsUsedBitForBitAndTheScoresReachIt) {
    Start(4);
    const double triangles[4][3] = {{20, 35, 45}, {10, 30, 32}, {4, 5, 7}, {3, 3.5, 6}};
    for (int i = 0; i < 4; ++i)
        engine.getTriangle(i).SetValue(triangles[i][0], triangles[i][1], triangles[i][2]);
    engine.setCorrelation(1, 2, 0.6);
    engine.setCorrelation(3, 4, 0.6);
    const TMatrix target = engine.XR0;

    EXPECT_EQ(engine.RepairCorrelations(), CorrelationAdjustment{});
    engine.CalcInput();
    for (int i = 0; i <= 4; ++i)
        for (int j = 0; j <= 4; ++j)
            EXPECT_EQ(engine.XR0[i][j], target[i][j]) << i << "," << j;
    const double expected = testing::SpearmanOfGaussianCopula(0.6);
    const double tolerance = 4 * 1.1 * (1 - expected * expected) / std::sqrt(double(kIterations));
    auto row = [&](int i) {
        return std::vector<double>(engine.X[i] + 1, engine.X[i] + kIterations + 1);
    };
    EXPECT_NEAR(testing::SpearmanCorrelation(row(1), row(2)), expected, tolerance);
    EXPECT_NEAR(testing::SpearmanCorrelation(row(3), row(4)), expected, tolerance);
}

// A target no three variables can have, set on the engine directly: the sampling pass repairs
// it before it factorises, so every variable keeps its own triangle's spread.
TEST_F(TargetRepair, TheSamplingPassRepairsAnInvalidTargetBeforeItFactorises) {
    Start(6);
    for (int i = 0; i < 6; ++i)
        engine.getTriangle(i).SetValue(10, 20 + i, 40);
    // Factorised as it stands, the third row of the factor would have length 4.
    engine.setCorrelation(1, 2, 0.9);
    engine.setCorrelation(1, 3, 0.9);
    engine.setCorrelation(2, 3, -0.9);
    engine.CalcInput();

    TMatrix block(3, 3);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            block[i][j] = engine.XR0[1 + i][1 + j];
    EXPECT_GE(SmallestEigenvalue(block), -1e-12);
    EXPECT_LT(block[1][2], -0.3);
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(engine.XR0[i][i], 1.0) << i;
        double squaredLength = 0;
        for (int k = 1; k <= i; ++k)
            squaredLength += engine.L2[i][k] * engine.L2[i][k];
        EXPECT_NEAR(std::sqrt(squaredLength), 1.0, 1e-9) << i;
        const TTriangle& triangle = engine.getTriangle(i - 1);
        EXPECT_NEAR(engine.XSD[i], triangle.Stdev(),
                    4 * triangle.Stdev() / std::sqrt(2.0 * kIterations))
            << i;
    }
}

TEST_F(SamplingPass, RejectsAnUnknownSamplingMethod) {
    SetUpRun();
    engine.SamplingMethod = 0;
    EXPECT_THROW(engine.CalcInput(), std::runtime_error);
}

} // namespace
} // namespace tillwise
