/*
 * Keeps the comparison grid as a 9 by 13 array of strings, with every access range-checked so a
 * wrong cell throws instead of reading past the array. A run fills a scenario's column through
 * WriteRunColumn. Typing in a target cell leads to TargetKeyReleased, which reads the number and
 * rewrites that row for each scenario from its gross margin curve. Clearing the grid's text and
 * zeroing the engine and summary values through ClearScenarioResults are separate calls.
 * ChanceLabel builds the coloured wording for column 0's chance rows.
 */
#include "analysis/ComparisonGrid.h"

#include "data/Conversions.h"
#include "data/NumberFormat.h"
#include "engine/Breakeven.h"
#include "engine/RiskSimulation.h"

#include <stdexcept>

namespace tillwise {

namespace {

// One label per row, in row order. Rows 9 to 12 of column 0 start with values: the breakeven 0,
// two money targets and a chance of 10.
const char* const kRowLabels[TComparisonGrid::kRows] = {"",
                                                        "",
                                                        "Description",
                                                        "Expected Contribution Margin",
                                                        "Standard Deviation of CM",
                                                        "Coefficient of Variation of CM",
                                                        "Expected Gross Margin",
                                                        "Standard Deviation of GM",
                                                        "Coefficient of Variation of GM",
                                                        "0",
                                                        "20000",
                                                        "10000",
                                                        "10"};

// Cell and SetCell both go through here, so any column outside 0..8 or row outside 0..12 throws
// std::out_of_range, with the pair given in the message.
void RequireCell(int column, int row) {
    if (column < 0 || column >= TComparisonGrid::kColumns || row < 0 ||
        row >= TComparisonGrid::kRows)
        throw std::out_of_range("no comparison grid cell (" + std::to_string(column) + ", " +
                                std::to_string(row) + ")");
}

// Returns null for a negative scenario or one beyond the curves, so the update functions skip it
// instead of indexing out of range.
const std::vector<double>* CurveOf(const TComparisonGrid::Curves& gm, int scenario) {
    if (scenario < 0 || static_cast<std::size_t>(scenario) >= gm.size())
        return nullptr;
    return &gm[static_cast<std::size_t>(scenario)];
}

} // namespace

TComparisonGrid::TComparisonGrid() {
    for (int row = 0; row < kRows; ++row)
        cells_[0][static_cast<std::size_t>(row)] = kRowLabels[row];
    // Row 0 of columns 1..8 gets the captions "Scenario 1" to "Scenario 8". ClearResults starts at
    // row 1, so these captions survive a clear.
    for (int s = 1; s < kColumns; ++s)
        cells_[static_cast<std::size_t>(s)][0] = "Scenario " + std::to_string(s);
}

const std::string& TComparisonGrid::Cell(int column, int row) const {
    RequireCell(column, row);
    return cells_[static_cast<std::size_t>(column)][static_cast<std::size_t>(row)];
}

void TComparisonGrid::SetCell(int column, int row, std::string text) {
    RequireCell(column, row);
    cells_[static_cast<std::size_t>(column)][static_cast<std::size_t>(row)] = std::move(text);
}

void TComparisonGrid::WriteRunColumn(int scenario, const RunResults& results) {
    // Only rows for which GridRow returns text are written; an empty optional leaves the cell as
    // it was.
    for (int row = RunResults::kFirstGridRow; row <= RunResults::kLastGridRow; ++row)
        if (const auto& text = results.GridRow(row))
            SetCell(scenario, row, *text);
}

void TComparisonGrid::UpdateBreakeven(int scenario, int row, double value, const Curves& gm) {
    const std::vector<double>* q = CurveOf(gm, scenario);
    // Both conditions are checked because the grid text and the curves are kept apart: row 3 must
    // have text and the curve must exist.
    if (!HasResults(scenario) || !q)
        return;
    SetCell(scenario, row, FormatFloat("0.00%", ChanceBelow(*q, value)));
}

void TComparisonGrid::UpdateBreakeven2(int scenario, int row, double chance, const Curves& gm) {
    const std::vector<double>* q = CurveOf(gm, scenario);
    if (!HasResults(scenario) || !q)
        return;
    SetCell(scenario, row, FormatFloat("$#,##0", LevelAtChance(*q, chance)));
}

bool TComparisonGrid::IsTargetCell(int column, int row) {
    return column == 0 && row >= kFirstTargetRow && row <= kChanceRow;
}

// Backspace, carriage return and newline pass along with the number characters, so editing and
// Enter still work.
bool TComparisonGrid::AcceptsTargetKey(char16_t c) {
    return c == u'\b' || c == u'\r' || c == u'\n' || c == u'-' || c == u'.' ||
           (c >= u'0' && c <= u'9');
}

TComparisonGrid::TargetOutcome TComparisonGrid::TargetKeyReleased(int row, const Curves& gm) {
    if (!IsTargetCell(0, row))
        return TargetOutcome::Skipped;
    const std::string& text = Cell(0, row);
    // A lone "-" or "." is a number still being typed, so it is skipped rather than reported as an
    // error.
    if (text.empty() || text == "-" || text == ".")
        return TargetOutcome::Skipped;
    const NumberReading reading = ReadNumber(text);
    if (reading.kind != NumberReading::Kind::Number)
        return TargetOutcome::NotANumber;
    for (int s = 1; s < kColumns; ++s) {
        // Row 12 reads the number as a chance and writes a money level. Rows 10 and 11 read it as
        // money and write a chance.
        if (row == kChanceRow)
            UpdateBreakeven2(s, row, reading.value, gm);
        else
            UpdateBreakeven(s, row, reading.value, gm);
    }
    return TargetOutcome::Recomputed;
}

std::string TComparisonGrid::ConversionMessage(const std::string& text) {
    return "'" + text + "' is not a valid floating point value";
}

std::array<std::string, 3> TComparisonGrid::Targets() const {
    // Returned in the order of rows 10, 11 and 12.
    return {Cell(0, kFirstTargetRow), Cell(0, kFirstTargetRow + 1), Cell(0, kChanceRow)};
}

void TComparisonGrid::ClearResults() {
    for (int s = 1; s < kColumns; ++s)
        ClearResults(s);
}

void TComparisonGrid::ClearResults(int scenario) {
    // Starts at row 1, so the captions of row 0 stay; column 0 is never touched.
    for (int row = 1; row < kRows; ++row)
        SetCell(scenario, row, "");
}

void ClearScenarioResults(TRiskSimulation& engine, ScenarioSummaries& summaries) {
    for (int s = 1; s <= 8; ++s)
        ClearScenarioResults(engine, summaries, s);
}

void ClearScenarioResults(TRiskSimulation& engine, ScenarioSummaries& summaries, int scenario) {
    const auto i = static_cast<std::size_t>(scenario);
    // at() throws for a scenario beyond the summaries. The engine vectors below are written only
    // when the index fits.
    summaries.ScenarioSummary.at(i)[ScenarioSummaries::kItems] = 0;
    summaries.Risk.at(i) = {};
    for (std::vector<double>* v : {&engine.CMMean, &engine.CMStd, &engine.GMMean, &engine.GMStd})
        if (i < v->size())
            (*v)[i] = 0;
    for (std::vector<std::vector<double>>* curves : {&engine.CM, &engine.GM})
        if (i < curves->size() && (*curves)[i].size() > 1000) {
            (*curves)[i][1] = 0;
            (*curves)[i][1000] = 0;
        }
}

std::vector<TLabelPiece> ChanceLabel(int row, const std::string& cellText) {
    using Color = TLabelPiece::Color;
    // The text is read once. When it is not a number, rows 10 to 12 show it exactly as typed.
    const std::optional<double> number = NumberFromText(cellText);
    switch (row) {
    case TComparisonGrid::kBreakevenRow:
        // Row 9 shows fixed wording and does not use the cell's text.
        return {{"The chance of Gross Margin below $0 is:", Color::Green}};
    case TComparisonGrid::kFirstTargetRow:
    case TComparisonGrid::kFirstTargetRow + 1:
        return {{"The chance of GM below ", Color::Black},
                {number ? FormatFloat("$#,##0", *number) : cellText, Color::Red},
                {" is:", Color::Normal}};
    case TComparisonGrid::kChanceRow:
        return {{"There is a ", Color::Black},
                {number ? FormatFloat("0", *number) + "%" : cellText, Color::Red},
                {" chance of a GM below:", Color::Normal}};
    default:
        // Any other row shows its cell text alone, with no colour role.
        return {{cellText, Color::Normal}};
    }
}

} // namespace tillwise
