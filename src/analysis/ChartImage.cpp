/*
 * Gives charts a picture to draw on and a control that keeps one. DrawOnPicture runs a report
 * printer over an image, measured in inches, with its drawing area spanning the whole image.
 * StartChart paints a chart's white background and centred title. TChartImage draws its picture
 * anew through its draw function on each resize or Redraw call, and paintEvent only copies that
 * picture to the screen.
 */
#include "analysis/ChartImage.h"

#include "report/ReportPrinter.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace tillwise {

void DrawOnPicture(QImage& image,
                   const std::function<void(TReportPrinter&, double width, double height)>& draw) {
    // The printer is pointed at the image before Start and closed with Quit after draw returns.
    // The margins are given from 0 to the full height and width, so the drawing area is the whole
    // image.
    TReportPrinter picture(nullptr);
    picture.SetImageCanvas(&image);
    picture.Start();
    picture.SetMeasure();
    const double width = picture.PixelsToInchesHorizontal(image.width());
    const double height = picture.PixelsToInchesVertical(image.height());
    picture.SetMargins(0, height, 0, width);
    draw(picture, width, height);
    picture.Quit();
}

double ChartFontSize(double base, double chartWidth) {
    // Scales base by chartWidth / 9 and truncates. Base 16 on a 4.5-inch chart gives 8; on a
    // 3-inch chart it gives 5.33, which truncates to 5 and is raised to the floor of 7.
    return std::max(7.0, std::trunc(base * chartWidth / 9.0));
}

double StartChart(TReportPrinter& p, double x, double y, double w, double h, const QString& title) {
    p.SetBrushColor(Qt::white);
    p.FillRect(x, y, x + w, y + h);
    // The brush goes back to transparent after the fill, so it does not stay white for what the
    // caller draws next.
    p.SetBrushColor(Qt::transparent);
    p.SetFontName(QStringLiteral("Arial"));
    p.SetFontColor(Qt::black);
    p.SetFontSize(ChartFontSize(16, w));
    p.WriteLineCenterToX(x + w / 2, y + 0.02 * h, title);
    // This is the line height at the title's font size, taken before the caller sets a font of its
    // own; callers use it to place their content below the title.
    return p.GetLineHeightInches();
}

// The lambda reads chartId_ and scenario_ each time it draws, so a SetScenario call takes effect
// at the next Redraw.
TChartImage::TChartImage(TSimChart& chart, int chartId, QWidget* parent)
    : TChartImage(
          [this, &chart](QImage& picture) { chart.PrintImageChart(picture, chartId_, scenario_); },
          parent) {
    chartId_ = chartId;
}

TChartImage::TChartImage(std::function<void(QImage&)> draw, QWidget* parent)
    : QWidget(parent), draw_(std::move(draw)) {
    setMinimumSize(80, 60);
    // WA_OpaquePaintEvent tells Qt that paintEvent covers every pixel. paintEvent keeps that
    // promise by filling the control white while there is no picture yet.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TChartImage::Redraw() {
    const qreal ratio = devicePixelRatioF();
    // The logical size times the ratio, rounded and at least 1 pixel each way. A 400×300 control
    // at ratio 1.5 gets a 600×450 picture.
    const QSize pixels(std::max(1, int(std::lround(width() * ratio))),
                       std::max(1, int(std::lround(height() * ratio))));
    // The picture is reallocated only when its size changes; otherwise it is reused and filled
    // white again.
    if (picture_.size() != pixels)
        picture_ = QImage(pixels, QImage::Format_RGB32);
    // The chart is drawn in the picture's own pixels; the screen's ratio is set only for showing
    // it (a painter on a picture with a ratio would scale everything once more).
    picture_.setDevicePixelRatio(1);
    // 96 logical pixels to the inch, so the chart measures in inches as the screen shows them.
    const int dotsPerMeter = int(std::lround(96.0 * ratio / 0.0254));
    picture_.setDotsPerMeterX(dotsPerMeter);
    picture_.setDotsPerMeterY(dotsPerMeter);
    picture_.fill(Qt::white);
    draw_(picture_);
    // The ratio is set only after drawing, so that drawImage shows the picture at the control's
    // logical size.
    picture_.setDevicePixelRatio(ratio);
    update();
}

void TChartImage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (picture_.isNull())
        painter.fillRect(rect(), Qt::white);
    else
        painter.drawImage(QPointF(0, 0), picture_);
}

void TChartImage::resizeEvent(QResizeEvent*) {
    Redraw();
}

} // namespace tillwise
