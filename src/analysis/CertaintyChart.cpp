/*
 * Builds and draws the chart of each scenario's certainty equivalents against relative risk
 * aversion. CertaintyCurves fills every scenario through UpdateCertaintyCurve, which fills the
 * shared aversion steps on first use and replaces one scenario's values, leaving them empty when
 * the scenario has not run. PrintCertaintyChart scales its value axis to all the values, rounds it
 * out to a nice step, and draws gridlines, one coloured line and legend entry per scenario with
 * values, and two frames. PrintCertaintyImage draws the same chart onto a picture.
 */
#include "analysis/CertaintyChart.h"

#include "analysis/ChartImage.h"
#include "analysis/SimChart.h"
#include "engine/CertaintyEquivalent.h"
#include "engine/RunDriver.h"
#include "report/ReportPrinter.h"

#include <algorithm>
#include <cmath>

namespace tillwise {

namespace {

const QString kNoRunText = QStringLiteral("No scenario has been run yet.");

} // namespace

bool TCertaintyCurves::Any() const {
    return std::any_of(values.begin(), values.end(), [](const auto& v) { return !v.empty(); });
}

TCertaintyCurves CertaintyCurves(const ScenarioSummaries& summaries, double netWorth) {
    TCertaintyCurves curves;
    for (int s = 1; s <= 8; ++s)
        UpdateCertaintyCurve(curves, summaries, netWorth, s);
    return curves;
}

void UpdateCertaintyCurve(TCertaintyCurves& curves, const ScenarioSummaries& summaries,
                          double netWorth, int scenario) {
    // The steps are filled only once, so every scenario's values line up with the same aversions
    // on the x axis.
    if (curves.aversions.empty())
        curves.aversions = RelativeAversionSteps();
    const ScenarioRisk& risk = summaries.Risk.at(std::size_t(scenario));
    curves.values.at(std::size_t(scenario)) =
        risk.Ran() ? CertaintyEquivalents(risk.GrossMargins(), netWorth, curves.aversions)
                   : std::vector<double>{};
}

void PrintCertaintyChart(TReportPrinter& p, double x, double y, double w, double h,
                         const TCertaintyCurves& curves) {
    // An image canvas gets thinner frames and curves (1 and 2) than the printer (4 and 8).
    const bool picture = p.ImageCanvas() != nullptr;
    StartChart(p, x, y, w, h, QString::fromLatin1(kCertaintyChartTitle));
    p.SetFontSize(ChartFontSize(12, w));
    const double line = p.GetLineHeightInches();
    p.SetPenStyle(Qt::SolidLine);
    p.SetPenColor(Qt::black);
    const int frameWidth = picture ? 1 : 4;
    if (!curves.Any()) {
        p.WriteLineCenterToX(x + w / 2, y + h / 2 - line / 2, kNoRunText);
        p.DrawBox(x, y, x + w, y + h, 2 * frameWidth);
        return;
    }
    double low = 0, high = 0;
    bool first = true;
    for (const auto& v : curves.values)
        for (double value : v) {
            low = first ? value : std::min(low, value);
            high = first ? value : std::max(high, value);
            first = false;
        }
    // Example: if every value is 500, the axis spans 499 to 501 rather than zero height, which
    // would make toY divide by zero.
    if (high - low < 1) { // riskless plans: a band of a dollar around their margin
        low -= 1;
        high += 1;
    }
    // low and high are rounded outward to multiples of the step, so both ends of the axis get a
    // labelled gridline.
    const double step = NiceStep((high - low) / 4);
    low = std::floor(low / step) * step;
    high = std::ceil(high / step) * step;
    const QString widest = FormatDollars(std::abs(low) > std::abs(high) ? low : high);
    // The left margin is sized by the label with the larger magnitude, so the dollar labels fit to
    // the left of the plot.
    const double left = x + p.GetTextWidthInches(widest) + 0.04 * w + 0.05;
    const double top = y + 0.04 * h + 1.5 * line;
    const double right = x + w - 0.03 * w;
    const double bottom = y + h - 2.4 * line;
    const double aversionMax = curves.aversions.empty() ? 1 : curves.aversions.back();
    auto toX = [&](double a) { return left + a / aversionMax * (right - left); };
    auto toY = [&](double v) { return bottom - (v - low) / (high - low) * (bottom - top); };

    p.SetPenWidth(1);
    p.SetPenStyle(Qt::DotLine);
    // The extra half step lets the top gridline be drawn even when repeated addition lands just
    // above high.
    for (double v = low; v <= high + step / 2; v += step) {
        p.MoveTo(left, toY(v));
        p.LineTo(right, toY(v));
        p.WriteLineRightToX(left - 0.03, toY(v) - line / 2, FormatDollars(v));
    }
    for (int a = 0; a <= int(aversionMax); ++a) {
        p.MoveTo(toX(a), top);
        p.LineTo(toX(a), bottom);
        p.WriteLineCenterToX(toX(a), bottom + 0.02, QString::number(a));
    }
    p.WriteLineCenterToX((left + right) / 2, bottom + 0.02 + line,
                         QStringLiteral("Relative risk aversion"));

    p.SetPenStyle(Qt::SolidLine);
    p.SetPenWidth(picture ? 2 : 8);
    double legendY = top + 0.02 * h;
    const double legendX = right - p.GetTextWidthInches(QStringLiteral("Scenario 8")) - 0.04 * w;
    for (int s = 1; s <= 8; ++s) {
        const auto& v = curves.values.at(std::size_t(s));
        if (v.empty())
            continue;
        std::vector<QPointF> points;
        // Points stop at the shorter of the values and the aversions, so a mismatch in length
        // never indexes past either.
        for (std::size_t i = 0; i < v.size() && i < curves.aversions.size(); ++i)
            points.emplace_back(toX(curves.aversions[i]), toY(v[i]));
        p.SetPenColor(ScenarioColor(s));
        p.Polyline(points);
        p.MoveTo(legendX - 0.12, legendY + line / 2);
        p.LineTo(legendX - 0.02, legendY + line / 2);
        p.WriteLine(legendX, legendY, QStringLiteral("Scenario %1").arg(s));
        legendY += line;
    }
    p.SetPenWidth(1);
    p.SetPenColor(Qt::black);
    p.DrawBox(left, top, right, bottom, frameWidth);
    p.DrawBox(x, y, x + w, y + h, 2 * frameWidth);
}

void PrintCertaintyImage(QImage& image, const TCertaintyCurves& curves) {
    DrawOnPicture(image, [&](TReportPrinter& p, double width, double height) {
        PrintCertaintyChart(p, 0, 0, width, height, curves);
    });
}

} // namespace tillwise
