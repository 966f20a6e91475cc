#pragma once
// A picture control holding one chart: it draws the chart kind at its own size whenever it is
// resized or asked to redraw, through the chart drawer's picture mode, at the screen's pixel
// density so the chart stays sharp at any display scale.

#include "analysis/SimChart.h"

#include <QImage>
#include <QWidget>

#include <functional>

namespace tillwise {

class TReportPrinter;

// Draws onto the whole picture through a report printer in picture mode: `draw` gets the
// picture's width and height in inches (its size and resolution are kept).
void DrawOnPicture(QImage& picture,
                   const std::function<void(TReportPrinter&, double width, double height)>& draw);

// A chart's font size: the size for a 9-inch chart, scaled to its width, 7 points at least.
double ChartFontSize(double base, double chartWidth);
// Starts a chart in the rectangle (inches): filled white, its title centred at the top in
// Arial, black. Returns the title's line height.
double StartChart(TReportPrinter& printer, double x, double y, double w, double h,
                  const QString& title);

class TChartImage final : public QWidget {
    Q_OBJECT
public:
    TChartImage(TSimChart& chart, int chartId, QWidget* parent = nullptr);
    // A picture drawn by `draw` (over the whole picture, keeping its size and resolution).
    explicit TChartImage(std::function<void(QImage&)> draw, QWidget* parent = nullptr);

    void SetScenario(int scenario) { scenario_ = scenario; }
    int ChartId() const { return chartId_; }
    // Draws the chart anew at the control's current size.
    void Redraw();
    const QImage& Picture() const { return picture_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    std::function<void(QImage&)> draw_;
    int chartId_ = 0;
    int scenario_ = 1;
    QImage picture_;
};

} // namespace tillwise
