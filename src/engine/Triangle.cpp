#include "engine/Triangle.h"

#include "engine/Random.h"
#include "engine/RiskSimulation.h"

#include <stdexcept>
#include <string>

namespace tillwise {

void TTriangle::SetValue(double newLow, double newLikely, double newHigh) {
    if (!(newLow <= newLikely && newLikely <= newHigh))
        throw std::invalid_argument("triangle " + std::to_string(id_) + ": worst possible " +
                                    std::to_string(newLow) + ", most likely " +
                                    std::to_string(newLikely) + " and best possible " +
                                    std::to_string(newHigh) + " are not in ascending order");
    low_ = newLow;
    likely_ = newLikely;
    high_ = newHigh;

    // A degenerate triangle gets a tiny width for its height and mode probability only; the
    // inverse transform uses the true width, so it returns the single value for every u.
    double d = high_ - low_;
    if (d == 0.0)
        d = 1e-10;
    height = 2.0 / d;
    cp = (likely_ - low_) / d;
    tempLow = (likely_ - low_) * (high_ - low_);
    tempHigh = (high_ - low_) * (high_ - likely_);

    mean_ = (low_ + likely_ + high_) / 3.0;
    // (low² + likely² + high² - low·likely - low·high - likely·high) / 18, written as squared
    // differences: no cancellation, and exactly 0 when the three values are equal.
    const double a = likely_ - low_, b = high_ - low_, c = high_ - likely_;
    vars_ = (a * a + b * b + c * c) / 36.0;
    stdev_ = std::sqrt(vars_);
}

double TTriangle::Density(double x) const {
    if (x >= likely_)
        return 2.0 * (high_ - x) / ((high_ - likely_) * (high_ - low_));
    return 2.0 * (x - low_) / ((likely_ - low_) * (high_ - low_));
}

double TTriangle::Cumulative(double x) const {
    if (x >= likely_)
        return 1.0 - (high_ - x) * (high_ - x) / ((high_ - likely_) * (high_ - low_));
    return (x - low_) * (x - low_) / ((likely_ - low_) * (high_ - low_));
}

double TTriangle::TriRandom() const {
    if (parent == nullptr)
        throw std::logic_error("triangle " + std::to_string(id_) +
                               " has no engine to draw random numbers from");
    return TriRandom(parent->Random());
}

double TTriangle::TriRandom(TRandom& random) const {
    return Inverse(random.Random());
}

} // namespace tillwise
