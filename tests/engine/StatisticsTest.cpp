#include "engine/Statistics.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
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

} // namespace
} // namespace tillwise
