#pragma once
// What `tillwise-cli report` hands to the chart module, which composes the report with Qt: the
// opened scenario file (its records holding the fields' results of the runs made), the engine's
// scenario slots, the summaries, and each run's grid column and stamp.

#include <array>
#include <optional>
#include <string>

#include "ChartFiles.h"
#include "analysis/ComparisonGrid.h"
#include "app/core/FarmState.h"
#include "engine/RunDriver.h"

namespace tillwise::cli {

struct ReportJob {
    std::string kind;           // "input", "scenario", "summary" or "comparison"
    int scenario = 1;           // of the input summary and the scenario print
    std::string out;            // the PDF to write
    FarmState* state = nullptr; // its store's cursor moves
    ChartSlots charts;
    const ScenarioSummaries* summaries = nullptr;
    std::array<std::optional<RunResults>, 9> runs; // scenario s's run at s
    std::array<TRunStamp, 9> stamps{};
    std::string referenceEdition; // of the reference tables the runs read
    double netWorth = 0;          // the certainty equivalents' net worth
};

// Writes the report's pages as a PDF; throws std::runtime_error saying what went wrong. A PDF
// that cannot be written leaves any file at `out` as it was.
void WriteReport(const ReportJob& job);

} // namespace tillwise::cli
