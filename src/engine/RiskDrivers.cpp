#include "engine/RiskDrivers.h"

#include "engine/WorkPool.h"

#include <Eigen/Dense>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <stdexcept>
#include <tuple>
#include <utility>

namespace tillwise {

namespace {

// Values per bucket of the rank sort, on average.
constexpr int kValuesPerBucket = 4;

// A bucket holding more values than this is sorted by std::sort instead of by insertion.
constexpr int kInsertionSortLimit = 24;

// The iterations are split into this many parts for the linear fit's sums, whatever the number
// of threads, so the result does not depend on it.
constexpr int kFitParts = 2;

// Eigenvalues of the inputs' correlation matrix below this fraction of the largest count as 0:
// inputs that move together exactly (two fields' prices of one crop) then share their
// coefficient instead of making the fit unsolvable.
constexpr double kSingularFraction = 1e-5;

void RunParts(TWorkPool* pool, int parts, const std::function<void(int)>& task) {
    if (pool != nullptr) {
        pool->ForEach(parts, task);
        return;
    }
    for (int part = 0; part < parts; ++part)
        task(part);
}

// Writes values minus their mean, scaled to unit length, into `scores` (in single precision:
// enough for the linear fit's sums) and returns their correlation with `other`, standardised the
// same way. Returns no value, with `scores` all 0, for values that never vary.
std::optional<double> Standardise(const double* values, int count, const double* other,
                                  float* scores) {
    double mean = 0;
    for (int j = 0; j < count; ++j)
        mean += values[j];
    mean /= count;
    double squares = 0;
    for (int j = 0; j < count; ++j)
        squares += (values[j] - mean) * (values[j] - mean);
    if (!(squares > 0)) {
        std::fill(scores, scores + count, 0.0f);
        return std::nullopt;
    }
    const double scale = 1.0 / std::sqrt(squares);
    double product = 0;
    for (int j = 0; j < count; ++j) {
        const double score = (values[j] - mean) * scale;
        scores[j] = static_cast<float>(score);
        product += score * other[j];
    }
    return product;
}

// Over the values sorted in `sorted`: the sum of their centred rank (ties sharing the mean rank)
// times other[their index], and the sum of their centred ranks squared.
std::pair<double, double> CentredRankSums(const RankScratch& sorted, const double* other, int count,
                                          double middle) {
    const double* values = sorted.sorted.data();
    const int* order = sorted.order.data();
    double cross = 0, squares = 0;
    for (int i = 0; i < count;) {
        int last = i;
        while (last + 1 < count && values[last + 1] == values[i])
            ++last;
        const double rank = (i + last + 2) / 2.0 - middle;
        for (int k = i; k <= last; ++k) {
            cross += rank * other[order[k]];
            squares += rank * rank;
        }
        i = last + 1;
    }
    return {cross, squares};
}

} // namespace

const char* DriverInputName(DriverInput input) {
    return input == DriverInput::Yield ? "yield" : "price";
}

void AverageRanks(const double* values, int count, double* ranks, RankScratch& scratch) {
    SortForRanks(values, count, scratch);
    const double* sorted = scratch.sorted.data();
    const int* order = scratch.order.data();
    for (int i = 0; i < count;) {
        int last = i;
        while (last + 1 < count && sorted[last + 1] == sorted[i])
            ++last;
        const double rank = (i + last + 2) / 2.0;
        for (int k = i; k <= last; ++k)
            ranks[order[k]] = rank;
        i = last + 1;
    }
}

void SortForRanks(const double* values, int count, RankScratch& scratch) {
    const auto n = static_cast<std::size_t>(std::max(count, 0));
    scratch.sorted.resize(n);
    scratch.order.resize(n);
    if (count <= 0)
        return;
    double low = values[0], high = values[0], spoiled = 0;
    for (int j = 0; j < count; ++j) {
        spoiled += values[j] - values[j]; // no number once a value is infinite or no number
        low = values[j] < low ? values[j] : low;
        high = values[j] > high ? values[j] : high;
    }
    if (spoiled != 0 || std::isnan(spoiled))
        throw std::invalid_argument("only finite values can be ranked");
    double* sorted = scratch.sorted.data();
    int* order = scratch.order.data();
    if (!(high > low)) {
        std::fill(sorted, sorted + count, low);
        for (int j = 0; j < count; ++j)
            order[j] = j;
        return;
    }
    // One bucket per value on average, by position between the lowest and the highest value;
    // equal values fall into one bucket, and the buckets are in ascending order.
    const int buckets = std::max(1, 2 * count);
    const double scale = buckets / (high - low);
    scratch.bucket.resize(n);
    scratch.start.assign(static_cast<std::size_t>(buckets) + 1, 0);
    int* bucket = scratch.bucket.data();
    int* start = scratch.start.data();
    for (int j = 0; j < count; ++j) {
        const int b = std::min(static_cast<int>((values[j] - low) * scale), buckets - 1);
        bucket[j] = b;
        ++start[b + 1];
    }
    for (int b = 0; b < buckets; ++b)
        start[b + 1] += start[b];
    for (int j = 0; j < count; ++j) {
        const int at = start[bucket[j]]++;
        sorted[at] = values[j];
        order[at] = j;
    }
    // Only values of one bucket can be out of order now: one insertion pass sorts them, and a
    // bucket that holds many values (a lumpy sample) is sorted on its own first.
    int begin = 0;
    for (int b = 0; b < buckets; begin = start[b], ++b)
        if (start[b] - begin > kInsertionSortLimit) {
            std::vector<std::pair<double, int>> items;
            for (int k = begin; k < start[b]; ++k)
                items.emplace_back(sorted[k], order[k]);
            std::sort(items.begin(), items.end());
            for (int k = begin; k < start[b]; ++k)
                std::tie(sorted[k], order[k]) = items[static_cast<std::size_t>(k - begin)];
        }
    for (int i = 1; i < count; ++i) {
        if (!(sorted[i] < sorted[i - 1]))
            continue;
        const double value = sorted[i];
        const int index = order[i];
        int j = i;
        for (; j > 0 && value < sorted[j - 1]; --j) {
            sorted[j] = sorted[j - 1];
            order[j] = order[j - 1];
        }
        sorted[j] = value;
        order[j] = index;
    }
}

RiskDrivers RankRiskDrivers(std::span<const double* const> yields,
                            std::span<const double* const> prices, const double* margin, int count,
                            TWorkPool* pool) {
    if (yields.size() != prices.size())
        throw std::invalid_argument("every field needs its yield and its price samples");
    if (count < 2)
        throw std::invalid_argument("drivers need at least two iterations");
    const int fields = static_cast<int>(yields.size());
    const int inputs = 2 * fields;
    const auto n = static_cast<std::size_t>(count);
    const auto input = [&](int i) { return i % 2 == 0 ? yields[i / 2] : prices[i / 2]; };

    // The margin's centred ranks and its standardised values.
    RankScratch scratch;
    std::vector<double> marginRanks(n), marginScores(n, 0.0);
    AverageRanks(margin, count, marginRanks.data(), scratch);
    const double middle = (count + 1) / 2.0;
    double marginRankSquares = 0;
    for (double& r : marginRanks) {
        r -= middle;
        marginRankSquares += r * r;
    }
    {
        double mean = 0, squares = 0;
        for (int j = 0; j < count; ++j)
            mean += margin[j];
        mean /= count;
        for (int j = 0; j < count; ++j)
            squares += (margin[j] - mean) * (margin[j] - mean);
        if (squares > 0)
            for (int j = 0; j < count; ++j)
                marginScores[static_cast<std::size_t>(j)] = (margin[j] - mean) / std::sqrt(squares);
    }

    // Every input, in field order (yield, then price): its rank correlation, its correlation with
    // the margin and its standardised values, column i of `scores`.
    RiskDrivers drivers;
    drivers.ranked.resize(static_cast<std::size_t>(inputs));
    std::vector<float> scores(n * static_cast<std::size_t>(inputs));
    Eigen::VectorXd correlation = Eigen::VectorXd::Zero(inputs);
    const int parts = std::max(1, std::min(inputs, pool != nullptr ? pool->Threads() : 1));
    RunParts(pool, parts, [&](int part) {
        RankScratch own;
        for (int i = inputs * part / parts; i < inputs * (part + 1) / parts; ++i) {
            RiskDriver& d = drivers.ranked[static_cast<std::size_t>(i)];
            d.field = i / 2;
            d.input = i % 2 == 0 ? DriverInput::Yield : DriverInput::Price;
            const std::optional<double> r =
                Standardise(input(i), count, marginScores.data(),
                            scores.data() + n * static_cast<std::size_t>(i));
            if (!r)
                continue; // never varies: drives nothing
            correlation[i] = *r;
            if (!(marginRankSquares > 0))
                continue;
            SortForRanks(input(i), count, own);
            const auto [cross, rankSquares] =
                CentredRankSums(own, marginRanks.data(), count, middle);
            d.rankCorrelation =
                std::clamp(cross / std::sqrt(rankSquares * marginRankSquares), -1.0, 1.0);
        }
    });

    // The inputs' correlation matrix, summed over fixed parts of the iterations.
    std::vector<Eigen::MatrixXf> partial(kFitParts, Eigen::MatrixXf::Zero(inputs, inputs));
    RunParts(pool, kFitParts, [&](int part) {
        const int first = count * part / kFitParts;
        const int last = count * (part + 1) / kFitParts;
        const Eigen::Map<const Eigen::MatrixXf, 0, Eigen::OuterStride<>> block(
            scores.data() + first, last - first, inputs, Eigen::OuterStride<>(count));
        partial[static_cast<std::size_t>(part)].selfadjointView<Eigen::Lower>().rankUpdate(
            block.transpose());
    });
    Eigen::MatrixXd lower = partial[0].cast<double>();
    for (int part = 1; part < kFitParts; ++part)
        lower += partial[static_cast<std::size_t>(part)].cast<double>();
    const Eigen::MatrixXd matrix = lower.selfadjointView<Eigen::Lower>();

    // Standardised coefficients through the pseudo-inverse, then each input's share.
    const Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> eigen(matrix);
    const Eigen::VectorXd& values = eigen.eigenvalues();
    const double cutoff = values.size() > 0 ? values.maxCoeff() * kSingularFraction : 0.0;
    Eigen::VectorXd coefficients = Eigen::VectorXd::Zero(inputs);
    for (int m = 0; m < values.size(); ++m)
        if (values[m] > cutoff && values[m] > 0) {
            const Eigen::VectorXd vector = eigen.eigenvectors().col(m);
            coefficients += vector * (vector.dot(correlation) / values[m]);
        }
    for (int i = 0; i < inputs; ++i) {
        RiskDriver& d = drivers.ranked[static_cast<std::size_t>(i)];
        d.share = coefficients[i] * correlation[i];
        drivers.explained += d.share;
    }

    std::stable_sort(drivers.ranked.begin(), drivers.ranked.end(),
                     [](const RiskDriver& a, const RiskDriver& b) {
                         return std::fabs(a.rankCorrelation) > std::fabs(b.rankCorrelation);
                     });
    return drivers;
}

std::vector<RiskDriver> TopDrivers(const RiskDrivers& drivers, std::size_t limit) {
    const std::size_t n = std::min(limit, drivers.ranked.size());
    return {drivers.ranked.begin(), drivers.ranked.begin() + static_cast<std::ptrdiff_t>(n)};
}

} // namespace tillwise
