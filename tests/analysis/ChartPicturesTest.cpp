/*
 * Checks that charts paint each scenario's curves only inside the plot in that scenario's colour,
 * that PNG export gives the asked pixel size and resolution, and that the PDF has one page per
 * scenario with results plus two comparison pages. ChartSlots fills the scenario slots with
 * straight quantile lines through Run, and Data() then hands them to the renderers. Both exports
 * must return false when the target directory does not exist.
 */
#include "analysis/ChartPictures.h"

#include "analysis/ChartSlots.h"
#include "report/PdfPages.h"

#include <QImage>
#include <QRect>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tillwise {
namespace {

using test_support::ChartSlots;

// Pixels of exactly the given colour inside and outside a rectangle.
std::pair<int, int> CountColor(const QImage& image, const QRect& inside, QRgb color) {
    int in = 0, out = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) == (color & 0xFFFFFF))
                (inside.contains(x, y) ? in : out)++;
    return {in, out};
}

TEST(ChartPictures, CurvesArePaintedInsideThePlotInTheScenarioColours) {
    ChartSlots results;
    results.Run(1, -20000, 80000);
    results.Run(2, 0, 150000);
    const QImage image = RenderChartImage(results.Data(), 2, 1, 9, 6, 100);
    // 9 by 6 at 100 per unit gives 900 by 600 pixels.
    ASSERT_EQ(image.size(), QSize(900, 600));
    // Kind 2's plot area: 0.18 W from the left, 0.1 H from the top, 0.8 W by 0.78 H.
    const QRect plot(162, 60, 720, 468);
    for (int s : {1, 2}) {
        // One pixel of slack on each side lets curves drawn on the plot border count as inside.
        const auto [in, out] =
            CountColor(image, plot.adjusted(-1, -1, 1, 1), ScenarioColor(s).rgb());
        EXPECT_GT(in, 400) << s; // a curve crosses the plot (and a legend line)
        EXPECT_EQ(out, 0) << s;
    }
    // Scenario 3 was never run, so its colour must not appear.
    EXPECT_EQ(CountColor(image, plot, ScenarioColor(3).rgb()).first, 0);
}

TEST(ChartPictures, PngHasTheAskedSizeAndResolution) {
    QTemporaryDir dir;
    ChartSlots results;
    results.Run(1, 10000, 60000, 30000, 90000);
    const QString path = dir.filePath("kind1.png");
    ASSERT_TRUE(SaveChartPng(results.Data(), 1, 1, 9, 6, 100, path));
    const QImage png(path);
    EXPECT_EQ(png.size(), QSize(900, 600));
    // Dots per metre times 0.0254 gives dots per inch; the 0.5 tolerance covers the whole-number
    // per-metre value.
    EXPECT_NEAR(png.dotsPerMeterX() * 0.0254, 100, 0.5);
    EXPECT_FALSE(SaveChartPng(results.Data(), 1, 1, 9, 6, 100, dir.filePath("no/such/dir/a.png")));
}

TEST(ChartPictures, PdfHasOneProbabilityPagePerScenarioRunAndBothComparisons) {
    QTemporaryDir dir;
    ChartSlots results;
    results.Run(1, 10000, 60000);
    results.Run(2, 5000, 90000);
    results.Run(4, -5000, 40000);
    EXPECT_EQ(ScenariosWithResults(results.Data()), (std::vector<int>{1, 2, 4}));
    const QString path = dir.filePath("charts.pdf");
    std::string error;
    ASSERT_TRUE(SaveChartsPdf(results.Data(), path, &error)) << error;
    // Three scenarios with results plus two comparison pages make 5.
    EXPECT_EQ(test_support::PdfPageCount(path), 5);

    EXPECT_FALSE(SaveChartsPdf(results.Data(), dir.filePath("missing/charts.pdf"), &error));
    EXPECT_EQ(error, "Error showing/printing final report.");
}

} // namespace
} // namespace tillwise
