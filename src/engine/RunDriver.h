#pragma once
// The core of a run of one scenario: the checks of the fields' inputs, the sampling of correlated
// yields and prices (with the malt barley steps), the margin loop with insurance payouts and
// share-crop rent, the per-field and whole-farm statistics, the scenario's summary and the texts
// of its column of the comparison grid. The main window gathers the inputs from its columns and
// shows the outcome; the command line does the same from a scenario file.

#include "data/RiskTables.h"
#include "engine/NearestCorrelation.h"
#include "engine/ScenarioRisk.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tillwise {

class TRiskSimulation;
class TTable;
class TdmRisk;

inline constexpr int kIrrigatedLandUse = 3;

// The inputs of one field as its record holds them. A blank number reads as 0 except where the
// run needs to know it was blank: the checked inputs and the rent entries C1 and C2.
struct RunField {
    std::int32_t FieldID = 0;
    std::int32_t Crop = 0;
    std::int32_t SFI = 0;
    std::optional<double> Acres;
    std::optional<double> YieldLow, YieldHigh, YieldMost;
    std::optional<double> PriceLow, PriceHigh, PriceMost;
    std::optional<double> PriceLow2, PriceHigh2, PriceMost2; // feed prices of malt barley
    std::optional<double> MaltBarley;                        // % chance of malt grade
    bool Insurance = false;
    bool SPE = false;
    std::int32_t CoverageLevel = 0;
    double CoverageAdjustment = 0;
    std::array<double, 14> Bk{}; // B1 .. B14 at 0 .. 13
    double B = 0;                // total variable costs
    std::optional<double> C1, C2;
    double C3 = 0, C4 = 0, C5 = 0, C6 = 0, C7 = 0;
    double C = 0; // fixed cash costs

    double BItem(int k) const { return Bk[static_cast<std::size_t>(k - 1)]; }
    bool IsMaltBarley() const { return Crop == kMaltBarleyCrop; }
};

// The field of the current record of a table with the 52 fields of a field record.
RunField RunFieldFromRecord(const TTable& record);

struct RunInputs {
    std::vector<RunField> fields; // the fields in use, in column order
    int scenario = 1;             // 1..8, the engine slot and summary row written
    int riskArea = 0;             // 1..22, 0 for none
    int iterations = 10000;       // 1000, 5000 or 10000
    // Comparison grid column 0, rows 10 to 12: two money targets and a chance in percent. A text
    // that is not a number skips its row.
    std::array<std::string, 3> targets{"20000", "10000", "10"};
    // The program reseeds the random generator from the clock before every run; a fixed seed
    // makes a run reproducible.
    std::optional<std::uint64_t> seed;
    // The risk drivers are ranked from a copy of every field's sampled yields and prices (about
    // 5 MB for 32 fields); a caller that never asks for drivers saves the copy. The farm gross
    // margins, which the certainty equivalents read, are kept either way.
    bool keepFieldSamples = true;
};

// The tables a run reads and the working table it fills. cdsPYMatrix needs its lookup key on
// (Code1, Code2), cdsCIPrice on CropCode.
struct RunTables {
    TTable& cdsMalt;
    TTable& cdsPYMatrix;
    TTable& cdsCIPrice;
    RunTables(TTable& malt, TTable& pyMatrix, TTable& ciPrice)
        : cdsMalt(malt), cdsPYMatrix(pyMatrix), cdsCIPrice(ciPrice) {}
    explicit RunTables(TdmRisk& dm);
};

// The per-scenario summary the analysis windows and reports read; the caller keeps it across
// runs. ScenarioSummary[s][k] is item k (1..31) of scenario s (1..8), Risk[s] its risk analysis;
// index 0 is unused.
struct ScenarioSummaries {
    static constexpr int kItems = 31;
    std::array<std::array<double, kItems + 1>, 9> ScenarioSummary{};
    std::array<ScenarioRisk, 9> Risk{};
};

// A refused run: the warning text, which the window completes with " in " and the caption of
// the failing field's column header.
struct RunRefusal {
    std::string text;
    int field = -1; // 0-based index into RunInputs::fields; -1 when no field is named
    // The warning as shown, with the given caption of the failing field's column.
    std::string Warning(const std::string& caption) const {
        return field < 0 ? text : text + " in " + caption;
    }
};

struct FieldResult {
    double CM = 0, CMSD = 0, GM = 0, GMSD = 0; // dollars per acre
};

struct RunResults {
    static constexpr int kFirstGridRow = 3;
    static constexpr int kLastGridRow = 12;
    std::vector<FieldResult> fields; // in the order of RunInputs::fields
    // Comparison grid column s, rows 3..12 at 0..9. Empty optional: the cell keeps its text (the
    // coefficient of variation when the mean is 0); an empty text empties the cell (a target that
    // is not a number).
    std::array<std::optional<std::string>, kLastGridRow - kFirstGridRow + 1> grid;
    std::string time; // the run's time as CountTime("Time") gives it
    // How far the targets built from the correlation table had to move to be a valid correlation
    // matrix: the largest change of any correlation in the yield and in the price block.
    CorrelationAdjustment correlationAdjustment;

    std::optional<std::string>& GridRow(int row) {
        return grid[static_cast<std::size_t>(row - kFirstGridRow)];
    }
    const std::optional<std::string>& GridRow(int row) const {
        return grid[static_cast<std::size_t>(row - kFirstGridRow)];
    }
};

struct RunOutcome {
    std::optional<RunRefusal> refusal; // set: nothing changed
    RunResults results;
    bool Refused() const { return refusal.has_value(); }
};

// The checks of a run, in order: at least two fields, then each field's blank check and order
// check. The first failure is returned; nothing is changed.
std::optional<RunRefusal> CheckRunFields(const std::vector<RunField>& fields);

// Runs one scenario. mainEngine has at least `scenario` slots and marks output rows 3 and 5 as
// CMCol and GMCol; maltEngine re-samples the malt barley steps; both draw from the same random
// generator. A refused run changes nothing: not the engines' scenario slots, not cdsMalt, not
// the summary. Throws std::invalid_argument for an iteration count or scenario the engine cannot
// take (before anything changes).
RunOutcome RunScenario(const RunInputs& inputs, TRiskSimulation& mainEngine,
                       TRiskSimulation& maltEngine, RunTables tables, ScenarioSummaries& summaries);

} // namespace tillwise
