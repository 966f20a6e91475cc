/*
 * Turns a scenario's risk drivers into labelled bars and draws them as a tornado chart through the
 * report printer, either on a page or on a picture through DrawOnPicture. DriverBars asks the risk
 * for its drivers on the shared work pool and keeps TopDrivers' list, naming each driver by its
 * field label and input. PrintDriverChart lays out a label column, a -1..1 axis with dotted
 * gridlines, and one green or red bar per driver. When the list is empty, it draws a centred
 * not-run message instead.
 */
#include "analysis/DriverChart.h"

#include "analysis/ChartImage.h"
#include "engine/CertaintyEquivalent.h"
#include "engine/ScenarioRisk.h"
#include "engine/WorkPool.h"
#include "report/ReportPrinter.h"

#include <algorithm>
#include <cmath>

namespace tillwise {

namespace {

const QColor kRaises(0x00, 0x80, 0x00); // margin rises with the input
const QColor kLowers(0xC0, 0x00, 0x00); // margin falls as the input rises

} // namespace

std::vector<TDriverBar> DriverBars(const ScenarioRisk& risk, const QStringList& fieldLabels) {
    std::vector<TDriverBar> bars;
    // A scenario that has not run yields no bars, and PrintDriverChart then draws the not-run
    // message.
    if (!risk.Ran())
        return bars;
    // Ranked on the program's threads: the window waits for them.
    for (const RiskDriver& d : TopDrivers(risk.Drivers(&SharedWorkPool()))) {
        // A field with no label is named "Field n", counted from 1, so field index 4 reads "Field
        // 5".
        const QString field = d.field < fieldLabels.size()
                                  ? fieldLabels[d.field]
                                  : QStringLiteral("Field %1").arg(d.field + 1);
        bars.push_back({field + QLatin1Char(' ') + QString::fromLatin1(DriverInputName(d.input)),
                        d.rankCorrelation, d.share});
    }
    return bars;
}

void PrintDriverChart(TReportPrinter& p, double x, double y, double w, double h,
                      const std::vector<TDriverBar>& bars) {
    // An image canvas means picture mode, where the frame is drawn thinner than on paper.
    const bool picture = p.ImageCanvas() != nullptr;
    const double titleLine = StartChart(p, x, y, w, h, QString::fromLatin1(kDriverChartTitle));
    p.SetFontSize(ChartFontSize(10, w));
    const double line = p.GetLineHeightInches();
    p.SetPenStyle(Qt::SolidLine);
    p.SetPenColor(Qt::black);
    p.SetPenWidth(1);
    const int frameWidth = picture ? 1 : 4;
    if (bars.empty()) {
        QStringList lines;
        p.WrapText(QString::fromLatin1(kNotRunText), lines, x + 0.1 * w, x + 0.9 * w);
        // Centres the wrapped text block vertically; three lines start one and a half lines above
        // the middle.
        double ty = y + h / 2 - lines.size() * line / 2;
        for (const QString& text : lines) {
            p.WriteLineCenterToX(x + w / 2, ty, text);
            ty += line;
        }
        p.DrawBox(x, y, x + w, y + h, 2 * frameWidth);
        return;
    }
    p.WriteLineCenterToX(x + w / 2, y + 0.02 * h + titleLine,
                         QString::fromLatin1(kDriverChartNote));
    double labelWidth = 0;
    for (const TDriverBar& bar : bars)
        labelWidth = std::max(labelWidth, p.GetTextWidthInches(bar.label));
    const QString widestValue = QStringLiteral("-1.00 (100%)");
    const double valueWidth = p.GetTextWidthInches(widestValue) + 0.05;
    // The label column takes the widest label's width, but at most 45% of the chart's width;
    // labels that are too long are cut in the bar loop.
    const double left = x + 0.02 * w + std::min(labelWidth, 0.45 * w) + 0.05;
    const double right = x + w - 0.02 * w;
    const double top = y + 0.02 * h + titleLine + 1.5 * line;
    const double bottom = y + h - 1.8 * line;
    // The bars' axis: rank correlation -1 .. 1, values written beyond each bar's end.
    const double centre = (left + valueWidth + right - valueWidth) / 2;
    const double half = (right - left) / 2 - valueWidth;
    // Rows are spaced as if there were at least five bars, so with 2 bars each one still takes a
    // fifth of the height.
    const double pitch = (bottom - top) / double(std::max<std::size_t>(bars.size(), 5));
    p.SetPenStyle(Qt::DotLine);
    // Nine dotted lines at steps of 0.25; only the even ones, -1, -0.5, 0, 0.5 and 1, get a label.
    for (int t = -4; t <= 4; ++t) {
        const double tx = centre + t / 4.0 * half;
        p.MoveTo(tx, top);
        p.LineTo(tx, bottom);
        if (t % 2 == 0)
            p.WriteLineCenterToX(tx, bottom + 0.02, QString::number(t / 4.0, 'f', 1));
    }
    p.SetPenStyle(Qt::SolidLine);
    for (std::size_t i = 0; i < bars.size(); ++i) {
        const TDriverBar& bar = bars[i];
        const double rowTop = top + double(i) * pitch;
        const double barTop = rowTop + 0.2 * pitch, barBottom = rowTop + 0.8 * pitch;
        const double textY = rowTop + pitch / 2 - line / 2;
        QString label = bar.label;
        // Removes one character at a time until the label fits its column, but never cuts it below
        // four characters.
        while (p.GetTextWidthInches(label) > left - x - 0.07 && label.size() > 4)
            label.chop(1);
        p.WriteLineRightToX(left - 0.05, textY, label);
        // A correlation of -0.5 puts the bar's end halfway from the centre to the left end of the
        // axis.
        const double end = centre + bar.rankCorrelation * half;
        p.DrawBoxShade(std::min(centre, end), barTop, std::max(centre, end), barBottom, 1,
                       bar.rankCorrelation >= 0 ? kRaises : kLowers);
        p.SetBrushColor(Qt::white); // the values stand clear of the grid's lines
        const QString value = QString::number(bar.rankCorrelation, 'f', 2) +
                              QStringLiteral(" (%1%)").arg(std::lround(100 * bar.share));
        // Positive values are written to the right of the bar's end and negative ones
        // right-aligned to its left, so the text never overlaps the bar.
        if (bar.rankCorrelation >= 0)
            p.WriteLine(end + 0.04, textY, value);
        else
            p.WriteLineRightToX(end - 0.04, textY, value);
        p.SetBrushColor(Qt::transparent);
    }
    // The centre line is drawn after the bars, so it stays on top of them.
    p.MoveTo(centre, top);
    p.LineTo(centre, bottom);
    p.DrawBox(x, y, x + w, y + h, 2 * frameWidth);
}

void PrintDriverImage(QImage& image, const std::vector<TDriverBar>& bars) {
    DrawOnPicture(image, [&](TReportPrinter& p, double width, double height) {
        PrintDriverChart(p, 0, 0, width, height, bars);
    });
}

} // namespace tillwise
