#pragma once
// The tornado chart of what drives a scenario's risk: its ten strongest inputs (a field's yield
// or price), strongest at the top, each a horizontal bar of its rank correlation with the farm
// gross margin, labelled with the field's header caption, crop and "yield" or "price", and its
// share of the margin's variance from a linear fit beside the bar. The analysis window shows it
// below the probability chart; the scenario print on a page of its own.

#include <QImage>
#include <QString>
#include <QStringList>

#include <vector>

namespace tillwise {

class ScenarioRisk;
class TReportPrinter;

inline constexpr const char* kDriverChartTitle = "What Drives the Gross Margin's Risk";
inline constexpr const char* kDriverChartNote =
    "Bars: rank correlation with the farm gross margin; in brackets: share of its variance "
    "from a linear fit";

struct TDriverBar {
    QString label; // "Field #2 wheat_hrs price"
    double rankCorrelation = 0;
    double share = 0;
};

// The top ten drivers of a scenario's run (ranked when first asked for), each labelled from
// fieldLabels[field] ("Field #2 wheat_hrs"); empty for a scenario not run.
std::vector<TDriverBar> DriverBars(const ScenarioRisk& risk, const QStringList& fieldLabels);

// Draws the chart into the rectangle (inches); without bars it says the scenario has not run.
void PrintDriverChart(TReportPrinter& printer, double x, double y, double w, double h,
                      const std::vector<TDriverBar>& bars);
// Draws it over the whole picture (its size and resolution kept).
void PrintDriverImage(QImage& picture, const std::vector<TDriverBar>& bars);

} // namespace tillwise
