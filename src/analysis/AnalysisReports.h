#pragma once
// The three printed analysis reports, composed onto a report printer that has been started:
//   scenario print     the enterprise summary of one scenario, its probability chart with its
//                      chances in words, the logos; then the tornado chart of its risk drivers
//   summary report     the enterprise summaries of all eight scenarios side by side
//   comparison print   the comparison grid with its descriptions and both comparison charts;
//                      then a page with the plan preferred at the window's attitude to risk
//                      and the chart of certainty equivalents
// Each page ends with the footer (product notice and date) and a small run stamp naming the
// iterations and seed of the runs shown and the reference data edition, so a printout can be
// traced to its run. The windows preview them; the command line writes them as PDF.

#include "analysis/CertaintyChart.h"
#include "analysis/ComparisonGrid.h"
#include "analysis/DriverChart.h"
#include "analysis/SimChart.h"
#include "engine/CertaintyEquivalent.h"

#include <QImage>
#include <QString>
#include <QStringList>

class QWidget;

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tillwise {

class IDialogs;
class TReportPrinter;
struct ScenarioSummaries;

// The attitude to risk whose preferred plan the comparison window shows first: averse.
inline constexpr int kDefaultAttitude = 2;

// Everything the reports read, gathered by the window or the command line.
struct TAnalysisReportData {
    const ScenarioSummaries* summaries = nullptr;
    // The scenario descriptions as stored (scenario s at s - 1).
    std::array<QString, 8> descriptions;
    // The comparison window's description boxes (emptied by Clear), for the comparison print.
    std::array<QString, 8> shownDescriptions;
    const TComparisonGrid* grid = nullptr;
    double chartSizeRatio = 0.45;
    TChartData charts;
    std::array<TRunStamp, 9> stamps{};  // scenario s at s
    QString referenceEdition;           // ReferenceDataEdition()
    QString today;                      // "MMM D, YYYY"
    double netWorth = kDefaultNetWorth; // the certainty equivalents' net worth
    int attitude = kDefaultAttitude;    // index into kRiskAttitudes of the preferred-plan line
    TCertaintyCurves certainty;         // the comparison print's certainty equivalent chart
    // The scenario print's drivers: when set, a second page shows their tornado chart.
    std::optional<std::vector<TDriverBar>> drivers;
};

inline constexpr double kReportRowPitch = 0.18;
inline constexpr double kReportRuleGap = 0.03;

// The footer's product notice, followed by a blank and the date.
QString ReportFooter(const QString& today);
// The edition of the reference tables in use: the fingerprint of the built-in tables, or the
// names of the imported editions (followed by the fingerprint when some tables are built in).
QString ReferenceDataEdition();
// The run stamp of the given scenarios: "Scenario 2: 10,000 iterations, seed 1234" for each
// scenario run ("not run" otherwise), then the reference data edition.
QString RunStampText(const std::array<TRunStamp, 9>& stamps, const std::vector<int>& scenarios,
                     const QString& referenceEdition);
// Writes the stamp small and grey at the page's bottom left, then restores the font in use.
void WriteRunStamp(TReportPrinter& printer, const QString& text);

// "A farmer who is averse to risk prefers scenario 2 (certainty equivalent $412,000)." from the
// gross margins each scenario's run kept, at the given net worth; says so when none has run.
QString PreferredPlanLine(const ScenarioSummaries& summaries, int attitude, double netWorth);

// What a scenario that has not been run shows in place of its chances in plain words.
inline constexpr const char* kChancesNotRunText =
    "Not run yet: run this scenario to see its chances in plain words.";
// The two sentences of a scenario's chances in plain words (the chance of not covering the cash
// costs, the gross margin of a 1-in-10 bad year), read from the gross margin curve its
// probability chart draws; kChancesNotRunText alone for a scenario never run or cleared.
QStringList ChanceSentences(const ScenarioSummaries& summaries, const TChartData& charts,
                            int scenario);
// The same two sentences, none for a scenario never run or cleared.
QStringList RunChanceSentences(const ScenarioSummaries& summaries, const TChartData& charts,
                               int scenario);
// For the comparison of all scenarios: "Scenario 2: " and its two sentences on one line,
// scenario s at s - 1; an empty line for a scenario never run or cleared.
std::array<QString, 8> ScenarioChanceLines(const ScenarioSummaries& summaries,
                                           const TChartData& charts);

void ComposeScenarioPrint(TReportPrinter& printer, const TAnalysisReportData& data, int scenario);
void ComposeSummaryReport(TReportPrinter& printer, const TAnalysisReportData& data);
// False, with the platform's conversion message in *error, when a target in column 0 of the
// grid is empty or no number; the report is then abandoned.
bool ComposeComparisonPrint(TReportPrinter& printer, const TAnalysisReportData& data,
                            std::string* error);

// Composes a report on a landscape report printer in preview mode and opens the preview (or
// hands the pages to `presenter`, when given). `compose` returns false with a message to abandon
// the report; the message is shown as an error.
using ReportComposer = std::function<bool(TReportPrinter&, std::string* error)>;
using ReportPresenter = std::function<void(TReportPrinter&)>;
void PreviewReport(IDialogs& dialogs, QWidget* owner, const QString& title,
                   const ReportComposer& compose, const ReportPresenter& presenter = {});

} // namespace tillwise
