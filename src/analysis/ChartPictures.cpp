/*
 * Renders charts without a window. RenderChartImage sizes a white image from inches and a
 * resolution and hands it to a new TSimChart's picture mode, and SaveChartPng writes that image to
 * a file. SaveChartsPdf drives a landscape PDF printer page by page. ScenariosWithResults picks
 * the scenarios whose gross margin curve is not flat, and that choice sets how many kind-1 pages
 * the PDF gets.
 */
#include "analysis/ChartPictures.h"

#include "report/ReportPrinter.h"

#include <cmath>

namespace tillwise {

std::vector<int> ScenariosWithResults(const TChartData& data) {
    std::vector<int> scenarios;
    if (!data.GM)
        return scenarios;
    // The loop is capped both by kChartScenarioCount and by the data's own scenario count; index 0
    // is never looked at.
    for (int s = 1; s <= std::min(kChartScenarioCount, data.ScenarioCount); ++s) {
        // A scenario index past the curve list, or a curve too short to hold index kCurvePoints,
        // is skipped instead of being read out of range.
        if (s >= int(data.GM->size()) || (*data.GM)[s].size() <= kCurvePoints)
            continue;
        const auto& q = (*data.GM)[s];
        // A curve whose point 1 equals point kCurvePoints counts as flat, meaning no results.
        if (q[1] != q[kCurvePoints])
            scenarios.push_back(s);
    }
    return scenarios;
}

QImage RenderChartImage(const TChartData& data, int chartId, int scenarioNo, double widthInches,
                        double heightInches, double dpi) {
    // A chart 3 by 2 inches at 150 dpi gives 450×300 pixels, with at least 1 pixel each way.
    QImage image(std::max(1, int(std::lround(widthInches * dpi))),
                 std::max(1, int(std::lround(heightInches * dpi))), QImage::Format_RGB32);
    // The resolution is stored so the chart drawer can measure in inches; 150 dpi is 5906 dots per
    // meter.
    const int dotsPerMeter = int(std::lround(dpi / 0.0254));
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    image.fill(Qt::white);
    TSimChart chart(data);
    chart.PrintImageChart(image, chartId, scenarioNo);
    return image;
}

bool SaveChartPng(const TChartData& data, int chartId, int scenarioNo, double widthInches,
                  double heightInches, double dpi, const QString& path) {
    return RenderChartImage(data, chartId, scenarioNo, widthInches, heightInches, dpi)
        .save(path, "PNG");
}

bool SaveChartsPdf(const TChartData& data, const QString& path, std::string* error) {
    TReportPrinter printer(nullptr);
    printer.PageOrientation = TPageOrientation::Landscape;
    printer.OutputTarget = TOutputTarget::PdfFile;
    printer.PdfFileName = path;
    printer.DocumentTitle = QStringLiteral("Charts");
    // When Start fails, no page is drawn and the error text comes from the printer.
    if (!printer.Start()) {
        if (error)
            *error = printer.LastError();
        return false;
    }
    TSimChart chart(data);
    chart.prn = &printer;
    // The chart fills the sheet inside a half-inch border, with the proportions of the screen.
    const double x = 0.5, y = 0.5;
    const double w = printer.PageWidthInches() - 2 * x;
    const double h = printer.PageHeightInches() - 2 * y;
    bool firstPage = true;
    // Each call after the first opens a new page, so the first chart goes on the page that Start
    // opened.
    auto page = [&](int chartId, int scenario) {
        if (!firstPage)
            printer.NewPage();
        firstPage = false;
        chart.ScenarioNo = scenario;
        chart.PrintChart(x, y, w, h, chartId);
    };
    // The pages come in a fixed order: kind 1 for each scenario with results, then kinds 2 and 3
    // for scenario 1. Kinds 2 and 3 are drawn even when no scenario has results.
    for (int s : ScenariosWithResults(data))
        page(1, s);
    page(2, 1);
    page(3, 1);
    // Quit's result becomes the function's result, so a failure while finishing the file still
    // returns false.
    const bool ok = printer.Quit();
    if (!ok && error)
        *error = printer.LastError();
    return ok;
}

} // namespace tillwise
