/*
 * Tests of the risk simulation engine: construction with its scenario slots, Setup sizing and
 * zeroing every array, correlation storage, input statistics from sampled inputs, and the output
 * curves and moments that CalcY reduces into one scenario slot. Each engine gets a ManualClock and
 * a TRandom with a fixed seed, so a second run with the same seed draws the same numbers and two
 * runs can be compared value for value. Arrays are used from index 1: row 0 and column 0 of X and
 * Y lie outside the samples, and each curve holds 1000 points after an unused element 0. The
 * thread and borrowed-array tests run the same setup twice and demand identical numbers.
 */
#include "engine/RiskSimulation.h"
#include "engine/Clock.h"
#include "engine/WorkPool.h"
#include "testsupport/ManualClock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

namespace tillwise {
namespace {

// Shared engine with 8 scenario slots; clock and random are declared before engine, so by the
// language's member order they are built before the engine's initializer receives them.
class Engine : public ::testing::Test {
protected:
    Engine() : random(1), engine(8, clock, random) {}

    ManualClock clock;
    TRandom random;
    TRiskSimulation engine;
};

// Slots run 1..8 but index 0 is allocated too, hence 9 vectors of 1001 elements; an engine with no
// scenarios is refused.
TEST_F(Engine, StartsWithEmptyScenarioSlots) {
    EXPECT_EQ(engine.ScenarioNo, 1);
    EXPECT_EQ(engine.ScenarioCount(), 8);
    ASSERT_EQ(engine.CM.size(), 9u);
    ASSERT_EQ(engine.GM.size(), 9u);
    for (int s = 0; s <= 8; ++s) {
        ASSERT_EQ(engine.CM[s].size(), 1001u);
        ASSERT_EQ(engine.GM[s].size(), 1001u);
        EXPECT_TRUE(
            std::all_of(engine.CM[s].begin(), engine.CM[s].end(), [](double v) { return v == 0; }));
        EXPECT_TRUE(
            std::all_of(engine.GM[s].begin(), engine.GM[s].end(), [](double v) { return v == 0; }));
    }
    for (const std::vector<double>* slots :
         {&engine.CMMean, &engine.CMStd, &engine.GMMean, &engine.GMStd})
        EXPECT_EQ(*slots, std::vector<double>(9, 0.0));
    EXPECT_EQ(engine.CMCol, 0);
    EXPECT_EQ(engine.GMCol, 0);
    EXPECT_EQ(engine.SamplingMethod, 0);
    EXPECT_THROW(TRiskSimulation(0, clock, random), std::invalid_argument);
}

// Setup(count, n, outputs) gives X count + 1 rows and Y outputs + 1 rows, each with n + 1 columns,
// and numbers the triangles from 1.
TEST_F(Engine, SetupAllocatesZeroedArraysAndNumbersTheTriangles) {
    engine.Setup(6, 1000, 5);
    EXPECT_EQ(engine.Count(), 6);
    EXPECT_EQ(engine.N(), 1000);
    EXPECT_EQ(engine.OutputCount(), 5);
    ASSERT_EQ(engine.List().size(), 6u);
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(engine.getTriangle(k).Id(), k + 1);
        EXPECT_EQ(engine.getTriangle(k).Parent(), &engine);
    }
    EXPECT_EQ(engine.X.Rows(), 7);
    EXPECT_EQ(engine.X.Columns(), 1001);
    EXPECT_EQ(engine.Y.Rows(), 6);
    EXPECT_EQ(engine.Y.Columns(), 1001);
    EXPECT_EQ(engine.YMean.size(), 6u);
    EXPECT_EQ(engine.XMean.size(), 7u);
    for (const TMatrix* matrix : {&engine.XVC, &engine.XR, &engine.XR0, &engine.L2}) {
        ASSERT_EQ(matrix->Rows(), 7);
        for (int i = 0; i <= 6; ++i)
            for (int j = 0; j <= 6; ++j) {
                // Only XR and XR0 start as the identity on variables 1..count; row and column 0
                // stay zero, and XVC and L2 start all zero.
                const bool unitDiagonal =
                    i == j && i > 0 && matrix != &engine.XVC && matrix != &engine.L2;
                EXPECT_EQ((*matrix)[i][j], unitDiagonal ? 1.0 : 0.0) << i << "," << j;
            }
    }
    // getTriangle takes a zero-based index, so with 6 variables only 0..5 are valid.
    EXPECT_THROW(engine.getTriangle(6), std::out_of_range);
    EXPECT_THROW(engine.getTriangle(-1), std::out_of_range);
    EXPECT_THROW(engine.Setup(-1, 1000, 5), std::invalid_argument);

    // A second Setup starts afresh: new triangles, new sizes.
    engine.getTriangle(0).SetValue(1, 2, 3);
    engine.Setup(2, 2000, 1);
    EXPECT_EQ(engine.List().size(), 2u);
    // The triangle given values before the second Setup is gone: the new one reads 0.
    EXPECT_EQ(engine.getTriangle(0).High(), 0.0);
    EXPECT_EQ(engine.X.Columns(), 2001);
}

// setCorrelation indexes variables from 1, clamps to [-1, 1] (1.7 is stored as 1.0) and writes
// both mirror cells; index 0 or one past Count throws.
TEST_F(Engine, SetCorrelationClampsAndStoresBothCells) {
    engine.Setup(4, 1000, 0);
    const struct {
        int i, j;
        double value, stored;
    } cases[] = {{1, 2, 1.7, 1.0},
                 {3, 4, -2.0, -1.0},
                 {2, 3, 0.3, 0.3},
                 {4, 1, -0.25, -0.25},
                 {1, 3, std::nan(""), 0.0}}; // no number counts as no correlation
    for (const auto& c : cases) {
        engine.setCorrelation(c.i, c.j, c.value);
        EXPECT_EQ(engine.XR0[c.i][c.j], c.stored);
        EXPECT_EQ(engine.XR0[c.j][c.i], c.stored);
    }
    EXPECT_THROW(engine.setCorrelation(0, 1, 0.5), std::out_of_range);
    EXPECT_THROW(engine.setCorrelation(1, 5, 0.5), std::out_of_range);
}

// Inputs filled directly, with a variable count and an iteration count that are not multiples of
// the blocks the covariance pass works in, checked against the plain two-pass definitions.
TEST_F(Engine, InputStatisticsMatchTheirDefinitionsAndLeaveTheSamplesAlone) {
    const int count = 7, n = 1003;
    engine.Setup(count, n, 0);
    // Variable 5 is constant to drive the zero-variance path; the others get different levels and
    // slopes so every covariance differs.
    for (int i = 1; i <= count; ++i)
        for (int j = 1; j <= n; ++j)
            engine.X[i][j] =
                i == 5 ? 2.5 // a constant variable
                       : std::sin(i * 0.37 + j * 0.011 * i) * i + 100.0 * i + 0.001 * j * (i % 3);
    // Snapshot of all of X including row 0 and column 0, so the later comparison catches any write
    // anywhere, not just in the samples.
    const std::vector<double> before(engine.X[0], engine.X[0] + (count + 1) * (n + 1));

    engine.calcStat();

    EXPECT_EQ(std::vector<double>(engine.X[0], engine.X[0] + (count + 1) * (n + 1)), before);
    std::vector<double> mean(count + 1);
    for (int i = 1; i <= count; ++i) {
        const double* row = engine.X[i];
        mean[i] = 0;
        for (int j = 1; j <= n; ++j)
            mean[i] += row[j];
        mean[i] /= n;
        EXPECT_DOUBLE_EQ(engine.XMean[i], mean[i]) << i;
        EXPECT_EQ(engine.XMin[i], *std::min_element(row + 1, row + n + 1)) << i;
        EXPECT_EQ(engine.XMax[i], *std::max_element(row + 1, row + n + 1)) << i;
    }
    for (int i = 1; i <= count; ++i)
        for (int k = 1; k <= count; ++k) {
            double sum = 0;
            for (int j = 1; j <= n; ++j)
                sum += (engine.X[i][j] - mean[i]) * (engine.X[k][j] - mean[k]);
            // Sample covariance divides by n - 1; the relative tolerance allows for a summation
            // order that differs from this plain loop.
            const double covariance = sum / (n - 1);
            EXPECT_NEAR(engine.XVC[i][k], covariance, 1e-11 * (1 + std::fabs(covariance)))
                << i << "," << k;
            // Exact equality: the two mirror cells must hold the same bits, not two separately
            // rounded sums.
            EXPECT_EQ(engine.XVC[i][k], engine.XVC[k][i]);
        }
    for (int i = 1; i <= count; ++i) {
        EXPECT_DOUBLE_EQ(engine.XSD[i], std::sqrt(engine.XVC[i][i]));
        EXPECT_EQ(engine.XR[i][i], 1.0);
        for (int k = i + 1; k <= count; ++k) {
            EXPECT_EQ(engine.XR[i][k], engine.XR[k][i]);
            // A correlation with the constant variable comes out exactly 0 rather than the 0/0 of
            // the plain formula.
            if (i == 5 || k == 5) {
                EXPECT_EQ(engine.XR[i][k], 0.0); // zero covariance over the 1e-11 stand-in
                continue;
            }
            EXPECT_NEAR(engine.XR[i][k],
                        engine.XVC[i][k] / std::sqrt(engine.XVC[i][i] * engine.XVC[k][k]), 1e-15);
        }
    }
    EXPECT_EQ(engine.XSD[5], 0.0);
}

// Sampling, input and output statistics on pools of one, two and three threads, with counts that
// split unevenly: an odd number of variables (blocks of 3 and 4, an incomplete covariance panel)
// and iteration counts that are no multiple of the correlation chunks or of the vector lanes.
// Every number must be the same bits as on one thread.
TEST(EngineThreads, EveryNumberIsTheSameOnOneTwoAndThreeThreads) {
    // The three groups are compared separately, so a failure names whether sampling, input
    // statistics or curves differ.
    struct Numbers {
        std::vector<double> samples, statistics, curves;
    };
    // Each call builds its own pool, clock and seed-99 generator, so two calls differ only in
    // thread count; results go to scenario 2 with curves from output rows 1 and 3.
    const auto sample = [](int threads, int count, int n) {
        TWorkPool pool(threads);
        ManualClock clock;
        TRandom random(99);
        TRiskSimulation engine(2, clock, random);
        engine.SetWorkPool(pool);
        engine.CMCol = 1;
        engine.GMCol = 3;
        engine.ScenarioNo = 2;
        engine.Setup(count, n, 3);
        engine.SamplingMethod = 1;
        for (int k = 0; k < count; ++k)
            engine.getTriangle(k).SetValue(k, k + 1.5 + 0.25 * k, 2 * k + 4);
        // Every pair is correlated, less with distance: neighbours get 0.77, while variables 1 and
        // 12 get 0.9 - 0.13 * 11 = -0.53.
        for (int i = 1; i <= count; ++i)
            for (int k = i + 1; k <= count; ++k)
                engine.setCorrelation(i, k, 0.9 - 0.13 * (k - i));
        engine.CalcInput();
        Numbers numbers;
        for (int i = 0; i <= count; ++i)
            numbers.samples.insert(numbers.samples.end(), engine.X[i], engine.X[i] + n + 1);
        for (const std::vector<double>* v :
             {&engine.XMin, &engine.XMax, &engine.XMean, &engine.XSD})
            numbers.statistics.insert(numbers.statistics.end(), v->begin(), v->end());
        for (const TMatrix* m : {&engine.XVC, &engine.XR})
            for (int i = 0; i <= count; ++i)
                numbers.statistics.insert(numbers.statistics.end(), (*m)[i], (*m)[i] + count + 1);
        // CalcY refuses counts that are not a multiple of 1000, so the 1234 and 1003 shapes check
        // only sampling and input statistics.
        if (n % 1000 == 0) {
            for (int r = 1; r <= 3; ++r)
                for (int j = 1; j <= n; ++j)
                    engine.Y[r][j] = engine.X[r][j] * engine.X[count - r + 1][j] - r;
            engine.CalcY();
            for (const std::vector<double>* v : {&engine.CM[2], &engine.GM[2], &engine.YMean,
                                                 &engine.YStd, &engine.CMStd, &engine.GMMean})
                numbers.curves.insert(numbers.curves.end(), v->begin(), v->end());
        }
        return numbers;
    };
    // Comparing bit patterns makes a NaN equal to itself and tells -0.0 from 0.0, which comparing
    // the doubles would not.
    const auto bits = [](const std::vector<double>& values) {
        std::vector<std::uint64_t> result;
        for (double v : values)
            result.push_back(std::bit_cast<std::uint64_t>(v));
        return result;
    };
    const struct { int count, n; } shapes[] = {{7, 1234}, {12, 2000}, {2, 1003}};
    for (const auto& shape : shapes) {
        const Numbers one = sample(1, shape.count, shape.n);
        for (int threads : {2, 3}) {
            const Numbers many = sample(threads, shape.count, shape.n);
            EXPECT_EQ(bits(many.samples), bits(one.samples))
                << threads << " threads, " << shape.count << " x " << shape.n;
            EXPECT_EQ(bits(many.statistics), bits(one.statistics))
                << threads << " threads, " << shape.count << " x " << shape.n;
            EXPECT_EQ(bits(many.curves), bits(one.curves))
                << threads << " threads, " << shape.count << " x " << shape.n;
        }
    }
}

// A run that samples into rows of another array gets there exactly what it samples into its own
// rows, with the same statistics, and leaves every other element of that array as it was.
TEST(EngineSamplesInto, AnotherArraysRowsGetTheSameSamplesAndNothingElseChanges) {
    // With samples null the engine samples into its own X; otherwise into rows 1..count of the
    // borrowed array, after column firstColumn; both use seed 5.
    const auto run = [](int count, int n, TMatrix* samples, int firstColumn) {
        ManualClock clock;
        TRandom random(5);
        TRiskSimulation engine(1, clock, random);
        if (samples != nullptr)
            engine.SetupInto(count, n, 1, *samples, firstColumn);
        else
            engine.Setup(count, n, 1);
        engine.SamplingMethod = 1;
        for (int k = 0; k < count; ++k)
            engine.getTriangle(k).SetValue(k, k + 2, 3 * k + 5);
        for (int i = 1; i <= count; ++i)
            for (int k = i + 1; k <= count; ++k)
                engine.setCorrelation(i, k, 0.5 - 0.1 * (k - i));
        engine.CalcInput();
        std::vector<double> numbers;
        for (int i = 1; i <= count; ++i)
            numbers.insert(numbers.end(), engine.X[i] + 1, engine.X[i] + n + 1);
        for (const std::vector<double>* v : {&engine.XMean, &engine.XSD, &engine.XMin})
            numbers.insert(numbers.end(), v->begin(), v->end());
        for (int i = 1; i <= count; ++i)
            numbers.insert(numbers.end(), engine.XVC[i] + 1, engine.XVC[i] + count + 1);
        return numbers;
    };
    const struct {
        int count, n, firstColumn, rows, columns;
    } cases[] = {
        {6, 1000, 0, 7, 1001},  // the whole array
        {6, 700, 300, 9, 1001}, // its last iterations, with rows to spare below
        {5, 333, 17, 6, 1200},  // iterations in the middle, odd sizes
        {2, 2, 40, 3, 50},      // the fewest iterations a run takes
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.count) + " x " + std::to_string(c.n) + " from column " +
                     std::to_string(c.firstColumn));
        TMatrix borrowed(c.rows, c.columns);
        // A distinct negative value per cell, so a stray write or a shifted copy shows as a
        // mismatch at that cell.
        const auto guard = [](int i, int j) { return -1000.0 - i - j / 1000.0; };
        for (int i = 0; i < c.rows; ++i)
            for (int j = 0; j < c.columns; ++j)
                borrowed[i][j] = guard(i, j);
        const std::vector<double> own = run(c.count, c.n, nullptr, 0);
        const std::vector<double> into = run(c.count, c.n, &borrowed, c.firstColumn);
        EXPECT_EQ(into, own);
        int written = 0;
        for (int i = 0; i < c.rows; ++i)
            for (int j = 0; j < c.columns; ++j) {
                // Sampled cells are rows 1..count and columns firstColumn + 1..firstColumn + n; in
                // the second case, columns 301..1000 of a 1001-column array.
                const bool sampled =
                    i >= 1 && i <= c.count && j > c.firstColumn && j <= c.firstColumn + c.n;
                if (sampled) {
                    ASSERT_EQ(borrowed[i][j],
                              own[static_cast<std::size_t>((i - 1) * c.n + j - c.firstColumn - 1)])
                        << i << "," << j;
                    ++written;
                } else {
                    ASSERT_EQ(borrowed[i][j], guard(i, j)) << i << "," << j;
                }
            }
        // Counting confirms every sampled cell was visited, not just that the visited ones
        // matched.
        EXPECT_EQ(written, c.count * c.n);
    }
}

// A pass whose statistics nobody reads (a malt step) samples the same numbers, leaves the
// statistics as Setup made them and still credits every phase, so progress learning keeps its
// phase marks.
TEST(EngineWithoutInputStatistics, SamplesTheSameNumbersAndCreditsEveryPhase) {
    struct Pass {
        std::vector<double> samples, means, deviations;
        double percentDone = 0;
        int marks = 0;
    };
    // Only InputStatistics differs between the two runs; seed 11 and the triangles and
    // correlations are the same.
    const auto run = [](bool statistics) {
        ManualClock clock;
        TRandom random(11);
        TRiskSimulation engine(1, clock, random);
        engine.Setup(6, 1000, 1);
        engine.SamplingMethod = 1;
        engine.InputStatistics = statistics;
        for (int k = 0; k < 6; ++k)
            engine.getTriangle(k).SetValue(k, k + 2, 3 * k + 5);
        engine.setCorrelation(1, 2, 0.6);
        engine.setCorrelation(4, 6, -0.3);
        engine.CalcInput();
        Pass pass;
        for (int i = 1; i <= 6; ++i)
            pass.samples.insert(pass.samples.end(), engine.X[i] + 1, engine.X[i] + 1001);
        pass.means = engine.XMean;
        pass.deviations = engine.XSD;
        pass.percentDone = engine.PercentDone;
        pass.marks = engine.Learner().Marks();
        return pass;
    };
    const Pass with = run(true);
    const Pass without = run(false);
    EXPECT_EQ(without.samples, with.samples);
    EXPECT_NEAR(without.percentDone, with.percentDone, 1e-12); // one step against Count steps
    EXPECT_EQ(without.marks, with.marks);
    // Without statistics the means and deviations stay the zeros Setup left.
    EXPECT_EQ(without.means, std::vector<double>(7, 0.0));
    EXPECT_EQ(without.deviations, std::vector<double>(7, 0.0));
    // The run with statistics did fill them, so the zeros above come from skipping the statistics
    // and not from the data.
    EXPECT_GT(with.means[6], 0.0);
}

TEST_F(Engine, SamplingIntoAnArrayTooSmallIsRefusedBeforeAnythingChanges) {
    // Rows 1..3 and columns 1..100 can take samples: four variables, a run reaching column 101, or
    // a negative start are each refused, and the engine keeps its earlier sizes and its own
    // memory.
    TMatrix samples(4, 101);
    engine.Setup(2, 10, 1);
    for (const auto& [count, n, firstColumn] : {std::tuple{4, 100, 0}, std::tuple{3, 100, 1},
                                                std::tuple{3, 50, 51}, std::tuple{3, 10, -1}}) {
        EXPECT_THROW(engine.SetupInto(count, n, 1, samples, firstColumn), std::invalid_argument)
            << count << " x " << n << " from " << firstColumn;
        EXPECT_EQ(engine.Count(), 2);
        EXPECT_EQ(engine.N(), 10);
        EXPECT_FALSE(engine.X.IsView());
    }
    // Three variables of 50 iterations after column 50 end exactly at column 100, so this one is
    // accepted and X becomes a view.
    EXPECT_NO_THROW(engine.SetupInto(3, 50, 1, samples, 50));
    EXPECT_TRUE(engine.X.IsView());
    engine.Setup(2, 10, 1);
    EXPECT_FALSE(engine.X.IsView()) << "a plain Setup gives X its own memory again";
}

TEST_F(Engine, InputStatisticsNeedTwoIterations) {
    // With a single iteration the n - 1 divisor is zero, and calcStat throws instead.
    engine.Setup(2, 1, 0);
    EXPECT_THROW(engine.calcStat(), std::runtime_error);
}

// Fills output rows 3 and 5 (contribution and gross margin) with known values and reduces them.
class OutputStatistics : public Engine {
protected:
    // CMCol and GMCol pick output rows 3 and 5, and ScenarioNo the slot that CalcY writes.
    void Run(int scenario, int n, double offset) {
        engine.CMCol = 3;
        engine.GMCol = 5;
        engine.ScenarioNo = scenario;
        engine.Setup(2, n, 5);
        // Row 3 holds 0..n-1 in scrambled order (j * 7919 mod n, 7919 prime), plus the offset.
        for (int j = 1; j <= n; ++j) {
            // 7919 shares no factor with 1000, 5000 or 10000, so j = 1..n hits each of 0..n-1
            // once; j = 1 gives 919 for n = 1000.
            engine.Y[3][j] = offset + static_cast<double>((static_cast<long>(j) * 7919) % n);
            engine.Y[5][j] = 2 * engine.Y[3][j];
            engine.Y[1][j] = 42.0;
        }
        engine.CalcY();
    }
};

TEST_F(OutputStatistics, WithThousandIterationsEachPointIsOneSortedValue) {
    Run(1, 1000, 0.5);
    for (int k = 1; k <= 1000; ++k) {
        // With 1000 iterations point k is the k-th smallest value: point 1 is 0 + 0.5.
        EXPECT_EQ(engine.CM[1][k], k - 1 + 0.5) << k;
        EXPECT_EQ(engine.GM[1][k], 2 * (k - 1 + 0.5)) << k;
    }
    EXPECT_EQ(engine.CM[1][0], 0.0);
    // The mean of 0..999 is 499.5, shifted by the 0.5 offset.
    EXPECT_DOUBLE_EQ(engine.CMMean[1], 499.5 + 0.5);
    // Sample standard deviation of 0..n-1: sqrt(n (n + 1) / 12).
    EXPECT_DOUBLE_EQ(engine.CMStd[1], std::sqrt(1000.0 * 1001.0 / 12.0));
    EXPECT_DOUBLE_EQ(engine.GMMean[1], 2 * 500.0);
    EXPECT_DOUBLE_EQ(engine.GMStd[1], 2 * std::sqrt(1000.0 * 1001.0 / 12.0));
    // The moments of the chosen rows are the same numbers as the scenario's CM and GM moments.
    EXPECT_DOUBLE_EQ(engine.YMean[3], engine.CMMean[1]);
    EXPECT_DOUBLE_EQ(engine.YStd[5], engine.GMStd[1]);
}

TEST_F(OutputStatistics, WithTenThousandIterationsEachPointIsTheMeanOfTenSortedValues) {
    Run(2, 10000, 0.0);
    for (int k = 1; k <= 1000; ++k) {
        // Values 10(k - 1) .. 10(k - 1) + 9: their mean is 10(k - 1) + 4.5.
        EXPECT_DOUBLE_EQ(engine.CM[2][k], 10.0 * (k - 1) + 4.5) << k;
        if (k > 1) {
            ASSERT_LE(engine.CM[2][k - 1], engine.CM[2][k]);
        }
    }
    EXPECT_EQ(engine.CM[2][0], 0.0);
}

TEST_F(OutputStatistics, AConstantRowHasNoSpreadAndAFlatCurve) {
    Run(1, 5000, 0.0);
    EXPECT_EQ(engine.YMean[1], 42.0);
    EXPECT_EQ(engine.YStd[1], 0.0);
    // Rows left at zero are constant too.
    EXPECT_EQ(engine.YStd[2], 0.0);

    // This Setup does not reset CMCol, which stays 3 from Run, so the curve still comes from row
    // 3.
    engine.Setup(2, 5000, 5);
    for (int j = 1; j <= 5000; ++j)
        engine.Y[3][j] = 0.1; // a value that summing and dividing would not reproduce exactly
    engine.CalcY();
    // Exact equalities: the constant itself must come back as mean and zero as spread.
    EXPECT_EQ(engine.CMStd[1], 0.0);
    EXPECT_EQ(engine.CMMean[1], 0.1);
    for (int k = 2; k <= 1000; ++k)
        ASSERT_EQ(engine.CM[1][k], engine.CM[1][1]);
    // Each point averages five sorted values here, so only a rounding difference from 0.1 is
    // allowed.
    EXPECT_NEAR(engine.CM[1][1], 0.1, 1e-15);
}

TEST_F(OutputStatistics, ARunWritesOnlyItsOwnScenarioSlot) {
    Run(1, 1000, 0.0);
    const std::vector<double> firstCurve = engine.CM[1];
    const double firstMean = engine.CMMean[1];

    // The second run writes scenario 3 with offset 5000, so its smallest value and first point is
    // 5000.
    Run(3, 1000, 5000.0);
    EXPECT_EQ(engine.CM[1], firstCurve);
    EXPECT_EQ(engine.CMMean[1], firstMean);
    EXPECT_EQ(engine.CM[3][1], 5000.0);
    for (int s : {0, 2, 4, 5, 6, 7, 8}) {
        EXPECT_EQ(engine.CM[s], std::vector<double>(1001, 0.0)) << s;
        EXPECT_EQ(engine.GM[s], std::vector<double>(1001, 0.0)) << s;
        EXPECT_EQ(engine.CMMean[s], 0.0) << s;
        EXPECT_EQ(engine.GMStd[s], 0.0) << s;
    }
    // Slots survive the next run's Setup and Clear.
    engine.Setup(4, 5000, 5);
    // Clear too leaves the scenario slots as they were.
    engine.Clear();
    EXPECT_EQ(engine.CM[1], firstCurve);
    EXPECT_EQ(engine.CM[3][1], 5000.0);
}

// A total that is not a number in some iterations (an infinite input from a damaged scenario
// file: inf - inf) must not upset the sort behind the curve: the numbers still form an
// ascending curve, and the iterations without a number take the top blocks.
TEST_F(OutputStatistics, IterationsWithoutANumberSortAboveEveryNumber) {
    // Run sets the columns and fills the rows; then every tenth value of row 3 becomes NaN, 100 of
    // 1000, and CalcY reduces again.
    Run(1, 1000, 0.0);
    for (int j = 1; j <= 1000; j += 10)
        engine.Y[3][j] = std::numeric_limits<double>::quiet_NaN();
    engine.CalcY();
    std::vector<double> numbers;
    for (int j = 1; j <= 1000; ++j)
        if (!std::isnan(engine.Y[3][j]))
            numbers.push_back(engine.Y[3][j]);
    std::sort(numbers.begin(), numbers.end());
    ASSERT_EQ(numbers.size(), 900u);
    // The 900 numbers fill points 1..900 in ascending order, and the 100 NaNs the top points.
    for (int k = 1; k <= 900; ++k)
        ASSERT_EQ(engine.CM[1][k], numbers[static_cast<std::size_t>(k - 1)]) << k;
    for (int k = 901; k <= 1000; ++k)
        ASSERT_TRUE(std::isnan(engine.CM[1][k])) << k;
    // A NaN reaches the mean.
    EXPECT_TRUE(std::isnan(engine.CMMean[1]));
}

TEST_F(OutputStatistics, RejectsIterationCountsThatMakeNoCurveAndSlotsThatDoNotExist) {
    // CalcY refuses these counts (none is a positive multiple of 1000); CMCol is set so that a
    // curve is asked for.
    for (int n : {0, 1, 500, 1500, 9999}) {
        engine.Setup(2, n, 5);
        engine.CMCol = 3;
        EXPECT_THROW(engine.CalcY(), std::runtime_error) << n;
    }
    engine.Setup(2, 1000, 5);
    // Only slots 1..8 are valid: 9 lies past them and 0 is refused though its vector exists.
    engine.ScenarioNo = 9;
    EXPECT_THROW(engine.CalcY(), std::out_of_range);
    engine.ScenarioNo = 0;
    EXPECT_THROW(engine.CalcY(), std::out_of_range);
    // The refused call left slot 0 untouched.
    EXPECT_EQ(engine.CM[0], std::vector<double>(1001, 0.0));
}

} // namespace
} // namespace tillwise
