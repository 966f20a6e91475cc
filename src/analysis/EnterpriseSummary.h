#pragma once
// The enterprise summary of expected costs and returns: the 27 rows the analysis window, the
// scenario print and the summary report show for a scenario, each with its block tag, its item
// number, its label and the summary item it reads, and the texts of its two value cells.

#include "engine/RunDriver.h"

#include <array>
#include <string>

namespace tillwise {

struct TSummaryRow {
    const char* tag;    // "(A)", "(B)", "(C)" on the first row of a block, else ""
    const char* number; // "1." .. "14." of the costs, else ""
    const char* label;
    int item; // the ScenarioSummary item, 1..28 (item 19 has no row)
};

inline constexpr int kSummaryRowCount = 27;
// Row r (1..27) at index r - 1.
const std::array<TSummaryRow, kSummaryRowCount>& SummaryRows();
const TSummaryRow& SummaryRow(int row);
// Rows 25 to 27 are percentages (coefficients of variation and the break-even chance).
bool IsPercentRow(int row);
// Rows 22 and on are results, drawn less indented than the cost items above them.
inline constexpr int kFirstResultSummaryRow = 22;

// The two value cells of a row for a scenario's summary. A scenario without acres (never run or
// cleared) has both empty; money rows show the total "#,##0" and per acre "0.00", percentage
// rows nothing and the item "0.0%".
struct TSummaryCells {
    std::string total;
    std::string perAcre;
};
using SummaryItems = std::array<double, ScenarioSummaries::kItems + 1>;
TSummaryCells SummaryCells(const SummaryItems& items, int row);
inline double SummaryAcres(const SummaryItems& items) {
    return items[ScenarioSummaries::kItems];
}

} // namespace tillwise
