#include "analysis/SimChart.h"

#include "analysis/ChartSlots.h"
#include "report/ReportPrinter.h"
#include "testsupport/ScriptedDialogs.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace tillwise {
namespace {

using test_support::ChartSlots;

TEST(ChartAxes, NiceStepRoundsUpToTheNextMultipleOfAPowerOfTen) {
    struct Case {
        double raw, step;
    };
    for (const Case& c : {Case{3700, 4000}, Case{4000, 5000}, Case{10, 11}, Case{0.5, 1},
                          Case{9500, 10000}, Case{10.5, 20}, Case{12142.86, 20000}})
        EXPECT_DOUBLE_EQ(NiceStep(c.raw), c.step) << c.raw;
}

TEST(ChartAxes, DollarsAreWholeWithThousandsAndTheMinusBeforeTheSign) {
    struct Case {
        double value;
        const char* text;
    };
    for (const Case& c : {Case{0, "$0"}, Case{-0.0, "$0"}, Case{-0.4, "$0"}, Case{95000, "$95,000"},
                          Case{-10000, "-$10,000"}, Case{999.6, "$1,000"},
                          Case{1234567, "$1,234,567"}, Case{100, "$100"}})
        EXPECT_EQ(FormatDollars(c.value), QString::fromLatin1(c.text)) << c.value;
}

TEST(ChartColors, ScenarioColorsAreFixed) {
    const QRgb expected[] = {0xFF0000, 0x0000FF, 0x008000, 0x800080,
                             0x008080, 0x808000, 0xFF00FF, 0x000000};
    for (int s = 1; s <= 8; ++s)
        EXPECT_EQ(ScenarioColor(s).rgb() & 0xFFFFFF, expected[s - 1]) << s;
}

// A chart drawn onto a landscape report page, away from the page's margins.
struct ChartFixture : ::testing::Test {
    ScriptedDialogs dialogs;
    TReportPrinter printer{&dialogs};
    ChartSlots results;
    TSimChart chart;
    double X = 1, Y = 1, W = 9, H = 6;

    void SetUp() override {
        printer.PageOrientation = TPageOrientation::Landscape;
        printer.ActualPreview = true;
        printer.PrinterAvailable = [] { return false; };
        ASSERT_TRUE(printer.Start());
        printer.SetMargins(0, 8.5, 0, 11);
        chart.prn = &printer;
    }
    void Draw(int kind, double w, double h, int scenario = 1) {
        W = w;
        H = h;
        chart.SetData(results.Data());
        chart.ScenarioNo = scenario;
        chart.PrintChart(X, Y, W, H, kind);
    }
    const std::vector<TDrawOp>& Ops() const { return printer.Pages().back().ops; }
    std::vector<const TDrawOp*> OpsOf(TDrawOp::Kind kind) const {
        std::vector<const TDrawOp*> out;
        for (const TDrawOp& op : Ops())
            if (op.kind == kind)
                out.push_back(&op);
        return out;
    }
    const TDrawOp* Text(const QString& text) const {
        for (const TDrawOp* op : OpsOf(TDrawOp::Kind::Text))
            if (op->text == text)
                return op;
        return nullptr;
    }
    QStringList Texts() const {
        QStringList out;
        for (const TDrawOp* op : OpsOf(TDrawOp::Kind::Text))
            out << op->text;
        return out;
    }
    // Tick labels of the horizontal axis: the texts whose top is at y, in drawing order.
    std::vector<const TDrawOp*> TextsAt(double y) const {
        std::vector<const TDrawOp*> out;
        for (const TDrawOp* op : OpsOf(TDrawOp::Kind::Text))
            if (std::abs(op->y1 - y) < 1e-9)
                out.push_back(op);
        return out;
    }
    static double Centre(const TDrawOp* op) { return op->x1 + op->width / 2; }
};

TEST_F(ChartFixture, AxisFromZeroTo95000HasTicksFrom10000To90000AndNoneAtZero) {
    // Kind 2 4.5 inches wide, for curves from 0: a 3.6-inch plot, labels in 7 pt.
    results.Run(1, 0, 95000);
    printer.SetFontInfo({"Arial", 7});
    const double plotWidth = 0.8 * 4.5;
    ASSERT_EQ(int(plotWidth / printer.GetTextWidthInches("$95,000")), 10); // raw step 9,500

    Draw(2, 4.5, 3);
    const double plotLeft = X + 0.18 * W, plotTop = Y + 0.1 * H, plotHeight = 0.78 * H;
    const auto labels = TextsAt(plotTop + 1.025 * plotHeight);
    ASSERT_EQ(labels.size(), 9u);
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(labels[i]->text, FormatDollars(10000.0 * (i + 1)));
        EXPECT_NEAR(Centre(labels[i]), plotLeft + (i + 1) * 10000 / 95000.0 * plotWidth, 1e-9);
    }
    EXPECT_EQ(labels[0]->font.size, 7);
}

// The dollars a tick label names ("-$20,000" is -20000).
double LabelValue(const QString& text) {
    QString digits = text;
    digits.remove(QLatin1Char('$')).remove(QLatin1Char(','));
    return digits.toDouble();
}

// The labels left out where they would run into each other leave the others evenly spaced:
// every tick, or every 2nd, 5th, ... counted from $0. `labels` in the order of their positions.
void ExpectEvenlySpaced(const std::vector<const TDrawOp*>& labels) {
    std::vector<double> values;
    for (const TDrawOp* label : labels)
        if (values.empty() || LabelValue(label->text) != values.back())
            values.push_back(LabelValue(label->text));
    ASSERT_GE(values.size(), 2u);
    const double spacing = values[1] - values[0];
    for (std::size_t i = 2; i < values.size(); ++i)
        EXPECT_DOUBLE_EQ(values[i] - values[i - 1], spacing)
            << values[i - 1] << " to " << values[i];
    for (const double value : values)
        EXPECT_DOUBLE_EQ(std::remainder(value, spacing), 0) << value;
}

TEST_F(ChartFixture, TickLabelsNeitherRunIntoEachOtherNorPastTheChartsRightEdge) {
    // Ranges whose nice step puts labels about one label width apart, and a last tick close to
    // the chart's right edge.
    for (const auto& [low, high] : {std::pair{-77000.0, 131000.0}, std::pair{-310000.0, 590000.0},
                                    std::pair{0.0, 1234567.0}, std::pair{0.0, 171000.0}}) {
        results.Run(1, low, high);
        Draw(1, 9, 6);
        const double plotTop = Y + 0.1 * H, plotHeight = 0.8 * H;
        auto labels = TextsAt(plotTop + 1.025 * plotHeight);
        ASSERT_GE(labels.size(), 3u) << high;
        std::sort(labels.begin(), labels.end(),
                  [](const TDrawOp* a, const TDrawOp* b) { return a->x1 < b->x1; });
        for (std::size_t i = 0; i < labels.size(); ++i) {
            EXPECT_LE(labels[i]->x1 + labels[i]->width, X + W) << labels[i]->text.toStdString();
            // At least a blank between two labels.
            printer.SetFontInfo(labels[i]->font);
            const double blank = printer.GetTextWidthInches(" ");
            if (i > 0 && labels[i]->text != labels[i - 1]->text)
                EXPECT_LE(labels[i - 1]->x1 + labels[i - 1]->width + blank, labels[i]->x1)
                    << labels[i - 1]->text.toStdString() << " runs into "
                    << labels[i]->text.toStdString();
        }
        ExpectEvenlySpaced(labels);
        printer.NewPage();
    }
}

TEST_F(ChartFixture, AxisFromMinus25000To60000DrawsTheZeroTickTwice) {
    results.Run(1, -25000, 60000);
    Draw(2, 3.5, 3);
    const double plotLeft = X + 0.18 * W, plotWidth = 0.8 * W;
    const double plotTop = Y + 0.1 * H, plotHeight = 0.78 * H;
    const auto labels = TextsAt(plotTop + 1.025 * plotHeight);
    QStringList texts;
    for (const TDrawOp* op : labels)
        texts << op->text;
    EXPECT_EQ(texts, (QStringList{"$0", "$20,000", "$40,000", "$0", "-$20,000"}));
    const double zero = plotLeft + 25000 / 85000.0 * plotWidth;
    ASSERT_EQ(labels.size(), 5u);
    EXPECT_NEAR(Centre(labels[0]), zero, 1e-9);
    EXPECT_NEAR(Centre(labels[3]), zero, 1e-9);
    EXPECT_NEAR(Centre(labels[4]), zero - 20000 / 85000.0 * plotWidth, 1e-9);
    // Each tick is a dotted rule from the plot's top to just below it.
    int zeroRules = 0;
    for (const TDrawOp* line : OpsOf(TDrawOp::Kind::Line))
        if (std::abs(line->x1 - zero) < 1e-9 && std::abs(line->y1 - plotTop) < 1e-9) {
            ++zeroRules;
            EXPECT_EQ(line->penStyle, Qt::DotLine);
            EXPECT_NEAR(line->y2, plotTop + 1.02 * plotHeight, 1e-9);
        }
    EXPECT_EQ(zeroRules, 2);
}

TEST_F(ChartFixture, ProbabilityCurvesSpanFromTheLowestToTheHighestBlockMean) {
    // The contribution margin curve lies wholly left of the gross margin curve.
    results.Run(2, 40000, 90000, 10000, 30000);
    Draw(1, 9, 6, 2);
    EXPECT_DOUBLE_EQ(chart.xMin, 10000);
    EXPECT_DOUBLE_EQ(chart.xMax, 90000);

    const double plotLeft = X + 0.13 * W, plotWidth = 0.85 * W;
    const double plotTop = Y + 0.1 * H, plotHeight = 0.8 * H;
    const auto curves = OpsOf(TDrawOp::Kind::Polyline);
    ASSERT_EQ(curves.size(), 2u);
    EXPECT_EQ(curves[0]->penColor, ScenarioColor(1)); // contribution margin in red
    EXPECT_EQ(curves[1]->penColor, ScenarioColor(2)); // gross margin in blue
    for (const TDrawOp* curve : curves) {
        ASSERT_EQ(curve->points.size(), 1000u);
        EXPECT_EQ(curve->penPixels, 8); // on a page
        EXPECT_EQ(curve->penStyle, Qt::SolidLine);
    }
    EXPECT_NEAR(curves[0]->points.front().x(), plotLeft, 1e-9);
    EXPECT_NEAR(curves[0]->points.front().y(), plotTop + plotHeight - 0.001 * plotHeight, 1e-9);
    EXPECT_NEAR(curves[1]->points.back().x(), plotLeft + plotWidth, 1e-9);
    EXPECT_NEAR(curves[1]->points.back().y(), plotTop, 1e-9);

    // Percent labels 0%..100% right-aligned just left of the plot.
    for (int i = 0; i <= 10; ++i) {
        const TDrawOp* label = Text(QString::number(10 * i) + "%");
        ASSERT_NE(label, nullptr) << i;
        EXPECT_NEAR(label->x1 + label->width, plotLeft - 0.01 * plotWidth, 1e-9);
    }
    // The legend in the plot's lower right corner, one line per curve.
    const TDrawOp* cm = Text("Contribution Margin");
    const TDrawOp* gm = Text("Gross Margin");
    ASSERT_TRUE(cm && gm);
    EXPECT_NEAR(cm->x1 + cm->width, plotLeft + plotWidth - 0.01 * plotWidth, 1e-9);
    EXPECT_NEAR(gm->y1, cm->y1 + cm->height, 1e-9);
    EXPECT_NEAR(gm->y1 + gm->height, plotTop + plotHeight - 0.01 * plotHeight, 1e-9);

    const auto frames = OpsOf(TDrawOp::Kind::Box);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0]->penPixels, 4);
    EXPECT_NEAR(frames[0]->x1, plotLeft, 1e-9);
    EXPECT_EQ(frames[1]->penPixels, 8);
    EXPECT_NEAR(frames[1]->x2, X + W, 1e-9);
}

TEST_F(ChartFixture, ScenarioWithoutResultsShowsOnlyTitleAndVerticalLabel) {
    for (int scenario : {1, 0, 9}) { // never run, and results that do not exist
        printer.NewPage();
        Draw(1, 6, 4, scenario);
        EXPECT_EQ(Texts(), (QStringList{"Probability of Margin Levels", "Probability"}))
            << scenario;
        EXPECT_TRUE(OpsOf(TDrawOp::Kind::Box).empty()) << scenario;
        EXPECT_TRUE(OpsOf(TDrawOp::Kind::Line).empty()) << scenario;
    }
}

TEST_F(ChartFixture, GrossMarginCurvesStopAtTheFirstScenarioNeverRun) {
    results.Run(1, 10000, 50000);
    results.Run(3, -90000, 200000); // after the gap: neither drawn nor widening the axis
    Draw(2, 9, 6);
    EXPECT_DOUBLE_EQ(chart.xMin, 10000);
    EXPECT_DOUBLE_EQ(chart.xMax, 50000);
    const auto curves = OpsOf(TDrawOp::Kind::Polyline);
    ASSERT_EQ(curves.size(), 1u);
    EXPECT_EQ(curves[0]->penColor, ScenarioColor(1));
    EXPECT_NE(Text("Scenario 1"), nullptr);
    EXPECT_EQ(Text("Scenario 3"), nullptr);
}

TEST_F(ChartFixture, RiskReturnChartWithoutRunsHasFramesButNoMarker) {
    Draw(3, 9, 6);
    EXPECT_EQ(Texts(), (QStringList{"Risk-Return Tradeoff Chart", "Standard Deviation",
                                    "Expected Value (Mean)"}));
    EXPECT_EQ(OpsOf(TDrawOp::Kind::Box).size(), 2u);
    EXPECT_TRUE(OpsOf(TDrawOp::Kind::Line).empty());
}

TEST_F(ChartFixture, RiskReturnMarkersAreCircledDigitsInTheScenarioColours) {
    results.GMStd[1] = 20000;
    results.GMMean[1] = 60000;
    results.GMStd[2] = 40000;
    results.GMMean[2] = -30000;
    results.GMStd[4] = 10000;
    results.GMMean[4] = 90000; // scenario 3 never run
    Draw(3, 9, 6);
    const double plotLeft = X + 0.18 * W, plotWidth = 0.8 * W;
    const double plotTop = Y + 0.1 * H, plotHeight = 0.78 * H;
    struct Marker {
        int scenario;
        double std, mean;
    };
    // The horizontal range starts at 0, so a marker's distance from the plot's left edge is
    // proportional to its standard deviation; vertically the means keep their spacing.
    const TDrawOp* first = Text(QString(QChar(char16_t(0x2460))));
    ASSERT_NE(first, nullptr);
    const TDrawOp* second = Text(QString(QChar(char16_t(0x2461))));
    ASSERT_NE(second, nullptr);
    const double inchesPerDollarX = (Centre(first) - plotLeft) / 20000;
    const double middleFirst = first->y1 + first->height / 2;
    const double inchesPerDollarY = (second->y1 - first->y1) / 90000;
    for (const Marker& m :
         {Marker{1, 20000, 60000}, Marker{2, 40000, -30000}, Marker{4, 10000, 90000}}) {
        const TDrawOp* marker = Text(QString(QChar(char16_t(0x2460 + m.scenario - 1))));
        ASSERT_NE(marker, nullptr) << m.scenario;
        EXPECT_EQ(marker->font.color, ScenarioColor(m.scenario));
        EXPECT_EQ(marker->font.name, QStringLiteral("Arial Unicode MS"));
        EXPECT_EQ(marker->font.size, 26);
        EXPECT_NEAR(Centre(marker) - plotLeft, m.std * inchesPerDollarX, 1e-9) << m.scenario;
        EXPECT_NEAR(marker->y1 + marker->height / 2 - middleFirst,
                    (60000 - m.mean) * inchesPerDollarY, 1e-9)
            << m.scenario;
        // Whole inside the plot: no marker sits on an edge.
        EXPECT_GT(marker->x1, plotLeft) << m.scenario;
        EXPECT_LT(marker->x1 + marker->width, plotLeft + plotWidth) << m.scenario;
        EXPECT_GT(marker->y1, plotTop) << m.scenario;
        EXPECT_LT(marker->y1 + marker->height, plotTop + plotHeight) << m.scenario;
    }
    EXPECT_EQ(Text(QString(QChar(char16_t(0x2462)))), nullptr);
    // Value labels on both axes; the vertical one has negative values below the zero line.
    EXPECT_NE(Text("-$10,000"), nullptr);
    EXPECT_EQ(printer.Font().color, QColor(Qt::black));
}

// One scenario run: its marker was once drawn on the plot's top right corner, half outside.
// The ranges now reach one grid step past the largest values, ending on a grid line.
TEST_F(ChartFixture, RiskReturnRangesEndOneGridStepPastTheLargestValues) {
    results.GMStd[1] = 12000;
    results.GMMean[1] = 85000;
    for (double width : {9.0, 4.5, 3.0}) {
        printer.NewPage();
        Draw(3, width, width * 2 / 3);
        EXPECT_EQ(chart.xMin, 0) << width;
        EXPECT_EQ(chart.yMin, 0) << width;
        // Whole steps past the values: the extension is a multiple of a nice step.
        for (double extension : {chart.xMax - 12000, chart.yMax - 85000}) {
            EXPECT_GT(extension, 0) << width;
            bool wholeSteps = false;
            for (int k = 1; k <= 10; ++k)
                wholeSteps = wholeSteps || extension / k == NiceStep(extension / k - 1e-9);
            EXPECT_TRUE(wholeSteps) << extension;
        }
        const TDrawOp* marker = Text(QString(QChar(char16_t(0x2460))));
        ASSERT_NE(marker, nullptr) << width;
        const double plotLeft = X + 0.18 * W, plotTop = Y + 0.1 * H;
        EXPECT_LT(marker->x1 + marker->width, plotLeft + 0.8 * W) << width;
        EXPECT_GT(marker->y1, plotTop) << width;
    }
}

// Two plans of about $160,000 spread on the comparison window's narrow left chart: the labels
// that fit stand on every other grid line instead of wherever a gap happened to open.
TEST_F(ChartFixture, RiskReturnLabelsOnANarrowChartStandEvenly) {
    results.GMStd[1] = 151053;
    results.GMMean[1] = 369351;
    results.GMStd[2] = 159269;
    results.GMMean[2] = 369815;
    for (const double width : {3.5, 4.2, 5.0}) {
        SCOPED_TRACE(width);
        Draw(3, width, 4.9);
        const double plotTop = Y + 0.1 * H, plotHeight = 0.78 * H;
        auto labels = TextsAt(plotTop + 1.025 * plotHeight);
        std::sort(labels.begin(), labels.end(),
                  [](const TDrawOp* a, const TDrawOp* b) { return a->x1 < b->x1; });
        ExpectEvenlySpaced(labels);
        ASSERT_FALSE(labels.empty());
        printer.SetFontInfo(labels[0]->font);
        const double blank = printer.GetTextWidthInches(" ");
        for (std::size_t i = 1; i < labels.size(); ++i)
            EXPECT_LE(labels[i - 1]->x1 + labels[i - 1]->width + blank, labels[i]->x1)
                << labels[i - 1]->text.toStdString() << " runs into "
                << labels[i]->text.toStdString();
        printer.NewPage();
    }
}

TEST_F(ChartFixture, FontSizesScaleWithTheChartWidthDownToSevenPoints) {
    results.Run(1, 10000, 50000);
    struct Case {
        double width;
        double title, axis, vertical, ticks;
    };
    for (const Case& c : {Case{9, 20, 18, 14, 12}, Case{4.5, 10, 9, 7, 7}, Case{3, 7, 7, 7, 7}}) {
        printer.NewPage();
        Draw(2, c.width, 4);
        ASSERT_NE(Text("Probability of Gross Margin Levels"), nullptr);
        EXPECT_EQ(Text("Probability of Gross Margin Levels")->font.size, c.title) << c.width;
        EXPECT_EQ(Text("Gross Margin")->font.size, c.axis) << c.width;
        EXPECT_EQ(Text("Probability")->font.size, c.vertical) << c.width;
        EXPECT_EQ(Text("50%")->font.size, c.ticks) << c.width;
    }
}

TEST_F(ChartFixture, VerticalLabelReadsUpwardsCentredOnTheChart) {
    results.Run(1, 10000, 50000);
    for (int kind : {1, 2, 3}) {
        printer.NewPage();
        Draw(kind, 9, 6);
        const char* label = kind == 3 ? "Expected Value (Mean)" : "Probability";
        const TDrawOp* op = Text(label);
        ASSERT_NE(op, nullptr) << kind;
        EXPECT_EQ(op->angle, 90);
        EXPECT_EQ(op->font.name, QStringLiteral("Arial"));
        EXPECT_NEAR(op->x1, X + 0.02 * W, 1e-9);
        EXPECT_NEAR(op->y1, Y + H / 2 + op->width / 2, 1e-9);
        // Every chart leaves the surface upright, with a thin pen.
        EXPECT_EQ(printer.FontAngle(), 0) << kind;
        EXPECT_EQ(printer.PenWidth(), 1) << kind;
        EXPECT_EQ(printer.Font().color, QColor(Qt::black)) << kind;
    }
}

TEST_F(ChartFixture, ChartTooSmallForOneTickLabelDrawsAFewGridLinesNotOnePerDollar) {
    // No "$95,000" label fits the plot, so the axis cannot be divided by label widths; the grid
    // then spans the whole range in a few steps instead of one rule per dollar.
    results.Run(1, -100000, 95000);
    results.GMMean[1] = 300000;
    struct Case {
        int kind;
        double width, height;
    };
    for (const Case& c :
         {Case{1, 0, 0}, Case{2, 0, 6}, Case{1, 0.4, 0.4}, Case{3, 9, 0}, Case{3, 0.4, 0.1}}) {
        printer.NewPage();
        Draw(c.kind, c.width, c.height);
        int gridRules = 0;
        for (const TDrawOp* line : OpsOf(TDrawOp::Kind::Line))
            gridRules += line->penStyle == Qt::DotLine;
        EXPECT_LE(gridRules, 30) << "kind " << c.kind << ", " << c.width << " x " << c.height;
    }
}

TEST_F(ChartFixture, RangeTooWideForADoubleDrawsNoGrid) {
    // Block means at the ends of the double range: their difference is infinite, so no value
    // can be placed on the axis.
    results.Run(1, -1e308, 1e308);
    results.GMMean[1] = 1.5e308;
    results.GMMean[2] = -1.5e308;
    results.GMStd[2] = 1;
    for (int kind : {1, 2, 3}) {
        printer.NewPage();
        Draw(kind, 9, 6);
        EXPECT_TRUE(OpsOf(TDrawOp::Kind::Line).empty()) << kind;
        EXPECT_TRUE(OpsOf(TDrawOp::Kind::Polyline).empty()) << kind;
        EXPECT_EQ(OpsOf(TDrawOp::Kind::Box).size(), kind == 1 ? 0u : 2u) << kind;
    }
}

TEST_F(ChartFixture, LosingPlanHasItsTicksInsideThePlot) {
    // Every gross margin below zero: the zero of the axis lies right of the plot, and the ticks
    // counted down from it are drawn only where they fall inside the plot.
    results.Run(1, -200000, -50000);
    Draw(2, 9, 6);
    const double plotLeft = X + 0.18 * W, plotWidth = 0.8 * W;
    const double plotTop = Y + 0.1 * H, plotHeight = 0.78 * H;
    const auto labels = TextsAt(plotTop + 1.025 * plotHeight);
    ASSERT_FALSE(labels.empty());
    for (const TDrawOp* label : labels)
        EXPECT_TRUE(label->text.startsWith("-$")) << label->text.toStdString();
    for (const TDrawOp* line : OpsOf(TDrawOp::Kind::Line))
        if (line->penStyle == Qt::DotLine)
            EXPECT_LE(line->x1, plotLeft + plotWidth + 1e-9) << line->x1;
}

} // namespace
} // namespace tillwise
