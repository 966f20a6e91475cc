#include "engine/RiskSimulation.h"

#include "data/NumberFormat.h"

#include "engine/CorrelatedSampling.h"
#include "engine/InstructionSet.h"
#include "engine/SortNumbers.h"
#include "engine/Statistics.h"
#include "engine/WorkPool.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace tillwise {

namespace {

// The mean of each block of count / 1000 consecutive sorted values: an ascending 1000-point
// quantile curve into curve[1..1000]. values is sorted in place.
// Values that are not numbers go above every number (a sort needs an ordering they would break).
void FillQuantileCurve(double* values, int count, std::vector<double>& curve,
                       std::vector<std::uint64_t>& scratch) {
    double* numbersEnd =
        std::partition(values, values + count, [](double v) { return !std::isnan(v); });
    SortNumbers(values, static_cast<int>(numbersEnd - values), scratch);
    const int blockSize = count / TRiskSimulation::kCurvePoints;
    double sum = 0.0;
    for (int j = 1; j <= count; ++j) {
        sum += values[j - 1];
        if (j % blockSize == 0) {
            curve[static_cast<std::size_t>(j / blockSize)] = sum / blockSize;
            sum = 0.0;
        }
    }
}

// Correlating works on chunks of this many iterations; progress moves once a chunk.
constexpr int kChunk = 100;

int CorrelationChunks(int n) {
    return (n + kChunk - 1) / kChunk;
}

} // namespace

TRiskSimulation::TRiskSimulation(int scenarioCount, const IClock& clock, TRandom& random,
                                 IProgress* statusBar)
    : StatusBar(statusBar), scenarioCount_(scenarioCount), clock_(clock), random_(random),
      learner_(clock), pool_(&SharedWorkPool()) {
    if (scenarioCount < 1)
        throw std::invalid_argument("the engine needs at least one scenario slot, got " +
                                    std::to_string(scenarioCount));
    const auto slots = static_cast<std::size_t>(scenarioCount) + 1;
    CM.assign(slots, std::vector<double>(kCurvePoints + 1, 0.0));
    GM.assign(slots, std::vector<double>(kCurvePoints + 1, 0.0));
    CMMean.assign(slots, 0.0);
    CMStd.assign(slots, 0.0);
    GMMean.assign(slots, 0.0);
    GMStd.assign(slots, 0.0);
}

TRiskSimulation::~TRiskSimulation() {
    Clear();
}

void TRiskSimulation::Clear() {
    for (TMatrix* matrix : {&X, &Y, &XVC, &XR, &XR0, &L2})
        matrix->Free();
    for (std::vector<double>* vector : {&YMean, &YStd, &XMean, &XSD, &XMin, &XMax}) {
        vector->clear();
        vector->shrink_to_fit();
    }
    list_.clear();
}

void TRiskSimulation::Setup(int count, int n, int nO) {
    Prepare(count, n, nO, nullptr, 0);
}

void TRiskSimulation::SetupInto(int count, int n, int nO, TMatrix& samples, int firstColumn) {
    if (count >= 0 && n >= 0 &&
        (firstColumn < 0 || samples.Rows() < count + 1 ||
         static_cast<long long>(firstColumn) + n + 1 > samples.Columns()))
        throw std::invalid_argument("SetupInto needs " + std::to_string(count + 1) +
                                    " rows and columns " + std::to_string(firstColumn) + ".." +
                                    std::to_string(static_cast<long long>(firstColumn) + n) +
                                    " of the sample array, which has " +
                                    std::to_string(samples.Rows()) + " rows and " +
                                    std::to_string(samples.Columns()) + " columns");
    Prepare(count, n, nO, &samples, firstColumn);
}

void TRiskSimulation::Prepare(int count, int n, int nO, TMatrix* samples, int firstColumn) {
    if (count < 0 || n < 0 || nO < 0)
        throw std::invalid_argument("Setup needs non-negative counts, got " +
                                    std::to_string(count) + " variables, " + std::to_string(n) +
                                    " iterations, " + std::to_string(nO) + " output rows");
    PercentDone = 0;
    if (StatusBar != nullptr) {
        StatusBar->SetProgressValue(0);
        StatusBar->RepaintNow();
    }

    StartTime = clock_.TickCount();
    learner_.Start();

    list_.clear();
    count_ = count;
    n_ = n;
    list_.reserve(static_cast<std::size_t>(count));
    for (int id = 1; id <= count; ++id)
        list_.push_back(std::make_unique<TTriangle>(this, id));

    // Sampling writes every element of X from row 1 and column 1 on, so only the unused row 0
    // and column 0 are zeroed (in X's own memory only: a view's are another run's elements); the
    // output rows are sums and start at 0.
    if (samples != nullptr) {
        X.ViewOf(*samples, firstColumn, n + 1);
    } else {
        X.ResizeForOverwrite(count + 1, n + 1);
        std::fill(X[0], X[0] + n + 1, 0.0);
        for (int i = 1; i <= count; ++i)
            X[i][0] = 0.0;
    }
    Y.Resize(nO + 1, n + 1);
    const auto outputs = static_cast<std::size_t>(nO) + 1;
    const auto variables = static_cast<std::size_t>(count) + 1;
    YMean.assign(outputs, 0.0);
    YStd.assign(outputs, 0.0);
    for (std::vector<double>* vector : {&XMean, &XSD, &XMin, &XMax})
        vector->assign(variables, 0.0);
    for (TMatrix* matrix : {&XVC, &XR, &XR0, &L2})
        matrix->Resize(count + 1, count + 1);
    for (int i = 1; i <= count; ++i) {
        XR[i][i] = 1.0;
        XR0[i][i] = 1.0;
    }

    PercentDone = GetSmartShare();
    UpdateProgress();
    AddSmartTick();
}

TTriangle& TRiskSimulation::getTriangle(int index) {
    if (index < 0 || index >= static_cast<int>(list_.size()))
        throw std::out_of_range("no triangle at position " + std::to_string(index) + " of " +
                                std::to_string(list_.size()));
    return *list_[static_cast<std::size_t>(index)];
}

void TRiskSimulation::setCorrelation(int i, int j, double Value) {
    if (i < 1 || i > count_ || j < 1 || j > count_)
        throw std::out_of_range("correlation of variables " + std::to_string(i) + " and " +
                                std::to_string(j) + " outside 1.." + std::to_string(count_));
    const double clamped = SanitisedCorrelation(Value);
    XR0[i][j] = clamped;
    XR0[j][i] = clamped;
}

void TRiskSimulation::CalcInput() {
    if (SamplingMethod != 1)
        throw std::runtime_error("unknown sampling method " + std::to_string(SamplingMethod) +
                                 " (only 1, pseudo-random normal scores, exists)");
    TriRandom();
}

CorrelationAdjustment TRiskSimulation::RepairCorrelations() {
    const int h = count_ / 2;
    CorrelationAdjustment adjustment;
    adjustment.Yield = RepairCorrelationBlock(XR0, 1, h);
    adjustment.Price = RepairCorrelationBlock(XR0, h + 1, count_);
    return adjustment;
}

void TRiskSimulation::TriRandom() {
    const int h = count_ / 2;
    RepairCorrelations();
    CholeskyBlock(XR0, 1, h, L2);
    CholeskyBlock(XR0, h + 1, count_, L2);

    // Every score is drawn first, on every thread, as one ordered stream (DeviateBlocks), so a
    // seed gives the same scores whatever the threads; then each thread correlates and
    // transforms both blocks over its share of the iterations.
    deviates_.Draw(random_, static_cast<long>(count_) * n_, *pool_);
    for (int i = 1; i <= count_; ++i)
        Step(GetSmartShare() / count_);
    AddSmartTick();

    const int chunks = CorrelationChunks(n_);
    const int parts = std::min(pool_->Threads(), chunks);
    pool_->ForEach(parts, [&](int part) {
        const int firstChunk = chunks * part / parts, lastChunk = chunks * (part + 1) / parts;
        CorrelateChunks(1, h, firstChunk, lastChunk);
        CorrelateChunks(h + 1, count_, firstChunk, lastChunk);
    });
    if (h >= 1)
        StepCorrelatedBlock();
    if (count_ >= h + 1)
        StepCorrelatedBlock();
    AddSmartTick();
    if (InputStatistics) {
        calcStat();
    } else {
        SkipPhase(); // the minimum, maximum and mean
        SkipPhase(); // the covariance pass
    }
}

void TRiskSimulation::SkipPhase() {
    Step(GetSmartShare());
    AddSmartTick();
}

namespace {

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

// One variable over a chunk of `length` iterations: correlated[q] = the sum over the `terms`
// nonzero factor entries of weights[t] * rows[t][q], added in ascending order of t, then
// values[q] = the triangle's value at NormalCDF(correlated[q]). scratch holds `length` values.
[[gnu::always_inline]] inline void CorrelateAndTransform(int terms, const double* weights,
                                                         const double* const* rows, int length,
                                                         const TTriangle& triangle,
                                                         double* correlated, double* scratch,
                                                         double* values) {
    std::fill(correlated, correlated + length, 0.0);
    // Four terms at a time, so each partial sum is loaded and stored once per four terms; the
    // terms are still added one after another in ascending order.
    int t = 0;
    for (; t + 3 < terms; t += 4) {
        const double w0 = weights[t], w1 = weights[t + 1], w2 = weights[t + 2], w3 = weights[t + 3];
        const double *s0 = rows[t], *s1 = rows[t + 1], *s2 = rows[t + 2], *s3 = rows[t + 3];
        for (int q = 0; q < length; ++q) {
            double sum = correlated[q];
            sum += w0 * s0[q];
            sum += w1 * s1[q];
            sum += w2 * s2[q];
            sum += w3 * s3[q];
            correlated[q] = sum;
        }
    }
    for (; t < terms; ++t) {
        const double weight = weights[t];
        const double* score = rows[t];
        for (int q = 0; q < length; ++q)
            correlated[q] += weight * score[q];
    }
    // Score to probability to value, one step at a time over the whole chunk (each step is a
    // short chain, so the processor overlaps many elements).
    const TTriangle local = triangle; // a copy: its fields stay in registers
    const int grouped = length / vec::kLanes * vec::kLanes;
    for (int q = 0; q < grouped; q += vec::kLanes)
        vec::Store(scratch + q, NormalDensityLanes(vec::Load(correlated + q)));
    for (int q = 0; q < grouped; q += vec::kLanes)
        vec::Store(scratch + q,
                   NormalCDFFromDensity(vec::Load(correlated + q), vec::Load(scratch + q)));
    for (int q = 0; q < grouped; q += vec::kLanes)
        vec::Store(values + q, local.InverseLanes(vec::Load(scratch + q)));
    for (int q = grouped; q < length; ++q)
        values[q] = local.Inverse(NormalCDF(correlated[q]));
}

#pragma GCC diagnostic pop

using CorrelateAndTransformFunction = void (*)(int, const double*, const double* const*, int,
                                               const TTriangle&, double*, double*, double*);

// Compiled for processors with AVX2 and for any processor. Both run the same IEEE operations on
// every element in the same order (only more elements side by side), so they give the same bits.
#if defined(__GNUC__) && defined(__x86_64__)
[[gnu::target("avx2")]] void CorrelateAndTransformWide(int terms, const double* weights,
                                                       const double* const* rows, int length,
                                                       const TTriangle& triangle,
                                                       double* correlated, double* scratch,
                                                       double* values) {
    CorrelateAndTransform(terms, weights, rows, length, triangle, correlated, scratch, values);
}
void CorrelateAndTransformBaseline(int terms, const double* weights, const double* const* rows,
                                   int length, const TTriangle& triangle, double* correlated,
                                   double* scratch, double* values) {
    CorrelateAndTransform(terms, weights, rows, length, triangle, correlated, scratch, values);
}
CorrelateAndTransformFunction ChooseCorrelateAndTransform() {
    return UseAvx2Code() ? CorrelateAndTransformWide : CorrelateAndTransformBaseline;
}
#else
CorrelateAndTransformFunction ChooseCorrelateAndTransform() {
    return [](int terms, const double* weights, const double* const* rows, int length,
              const TTriangle& triangle, double* correlated, double* scratch, double* values) {
        CorrelateAndTransform(terms, weights, rows, length, triangle, correlated, scratch, values);
    };
}
#endif

} // namespace

// Turns the independent scores of variables first..last into correlated ones and those into
// values of each variable's triangle in X. Iterations are taken a chunk at a time: the chunk's
// scores are copied out first, then each variable's correlated scores for the whole chunk are
// summed term by term in the same order as one iteration at a time would, which gives the same
// numbers while the additions of different iterations run side by side. Chunks touch disjoint
// iterations, so any of them can be worked on any thread.
void TRiskSimulation::CorrelateChunks(int first, int last, int firstChunk, int lastChunk) {
    if (first > last)
        return;
    static const CorrelateAndTransformFunction correlateAndTransform =
        ChooseCorrelateAndTransform();
    const int size = last - first + 1;
    std::vector<double> scores(static_cast<std::size_t>(size) * kChunk);
    std::vector<double> weights(static_cast<std::size_t>(size));
    std::vector<const double*> rows(static_cast<std::size_t>(size));
    double correlated[kChunk], scratch[kChunk];

    for (int chunk = firstChunk; chunk < lastChunk; ++chunk) {
        const int j0 = 1 + chunk * kChunk;
        const int length = std::min(kChunk, n_ - j0 + 1);
        for (int k = 0; k < size; ++k)
            deviates_.Copy(static_cast<long>(first + k - 1) * n_ + j0 - 1, length,
                           scores.data() + static_cast<std::size_t>(k) * kChunk);
        for (int k = 0; k < size; ++k) {
            // The nonzero factor entries of row k: uncorrelated pairs and dependent rows add
            // nothing.
            const double* factor = L2[first + k] + first;
            int terms = 0;
            for (int l = 0; l <= k; ++l)
                if (factor[l] != 0.0) {
                    weights[static_cast<std::size_t>(terms)] = factor[l];
                    rows[static_cast<std::size_t>(terms)] =
                        scores.data() + static_cast<std::size_t>(l) * kChunk;
                    ++terms;
                }
            correlateAndTransform(terms, weights.data(), rows.data(), length,
                                  *list_[static_cast<std::size_t>(first + k - 1)], correlated,
                                  scratch, X[first + k] + j0);
        }
    }
}

void TRiskSimulation::StepCorrelatedBlock() {
    for (int chunk = 0; chunk < CorrelationChunks(n_); ++chunk)
        if (std::min(kChunk * (chunk + 1), n_) % kChunk == 0) // a whole chunk
            Step(GetSmartShare() * 50.0 / n_);
}

namespace {

constexpr int kSummaryRows = 4;

// Minimum, maximum and sum of rows[r][1..n] for r < count, each row's sum taken in order of j.
// Several rows side by side give the processor independent additions to overlap (one row's sum
// makes every addition wait for the one before).
template <int count>
void SummariseRows(const double* const* rows, int n, double* low, double* high, double* sum) {
    double lows[count], highs[count], sums[count];
    for (int r = 0; r < count; ++r) {
        lows[r] = highs[r] = rows[r][1];
        sums[r] = 0.0;
    }
    for (int j = 1; j <= n; ++j)
        for (int r = 0; r < count; ++r) {
            const double value = rows[r][j];
            lows[r] = std::min(lows[r], value);
            highs[r] = std::max(highs[r], value);
            sums[r] += value;
        }
    for (int r = 0; r < count; ++r) {
        low[r] = lows[r];
        high[r] = highs[r];
        sum[r] = sums[r];
    }
}

} // namespace

void TRiskSimulation::calcStat() {
    if (n_ < 2)
        throw std::runtime_error("input statistics need at least 2 iterations, got " +
                                 std::to_string(n_));
    const int groups = (count_ + kSummaryRows - 1) / kSummaryRows;
    pool_->ForEach(groups, [&](int group) {
        const int i = 1 + group * kSummaryRows;
        const int rows = std::min(kSummaryRows, count_ - i + 1);
        double low[kSummaryRows], high[kSummaryRows], sum[kSummaryRows];
        if (rows == kSummaryRows) {
            const double* const block[kSummaryRows] = {X[i], X[i + 1], X[i + 2], X[i + 3]};
            SummariseRows<kSummaryRows>(block, n_, low, high, sum);
        } else {
            for (int r = 0; r < rows; ++r) {
                const double* const row[1] = {X[i + r]};
                SummariseRows<1>(row, n_, low + r, high + r, sum + r);
            }
        }
        for (int r = 0; r < rows; ++r) {
            XMin[i + r] = low[r];
            XMax[i + r] = high[r];
            XMean[i + r] = sum[r] / n_;
        }
    });
    for (int i = 1; i <= count_; ++i)
        Step(GetSmartShare() / count_);
    AddSmartTick();

    Covariance();
    AddSmartTick();

    for (int i = 1; i <= count_; ++i) {
        for (int k = i + 1; k <= count_; ++k) {
            XVC[k][i] = XVC[i][k];
            double denominator = std::sqrt(XVC[i][i] * XVC[k][k]);
            if (denominator == 0.0)
                denominator = 1e-11;
            XR[i][k] = XR[k][i] = XVC[i][k] / denominator;
        }
    }
    for (int i = 1; i <= count_; ++i)
        XSD[i] = std::sqrt(XVC[i][i]);
}

namespace {

// The covariance pass works on panels of this many rows of X at a time.
constexpr int kPanelRows = 4;
// and on stretches of this many iterations at a time (a multiple of the lane count), so that the
// stretch of the rows a panel pairs with stays in the cache while the panel passes over it.
constexpr int kStretch = 1024;

using vec::Doubles;

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

[[gnu::always_inline]] inline double Total(Doubles lanes) {
    return (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
}

// For r < 4 and c < columns (1 or 2): lanes[r][c] += a[r][q..q+3] * b[c][q..q+3] for each group
// of four q in 0..length-1, one group after another. Each pair of rows (r, c) thus keeps its own
// four-lane running sum in its own register, whatever the panel and the stretch it is worked
// in, while a stretch of every row is read once for several sums.
template <int columns>
[[gnu::always_inline]] inline void AccumulatePanel(const double* const* a, const double* const* b,
                                                   int length, double* const* lanes) {
    Doubles sum[kPanelRows][columns];
    for (int r = 0; r < kPanelRows; ++r)
        for (int c = 0; c < columns; ++c)
            sum[r][c] = vec::Load(lanes[r * columns + c]);
    for (int q = 0; q < length; q += vec::kLanes) {
        Doubles bq[columns];
        for (int c = 0; c < columns; ++c)
            bq[c] = vec::Load(b[c] + q);
        for (int r = 0; r < kPanelRows; ++r) {
            const Doubles aq = vec::Load(a[r] + q);
            for (int c = 0; c < columns; ++c)
                sum[r][c] += aq * bq[c];
        }
    }
    for (int r = 0; r < kPanelRows; ++r)
        for (int c = 0; c < columns; ++c)
            vec::Store(lanes[r * columns + c], sum[r][c]);
}

// The sum over j = 1..n of a[j] * b[j] in two four-lane running sums over groups of eight, then
// the rest one by one: for the rows of a last, incomplete panel.
[[gnu::always_inline]] inline double CrossSum(const double* a, const double* b, int n) {
    Doubles s0 = vec::Broadcast(0.0), s1 = vec::Broadcast(0.0);
    int j = 1;
    for (; j + 7 <= n; j += 8) {
        s0 += vec::Load(a + j) * vec::Load(b + j);
        s1 += vec::Load(a + j + 4) * vec::Load(b + j + 4);
    }
    double sum = Total(s0) + Total(s1);
    for (; j <= n; ++j)
        sum += a[j] * b[j];
    return sum;
}

#pragma GCC diagnostic pop

// The same code compiled twice: for processors with AVX2 (four lanes in one register) and for
// any x86-64 or other processor. Both add the same products in the same order.
using AccumulateFunction = void (*)(int, const double* const*, const double* const*, int,
                                    double* const*);
using CrossSumFunction = double (*)(const double*, const double*, int);

void AccumulatePanelAny(int columns, const double* const* a, const double* const* b, int length,
                        double* const* lanes) {
    if (columns == 2)
        AccumulatePanel<2>(a, b, length, lanes);
    else
        AccumulatePanel<1>(a, b, length, lanes);
}
double CrossSumAny(const double* a, const double* b, int n) {
    return CrossSum(a, b, n);
}
#if defined(__GNUC__) && defined(__x86_64__)
[[gnu::target("avx2")]] void AccumulatePanelWide(int columns, const double* const* a,
                                                 const double* const* b, int length,
                                                 double* const* lanes) {
    if (columns == 2)
        AccumulatePanel<2>(a, b, length, lanes);
    else
        AccumulatePanel<1>(a, b, length, lanes);
}
[[gnu::target("avx2")]] double CrossSumWide(const double* a, const double* b, int n) {
    return CrossSum(a, b, n);
}
bool HasAvx2() {
    return UseAvx2Code();
}
#else
constexpr AccumulateFunction AccumulatePanelWide = AccumulatePanelAny;
constexpr CrossSumFunction CrossSumWide = CrossSumAny;
bool HasAvx2() {
    return false;
}
#endif

} // namespace

// XVC[i][k] for k >= i: the sample covariance of the centred rows X[i][j] - XMean[i] (X itself is
// never changed and keeps exactly the sampled values).
//
// For a row i in a complete panel of four, the sum over j of the centred products is built in
// four lanes (lane m takes the iterations j = 4g + m + 1), which are added as
// (lane 0 + lane 1) + (lane 2 + lane 3); the iterations past the last group of four are then
// added one by one. For the rows of a last, incomplete panel the sum goes through CrossSum. The
// work is ordered for the cache, a stretch of iterations at a time, but every sum takes its terms
// in exactly that order. Panels write disjoint sums, so they are shared out among the threads.
//
// Progress: count_ steps of GetSmartShare / count_, credited once the sums are done.
void TRiskSimulation::Covariance() {
    static const bool wide = HasAvx2();
    static const AccumulateFunction accumulate = wide ? AccumulatePanelWide : AccumulatePanelAny;
    static const CrossSumFunction crossSum = wide ? CrossSumWide : CrossSumAny;

    const int fullRows = count_ / kPanelRows * kPanelRows; // rows 1..fullRows form whole panels
    const int grouped = n_ / vec::kLanes * vec::kLanes;    // iterations 1..grouped form groups
    const auto width = static_cast<std::size_t>(count_) + 1;
    const auto lanesOf = [&](int i, int k) {
        return laneSums_.data() + (static_cast<std::size_t>(i) * width + k) * vec::kLanes;
    };
    laneSums_.assign(width * width * vec::kLanes, 0.0);

    // Panels are dealt out in turn (panel p to part p mod parts), which gives every part about
    // the same number of pairs. A part goes through the iterations a stretch at a time, with the
    // stretch of the rows its panels pair with centred into a block of its own.
    const int panels = fullRows / kPanelRows;
    const int parts = std::min(pool_->Threads(), panels);
    pool_->ForEach(parts, [&](int part) {
        const int firstRow = 1 + part * kPanelRows;
        std::vector<double> stretch(static_cast<std::size_t>(count_ - firstRow + 1) * kStretch);
        const auto centredRow = [&](int i) {
            return stretch.data() + static_cast<std::size_t>(i - firstRow) * kStretch;
        };
        for (int j0 = 1; j0 <= grouped; j0 += kStretch) {
            const int length = std::min(kStretch, grouped - j0 + 1);
            for (int i = firstRow; i <= count_; ++i) {
                const double* row = X[i] + j0;
                double* centred = centredRow(i);
                const double mean = XMean[i];
                for (int q = 0; q < length; ++q)
                    centred[q] = row[q] - mean;
            }
            for (int panel = part; panel < panels; panel += parts) {
                const int i0 = 1 + panel * kPanelRows;
                const double* rows[kPanelRows];
                for (int r = 0; r < kPanelRows; ++r)
                    rows[r] = centredRow(i0 + r);
                for (int k = i0; k <= count_; k += 2) {
                    const int columns = std::min(2, count_ - k + 1);
                    const double* others[2] = {centredRow(k), centredRow(k + columns - 1)};
                    double* lanes[kPanelRows * 2];
                    for (int r = 0; r < kPanelRows; ++r)
                        for (int c = 0; c < columns; ++c)
                            lanes[r * columns + c] = lanesOf(i0 + r, k + c);
                    accumulate(columns, rows, others, length, lanes);
                }
            }
        }
    });

    for (int i = 1; i <= fullRows; ++i) {
        const double meanI = XMean[i];
        for (int k = i; k <= count_; ++k) {
            const double meanK = XMean[k];
            double sum = Total(vec::Load(lanesOf(i, k)));
            for (int j = grouped + 1; j <= n_; ++j)
                sum += (X[i][j] - meanI) * (X[k][j] - meanK);
            XVC[i][k] = sum / (n_ - 1);
        }
        XR[i][i] = 1.0;
    }

    // The rows of the last, incomplete panel, over whole centred rows.
    if (fullRows < count_) {
        const std::size_t stride = static_cast<std::size_t>(n_) + 1;
        centred_.assign((count_ - fullRows) * stride, 0.0);
        const auto wholeRow = [&](int i) {
            return centred_.data() + static_cast<std::size_t>(i - fullRows - 1) * stride;
        };
        for (int i = fullRows + 1; i <= count_; ++i)
            for (int j = 1; j <= n_; ++j)
                wholeRow(i)[j] = X[i][j] - XMean[i];
        for (int i = fullRows + 1; i <= count_; ++i) {
            for (int k = i; k <= count_; ++k)
                XVC[i][k] = crossSum(wholeRow(i), wholeRow(k), n_) / (n_ - 1);
            XR[i][i] = 1.0;
        }
    }
    for (int i = 1; i <= count_; ++i)
        Step(GetSmartShare() / count_);
}

void TRiskSimulation::CalcY() {
    if (n_ <= 0 || n_ % kCurvePoints != 0)
        throw std::runtime_error("output statistics need a positive multiple of 1000 iterations, "
                                 "got " +
                                 std::to_string(n_));
    const int nO = OutputCount();
    const bool writesSlot = (CMCol >= 1 && CMCol <= nO) || (GMCol >= 1 && GMCol <= nO);
    if (writesSlot && (ScenarioNo < 1 || ScenarioNo > scenarioCount_))
        throw std::out_of_range("scenario slot " + std::to_string(ScenarioNo) + " outside 1.." +
                                std::to_string(scenarioCount_));

    const auto slot = static_cast<std::size_t>(ScenarioNo);
    // Each row on its own, rows with a curve to sort first so the threads finish together.
    std::vector<int> order;
    for (int r = 1; r <= nO; ++r)
        if (r == CMCol || r == GMCol)
            order.push_back(r);
    for (int r = 1; r <= nO; ++r)
        if (r != CMCol && r != GMCol)
            order.push_back(r);
    pool_->ForEach(nO, [&](int part) {
        const int r = order[static_cast<std::size_t>(part)];
        const double mean = Mean(Y[r] + 1, n_);
        const double deviation = StandardDeviation(Y[r] + 1, n_, mean);
        YMean[r] = mean;
        YStd[r] = deviation;
        if (r != CMCol && r != GMCol)
            return;
        // The curve sorts a copy: the row stays in iteration order.
        thread_local std::vector<double> values;
        thread_local std::vector<std::uint64_t> scratch;
        values.assign(Y[r] + 1, Y[r] + n_ + 1);
        if (r == CMCol) {
            CMMean[slot] = mean;
            CMStd[slot] = deviation;
            FillQuantileCurve(values.data(), n_, CM[slot], scratch);
        }
        if (r == GMCol) {
            GMMean[slot] = mean;
            GMStd[slot] = deviation;
            FillQuantileCurve(values.data(), n_, GM[slot], scratch);
        }
    });
    for (int r = 1; r <= nO; ++r)
        Step(GetSmartShare() / nO);
    AddSmartTick();
}

void TRiskSimulation::AddSmartTick() {
    learner_.AddTick();
}

double TRiskSimulation::GetSmartShare() const {
    return learner_.Share();
}

void TRiskSimulation::UpdateSmartShare() {
    learner_.Learn();
}

void TRiskSimulation::UpdateProgress() {
    if (!(PercentDone <= 1.0))
        PercentDone = 1.0;
    if (StatusBar == nullptr)
        return;
    const int percent = static_cast<int>(PercentDone * 100.0);
    if (percent <= StatusBar->ProgressValue())
        return;
    StatusBar->SetPanelText(1, FormatFloat("#,###", clock_.TickCount() - learner_.FirstTick()));
    StatusBar->SetProgressValue(percent);
    StatusBar->RepaintNow();
}

void TRiskSimulation::Step(double share) {
    PercentDone += share;
    UpdateProgress();
}

std::string TRiskSimulation::CountTime(const std::string& s) const {
    const double seconds = (clock_.TickCount() - StartTime) / 1000.0;
    char number[64];
    std::snprintf(number, sizeof number, "%6.3f", seconds);
    return s + ": " + number + " seconds";
}

std::uint32_t SpectrumColor(double f) {
    if (!(f >= 0.0 && f <= 1.0))
        return 0;
    const double w = 380.0 + 400.0 * f;
    const int t = static_cast<int>(w);
    double r = 0, g = 0, b = 0;
    if (t >= 380 && t < 440) {
        r = (440.0 - w) / 60.0;
        b = 1.0;
    } else if (t >= 440 && t < 490) {
        g = (w - 440.0) / 50.0;
        b = 1.0;
    } else if (t >= 490 && t < 510) {
        g = 1.0;
        b = (510.0 - w) / 20.0;
    } else if (t >= 510 && t < 580) {
        r = (w - 510.0) / 70.0;
        g = 1.0;
    } else if (t >= 580 && t < 645) {
        r = 1.0;
        g = (645.0 - w) / 65.0;
    } else if (t >= 645 && t < 781) {
        r = 1.0;
    }
    double intensity = 0.0;
    if (t >= 380 && t < 420)
        intensity = 0.3 + 0.7 * (w - 380.0) / 40.0;
    else if (t >= 420 && t < 701)
        intensity = 1.0;
    else if (t >= 701 && t < 781)
        intensity = 0.3 + 0.7 * (780.0 - w) / 80.0;

    auto level = [intensity](double c) -> std::uint32_t {
        if (c == 0.0)
            return 0;
        return static_cast<std::uint32_t>(std::lround(255.0 * std::pow(intensity * c, 0.8)));
    };
    return level(r) | (level(g) << 8) | (level(b) << 16);
}

} // namespace tillwise
