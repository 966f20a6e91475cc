/*
 * Maps enterprise summary rows to summary items and formats each row's cells. SummaryRows builds
 * the table once, on first use, and takes its labels from kReportRowLabels by position. SummaryRow
 * checks a row numbered from 1. SummaryCells turns an item into a total and a per-acre value, or
 * into a percentage for rows 25 onward.
 */
#include "analysis/EnterpriseSummary.h"

#include "data/NumberFormat.h"
#include "data/RiskTables.h"

#include <stdexcept>

namespace tillwise {

const std::array<TSummaryRow, kSummaryRowCount>& SummaryRows() {
    // The labels are the reference tables' report row labels, in the same order.
    static const std::array<TSummaryRow, kSummaryRowCount> rows = [] {
        // The item numbers skip 19, so the table's nineteenth row reads item 20.
        std::array<TSummaryRow, kSummaryRowCount> table = {{
            {"(A)", "", nullptr, 1},  {"(B)", "1.", nullptr, 2},  {"", "2.", nullptr, 3},
            {"", "3.", nullptr, 4},   {"", "4.", nullptr, 5},     {"", "5.", nullptr, 6},
            {"", "6.", nullptr, 7},   {"", "7.", nullptr, 8},     {"", "8.", nullptr, 9},
            {"", "9.", nullptr, 10},  {"", "10.", nullptr, 11},   {"", "11.", nullptr, 12},
            {"", "12.", nullptr, 13}, {"", "13.", nullptr, 14},   {"", "14.", nullptr, 15},
            {"", "", nullptr, 16},    {"(C)", "1.", nullptr, 17}, {"", "2.", nullptr, 18},
            {"", "4.", nullptr, 20},  {"", "", nullptr, 21},      {"", "", nullptr, 22},
            {"", "", nullptr, 23},    {"", "", nullptr, 24},      {"", "", nullptr, 25},
            {"", "", nullptr, 26},    {"", "", nullptr, 27},      {"", "", nullptr, 28},
        }};
        // kReportRowLabels is indexed by position, so it must hold at least as many entries as
        // this table, in the same order.
        for (std::size_t i = 0; i < table.size(); ++i)
            table[i].label = kReportRowLabels[i].data();
        return table;
    }();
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
    // With no acres the row is left blank, which also avoids the division by zero below.
    if (acres == 0)
        return {};
    const double value = items[static_cast<std::size_t>(SummaryRow(row).item)];
    // Percent rows leave the first cell blank and show the value as a percentage; 0.125 shows as
    // "12.5%".
    if (IsPercentRow(row))
        return {"", FormatFloat("0.0%", value)};
    // A total of 12,500 over 250 acres shows as "12,500" and "50.00".
    return {FormatFloat("#,##0", value), FormatFloat("0.00", value / acres)};
}

} // namespace tillwise
