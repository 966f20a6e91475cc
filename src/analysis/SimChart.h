#pragma once
// TSimChart draws the three charts of the analysis windows and reports through the report
// printer, in inches, either onto a picture (screen) or onto a report page:
//   kind 1  "Probability of Margin Levels": contribution and gross margin curves of one scenario
//   kind 2  "Probability of Gross Margin Levels": gross margin curves of the leading scenarios
//           that have results
//   kind 3  "Risk-Return Tradeoff Chart": one marker per scenario at (standard deviation, mean)
//           of gross margin

#include <QColor>
#include <QImage>
#include <QString>

#include <vector>

namespace tillwise {

class TReportPrinter;

// The simulation engine's scenario slots the charts read. Each row of CM and GM holds 1001
// values (index 0 unused; block k stands for the cumulative chance k/10 percent); the vectors
// hold ScenarioCount + 1 values with index 0 unused and 0. Missing or short slots count as
// scenarios without results.
struct TChartData {
    const std::vector<std::vector<double>>* CM = nullptr;
    const std::vector<std::vector<double>>* GM = nullptr;
    const std::vector<double>* GMMean = nullptr;
    const std::vector<double>* GMStd = nullptr;
    int ScenarioCount = 0;
};

constexpr int kChartScenarioCount = 8;
constexpr int kCurvePoints = 1000;

// The fixed colour of scenario 1..8 (curves, markers, comparison columns).
QColor ScenarioColor(int scenario);

// "$#,##0": whole dollars with thousands separators, a minus before the dollar sign.
QString FormatDollars(double value);

// The step of a value axis: the raw step rounded up to the next whole multiple of a power of
// ten (3700 -> 4000, 4000 -> 5000, 10 -> 11, 0.5 -> 1).
double NiceStep(double rawStep);

class TSimChart {
public:
    TSimChart() = default;
    explicit TSimChart(const TChartData& data) : data_(data) {}

    void SetData(const TChartData& data) { data_ = data; }
    const TChartData& Data() const { return data_; }

    double xMin = 0, xMax = 0;     // value range of the horizontal axis of the chart being drawn
    double yMin = 0, yMax = 0;     // value range of the vertical axis
    int ScenarioNo = 1;            // scenario drawn by chart kind 1
    TReportPrinter* prn = nullptr; // the drawing surface in use; set before every PrintChart

    // Draws chart kind ChartID over the whole picture for scenario sNo. The picture keeps its
    // size and resolution (dots per metre).
    void PrintImageChart(QImage& Image, int ChartID, int sNo);
    // Draws chart kind ChartID into the rectangle (inches) on prn.
    void PrintChart(double RectX, double RectY, double RectW, double RectH, int ChartID);

private:
    struct Plot {
        double left, top, width, height; // the plot area in inches
        double chartWidth;
        double chartRight; // right edge of the chart rectangle
    };

    bool PictureMode() const;
    double FontSize(double base, double chartWidth) const;
    void SetArial(double base, double chartWidth);
    void SetGridPen();
    void SetCurvePen();
    // Percent axis, both grids and the curve pen; the legend's anchor for `entries` curves
    // whose widest legend text is `widestLegend`.
    void StartCurves(const Plot& plot, const QString& widestLegend, int entries, double& legendX,
                     double& legendY);

    // Slot access; false (and no value) for slots that are missing or too short.
    bool HasCurve(const std::vector<std::vector<double>>* curves, int scenario) const;
    bool IsFlat(int scenario) const; // no results: never run or cleared
    double Std(int scenario) const;
    double Mean(int scenario) const;

    void DrawKind1(const Plot& plot);
    void DrawKind2(const Plot& plot);
    void DrawKind3(const Plot& plot);
    // The grid steps of the current ranges: as many value labels as fit across (the widest
    // being xMax's) or lines of text down, rounded up to a nice step.
    double HorizontalStep(const Plot& plot);
    double VerticalStep(const Plot& plot);
    void HorizontalValueGrid(const Plot& plot, double step);
    void VerticalPercentGrid(const Plot& plot);
    void VerticalValueGrid(const Plot& plot, double step);
    void Curve(const Plot& plot, const std::vector<double>& q, const QColor& color,
               const QString& legend, double legendX, double& legendY);
    void ValueLine(double x1, double y1, double x2, double y2);

    TChartData data_;
};

} // namespace tillwise
