#pragma once
// The comparison grid's cells as plain text, and the rules that fill them: the run column that
// a run writes, the chances below the typed targets, the level at a typed chance, and Clear. The
// comparison window only shows these cells and hands them its keys; the comparison print reads
// them as they are.
//
// Nine columns (0 labels, 1..8 scenarios) and 13 rows: 0 the scenario captions, 1 a spacer,
// 2 the descriptions, 3..8 the margins with their spread, 9 the chance of a gross margin below
// $0, 10 and 11 the chances below two money targets, 12 the margin level at a chance.

#include "engine/RunDriver.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tillwise {

class TRiskSimulation;

// The iterations and the seed of the run that filled a scenario's column; 0 iterations: none.
struct TRunStamp {
    int iterations = 0;
    std::uint64_t seed = 0;
    bool Shown() const { return iterations > 0; }
};

class TComparisonGrid {
public:
    static constexpr int kColumns = 9;
    static constexpr int kRows = 13;
    static constexpr int kDescriptionRow = 2;
    static constexpr int kFirstResultRow = 3;
    static constexpr int kBreakevenRow = 9;
    static constexpr int kFirstTargetRow = 10;
    static constexpr int kChanceRow = 12;
    // Scenario s's gross margin quantile curve GM[s][0..1000], as the engine keeps it.
    using Curves = std::vector<std::vector<double>>;

    TComparisonGrid();

    const std::string& Cell(int column, int row) const;
    void SetCell(int column, int row, std::string text);
    // A scenario column has results when its expected contribution margin is shown.
    bool HasResults(int scenario) const { return !Cell(scenario, kFirstResultRow).empty(); }

    // The column a run of `scenario` wrote (rows 3..12); a row the run left open keeps its text.
    void WriteRunColumn(int scenario, const RunResults& results);
    // The chance in percent ("0.00%") that the gross margin of `scenario` is below `value`, into
    // cell (scenario, row); nothing for a scenario without results.
    void UpdateBreakeven(int scenario, int row, double value, const Curves& gm);
    // The gross margin level ("$#,##0") below which the margin of `scenario` falls with
    // `chance` percent, into cell (scenario, row); nothing for a scenario without results.
    void UpdateBreakeven2(int scenario, int row, double chance, const Curves& gm);

    // Column 0 of rows 10 to 12: the only cells the user edits.
    static bool IsTargetCell(int column, int row);
    // The characters a target cell takes: digits, "-", ".", Backspace and Enter.
    static bool AcceptsTargetKey(char16_t character);
    enum class TargetOutcome { Skipped, Recomputed, NotANumber };
    // A key was released in target cell (0, row): unless the text is empty, "-" or "." alone,
    // it is read as a number and the whole row is recomputed for every scenario with results.
    // A text that is no number changes nothing (NotANumber; ConversionMessage says why).
    TargetOutcome TargetKeyReleased(int row, const Curves& gm);
    // The platform's message for a text that does not convert to a number.
    static std::string ConversionMessage(const std::string& text);

    // The targets of rows 10 to 12 as typed (a run computes its column with them).
    std::array<std::string, 3> Targets() const;

    // Clear: every cell of columns 1 to 8, rows 1 to 12, emptied; column 0 keeps the targets.
    void ClearResults();
    // One scenario's column (1..8), rows 1 to 12, emptied.
    void ClearResults(int scenario);

private:
    std::array<std::array<std::string, kRows>, kColumns> cells_;
};

// Clear for the engine and the summaries: every scenario's acres (summary item 31), means and
// standard deviations become 0, and the ends of its quantile curves (blocks 1 and 1000) too, so
// the charts treat it as never run.
void ClearScenarioResults(TRiskSimulation& engine, ScenarioSummaries& summaries);
// The same for one scenario (1..8).
void ClearScenarioResults(TRiskSimulation& engine, ScenarioSummaries& summaries, int scenario);

// One piece of a composed label of column 0, rows 9 to 12, in its colour role.
struct TLabelPiece {
    enum class Color { Normal, Black, Red, Green };
    std::string text;
    Color color = Color::Normal;
};
// The composed label of a chance row, from left to right; the window draws it right-aligned,
// piece by piece from the right. Rows 10 and 11 show their money target ("$#,##0"), row 12 its
// chance ("0" and "%"); a target that is no number shows as typed.
std::vector<TLabelPiece> ChanceLabel(int row, const std::string& cellText);

} // namespace tillwise
