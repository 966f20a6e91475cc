#include "analysis/EnterpriseSummary.h"

#include "data/NumberFormat.h"

#include <stdexcept>

namespace tillwise {

const std::array<TSummaryRow, kSummaryRowCount>& SummaryRows() {
    static const std::array<TSummaryRow, kSummaryRowCount> rows = {{
        {"(A)", "", "Expected Value of Production", 1},
        {"(B)", "1.", "Seed", 2},
        {"", "2.", "Fertilizer", 3},
        {"", "3.", "Chemicals", 4},
        {"", "4.", "Crop Insurance Premiums", 5},
        {"", "5.", "Trucking & Marketing", 6},
        {"", "6.", "Fuel, Oil & Lube", 7},
        {"", "7.", "Irrigation Fuel & Electricity", 8},
        {"", "8.", "Repairs - Machinery", 9},
        {"", "9.", "Repairs - Buildings", 10},
        {"", "10.", "Utilities & Misc. Expenses", 11},
        {"", "11.", "Custom Work & Specialized Labour", 12},
        {"", "12.", "Operating Interest Paid", 13},
        {"", "13.", "Paid Labour & Benefits", 14},
        {"", "14.", "Unpaid Labour", 15},
        {"", "", "Variable Costs", 16},
        {"(C)", "1.", "Cash/Share Rent & Land Lease", 17},
        {"", "2.", "Taxes, Water Rates, Lic. & Insurance", 18},
        {"", "4.", "Paid Capital Interest", 20},
        {"", "", "Cash Fixed Costs", 21},
        {"", "", "Total Cash Costs (B+C-B14)", 22},
        {"", "", "Expected Contribution Margin", 23},
        {"", "", "Expected Gross Margin", 24},
        {"", "", "Standard Deviation (Gross Margin)", 25},
        {"", "", "Coefficient of Variation (%) - Contribution Margin", 26},
        {"", "", "Coefficient of Variation (%) - Gross Margin", 27},
        {"", "", "Probability of NOT reaching breakeven (Gr.Margin)", 28},
    }};
    return rows;
}

const TSummaryRow& SummaryRow(int row) {
    if (row < 1 || row > kSummaryRowCount)
        throw std::out_of_range("no enterprise summary row " + std::to_string(row));
    return SummaryRows()[static_cast<std::size_t>(row - 1)];
}

bool IsPercentRow(int row) {
    return row >= 25 && row <= kSummaryRowCount;
}

TSummaryCells SummaryCells(const SummaryItems& items, int row) {
    const double acres = SummaryAcres(items);
    if (acres == 0)
        return {};
    const double value = items[static_cast<std::size_t>(SummaryRow(row).item)];
    if (IsPercentRow(row))
        return {"", FormatFloat("0.0%", value)};
    return {FormatFloat("#,##0", value), FormatFloat("0.00", value / acres)};
}

} // namespace tillwise
