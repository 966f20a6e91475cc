#pragma once
// A triangular distribution given by a worst possible, most likely and best possible value, and
// the inverse transform that maps a probability to a value of it. The three values and what is
// precomputed from them change together, only through SetValue, so they are read through
// accessors.

#include "engine/Select.h"
#include "engine/VectorMath.h"

#include <cmath>
#include <cstdint>

namespace tillwise {

class TRandom;
class TRiskSimulation;

class TTriangle {
public:
    TTriangle(TRiskSimulation* Parent, std::int32_t id) : parent(Parent), id_(id) {}

    // Stores the triple and precomputes everything the inverse transform needs. Throws
    // std::invalid_argument unless low <= likely <= high (the square roots would fail).
    void SetValue(double low, double likely, double high);

    // Only defined for low <= x <= high with low < likely < high.
    double Density(double x) const;
    double Cumulative(double x) const;

    // The value at cumulative probability u in [0, 1]. u = cp takes the upper branch and gives
    // exactly the mode; with all three values equal every u gives that value.
    double Inverse(double u) const {
        // One square root and selections instead of two branches: which branch a sample takes is
        // a coin toss the processor cannot predict.
        const bool lower = u < cp;
        const double root = std::sqrt(Select(lower, u * tempLow, (1.0 - u) * tempHigh));
        return Select(lower, low_ + root, high_ - root);
    }

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
    // Inverse of four probabilities at once, lane by lane the same operations as Inverse.
    [[gnu::always_inline]] vec::Doubles InverseLanes(vec::Doubles u) const {
        const vec::Integers lower = u < cp;
        const vec::Doubles root = vec::Sqrt(vec::Select(lower, u * tempLow, (1.0 - u) * tempHigh));
        return vec::Select(lower, low_ + root, high_ - root);
    }
#pragma GCC diagnostic pop

    // A value drawn with the owning engine's random generator, or with the given one.
    double TriRandom() const;
    double TriRandom(TRandom& random) const;

    TRiskSimulation* Parent() const {
        return parent;
    }
    std::int32_t Id() const {
        return id_;
    } // the variable's row of the engine's X
    double Low() const {
        return low_;
    }
    double Likely() const {
        return likely_;
    }
    double High() const {
        return high_;
    }
    double Mean() const {
        return mean_;
    }
    double Vars() const {
        return vars_;
    } // variance
    double Stdev() const {
        return stdev_;
    }
    double Height() const {
        return height;
    }
    double Cp() const {
        return cp;
    }

private:
    TRiskSimulation* parent; // not owned
    std::int32_t id_;
    double low_ = 0;
    double likely_ = 0;
    double high_ = 0;
    double mean_ = 0;
    double vars_ = 0;
    double stdev_ = 0;
    double height = 0;   // peak density
    double cp = 0;       // cumulative probability at the mode
    double tempLow = 0;  // (likely - low) * (high - low)
    double tempHigh = 0; // (high - low) * (high - likely)
};

} // namespace tillwise
