#include "engine/RiskDrivers.h"

#include "engine/InstructionSet.h"
#include "engine/WorkPool.h"

#include <Eigen/Dense>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <optional>
#include <stdexcept>
#include <tuple>
#include <utility>

namespace tillwise {

namespace {

// A value's key is its position between the lowest and the highest value in two digits of this
// many bits, so that most values of a run's sample have a position of their own.
constexpr int kDigitBits = 11;
constexpr int kDigitValues = 1 << kDigitBits;
constexpr double kHighestPosition = (1 << (2 * kDigitBits)) - 1;

// A group of values sharing a position larger than this is sorted by std::sort instead of by
// insertion.
constexpr int kInsertionSortLimit = 24;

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

// The loops below take four values per step, each of four sums taking its own quarter (side by
// side, so the processor need not wait for one addition before the next), then add the four and
// the remaining values in a fixed order: the same bits whatever the processor.
constexpr int kLanes = 4;

double LaneSum(const double (&lanes)[kLanes]) {
    return (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
}

double Sum(const double* values, int count) {
    double sum[kLanes] = {};
    int j = 0;
    for (; j + kLanes <= count; j += kLanes)
        for (int lane = 0; lane < kLanes; ++lane)
            sum[lane] += values[j + lane];
    double total = LaneSum(sum);
    for (; j < count; ++j)
        total += values[j];
    return total;
}

// The sum of the squared differences of values from `centre`.
double Squares(const double* values, int count, double centre) {
    double sum[kLanes] = {};
    int j = 0;
    for (; j + kLanes <= count; j += kLanes)
        for (int lane = 0; lane < kLanes; ++lane) {
            const double d = values[j + lane] - centre;
            sum[lane] += d * d;
        }
    double total = LaneSum(sum);
    for (; j < count; ++j)
        total += (values[j] - centre) * (values[j] - centre);
    return total;
}

// The sum of (a - centre) * b.
double CrossSum(const double* a, double centre, const double* b, int count) {
    double sum[kLanes] = {};
    int j = 0;
    for (; j + kLanes <= count; j += kLanes)
        for (int lane = 0; lane < kLanes; ++lane)
            sum[lane] += (a[j + lane] - centre) * b[j + lane];
    double total = LaneSum(sum);
    for (; j < count; ++j)
        total += (a[j] - centre) * b[j];
    return total;
}

// Writes values minus their mean, scaled to unit length, into `scores` (in single precision:
// enough for the linear fit's sums) and returns their correlation with `other`, standardised the
// same way. Returns no value, with `scores` all 0, for values that never vary.
std::optional<double> Standardise(const double* values, int count, const double* other,
                                  float* scores) {
    const double mean = Sum(values, count) / count;
    const double squares = Squares(values, count, mean);
    if (!(squares > 0)) {
        std::fill(scores, scores + count, 0.0f);
        return std::nullopt;
    }
    const double scale = 1.0 / std::sqrt(squares);
    double product[kLanes] = {};
    int j = 0;
    for (; j + kLanes <= count; j += kLanes)
        for (int lane = 0; lane < kLanes; ++lane) {
            const double score = (values[j + lane] - mean) * scale;
            scores[j + lane] = static_cast<float>(score);
            product[lane] += score * other[j + lane];
        }
    double total = LaneSum(product);
    for (; j < count; ++j) {
        const double score = (values[j] - mean) * scale;
        scores[j] = static_cast<float>(score);
        total += score * other[j];
    }
    return total;
}

// The sum of (rank - (count + 1) / 2)^2 over ranks 1..count whose groups of t equal values
// add up t^3 - t to tieCubes: (count^3 - count - tieCubes) / 12, exact for the counts of a run
// (every term is a whole number below 2^53).
double RankSquares(int count, double tieCubes) {
    const double n = count;
    return (n * n * n - n - tieCubes) / 12;
}

struct Range {
    double low, high;
};

// The lowest and the highest value. Throws std::invalid_argument for a value that is infinite or
// no number.
Range FiniteRange(const double* values, int count) {
    double low[kLanes], high[kLanes], spoiled[kLanes] = {};
    std::fill(low, low + kLanes, values[0]);
    std::fill(high, high + kLanes, values[0]);
    int j = 0;
    for (; j + kLanes <= count; j += kLanes)
        for (int lane = 0; lane < kLanes; ++lane) {
            const double v = values[j + lane];
            spoiled[lane] += v - v; // no number once a value is infinite or no number
            low[lane] = v < low[lane] ? v : low[lane];
            high[lane] = v > high[lane] ? v : high[lane];
        }
    for (; j < count; ++j) {
        spoiled[0] += values[j] - values[j];
        low[0] = values[j] < low[0] ? values[j] : low[0];
        high[0] = values[j] > high[0] ? values[j] : high[0];
    }
    const double spoilt = (spoiled[0] + spoiled[1]) + (spoiled[2] + spoiled[3]);
    if (!(spoilt == 0))
        throw std::invalid_argument("only finite values can be ranked");
    return {std::min(std::min(low[0], low[1]), std::min(low[2], low[3])),
            std::max(std::max(high[0], high[1]), std::max(high[2], high[3]))};
}

// The ranks of values sharing one position, positions first.. of the ascending order: sorted by
// value, ties taking the mean of the ranks they span. Returns the sum of t^3 - t over the groups
// of t equal values.
double RankSharedPosition(const double* values, int* members, int size, int first, double* ranks) {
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
    double tieCubes = 0;
    for (int i = 0; i < size;) {
        int last = i;
        while (last + 1 < size && values[members[last + 1]] == values[members[i]])
            ++last;
        const double rank = first + (i + last + 2) / 2.0;
        for (int k = i; k <= last; ++k)
            ranks[members[k]] = rank;
        const double tied = last - i + 1;
        tieCubes += tied * tied * tied - tied;
        i = last + 1;
    }
    return tieCubes;
}

// Ranks the values (low < high) by their position between low and high: a key holds the
// position in its high bits and the value's index in its low `indexBits` bits. The position never
// decreases as the value grows, so once the keys are sorted the values are in order except among
// values of one position. Two stable passes of a radix sort, one per half of the position, sort
// the keys; a value alone at its position then has its place in the order as its rank, and
// values sharing a position are ranked among themselves.
template <typename Key>
double RankByPosition(const double* values, int count, Range range, int indexBits,
                      std::vector<Key>& keyStore, std::vector<Key>& sortedStore,
                      std::vector<int>& members, double* ranks) {
    const int positionBits = std::min(2 * kDigitBits, int(8 * sizeof(Key)) - indexBits);
    const int lowBits = positionBits / 2;
    const Key lowMask = (Key{1} << lowBits) - 1;
    const double highest = double((Key{1} << positionBits) - 1);
    const auto n = static_cast<std::size_t>(count);
    keyStore.resize(n);
    sortedStore.resize(n);
    Key* keys = keyStore.data();
    Key* sorted = sortedStore.data();
    // A span too wide or too narrow to scale (values near the ends of the doubles) gives every
    // value position 0, and the values are then sorted among themselves.
    const double span = range.high - range.low;
    const double scale = highest / span;
    const bool scalable = std::isfinite(span) && std::isfinite(scale);
    std::array<int, kDigitValues> lowStart{}, highStart{};
    for (int j = 0; j < count; ++j) {
        const auto position =
            scalable ? static_cast<Key>(std::min((values[j] - range.low) * scale, highest)) : 0;
        keys[j] = position << indexBits | static_cast<Key>(j);
        ++lowStart[position & lowMask];
        ++highStart[position >> lowBits];
    }
    int lowSum = 0, highSum = 0;
    for (std::size_t d = 0; d < kDigitValues; ++d) {
        lowSum += std::exchange(lowStart[d], lowSum);
        highSum += std::exchange(highStart[d], highSum);
    }
    for (int j = 0; j < count; ++j)
        sorted[lowStart[(keys[j] >> indexBits) & lowMask]++] = keys[j];
    for (int j = 0; j < count; ++j)
        keys[highStart[sorted[j] >> (indexBits + lowBits)]++] = sorted[j];

    const Key indexMask = (Key{1} << indexBits) - 1;
    double tieCubes = 0;
    for (int i = 0; i < count;) {
        const Key position = keys[i] >> indexBits;
        int end = i + 1;
        while (end < count && keys[end] >> indexBits == position)
            ++end;
        if (end == i + 1) {
            ranks[keys[i] & indexMask] = i + 1;
        } else {
            members.resize(static_cast<std::size_t>(end - i));
            for (int k = i; k < end; ++k)
                members[static_cast<std::size_t>(k - i)] = static_cast<int>(keys[k] & indexMask);
            tieCubes += RankSharedPosition(values, members.data(), end - i, i, ranks);
        }
        i = end;
    }
    return tieCubes;
}

// The linear fit's sums of products of standardised values, eight iterations per step in eight
// lanes of single precision. Scores are laid out for it: column i (an input) at i * stride, the
// columns padded with zeros to a multiple of kTileColumns and each to a multiple of 8 values.
// The sums are taken a block of kFitRows iterations at a time, and each block's eight lanes are
// added in double precision in a fixed order, so a sum has the same bits on every processor and
// whichever thread takes it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
using Floats8 = float __attribute__((vector_size(8 * sizeof(float))));
constexpr int kFitLanes = 8;
constexpr int kFitRows = 512;
constexpr int kTileColumns = 4;

struct FitLayout {
    const float* scores;
    std::size_t stride; // values per column, a multiple of kFitLanes
    int columns;        // a multiple of kTileColumns
    double* matrix;     // columns x columns, row-major; the lower triangle is written
};

[[gnu::always_inline]] inline double LaneTotal(Floats8 lanes) {
    const auto v = [&](int l) { return static_cast<double>(lanes[l]); };
    return ((v(0) + v(1)) + (v(2) + v(3))) + ((v(4) + v(5)) + (v(6) + v(7)));
}

// Adds the products of columns i0.. i0 + Across - 1 with columns k0.. k0 + Down - 1 over the rows
// first .. first + rows - 1 to the lower triangle.
template <int Across, int Down>
[[gnu::always_inline]] inline void AddTile(const FitLayout& fit, int i0, int k0, std::size_t first,
                                           std::size_t rows) {
    Floats8 sums[Across][Down] = {};
    const float* a[Across];
    const float* b[Down];
#pragma GCC unroll 8
    for (int x = 0; x < Across; ++x)
        a[x] = fit.scores + static_cast<std::size_t>(i0 + x) * fit.stride + first;
#pragma GCC unroll 8
    for (int y = 0; y < Down; ++y)
        b[y] = fit.scores + static_cast<std::size_t>(k0 + y) * fit.stride + first;
    for (std::size_t j = 0; j < rows; j += kFitLanes) {
        Floats8 left[Across], right[Down];
#pragma GCC unroll 8
        for (int x = 0; x < Across; ++x)
            std::memcpy(&left[x], a[x] + j, sizeof(Floats8));
#pragma GCC unroll 8
        for (int y = 0; y < Down; ++y)
            std::memcpy(&right[y], b[y] + j, sizeof(Floats8));
#pragma GCC unroll 8
        for (int x = 0; x < Across; ++x)
#pragma GCC unroll 8
            for (int y = 0; y < Down; ++y)
                sums[x][y] += left[x] * right[y];
    }
    for (int x = 0; x < Across; ++x)
        for (int y = 0; y < Down; ++y)
            if (k0 + y <= i0 + x)
                fit.matrix[static_cast<std::size_t>(i0 + x) *
                               static_cast<std::size_t>(fit.columns) +
                           static_cast<std::size_t>(k0 + y)] += LaneTotal(sums[x][y]);
}

// Row `tileRow` of tiles (columns kTileColumns * tileRow ..) against every column up to its own
// last, over the rows first .. first + rows - 1. Tiles of Down columns: a tile's shape changes
// which sums are taken side by side, never the order of any sum's terms.
template <int Down>
[[gnu::always_inline]] inline void AddTileRowBody(const FitLayout& fit, int tileRow,
                                                  std::size_t first, std::size_t rows) {
    const int i0 = kTileColumns * tileRow;
    for (int k0 = 0; k0 < i0 + kTileColumns; k0 += Down)
        AddTile<kTileColumns, Down>(fit, i0, k0, first, rows);
}

void AddTileRowAny(const FitLayout& fit, int tileRow, std::size_t first, std::size_t rows) {
    AddTileRowBody<1>(fit, tileRow, first, rows);
}
#if defined(__GNUC__) && defined(__x86_64__)
[[gnu::target("avx2")]] void AddTileRowWide(const FitLayout& fit, int tileRow, std::size_t first,
                                            std::size_t rows) {
    AddTileRowBody<2>(fit, tileRow, first, rows);
}
#else
constexpr auto AddTileRowWide = AddTileRowAny;
#endif
#pragma GCC diagnostic pop

// The lower triangle of the sums of products of every pair of columns, the rows of tiles dealt
// out in turn to the pool's parts (each sum taken whole by one part).
void SumProducts(const FitLayout& fit, std::size_t rows, TWorkPool* pool) {
    static const auto addTileRow = UseAvx2Code() ? AddTileRowWide : AddTileRowAny;
    const int tileRows = fit.columns / kTileColumns;
    const int parts = std::max(1, std::min(tileRows, pool != nullptr ? pool->Threads() : 1));
    RunParts(pool, parts, [&](int part) {
        for (std::size_t first = 0; first < rows; first += kFitRows) {
            const std::size_t length = std::min<std::size_t>(kFitRows, rows - first);
            // Rows of tiles from the last, the longest, down: dealt out in turn.
            for (int t = tileRows - 1 - part; t >= 0; t -= parts)
                addTileRow(fit, t, first, length);
        }
    });
}

} // namespace

const char* DriverInputName(DriverInput input) {
    return input == DriverInput::Yield ? "yield" : "price";
}

void AverageRanks(const double* values, int count, double* ranks, RankScratch& scratch) {
    scratch.tieCubes = 0;
    if (count <= 0)
        return;
    const Range range = FiniteRange(values, count);
    if (!(range.high > range.low)) {
        std::fill(ranks, ranks + count, (count + 1) / 2.0);
        scratch.tieCubes = double(count) * count * count - count;
        return;
    }
    // Keys of 32 bits while they leave at least 16 bits for the position, else of 64.
    const int indexBits = std::max(1, int(std::bit_width(static_cast<unsigned>(count - 1))));
    scratch.tieCubes = indexBits <= 16
                           ? RankByPosition(values, count, range, indexBits, scratch.keys32,
                                            scratch.sorted32, scratch.members, ranks)
                           : RankByPosition(values, count, range, 32, scratch.keys, scratch.sorted,
                                            scratch.members, ranks);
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
    for (double& r : marginRanks)
        r -= middle;
    const double marginRankSquares = RankSquares(count, scratch.tieCubes);
    {
        const double mean = Sum(margin, count) / count;
        const double squares = Squares(margin, count, mean);
        if (squares > 0)
            for (int j = 0; j < count; ++j)
                marginScores[static_cast<std::size_t>(j)] = (margin[j] - mean) / std::sqrt(squares);
    }

    // Every input, in field order (yield, then price): its rank correlation, its correlation with
    // the margin and its standardised values, column i of `scores`.
    RiskDrivers drivers;
    drivers.ranked.resize(static_cast<std::size_t>(inputs));
    const std::size_t stride = (n + kFitLanes - 1) / kFitLanes * kFitLanes;
    const int columns = (inputs + kTileColumns - 1) / kTileColumns * kTileColumns;
    std::vector<float> scores(stride * static_cast<std::size_t>(columns), 0.0f);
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
                            scores.data() + stride * static_cast<std::size_t>(i));
            if (!r)
                continue; // never varies: drives nothing
            correlation[i] = *r;
            if (!(marginRankSquares > 0))
                continue;
            AverageRanks(input(i), count, ranks.data(), own);
            const double cross = CrossSum(ranks.data(), middle, marginRanks.data(), count);
            const double rankSquares = RankSquares(count, own.tieCubes);
            d.rankCorrelation =
                std::clamp(cross / std::sqrt(rankSquares * marginRankSquares), -1.0, 1.0);
        }
    });

    // The inputs' correlation matrix.
    std::vector<double> products(static_cast<std::size_t>(columns) * columns, 0.0);
    SumProducts({scores.data(), stride, columns, products.data()}, stride, pool);
    Eigen::MatrixXd matrix(inputs, inputs);
    for (int i = 0; i < inputs; ++i)
        for (int k = 0; k <= i; ++k)
            matrix(i, k) = matrix(k, i) =
                products[static_cast<std::size_t>(i) * static_cast<std::size_t>(columns) +
                         static_cast<std::size_t>(k)];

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
