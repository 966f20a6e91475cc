#include "engine/CorrelatedSampling.h"

#include <algorithm>
#include <cmath>

namespace tillwise {
namespace {

bool RowsIdentical(const TMatrix& A, int s, int e, int first, int second) {
    for (int k = s; k <= e; ++k)
        if (A[first][k] != A[second][k])
            return false;
    return true;
}

// Row i carries no component of its own: its score is fixed by the earlier variables.
void ZeroPivotAndColumn(int i, int e, TMatrix& L) {
    for (int r = i; r <= e; ++r)
        L[r][i] = 0.0;
}

} // namespace

double NormalCDF(double x) {
    return NormalCDFLanes(vec::Broadcast(x))[0];
}

bool CholeskyBlock(const TMatrix& A, int s, int e, TMatrix& L) {
    bool independent = true;
    for (int i = s; i <= e; ++i) {
        // Two fields of one crop have identical rows. Copying the twin's factor (instead of the
        // column arithmetic, which agrees only up to rounding) makes both scores bit-identical.
        int twin = s;
        while (twin < i && !RowsIdentical(A, s, e, twin, i))
            ++twin;
        if (twin < i) {
            std::copy(L[twin] + s, L[twin] + twin + 1, L[i] + s);
            std::fill(L[i] + twin + 1, L[i] + i, 0.0);
            ZeroPivotAndColumn(i, e, L);
            independent = false;
            continue;
        }

        double remaining = A[i][i];
        for (int k = s; k < i; ++k)
            remaining -= L[i][k] * L[i][k];
        if (remaining <= kDependentRowTolerance * std::max(1.0, std::fabs(A[i][i]))) {
            ZeroPivotAndColumn(i, e, L);
            independent = false;
            continue;
        }

        const double pivot = std::sqrt(remaining);
        L[i][i] = pivot;
        for (int r = i + 1; r <= e; ++r) {
            double sum = A[r][i];
            for (int k = s; k < i; ++k)
                sum -= L[r][k] * L[i][k];
            L[r][i] = sum / pivot;
        }
    }
    return independent;
}

} // namespace tillwise
