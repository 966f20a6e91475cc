/*
 * Reads the 1001-value margin quantile curve in both directions, with block i standing for i/10
 * percent. ChanceBelow turns a margin into a chance and LevelAtChance turns a chance into a
 * margin, each interpolating between neighbouring blocks.
 */
#include "engine/Breakeven.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace tillwise {

namespace {

constexpr int kBlocks = 1000;

// Only the length is checked; values past index 1000 are never read.
void requireCurve(const std::vector<double>& q) {
    if (q.size() < kBlocks + 1)
        throw std::invalid_argument("a quantile curve needs 1001 values");
}

} // namespace

double ChanceBelow(const std::vector<double>& q, double v) {
    requireCurve(q);
    if (std::isnan(v))
        throw std::invalid_argument("a target must be a number");
    if (v <= q[1])
        return 0.0;
    double b = kBlocks;
    for (int i = 1; i <= kBlocks; ++i) {
        if (v < q[i]) {
            // With q[4] = 40, q[5] = 50 and v = 45, b = 5 - 5/10 = 4.5, which returns 0.45
            // percent.
            b = i - (q[i] - v) / (q[i] - q[i - 1]);
            break;
        }
    }
    return b / 10.0;
}

double LevelAtChance(const std::vector<double>& q, double c) {
    requireCurve(q);
    if (std::isnan(c))
        throw std::invalid_argument("a chance must be a number");
    const double p = 10.0 * c;
    // With c = 12.34, p = 123.4 and i = 123, the result lies 0.4 of the way from q[123] to q[124].
    const int i = static_cast<int>(std::clamp(std::trunc(p), 0.0, double(kBlocks)));
    if (i >= kBlocks)
        return q[kBlocks];
    return q[i] + (p - i) * (q[i + 1] - q[i]);
}

} // namespace tillwise
