#include "engine/Statistics.h"
#include "engine/SortNumbers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <vector>

namespace tillwise {
namespace {

// Rows taken several at a time must give each row exactly the bits of the one-row functions,
// whatever the rows beside it: a constant row, rows of very different size and spread.
TEST(MeansAndDeviations, EachRowGetsTheBitsOfMeanAndStandardDeviation) {
    const int n = 1001;
    std::vector<std::vector<double>> rows(4, std::vector<double>(n));
    for (int j = 0; j < n; ++j) {
        rows[0][j] = std::sin(j * 0.7) * 1e6 + 3e7;
        rows[1][j] = 0.1; // constant: its own value and no spread
        rows[2][j] = std::cos(j * 1.3) * 1e-3 - j * 1e-7;
        rows[3][j] = (j % 17) * 12345.678 - 5e4;
    }
    for (int rowCount = 1; rowCount <= 4; ++rowCount)
        for (int first = 0; first + rowCount <= 4; ++first) {
            const double* pointers[4];
            for (int r = 0; r < rowCount; ++r)
                pointers[r] = rows[static_cast<std::size_t>(first + r)].data();
            double means[4], deviations[4];
            MeansAndDeviations(pointers, rowCount, n, means, deviations);
            for (int r = 0; r < rowCount; ++r) {
                const double mean = Mean(pointers[r], n);
                EXPECT_EQ(std::bit_cast<std::uint64_t>(means[r]),
                          std::bit_cast<std::uint64_t>(mean))
                    << "row " << first + r << " of " << rowCount;
                EXPECT_EQ(std::bit_cast<std::uint64_t>(deviations[r]),
                          std::bit_cast<std::uint64_t>(StandardDeviation(pointers[r], n, mean)))
                    << "row " << first + r << " of " << rowCount;
            }
        }
    double means[4], deviations[4];
    const double* one[1] = {rows[1].data()};
    MeansAndDeviations(one, 1, n, means, deviations);
    EXPECT_EQ(means[0], 0.1);
    EXPECT_EQ(deviations[0], 0.0);
}

TEST(MeansAndDeviations, RefusesRowCountsAndSamplesItCannotTake) {
    const std::vector<double> values = {1.0, 2.0, 3.0};
    const double* rows[5] = {values.data(), values.data(), values.data(), values.data(),
                             values.data()};
    double means[5], deviations[5];
    EXPECT_THROW(MeansAndDeviations(rows, 0, 3, means, deviations), std::invalid_argument);
    EXPECT_THROW(MeansAndDeviations(rows, 5, 3, means, deviations), std::invalid_argument);
    EXPECT_THROW(MeansAndDeviations(rows, 2, 1, means, deviations), std::invalid_argument);
}

// The radix sort gives the order of the numbers, with -0 before +0, for every kind of double.
TEST(SortNumbers, OrdersEveryKindOfNumber) {
    const double inf = std::numeric_limits<double>::infinity();
    const double tiny = std::numeric_limits<double>::denorm_min();
    std::vector<double> spread;
    for (int i = 0; i < 10000; ++i) // negative and positive, many magnitudes, repeats
        spread.push_back(((i * 7919) % 2001 - 1000) * std::pow(10.0, (i % 13) - 6));
    const std::vector<std::vector<double>> cases = {
        {},
        {3.5},
        {2, 1},
        {0.0, -0.0, 0.0, -0.0},
        {inf, -inf, 0, tiny, -tiny, 1e308, -1e308, 5e-324, -2.5},
        {7, 7, 7, 7, 7},
        {-1, -2, -3, -4},
        {1, 2, 3, 4, 5, 6},
        spread,
    };
    // -0 before +0: the order of the keys, a strict total order on numbers.
    const auto before = [](double a, double b) {
        return a < b || (a == b && std::signbit(a) && !std::signbit(b));
    };
    std::vector<std::uint64_t> scratch;
    for (const std::vector<double>& c : cases) {
        std::vector<double> sorted = c;
        SortNumbers(sorted.data(), static_cast<int>(sorted.size()), scratch);
        std::vector<double> expected = c;
        std::sort(expected.begin(), expected.end(), before);
        ASSERT_EQ(sorted.size(), expected.size());
        for (std::size_t i = 0; i < sorted.size(); ++i)
            ASSERT_EQ(std::bit_cast<std::uint64_t>(sorted[i]),
                      std::bit_cast<std::uint64_t>(expected[i]))
                << "case of " << c.size() << ", position " << i;
    }
}

} // namespace
} // namespace tillwise
