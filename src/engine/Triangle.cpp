#include "engine/Triangle.h"

#include "engine/Random.h"
#include "engine/RiskSimulation.h"

#include <stdexcept>
#include <string>

namespace tillwise {

void TTriangle::SetValue(double newLow, double newLikely, double newHigh) {
    if (!(newLow <= newLikely && newLikely <= newHigh))
        throw std::invalid_argument("triangle " + std::to_string(id) + ": worst possible " +
                                    std::to_string(newLow) + ", most likely " +
                                    std::to_string(newLikely) + " and best possible " +
                                    std::to_string(newHigh) + " are not in ascending order");
    low = newLow;
    likely = newLikely;
    high = newHigh;

    // A degenerate triangle gets a tiny width for its height and mode probability only; the
    // inverse transform uses the true width, so it returns the single value for every u.
    double d = high - low;
    if (d == 0.0)
        d = 1e-10;
    height = 2.0 / d;
    cp = (likely - low) / d;
    tempLow = (likely - low) * (high - low);
    tempHigh = (high - low) * (high - likely);

    mean = (low + likely + high) / 3.0;
    // (low² + likely² + high² - low·likely - low·high - likely·high) / 18, written as squared
    // differences: no cancellation, and exactly 0 when the three values are equal.
    const double a = likely - low, b = high - low, c = high - likely;
    vars = (a * a + b * b + c * c) / 36.0;
    stdev = std::sqrt(vars);
}

double TTriangle::Density(double x) const {
    if (x >= likely)
        return 2.0 * (high - x) / ((high - likely) * (high - low));
    return 2.0 * (x - low) / ((likely - low) * (high - low));
}

double TTriangle::Cumulative(double x) const {
    if (x >= likely)
        return 1.0 - (high - x) * (high - x) / ((high - likely) * (high - low));
    return (x - low) * (x - low) / ((likely - low) * (high - low));
}

double TTriangle::TriRandom() const {
    if (parent == nullptr)
        throw std::logic_error("triangle " + std::to_string(id) +
                               " has no engine to draw random numbers from");
    return TriRandom(parent->Random());
}

double TTriangle::TriRandom(TRandom& random) const {
    return Inverse(random.Random());
}

} // namespace tillwise
