// The status bar: panel widths, the spectrum progress panel at 0, part way and at 100, and the
// clock's text.

#include "app/StatusBar.h"
#include "engine/RiskSimulation.h"

#include <QImage>
#include <gtest/gtest.h>

namespace tillwise {
namespace {

// SpectrumColor packs red in the low byte, green in the next and blue in the third. Unpacking it
// into a QColor lets expected colours be compared with pixels read from the grabbed image.
QColor Spectrum(double f) {
    const std::uint32_t bgr = SpectrumColor(f);
    return QColor(int(bgr & 0xff), int((bgr >> 8) & 0xff), int((bgr >> 16) & 0xff));
}

class StatusBarTest : public ::testing::Test {
protected:
    // At 610 by 20, the fixed panels of 50, 50 and 110 pixels leave 400 pixels for the progress
    // panel, and the tests below rely on that width.
    StatusBarTest() { bar.resize(610, 20); }
    // The bar as painted, one image pixel per device-independent pixel.
    QImage Painted() {
        // The widget is shown so that it paints, but it never appears as a window.
        bar.setAttribute(Qt::WA_DontShowOnScreen);
        bar.show();
        QImage image = bar.grab().toImage();
        // On a high-DPI screen, grab returns more pixels than the widget has. Scaling back to the
        // widget's size makes image coordinates match PanelRect coordinates.
        return image.scaled(bar.size());
    }
    // A pixel of the progress panel's bottom row, x counted from the panel's left edge (the
    // text stands at the top).
    QColor ProgressPixel(const QImage& image, int x) {
        const QRect panel = bar.PanelRect(TStatusBar::kProgressPanel);
        // QRect::bottom() is the last row inside the panel, so with a height of 20 this reads row
        // 18, one row above the panel's edge.
        return image.pixelColor(panel.left() + x, panel.bottom() - 1);
    }
    TStatusBar bar;
};

// At a width of 610 the fixed panels take 50 + 50 + 110 = 210 pixels. At 900 the progress panel
// grows to 690 pixels, and the clock panel starts at 100 + 690 = 790.
TEST_F(StatusBarTest, ProgressPanelTakesWhatTheFixedPanelsLeave) {
    EXPECT_EQ(bar.PanelRect(0), QRect(0, 0, 50, 20));
    EXPECT_EQ(bar.PanelRect(1), QRect(50, 0, 50, 20));
    EXPECT_EQ(bar.PanelRect(2), QRect(100, 0, 400, 20));
    EXPECT_EQ(bar.PanelRect(3), QRect(500, 0, 110, 20));
    bar.resize(900, 20);
    EXPECT_EQ(bar.PanelRect(2).width(), 690);
    EXPECT_EQ(bar.PanelRect(3).left(), 790);
}

TEST_F(StatusBarTest, StartsFullAndWithoutPercentage) {
    EXPECT_EQ(bar.ProgressValue(), 100);
    // The text is read after a paint, so painting at the default value must also leave the panel
    // without a percentage.
    Painted();
    EXPECT_EQ(bar.PanelText(TStatusBar::kProgressPanel), QString());
}

TEST_F(StatusBarTest, AtZeroThePanelIsWhiteAndSaysZeroPercent) {
    bar.SetProgressValue(0);
    const QImage image = Painted();
    EXPECT_EQ(bar.PanelText(TStatusBar::kProgressPanel), QStringLiteral("0 %"));
    // The three x values are the panel's first column, a middle column and the last column of its
    // 400.
    for (int x : {0, 150, 399})
        EXPECT_EQ(ProgressPixel(image, x), QColor(Qt::white)) << "x " << x;
}

TEST_F(StatusBarTest, AtHundredTheBarIsAFullSpectrumAndTheTextStays) {
    bar.SetPanelText(TStatusBar::kProgressPanel, "Time: 12 ms");
    bar.SetProgressValue(100);
    const QImage image = Painted();
    EXPECT_EQ(bar.PanelText(TStatusBar::kProgressPanel), QStringLiteral("Time: 12 ms"));
    const int w = bar.PanelRect(TStatusBar::kProgressPanel).width();
    for (int x : {0, w / 3, w / 2, w - 1})
        EXPECT_EQ(ProgressPixel(image, x), Spectrum(1.0 - double(x) / w)) << "x " << x;
    // Red on the left, violet on the right.
    EXPECT_GT(ProgressPixel(image, 0).red(), ProgressPixel(image, 0).blue());
    EXPECT_GT(ProgressPixel(image, w - 1).blue(), ProgressPixel(image, w - 1).green());
}

TEST_F(StatusBarTest, PartWayPaintsItsShareAndWritesThePercentage) {
    bar.SetProgressValue(25);
    const QImage image = Painted();
    EXPECT_EQ(bar.PanelText(TStatusBar::kProgressPanel), QStringLiteral("25 %"));
    // 25 % of 400 is 100 columns, so 0 to 99 are painted. Column 99 shows Spectrum(1 − 99/400) =
    // Spectrum(0.7525), and column 100 lies past the filled share.
    EXPECT_EQ(ProgressPixel(image, 99), Spectrum(1.0 - 99.0 / 400));
    EXPECT_NE(ProgressPixel(image, 100), Spectrum(1.0 - 100.0 / 400));
}

TEST_F(StatusBarTest, ClockShowsMonthDayAndTwentyFourHourTime) {
    struct Case {
        QDateTime when;
        const char* shown;
    };
    const Case cases[] = {
        {QDateTime(QDate(2020, 3, 5), QTime(9, 7, 3)), " Mar 5, 09:07:03"},
        {QDateTime(QDate(2026, 12, 12), QTime(23, 59, 59)), " Dec 12, 23:59:59"},
        {QDateTime(QDate(2021, 1, 31), QTime(0, 0, 0)), " Jan 31, 00:00:00"},
    };
    for (const Case& c : cases) {
        // The clock source is replaced for this case only. The lambda is called within this
        // iteration's ClockTick, while c still refers to the current case.
        bar.SetNow([&c] { return c.when; });
        bar.ClockTick();
        // Each expected text starts with a space, does not pad the day, and zero-pads a 24-hour
        // time.
        EXPECT_EQ(bar.PanelText(TStatusBar::kClockPanel), QString::fromLatin1(c.shown));
    }
}

} // namespace
} // namespace tillwise
