#pragma once
// The Monte Carlo engine: input triangles, their correlated samples and sample statistics, the
// output rows a run fills, and per scenario the mean, standard deviation and 1000-point quantile
// curve of the whole-farm contribution margin and gross margin. It also times the phases of a run
// and uses the learned shares to move a smooth progress bar.
//
// Every vector and matrix is indexed from 1; element 0 exists, is never written and stays 0.

#include "engine/Clock.h"
#include "engine/DeviateBlocks.h"
#include "engine/Matrix.h"
#include "engine/NearestCorrelation.h"
#include "engine/Progress.h"
#include "engine/ProgressLearner.h"
#include "engine/Random.h"
#include "engine/Triangle.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tillwise {

class TWorkPool;

class TRiskSimulation {
public:
    static constexpr int kCurvePoints = 1000;

    // The clock and the random generator must outlive the engine; StatusBar may stay null.
    TRiskSimulation(int ScenarioCount, const IClock& clock, TRandom& random,
                    IProgress* StatusBar = nullptr);
    ~TRiskSimulation();
    TRiskSimulation(const TRiskSimulation&) = delete;
    TRiskSimulation& operator=(const TRiskSimulation&) = delete;

    // Frees the per-run arrays and the triangles; the scenario slots stay.
    void Clear();
    // Starts a run of Count variables, N iterations and nO output rows: new triangles with id
    // 1..Count, zeroed arrays, unit diagonals in XR and XR0. Only X, which sampling overwrites
    // completely, keeps its memory from the run before without being zeroed (its row 0 and
    // column 0 are zeroed).
    void Setup(int Count, int N, int nO);
    // Setup for a run whose samples go straight into another array: X becomes a view of
    // samples' rows 0..Count from column firstColumn on, so iteration j of variable i is
    // samples[i][firstColumn + j] (j = 1..N). Nothing else of samples is written; its column
    // firstColumn, X's column 0, is neither written nor read. samples must have at least
    // Count + 1 rows and firstColumn + N + 1 columns (std::invalid_argument otherwise) and must
    // outlive the run's use of X; the next Setup gives X memory of its own again.
    void SetupInto(int Count, int N, int nO, TMatrix& samples, int firstColumn);

    // The threads a run may use (the program's shared pool unless set). The results are the same
    // bits with any number of threads; the pool must outlive the engine.
    void SetWorkPool(TWorkPool& pool) { pool_ = &pool; }
    TWorkPool& WorkPool() const { return *pool_; }

    // The triangle at list position index (0-based), whose id and row of X are index + 1.
    TTriangle& getTriangle(int index);
    TTriangle& Items(int index) { return getTriangle(index); }

    // Stores Value, clamped to [-1, 1], into XR0[i][j] and XR0[j][i]; a value that is not a
    // number stores 0.
    void setCorrelation(int i, int j, double Value);

    // Makes the yield block (variables 1..Count/2) and the price block of XR0 valid correlation
    // matrices in place (RepairCorrelationBlock) and returns the largest change in each. TriRandom
    // does this before it factorises; a caller that wants the figures calls it first, and the
    // repaired blocks then pass through TriRandom unchanged.
    CorrelationAdjustment RepairCorrelations();

    // Samples every variable (TriRandom) and ends with calcStat.
    void CalcInput();
    // The correlated sampling pass: after it X[i][j] is variable i's value in iteration j. The
    // target blocks are repaired first, so every correlated score has unit variance.
    void TriRandom();
    // Sample minimum, maximum, mean, covariance, correlation and standard deviation of X.
    // Throws std::runtime_error when N < 2. X is left exactly as sampled.
    void calcStat();
    // Output means and standard deviations; for rows CMCol and GMCol also slot ScenarioNo of the
    // scenario statistics and quantile curves. Throws std::runtime_error unless N is a positive
    // multiple of 1000, and std::out_of_range when a total row is set and ScenarioNo is no slot.
    void CalcY();

    // Progress by learned phase shares (TProgressLearner): mark the end of a phase, the share of
    // the phase under way, learn from the run that ended.
    void AddSmartTick();
    double GetSmartShare() const;
    void UpdateSmartShare();
    void UpdateProgress();
    // Credits a phase that is not worked as done: its share of progress and its phase mark.
    void SkipPhase();

    // "<s>: <seconds, %6.3f> seconds" for the time since the run started.
    std::string CountTime(const std::string& s) const;

    // The sizes Setup and the constructor give every array, and the triangles made for them.
    int Count() const { return count_; }
    int N() const { return n_; }
    int ScenarioCount() const { return scenarioCount_; }
    const std::vector<std::unique_ptr<TTriangle>>& List() const { return list_; }
    // What the engine has learned of how a run's time divides among its phases.
    const TProgressLearner& Learner() const { return learner_; }

    TRandom& Random() { return random_; }
    const IClock& Clock() const { return clock_; }
    int OutputCount() const { return Y.Rows() > 0 ? Y.Rows() - 1 : 0; }

    std::vector<std::vector<double>> CM, GM; // [0..ScenarioCount][0..1000]
    std::vector<double> CMMean, CMStd;       // [0..ScenarioCount]
    std::vector<double> GMMean, GMStd;       // [0..ScenarioCount]
    std::int32_t CMCol = 0;
    std::int32_t GMCol = 0;
    TMatrix Y;                                  // [0..nO][0..N]
    std::vector<double> YMean, YStd;            // [0..nO]
    TMatrix X;                                  // [0..Count][0..N]
    std::vector<double> XMin, XMax, XMean, XSD; // [0..Count]
    TMatrix XVC, XR, XR0, L2;                   // [0..Count][0..Count]
    std::int32_t SamplingMethod = 0;
    // Whether a sampling pass ends with the input statistics (calcStat). A caller that never reads
    // them turns them off: the pass then leaves them as Setup made them and credits their two
    // progress phases as done, so progress learning keeps its phase marks.
    bool InputStatistics = true;
    std::int32_t ScenarioNo = 1;
    std::uint32_t StartTime = 0;
    IProgress* StatusBar = nullptr;
    double PercentDone = 0;

private:
    // Setup's work; with samples, X is a view of them (SetupInto).
    void Prepare(int count, int n, int nO, TMatrix* samples, int firstColumn);
    // Correlates the drawn scores of variables first..last and transforms them into X over the
    // iterations of chunks firstChunk..lastChunk - 1 of 100 iterations each; no progress.
    void CorrelateChunks(int first, int last, int firstChunk, int lastChunk);
    // The progress of correlating one block, credited once the block is done.
    void StepCorrelatedBlock();
    void Covariance();
    // Adds `share` to PercentDone and shows it.
    void Step(double share);

    std::vector<std::unique_ptr<TTriangle>> list_;
    std::int32_t count_ = 0;
    std::int32_t n_ = 0;
    std::int32_t scenarioCount_ = 0;
    const IClock& clock_;
    TRandom& random_;
    TProgressLearner learner_;
    TWorkPool* pool_;
    // Scratch of the covariance pass, kept between runs: the centred rows of a last, incomplete
    // panel, and the four-lane running sums of every pair of rows.
    std::vector<double> centred_;
    std::vector<double> laneSums_;
    // The independent normal scores of the sampling pass: variable i's score in iteration j is
    // deviate (i - 1) * N + j - 1, so the stream gives the variables their scores in order.
    DeviateBlocks deviates_;
};

// The colour of a fraction f in [0, 1] along the visible spectrum (violet to red), as 0x00BBGGRR;
// black outside [0, 1].
std::uint32_t SpectrumColor(double f);

} // namespace tillwise
