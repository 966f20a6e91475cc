#pragma once
// Charts as files, for programs without windows (they need a QGuiApplication, which may run on
// the offscreen platform): one chart as a picture or PNG file, or every chart of a set of
// results as one PDF through the report printer.

#include "analysis/SimChart.h"

#include <QImage>
#include <QString>

#include <string>
#include <vector>

namespace tillwise {

// The scenarios 1..8 that have results (a gross margin curve that is not flat).
std::vector<int> ScenariosWithResults(const TChartData& data);

// Chart kind chartId (for scenario scenarioNo with kind 1) on a white picture of the given size
// in inches at the given resolution.
QImage RenderChartImage(const TChartData& data, int chartId, int scenarioNo, double widthInches,
                        double heightInches, double dpi);
// The same picture written as a PNG file; false when the file cannot be written.
bool SaveChartPng(const TChartData& data, int chartId, int scenarioNo, double widthInches,
                  double heightInches, double dpi, const QString& path);

// Writes one landscape page per chart into a PDF: kind 1 for each scenario with results, then
// kinds 2 and 3. False when the file cannot be written; *error (if given) then says why.
bool SaveChartsPdf(const TChartData& data, const QString& path, std::string* error = nullptr);

} // namespace tillwise
