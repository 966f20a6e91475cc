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

// Buckets of the rank pass per value: most values get a bucket of their own.
constexpr int kBucketsPerValue = 4;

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

// The ranks of the values of one crowded bucket, positions first.. of the ascending order:
// sorted by value, ties taking the mean of the ranks they span.
void RankCrowdedBucket(const double* values, int* members, int size, int first, double* ranks) {
    const auto before = [values](int a, int b) { return values[a] < values[b]; };
    if (size > kInsertionSortLimit) {
        std::sort(members, members + size, before);
    } else {
        for (int i = 1; i < size; ++i) {
            const int item = members[i];
            int j = i;
            for (; j > 0 && before(item, members[j - 1]); --j)
                members[j] = members[j - 1];
            members[j] = item;
        }
    }
    for (int i = 0; i < size;) {
        int last = i;
        while (last + 1 < size && values[members[last + 1]] == values[members[i]])
            ++last;
        const double rank = first + (i + last + 2) / 2.0;
        for (int k = i; k <= last; ++k)
            ranks[members[k]] = rank;
        i = last + 1;
    }
}

} // namespace

const char* DriverInputName(DriverInput input) {
    return input == DriverInput::Yield ? "yield" : "price";
}

void AverageRanks(const double* values, int count, double* ranks, RankScratch& scratch) {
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
    if (!(high > low)) {
        std::fill(ranks, ranks + count, (count + 1) / 2.0);
        return;
    }
    // Buckets by position between the lowest and the highest value, in ascending order, a few
    // per value so that most values have a bucket of their own: such a value's rank is the
    // number of values in the buckets below it, plus 1. Equal values share a bucket.
    const int buckets = kBucketsPerValue * count;
    const double scale = buckets / (high - low);
    const auto n = static_cast<std::size_t>(count);
    scratch.bucket.resize(n);
    scratch.start.assign(static_cast<std::size_t>(buckets) + 1, 0);
    scratch.crowded.clear();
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
        const int b = bucket[j];
        ranks[j] = start[b] + 1;
        if (start[b + 1] - start[b] > 1)
            scratch.crowded.push_back(j);
    }
    if (scratch.crowded.empty())
        return;
    // The values of the crowded buckets, gathered by bucket at their buckets' places in the
    // ascending order, then ranked among themselves. A bucket's cursor ends at the next bucket's
    // start, and is set to -1 once the bucket is ranked.
    scratch.members.resize(n);
    scratch.cursor.assign(scratch.start.begin(), scratch.start.end());
    int* members = scratch.members.data();
    int* cursor = scratch.cursor.data();
    for (const int j : scratch.crowded)
        members[cursor[bucket[j]]++] = j;
    for (const int j : scratch.crowded) {
        const int b = bucket[j];
        if (cursor[b] < 0)
            continue;
        RankCrowdedBucket(values, members + start[b], start[b + 1] - start[b], start[b], ranks);
        cursor[b] = -1;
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
    if (fields == 0)
        return {}; // no input to rank (the linear fit of nothing cannot be solved)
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
        std::vector<double> ranks(n);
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
            AverageRanks(input(i), count, ranks.data(), own);
            double cross = 0, rankSquares = 0;
            for (std::size_t j = 0; j < n; ++j) {
                const double rank = ranks[j] - middle;
                cross += rank * marginRanks[j];
                rankSquares += rank * rank;
            }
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
