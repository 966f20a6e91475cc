#pragma once
// The numerical pieces of the Gaussian copula: a block Cholesky factor of the target correlation
// matrix and the normal cumulative distribution that turns a correlated score into a
// probability. The sampling pass itself is TRiskSimulation::TriRandom.

#include "engine/Matrix.h"
#include "engine/VectorMath.h"

namespace tillwise {

// A remaining diagonal value at or below this (times the diagonal element when that exceeds 1)
// means the row depends on earlier rows of the block.
inline constexpr double kDependentRowTolerance = 1e-10;

// Factorises the diagonal block s..e of A (indexes inclusive) into the lower triangle of the same
// block of L. A row identical to an earlier row of the block copies that row's factor, so both
// variables get exactly the same score; any other row that depends on earlier rows, or whose
// remaining value is negative because A is not positive semidefinite, gets a zero pivot and a
// zero column, and the factorisation goes on with the next row. So every row gets a factor and
// later rows keep their own independent component. Returns true when no row was dependent.
bool CholeskyBlock(const TMatrix& A, int s, int e, TMatrix& L);

// Standard normal cumulative distribution (Abramowitz and Stegun 26.2.17, error below 7.5e-8);
// exactly 0 below -60 and exactly 1 above 60.
double NormalCDF(double x);

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

// NormalCDF of four scores at once, with the engine's own exponential (vec::Exp, a few units in
// the last place from the exact value, far inside the formula's own error); NormalCDF(x) is lane
// 0 of this, so a score gets the same probability alone as inside a batch. It is split in two
// steps so that a loop over many scores can run each step over all of them: one long chain of
// dependent operations per score would keep the processor waiting.
[[gnu::always_inline]] inline vec::Doubles NormalDensityLanes(vec::Doubles x) {
    return 0.3989423 * vec::Exp(-x * x / 2.0);
}
// The probability from the score x and its density d = NormalDensityLanes(x).
[[gnu::always_inline]] inline vec::Doubles NormalCDFFromDensity(vec::Doubles x, vec::Doubles d) {
    const vec::Doubles t = 1.0 / (1.0 + 0.2316419 * vec::Abs(x));
    const vec::Doubles p =
        1.0 - d * t *
                  (0.31938153 +
                   t * (-0.356563782 + t * (1.781477937 + t * (-1.821255978 + t * 1.330274429))));
    const vec::Doubles zero = vec::Broadcast(0.0), one = vec::Broadcast(1.0);
    return vec::Select(x > 60.0, one,
                       vec::Select(x < -60.0, zero, vec::Select(x >= 0.0, p, 1.0 - p)));
}
[[gnu::always_inline]] inline vec::Doubles NormalCDFLanes(vec::Doubles x) {
    return NormalCDFFromDensity(x, NormalDensityLanes(x));
}

#pragma GCC diagnostic pop

} // namespace tillwise
