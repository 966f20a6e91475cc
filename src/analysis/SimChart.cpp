#include "analysis/SimChart.h"

#include "data/NumberFormat.h"

#include "report/ReportPrinter.h"

#include <QLocale>
#include <QPointF>

#include <algorithm>
#include <cmath>

namespace tillwise {

namespace {

const char* const kContributionMargin = "Contribution Margin";
const char* const kGrossMargin = "Gross Margin";

struct KindTexts {
    const char* title;
    const char* horizontal; // nullptr: none
    const char* vertical;
};

KindTexts TextsOf(int chartId) {
    switch (chartId) {
    case 1:
        return {"Probability of Margin Levels", nullptr, "Probability"};
    case 2:
        return {"Probability of Gross Margin Levels", "Gross Margin", "Probability"};
    default:
        return {"Risk-Return Tradeoff Chart", "Standard Deviation", "Expected Value (Mean)"};
    }
}

bool Finite(double a, double b) {
    return std::isfinite(a) && std::isfinite(b);
}

// A range values can be placed on: finite ends that differ by a finite amount (ends near the
// limits of a double can differ by more than a double holds).
bool UsableRange(double low, double high) {
    return low != high && Finite(low, high) && std::isfinite(high - low);
}

// The raw step of a value axis that holds n labels. When not even one label fits, the whole
// range is one step: dividing by the plot's size in inches instead would give a step of about
// a dollar, and the chart would draw a rule and a label for every dollar of the range.
double RawStep(double range, int labelsThatFit) {
    return range / std::max(1, labelsThatFit);
}

// How many grid steps a range of values grows at each end so that a marker reaching `half`
// inches to each side of a value at the end still fits inside a plot `size` inches long: at
// least one, and a few more when a step is narrower than half a marker.
int MarginSteps(double range, double step, double size, double half) {
    int steps = 1;
    while (steps < 10 && step / (range + 2 * steps * step) * size < half)
        ++steps;
    return steps;
}

} // namespace

QColor ScenarioColor(int scenario) {
    static const QRgb colors[kChartScenarioCount] = {0xFF0000, 0x0000FF, 0x008000, 0x800080,
                                                     0x008080, 0x808000, 0xFF00FF, 0x000000};
    if (scenario < 1 || scenario > kChartScenarioCount)
        return Qt::black;
    return QColor::fromRgb(colors[scenario - 1]);
}

QString FormatDollars(double value) {
    if (!std::isfinite(value))
        return QStringLiteral("$0");
    return QString::fromStdString(FormatFloat("$#,##0", value));
}

double NiceStep(double rawStep) {
    if (!std::isfinite(rawStep))
        return 1.0;
    double multiplier = 1;
    while (rawStep > 10) {
        rawStep /= 10;
        multiplier *= 10;
    }
    return std::trunc(rawStep + 1) * multiplier;
}

bool TSimChart::PictureMode() const {
    return prn->ImageCanvas() != nullptr;
}

double TSimChart::FontSize(double base, double chartWidth) const {
    return std::max(7.0, std::trunc(base * chartWidth / 9.0));
}

void TSimChart::SetArial(double base, double chartWidth) {
    prn->SetFontName(QStringLiteral("Arial"));
    prn->SetFontSize(FontSize(base, chartWidth));
}

void TSimChart::SetGridPen() {
    prn->SetPenWidth(1);
    prn->SetPenColor(Qt::black);
    prn->SetPenStyle(Qt::DotLine);
}

void TSimChart::SetCurvePen() {
    prn->SetPenStyle(Qt::SolidLine);
    if (!PictureMode())
        prn->SetPenWidth(8);
}

bool TSimChart::HasCurve(const std::vector<std::vector<double>>* curves, int scenario) const {
    return curves && scenario >= 1 && scenario <= data_.ScenarioCount &&
           scenario < int(curves->size()) && (*curves)[scenario].size() > kCurvePoints;
}

bool TSimChart::IsFlat(int scenario) const {
    if (!HasCurve(data_.GM, scenario))
        return true;
    const auto& q = (*data_.GM)[scenario];
    return q[1] == q[kCurvePoints] || !Finite(q[1], q[kCurvePoints]);
}

double TSimChart::Std(int scenario) const {
    const auto* v = data_.GMStd;
    if (!v || scenario < 1 || scenario > data_.ScenarioCount || scenario >= int(v->size()))
        return 0;
    return std::isfinite((*v)[scenario]) ? (*v)[scenario] : 0;
}

double TSimChart::Mean(int scenario) const {
    const auto* v = data_.GMMean;
    if (!v || scenario < 1 || scenario > data_.ScenarioCount || scenario >= int(v->size()))
        return 0;
    return std::isfinite((*v)[scenario]) ? (*v)[scenario] : 0;
}

void TSimChart::PrintImageChart(QImage& Image, int ChartID, int sNo) {
    ScenarioNo = sNo;
    TReportPrinter picture(nullptr);
    picture.SetImageCanvas(&Image);
    picture.Start();
    picture.SetMeasure();
    const double width = picture.PixelsToInchesHorizontal(Image.width());
    const double height = picture.PixelsToInchesVertical(Image.height());
    picture.SetBrushColor(Qt::white);
    picture.FillRect(0, 0, width, height);
    picture.SetMargins(0, height, 0, width);
    TReportPrinter* const previous = prn;
    prn = &picture;
    PrintChart(0, 0, width, height, ChartID);
    prn = previous;
    picture.Quit();
}

void TSimChart::PrintChart(double RectX, double RectY, double RectW, double RectH, int ChartID) {
    if (!prn)
        return;
    const KindTexts texts = TextsOf(ChartID);
    Plot plot =
        ChartID == 1
            ? Plot{RectX + 0.13 * RectW, RectY + 0.1 * RectH, 0.85 * RectW, 0.8 * RectH, RectW,
                   RectX + RectW}
            : Plot{RectX + 0.18 * RectW, RectY + 0.1 * RectH, 0.8 * RectW, 0.78 * RectH, RectW,
                   RectX + RectW};

    prn->FillRect(RectX, RectY, RectX + RectW, RectY + RectH);

    prn->SetFontSize(FontSize(20, RectW));
    prn->WriteLineCenterToX(RectX + RectW / 2, RectY + 0.02 * RectH, texts.title);

    if (texts.horizontal) {
        prn->SetFontSize(FontSize(18, RectW));
        prn->WriteLineCenterToX(RectX + RectW / 2, RectY + RectH - 1.1 * prn->GetLineHeightInches(),
                                texts.horizontal);
    }

    // The vertical label reads upwards, centred on the chart's height.
    prn->SetFontAngle(90);
    SetArial(14, RectW);
    const double labelWidth = prn->GetTextWidthInches(texts.vertical);
    prn->WriteLineCenterToX(RectX + 0.02 * RectW + labelWidth / 2,
                            RectY + RectH / 2 + labelWidth / 2, texts.vertical);
    prn->SetFontAngle(0);

    bool framed = true;
    switch (ChartID) {
    case 1:
        framed = false;
        if (HasCurve(data_.CM, ScenarioNo) && HasCurve(data_.GM, ScenarioNo)) {
            DrawKind1(plot);
            framed = UsableRange(xMin, xMax);
        }
        break;
    case 2:
        DrawKind2(plot);
        break;
    default:
        DrawKind3(plot);
        break;
    }
    if (!framed)
        return; // a scenario without results shows only its title and vertical label

    SetArial(10, RectW);
    prn->SetPenStyle(Qt::SolidLine);
    prn->SetPenColor(Qt::black);
    const int lineWidth = PictureMode() ? 1 : 4;
    prn->DrawBox(plot.left, plot.top, plot.left + plot.width, plot.top + plot.height, lineWidth);
    prn->DrawBox(RectX, RectY, RectX + RectW, RectY + RectH, 2 * lineWidth);
    prn->SetPenWidth(1);
}

void TSimChart::StartCurves(const Plot& plot, const QString& widestLegend, int entries,
                            double& legendX, double& legendY) {
    yMin = 0;
    yMax = 100;
    HorizontalValueGrid(plot, HorizontalStep(plot));
    VerticalPercentGrid(plot);
    SetCurvePen();
    const double lineHeight = prn->GetLineHeightInches();
    legendX = plot.left + plot.width - prn->GetTextWidthInches(widestLegend) - 0.01 * plot.width;
    legendY = plot.top + plot.height - entries * lineHeight - 0.01 * plot.height;
}

void TSimChart::DrawKind1(const Plot& plot) {
    const auto& cm = (*data_.CM)[ScenarioNo];
    const auto& gm = (*data_.GM)[ScenarioNo];
    xMin = std::min(cm[1], gm[1]);
    xMax = std::max(cm[kCurvePoints], gm[kCurvePoints]);
    if (!UsableRange(xMin, xMax))
        return;
    double legendX = 0, legendY = 0;
    StartCurves(plot, kContributionMargin, 2, legendX, legendY);
    Curve(plot, cm, ScenarioColor(1), kContributionMargin, legendX, legendY);
    Curve(plot, gm, ScenarioColor(2), kGrossMargin, legendX, legendY);
}

void TSimChart::DrawKind2(const Plot& plot) {
    // Only the leading scenarios with results: a scenario after a gap is not drawn.
    int count = 0;
    while (count < kChartScenarioCount && !IsFlat(count + 1))
        ++count;
    xMin = xMax = 0;
    if (HasCurve(data_.GM, 1)) {
        xMin = (*data_.GM)[1][1];
        xMax = (*data_.GM)[1][kCurvePoints];
    }
    for (int s = 2; s <= count; ++s) {
        xMin = std::min(xMin, (*data_.GM)[s][1]);
        xMax = std::max(xMax, (*data_.GM)[s][kCurvePoints]);
    }
    if (!UsableRange(xMin, xMax))
        return;
    double legendX = 0, legendY = 0;
    StartCurves(plot, QStringLiteral("Scenario 8"), count, legendX, legendY);
    for (int s = 1; s <= count; ++s)
        Curve(plot, (*data_.GM)[s], ScenarioColor(s), QStringLiteral("Scenario %1").arg(s), legendX,
              legendY);
}

void TSimChart::DrawKind3(const Plot& plot) {
    // Both ranges start from the origin, so they always contain 0.
    xMin = xMax = yMin = yMax = 0;
    for (int s = 1; s <= kChartScenarioCount; ++s) {
        xMin = std::min(xMin, Std(s));
        xMax = std::max(xMax, Std(s));
        yMin = std::min(yMin, Mean(s));
        yMax = std::max(yMax, Mean(s));
    }
    if (!UsableRange(xMin, xMax) || !UsableRange(yMin, yMax))
        return;
    // Each range reaches whole grid steps past its largest value (and, below 0, past its
    // smallest): one step, or as many as half a marker needs, so every marker sits whole inside
    // the plot instead of on its edge or corner.
    const double xStep = HorizontalStep(plot);
    const double yStep = VerticalStep(plot);
    prn->SetFontName(QStringLiteral("Arial Unicode MS"));
    prn->SetFontSize(FontSize(26, plot.chartWidth));
    const double halfMarkerWidth = prn->GetTextWidthInches(QString(QChar(char16_t(0x2467)))) / 2;
    const double halfMarkerHeight = prn->GetLineHeightInches() / 2;
    const double xPad = MarginSteps(xMax - xMin, xStep, plot.width, halfMarkerWidth) * xStep;
    const double yPad = MarginSteps(yMax - yMin, yStep, plot.height, halfMarkerHeight) * yStep;
    xMax += xPad;
    yMax += yPad;
    if (xMin < 0)
        xMin -= xPad;
    if (yMin < 0)
        yMin -= yPad;
    HorizontalValueGrid(plot, xStep);
    VerticalValueGrid(plot, yStep);
    prn->SetFontName(QStringLiteral("Arial Unicode MS"));
    prn->SetFontSize(FontSize(26, plot.chartWidth));
    const double lineHeight = prn->GetLineHeightInches();
    for (int s = 1; s <= kChartScenarioCount; ++s) {
        if (Std(s) == 0)
            continue;
        prn->SetFontColor(ScenarioColor(s));
        const double x = plot.left + (Std(s) - xMin) / (xMax - xMin) * plot.width;
        const double y = plot.top + plot.height - (Mean(s) - yMin) / (yMax - yMin) * plot.height -
                         lineHeight / 2;
        prn->WriteLineCenterToX(x, y, QString(QChar(char16_t(0x2460 + s - 1))));
    }
    prn->SetFontColor(Qt::black);
}

void TSimChart::ValueLine(double x1, double y1, double x2, double y2) {
    prn->MoveTo(x1, y1);
    prn->LineTo(x2, y2);
}

double TSimChart::HorizontalStep(const Plot& plot) {
    SetArial(12, plot.chartWidth);
    const int n = int(plot.width / prn->GetTextWidthInches(FormatDollars(xMax)));
    return NiceStep(RawStep(xMax - xMin, n));
}

double TSimChart::VerticalStep(const Plot& plot) {
    SetArial(12, plot.chartWidth);
    const int n = int(plot.height / prn->GetLineHeightInches());
    return NiceStep(RawStep(yMax - yMin, n));
}

void TSimChart::HorizontalValueGrid(const Plot& plot, double step) {
    SetArial(12, plot.chartWidth);
    SetGridPen();
    const double range = xMax - xMin;
    const double x0 = plot.left + (0 - xMin) / range * plot.width;
    const double d = step / range * plot.width;
    const double labelY = plot.top + 1.025 * plot.height;
    // Every tick gets its grid line; the labels go on every tick, or when they would run into
    // each other on every 2nd, 5th, 10th, ... tick counted from 0, so the numbers stay readable
    // and evenly spaced.
    struct Tick {
        double x;
        double index; // a whole number: the tick's value is index * step
    };
    std::vector<Tick> ticks;
    // Ticks at 0, step, 2 step, ... right of the plot's left edge. The count starts near xMin
    // rather than at 0, so a range far from 0 costs no empty turns.
    const double first = std::max(0.0, std::floor(xMin / step) - 1);
    for (double i = first; i * step < xMax; ++i) {
        const double x = x0 + i * d;
        if (x > plot.left)
            ticks.push_back({x, i});
    }
    // Ticks at 0, -step, -2 step, ... while they stay in the range (0 again, when it is in it).
    // When every value is below 0, the first of them lie right of the plot, past the chart's
    // frame: those are not drawn.
    double i = 0;
    for (double v = xMin; v < 0; v += step, ++i) {
        const double x = x0 - i * d;
        if (x <= plot.left + plot.width + 1e-9)
            ticks.push_back({x, -i});
    }
    // A label stands centred under its tick, moved left near the chart's right edge so the
    // outer frame does not cut it.
    struct Label {
        QString text;
        double centre, halfWidth;
    };
    const double rightmost = plot.chartRight - 0.05 * plot.chartWidth / 9.0;
    auto labelOf = [&](const Tick& t) {
        const QString text = FormatDollars(t.index * step);
        const double halfWidth = prn->GetTextWidthInches(text) / 2;
        return Label{text, std::min(t.x, rightmost - halfWidth), halfWidth};
    };
    std::vector<Label> labels;
    labels.reserve(ticks.size());
    for (const Tick& t : ticks)
        labels.push_back(labelOf(t));
    // Whether the labels of every `stride`-th tick keep at least a blank between each other (two
    // labels of one tick, the 0 drawn twice, stand on each other by design).
    const double gap = prn->GetTextWidthInches(QStringLiteral(" "));
    auto labelled = [](const Tick& t, double stride) { return std::fmod(t.index, stride) == 0; };
    auto standApart = [&](double stride) {
        std::vector<std::pair<double, double>> spans; // left and right, with half the gap
        std::vector<double> xs;
        for (std::size_t k = 0; k < ticks.size(); ++k) {
            if (!labelled(ticks[k], stride))
                continue;
            const Label& l = labels[k];
            spans.push_back({l.centre - l.halfWidth - gap / 2, l.centre + l.halfWidth + gap / 2});
            xs.push_back(ticks[k].x);
        }
        std::vector<std::size_t> order(spans.size());
        for (std::size_t k = 0; k < order.size(); ++k)
            order[k] = k;
        std::sort(order.begin(), order.end(),
                  [&](std::size_t a, std::size_t b) { return spans[a].first < spans[b].first; });
        for (std::size_t k = 1; k < order.size(); ++k) {
            const std::size_t a = order[k - 1], b = order[k];
            if (std::abs(xs[a] - xs[b]) > 1e-9 && spans[b].first < spans[a].second)
                return false;
        }
        return true;
    };
    double largest = 0;
    for (const Tick& t : ticks)
        largest = std::max(largest, std::abs(t.index));
    double stride = 1, decade = 1;
    while (!standApart(stride) && stride <= largest) {
        if (stride == decade)
            stride = 2 * decade;
        else if (stride == 2 * decade)
            stride = 5 * decade;
        else
            stride = decade *= 10;
    }
    // A chart too narrow for two labels names its first tick alone.
    const bool firstOnly = std::none_of(ticks.begin(), ticks.end(),
                                        [&](const Tick& t) { return labelled(t, stride); });
    for (std::size_t k = 0; k < ticks.size(); ++k) {
        ValueLine(ticks[k].x, plot.top, ticks[k].x, plot.top + 1.02 * plot.height);
        if (firstOnly ? k == 0 : labelled(ticks[k], stride))
            prn->WriteLineCenterToX(labels[k].centre, labelY, labels[k].text);
    }
}

void TSimChart::VerticalPercentGrid(const Plot& plot) {
    SetArial(12, plot.chartWidth);
    SetGridPen();
    const double lineHeight = prn->GetLineHeightInches();
    for (int i = 0; i <= 10; ++i) {
        const double y = plot.top + plot.height - i * plot.height / 10;
        ValueLine(plot.left - 0.02 * plot.width, y, plot.left + plot.width, y);
        prn->WriteLineRightToX(plot.left - 0.01 * plot.width, y - lineHeight / 2,
                               QString::number(10 * i) + QLatin1Char('%'));
    }
}

void TSimChart::VerticalValueGrid(const Plot& plot, double step) {
    SetArial(12, plot.chartWidth);
    SetGridPen();
    const double lineHeight = prn->GetLineHeightInches();
    const double range = yMax - yMin;
    const double bottom = plot.top + plot.height;
    const double y0 = yMin < 0 ? bottom - (0 - yMin) / range * plot.height : bottom;
    const double d = step / range * plot.height;
    auto tick = [&](double y, double value) {
        ValueLine(plot.left - 0.01 * plot.width, y, plot.left + plot.width, y);
        prn->WriteLineRightToX(plot.left - 0.015 * plot.width, y - lineHeight / 2,
                               FormatDollars(value));
    };
    for (int i = 0; i * step < yMax; ++i)
        tick(y0 - i * d, i * step);
    int i = 0;
    for (double v = yMin; v < 0; v += step, ++i)
        tick(y0 + i * d, -(i * step));
}

void TSimChart::Curve(const Plot& plot, const std::vector<double>& q, const QColor& color,
                      const QString& legend, double legendX, double& legendY) {
    if (xMax - xMin == 0 || yMax - yMin == 0)
        return;
    prn->SetPenColor(color);
    std::vector<QPointF> points;
    points.reserve(kCurvePoints);
    for (int k = 1; k <= kCurvePoints; ++k)
        points.emplace_back(plot.left + (q[k] - xMin) * plot.width / (xMax - xMin),
                            plot.top + plot.height -
                                (k / 10.0 - yMin) * plot.height / (yMax - yMin));
    prn->Polyline(points);
    const double lineHeight = prn->GetLineHeightInches();
    ValueLine(legendX - 0.01 * plot.width, legendY + lineHeight / 2, legendX - 0.05 * plot.width,
              legendY + lineHeight / 2);
    prn->WriteLine(legendX, legendY, legend);
    legendY += lineHeight;
}

} // namespace tillwise
