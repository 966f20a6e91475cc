#pragma once
// The chart of certainty equivalents: for every scenario run, the sure gross margin a farmer
// values as highly as the run's uncertain one, against the relative risk aversion from 0
// (neutral) to 4 (strongly averse), one line per scenario in its colour. The comparison window
// shows it small below its grid; the comparison print beside its two charts.

#include <QImage>
#include <QString>

#include <array>
#include <vector>

namespace tillwise {

class TReportPrinter;
struct ScenarioSummaries;

inline constexpr const char* kCertaintyChartTitle = "Certainty Equivalent of Gross Margin";

struct TCertaintyCurves {
    std::vector<double> aversions;             // relative risk aversion, 0 to 4
    std::array<std::vector<double>, 9> values; // scenario s at s; empty for a scenario not run
    bool Any() const;
};

// The curves of every scenario whose run kept its gross margins, at the given net worth.
TCertaintyCurves CertaintyCurves(const ScenarioSummaries& summaries, double netWorth);
// Scenario s's curve alone taken again (emptied when its run kept no margins), the others kept.
void UpdateCertaintyCurve(TCertaintyCurves& curves, const ScenarioSummaries& summaries,
                          double netWorth, int scenario);

// Draws the chart into the rectangle (inches); a chart without curves says no scenario has run.
void PrintCertaintyChart(TReportPrinter& printer, double x, double y, double w, double h,
                         const TCertaintyCurves& curves);
// Draws it over the whole picture (its size and resolution kept).
void PrintCertaintyImage(QImage& picture, const TCertaintyCurves& curves);

} // namespace tillwise
