/*
 * Computes means and sample standard deviations (divisor n - 1) of arrays of doubles, summing
 * squared deviations with compensated (Kahan) summation. MeansAndDeviations handles one to four
 * rows in shared passes over the iterations. A row of identical values reports that value as its
 * mean, so its deviation comes out exactly 0.
 */
#include "engine/Statistics.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace tillwise {
namespace {

// With a single value the loop is skipped and the row counts as constant.
bool AllEqual(const double* values, int count) {
    for (int j = 1; j < count; ++j)
        if (values[j] != values[0])
            return false;
    return true;
}

} // namespace

double Mean(const double* values, int count) {
    if (count < 1)
        throw std::invalid_argument("the mean needs at least one value");
    // Summing n equal values and dividing by n can miss the value by a rounding step; a constant
    // row must report its own value (and so a standard deviation of exactly 0).
    if (AllEqual(values, count))
        return values[0];
    double sum = 0.0;
    for (int j = 0; j < count; ++j)
        sum += values[j];
    return sum / count;
}

// The mean is taken as given, normally Mean of the same values; a different mean skews the result
// without any error.
double StandardDeviation(const double* values, int count, double mean) {
    if (count < 2)
        throw std::invalid_argument("the standard deviation needs at least two values, got " +
                                    std::to_string(count));
    double sum = 0.0;
    double compensation = 0.0;
    for (int j = 0; j < count; ++j) {
        const double deviation = values[j] - mean;
        // The compensation carries the low-order part lost in the previous addition and removes it
        // from the next term, so rounding error does not build up over 10 000 terms.
        const double term = deviation * deviation - compensation;
        const double next = sum + term;
        compensation = (next - sum) - term;
        sum = next;
    }
    // For example, values 1 and 3 with mean 2 give a sum of 2, and sqrt(2 / 1) is about 1.414.
    return std::sqrt(sum / (count - 1));
}

namespace {

// A fixed row count lets the loop over r unroll with arrays on the stack, and each pass over j
// reads the same iteration of every row together.
template <int kRows>
void InterleavedMeansAndDeviations(const double* const* rows, int count, double* means,
                                   double* deviations) {
    double sum[kRows];
    for (int r = 0; r < kRows; ++r)
        sum[r] = 0.0;
    for (int j = 0; j < count; ++j)
        for (int r = 0; r < kRows; ++r)
            sum[r] += rows[r][j];
    for (int r = 0; r < kRows; ++r)
        means[r] = AllEqual(rows[r], count) ? rows[r][0] : sum[r] / count;

    double squares[kRows], compensation[kRows];
    for (int r = 0; r < kRows; ++r)
        squares[r] = compensation[r] = 0.0;
    // This second pass needs the finished means, so every row is read twice.
    for (int j = 0; j < count; ++j)
        for (int r = 0; r < kRows; ++r) {
            const double deviation = rows[r][j] - means[r];
            const double term = deviation * deviation - compensation[r];
            const double next = squares[r] + term;
            compensation[r] = (next - squares[r]) - term;
            squares[r] = next;
        }
    for (int r = 0; r < kRows; ++r)
        deviations[r] = std::sqrt(squares[r] / (count - 1));
}

} // namespace

void MeansAndDeviations(const double* const* rows, int rowCount, int count, double* means,
                        double* deviations) {
    if (count < 2)
        throw std::invalid_argument("the standard deviation needs at least two values, got " +
                                    std::to_string(count));
    // Only 1 to 4 rows are accepted; a caller with more rows must split them into groups.
    switch (rowCount) {
    case 1:
        return InterleavedMeansAndDeviations<1>(rows, count, means, deviations);
    case 2:
        return InterleavedMeansAndDeviations<2>(rows, count, means, deviations);
    case 3:
        return InterleavedMeansAndDeviations<3>(rows, count, means, deviations);
    case 4:
        return InterleavedMeansAndDeviations<4>(rows, count, means, deviations);
    default:
        throw std::invalid_argument("rows are taken 1 to 4 at a time, not " +
                                    std::to_string(rowCount));
    }
}

} // namespace tillwise
