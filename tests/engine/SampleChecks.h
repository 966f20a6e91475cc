#pragma once
// Goodness-of-fit helpers for the engine's statistical tests.

#include <algorithm>
#include <cmath>
#include <functional>
#include <numeric>
#include <vector>

namespace tillwise::testing {

// Kolmogorov-Smirnov distance between a sample and a continuous distribution function.
inline double KolmogorovSmirnovDistance(std::vector<double> sample,
                                        const std::function<double(double)>& cdf) {
    std::sort(sample.begin(), sample.end());
    const double n = static_cast<double>(sample.size());
    double distance = 0.0;
    for (std::size_t i = 0; i < sample.size(); ++i) {
        const double f = cdf(sample[i]);
        distance = std::max({distance, f - i / n, (i + 1) / n - f});
    }
    return distance;
}

// Critical KS distance at the 0.1 % level for a sample of n.
inline double KolmogorovSmirnovLimit(std::size_t n) {
    return 1.95 / std::sqrt(double(n));
}

// Ranks 1..n (the samples here are continuous, ties do not occur).
inline std::vector<double> Ranks(const std::vector<double>& values) {
    std::vector<std::size_t> order(values.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return values[a] < values[b]; });
    std::vector<double> ranks(values.size());
    for (std::size_t r = 0; r < order.size(); ++r)
        ranks[order[r]] = static_cast<double>(r + 1);
    return ranks;
}

inline double PearsonCorrelation(const std::vector<double>& a, const std::vector<double>& b) {
    const double n = static_cast<double>(a.size());
    const double meanA = std::accumulate(a.begin(), a.end(), 0.0) / n;
    const double meanB = std::accumulate(b.begin(), b.end(), 0.0) / n;
    double ab = 0, aa = 0, bb = 0;
    for (std::size_t j = 0; j < a.size(); ++j) {
        ab += (a[j] - meanA) * (b[j] - meanB);
        aa += (a[j] - meanA) * (a[j] - meanA);
        bb += (b[j] - meanB) * (b[j] - meanB);
    }
    return ab / std::sqrt(aa * bb);
}

inline double SpearmanCorrelation(const std::vector<double>& a, const std::vector<double>& b) {
    return PearsonCorrelation(Ranks(a), Ranks(b));
}

// Under a Gaussian copula with normal-score correlation rho the rank correlation of the values
// is (6 / pi) asin(rho / 2), whatever the marginal distributions.
inline double SpearmanOfGaussianCopula(double rho) {
    return 6.0 / 3.14159265358979323846 * std::asin(rho / 2.0);
}

} // namespace tillwise::testing
