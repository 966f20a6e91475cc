#include "engine/Statistics.h"

#include <cmath>
#include <stdexcept>
#include <string>

namespace tillwise {
namespace {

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

double StandardDeviation(const double* values, int count, double mean) {
    if (count < 2)
        throw std::invalid_argument("the standard deviation needs at least two values, got " +
                                    std::to_string(count));
    double sum = 0.0;
    double compensation = 0.0;
    for (int j = 0; j < count; ++j) {
        const double deviation = values[j] - mean;
        const double term = deviation * deviation - compensation;
        const double next = sum + term;
        compensation = (next - sum) - term;
        sum = next;
    }
    return std::sqrt(sum / (count - 1));
}

} // namespace tillwise
