#pragma once
// Making a target correlation matrix valid before it is factorised. A plan's target is assembled
// field by field from pairwise table entries, so it is often no correlation matrix at all (it has
// negative eigenvalues); its factor would then give normal scores whose variance is far above 1,
// and the sampled values would pile up at the ends of their triangles. The repair replaces such a
// target by the nearest correlation matrix; a valid target is left alone, bit for bit.

#include "engine/Matrix.h"

#include <vector>

namespace tillwise {

// A target whose smallest eigenvalue is at least minus this counts as positive semidefinite:
// rounding alone puts the eigenvalues of an exactly singular matrix a little either side of 0.
inline constexpr double kValidEigenvalueTolerance = 1e-12;

// A correlation as a target holds it: not a number counts as 0, beyond -1..1 is clamped.
double SanitisedCorrelation(double value);

// Every eigenvalue of a repaired target is at least about this, so the Cholesky factorisation of
// the repair meets no pivot near its dependent-row tolerance and every row of the factor has
// length 1 to rounding. The repair is the nearest matrix with this bound, which differs from the
// nearest semidefinite one by about this much in each entry.
inline constexpr double kRepairEigenvalueFloor = 1e-8;

// The Newton iteration stops when every diagonal element of its (unscaled) iterate is within this
// of its target value, relative to the element's weight (or when rounding keeps it from getting
// closer); the final scaling then makes the diagonal exactly 1. The distance to the exact nearest
// matrix is of the same order, below the effect of the eigenvalue floor.
inline constexpr double kNearestCorrelationTolerance = 1e-9;

// The largest absolute change of any correlation of a run's yield block and price block (0 when
// the block was already valid).
struct CorrelationAdjustment {
    double Yield = 0;
    double Price = 0;
    bool operator==(const CorrelationAdjustment&) const = default;
};

// The correlation matrix X (unit diagonal, symmetric, every eigenvalue at least eigenvalueFloor)
// nearest to the symmetric n x n matrix `target` (indexed from 0) in the weighted Frobenius norm
// sum over a, b of w[a] w[b] (X[a][b] - target[a][b])^2; the diagonal of the target is ignored.
// Empty weights mean weight 1 everywhere. With weight w[a] = the size of a group of variables
// tied to variable a, this is the nearest correlation matrix in the plain Frobenius norm of the
// expanded matrix among those that keep every tie. Quadratically convergent Newton method on the
// dual problem (Qi and Sun, 2006). Throws std::invalid_argument for a matrix that is not square,
// weights of the wrong count or not positive, or a floor outside [0, 1).
TMatrix NearestCorrelationMatrix(const TMatrix& target, const std::vector<double>& weights = {},
                                 double eigenvalueFloor = 0.0);

// The smallest eigenvalue of the symmetric n x n matrix m (indexed from 0).
double SmallestEigenvalue(const TMatrix& m);

// Makes the diagonal block s..e of A (indexes inclusive, symmetric) a valid correlation matrix in
// place and returns the largest absolute change of any of its entries. First a value that is not
// a number becomes 0, values beyond -1..1 are clamped and the diagonal becomes 1. Variables whose
// rows are then identical (perfectly correlated and alike with every other variable, like the
// prices of two fields of one crop) are one variable during the repair, and their rows stay
// identical afterwards. A block that is then positive semidefinite (to kValidEigenvalueTolerance)
// is left exactly as it was; any other becomes the nearest correlation matrix that keeps those
// ties, with every eigenvalue of the merged matrix at least kRepairEigenvalueFloor.
double RepairCorrelationBlock(TMatrix& A, int s, int e);

} // namespace tillwise
