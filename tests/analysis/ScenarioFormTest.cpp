// The enterprise summary's rows and cells, and the analysis window that shows them.

#include "analysis/ScenarioForm.h"
#include "analysis/EnterpriseSummary.h"

#include "engine/RiskSimulation.h"
#include "report/ReportPrinter.h"
#include "testsupport/ScriptedDialogs.h"

#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace tillwise {
namespace {

// A run of 350 acres with negative margins, a CV of 0 and a break-even chance of 12.34 %.
SummaryItems RunOf350Acres() {
    SummaryItems items{};
    for (int k = 1; k <= 28; ++k)
        items[static_cast<std::size_t>(k)] = 1000.0 * k;
    items[23] = -1249.5;
    items[24] = -1250;
    items[26] = 0;
    items[27] = 0;
    items[28] = 12.34;
    items[31] = 350;
    return items;
}

TEST(EnterpriseSummary, RowsReadTheirItemsSkippingItem19) {
    EXPECT_EQ(SummaryRow(1).item, 1);
    EXPECT_EQ(SummaryRow(18).item, 18);
    EXPECT_EQ(SummaryRow(19).item, 20);
    EXPECT_STREQ(SummaryRow(19).number, "4.");
    EXPECT_EQ(SummaryRow(27).item, 28);
    EXPECT_STREQ(SummaryRow(17).tag, "(C)");
    EXPECT_STREQ(SummaryRow(15).label, "Unpaid Labour");
    EXPECT_STREQ(SummaryRow(27).label, "Probability of NOT reaching breakeven (Gr.Margin)");
    EXPECT_THROW(SummaryRow(28), std::out_of_range);
}

TEST(EnterpriseSummary, CellsShowTotalsPerAcreAndPercentages) {
    const SummaryItems items = RunOf350Acres();
    struct Case {
        int row;
        const char* total;
        const char* perAcre;
    };
    for (const Case& c : {Case{1, "1,000", "2.86"}, Case{19, "20,000", "57.14"},
                          Case{22, "-1,250", "-3.57"}, // -1249.5: half away from zero
                          Case{23, "-1,250", "-3.57"}, Case{25, "", "0.0%"}, Case{26, "", "0.0%"},
                          Case{27, "", "12.3%"}}) {
        const TSummaryCells cells = SummaryCells(items, c.row);
        EXPECT_EQ(cells.total, c.total) << c.row;
        EXPECT_EQ(cells.perAcre, c.perAcre) << c.row;
    }
    SummaryItems neverRun = items;
    neverRun[31] = 0;
    for (int row = 1; row <= kSummaryRowCount; ++row) {
        EXPECT_EQ(SummaryCells(neverRun, row).total, "") << row;
        EXPECT_EQ(SummaryCells(neverRun, row).perAcre, "") << row;
    }
}

struct ScenarioFormFixture : ::testing::Test {
    SteadyClock clock;
    TRandom random{1};
    TRiskSimulation engine{8, clock, random};
    ScenarioSummaries summaries;
    ScriptedDialogs dialogs;
    TScenarioForm form{dialogs, engine, summaries};

    void SetUp() override {
        summaries.ScenarioSummary[2] = RunOf350Acres();
        for (int k = 1; k <= 1000; ++k) {
            engine.CM[2][k] = 10.0 * k;
            engine.GM[2][k] = 8.0 * k - 900;
        }
        form.SetDescription(2, "Wheat and peas");
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    }
    QString Cell(int row, int column) { return form.StringGrid1->item(row, column)->text(); }
    bool ChartHasColour(const QColor& colour) {
        const QImage& picture = form.ImageChart1->Picture();
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                if (QColor(picture.pixel(x, y)) == colour)
                    return true;
        return false;
    }
};

TEST_F(ScenarioFormFixture, SelectingAScenarioShowsItsSummaryDescriptionAndCurves) {
    form.SelectScenario(2);
    EXPECT_EQ(form.Scenario(), 2);
    EXPECT_EQ(Cell(0, 1), "Total $");
    EXPECT_EQ(Cell(0, 2), "$/Acre");
    EXPECT_EQ(Cell(1, 1), "1,000");
    EXPECT_EQ(Cell(23, 2), "-3.57");
    EXPECT_EQ(Cell(27, 2), "12.3%");
    EXPECT_EQ(form.Memo1->toPlainText(), "Wheat and peas");
    EXPECT_TRUE(ChartHasColour(ScenarioColor(1))); // the contribution margin curve, red
    EXPECT_TRUE(ChartHasColour(ScenarioColor(2))); // the gross margin curve, blue
    // Below the chart, its gross margin curve (-892 .. 7,100 by 8) in two plain sentences.
    EXPECT_EQ(form.LabelChances->text().toStdString(),
              "In about 11 of 100 years like these, this plan does not cover its cash costs.\n"
              "In a 1-in-10 bad year this plan loses more than $100.");

    // The drop-down: a scenario never run empties every value cell and its chart has no curve.
    form.ComboBoxScenario->setCurrentIndex(4);
    EXPECT_EQ(form.Scenario(), 5);
    for (int row = 1; row <= 27; ++row) {
        EXPECT_EQ(Cell(row, 1), "") << row;
        EXPECT_EQ(Cell(row, 2), "") << row;
    }
    EXPECT_EQ(form.Memo1->toPlainText(), "");
    EXPECT_FALSE(ChartHasColour(ScenarioColor(1)));
    EXPECT_EQ(form.LabelChances->text().toStdString(), kChancesNotRunText);
}

// The user sizes a column by dragging its right border in the top row, and a row by dragging
// its bottom border in the label column; elsewhere the mouse only clicks.
// Scenario 2's run kept two fields' samples: its margin moves with field 1's yield and ten
// times as much with field 2's price; field 1's price and field 2's yield never vary. The
// window ranks them only while it is shown.
TEST_F(ScenarioFormFixture, TheTornadoChartRanksTheDriversOfTheScenarioShown) {
    constexpr int n = 200;
    std::vector<double> yield1(n), price2(n), fixed(n, 5.0), margin(n);
    for (int i = 0; i < n; ++i) {
        yield1[std::size_t(i)] = (i * 37) % n;
        price2[std::size_t(i)] = (i * 91) % n;
        margin[std::size_t(i)] = yield1[std::size_t(i)] + 10 * price2[std::size_t(i)];
    }
    summaries.Risk[2] = ScenarioRisk({yield1.data(), fixed.data()}, {fixed.data(), price2.data()},
                                     margin.data(), n);
    form.SetFieldLabels(2, {"Field #1 wheat_hrs", "Field #2 peas_field"});

    TScenarioForm hidden{dialogs, engine, summaries};
    hidden.SetFieldLabels(2, {"Field #1 wheat_hrs", "Field #2 peas_field"});
    hidden.SelectScenario(2);
    EXPECT_TRUE(hidden.DriverBarsShown().empty());

    form.SelectScenario(2);
    const std::vector<TDriverBar>& bars = form.DriverBarsShown();
    ASSERT_EQ(bars.size(), 4u);
    EXPECT_EQ(bars[0].label.toStdString(), "Field #2 peas_field price");
    EXPECT_EQ(bars[1].label.toStdString(), "Field #1 wheat_hrs yield");
    EXPECT_GT(bars[0].rankCorrelation, bars[1].rankCorrelation);
    EXPECT_GT(bars[1].rankCorrelation, 0);
    EXPECT_NEAR(bars[0].share + bars[1].share, 1, 1e-6); // the margin is linear in the two
    EXPECT_EQ(bars[2].rankCorrelation, 0);
    EXPECT_EQ(bars[3].rankCorrelation, 0);
    bool green = false;
    const QImage& picture = form.ImageDrivers->Picture();
    for (int y = 0; y < picture.height() && !green; ++y)
        for (int x = 0; x < picture.width() && !green; ++x)
            green = QColor(picture.pixel(x, y)) == QColor(0x00, 0x80, 0x00);
    EXPECT_TRUE(green); // both bars rise with the margin

    // The print gives them a page of their own.
    std::vector<QStringList> pages;
    form.PreviewPresenter = [&](TReportPrinter& printer) {
        for (const TReportPage& page : printer.Pages()) {
            pages.emplace_back();
            for (const TDrawOp& op : page.ops)
                if (op.kind == TDrawOp::Kind::Text)
                    pages.back() << op.text;
        }
    };
    QTest::mouseClick(form.BitBtnPrint, Qt::LeftButton);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_TRUE(pages[1].contains("What Drives the Risk of Scenario #2"));
    EXPECT_TRUE(pages[1].contains("Field #2 peas_field price"));
    EXPECT_FALSE(pages[0].contains("Field #2 peas_field price"));

    // A scenario never run has no drivers and says so, on the page too.
    form.ComboBoxScenario->setCurrentIndex(4);
    EXPECT_TRUE(form.DriverBarsShown().empty());
    pages.clear();
    QTest::mouseClick(form.BitBtnPrint, Qt::LeftButton);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_TRUE(pages[1].join(' ').contains("Not run yet"));
}

TEST_F(ScenarioFormFixture, ColumnsAndRowsAreSizedByDraggingTheirBorders) {
    QTableWidget& grid = *form.StringGrid1;
    QWidget* viewport = grid.viewport();
    auto drag = [&](QPoint from, QPoint by) {
        QTest::mousePress(viewport, Qt::LeftButton, {}, from);
        QTest::mouseMove(viewport, from + by);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, from + by);
    };
    auto cell = [&](int row, int column) { return grid.visualItemRect(grid.item(row, column)); };
    const int width = grid.columnWidth(1), height = grid.rowHeight(5), other = grid.rowHeight(6);
    drag({cell(0, 1).right() + 1, cell(0, 1).center().y()}, {30, 4});
    EXPECT_EQ(grid.columnWidth(1), width + 30);
    drag({cell(5, 0).center().x(), cell(5, 0).bottom() + 1}, {7, 10});
    EXPECT_EQ(grid.rowHeight(5), height + 10);
    EXPECT_EQ(grid.rowHeight(6), other);
    // A border inside the body is no handle: dragging there changes no size.
    drag({cell(8, 1).right() + 1, cell(8, 1).center().y()}, {40, 0});
    drag({cell(8, 2).center().x(), cell(8, 2).bottom() + 1}, {0, 20});
    EXPECT_EQ(grid.columnWidth(1), width + 30);
    EXPECT_EQ(grid.rowHeight(8), other);
}

// "Print" previews the scenario print of the selected scenario, stamped with its run.
TEST_F(ScenarioFormFixture, PrintPreviewsTheSelectedScenario) {
    form.SelectScenario(2);
    form.RunStampOf = [](int scenario) { return TRunStamp{5000, 900u + unsigned(scenario)}; };
    QStringList texts;
    form.PreviewPresenter = [&](TReportPrinter& printer) {
        for (const TDrawOp& op : printer.Pages().at(0).ops)
            if (op.kind == TDrawOp::Kind::Text)
                texts << op.text;
    };
    QTest::mouseClick(form.BitBtnPrint, Qt::LeftButton);
    EXPECT_TRUE(dialogs.requests.empty());
    EXPECT_TRUE(texts.contains("Scenario #2: Wheat and peas"));
    EXPECT_TRUE(texts.contains("-1,250 ")); // item 24, the expected gross margin
    EXPECT_TRUE(texts.contains("Scenario 2: 5,000 iterations, seed 902; reference data " +
                               ReferenceDataEdition()));
}

TEST_F(ScenarioFormFixture, RowsShareTheGridsHeightAndADescriptionEditShowsAtOnce) {
    form.resize(1100, 700);
    QApplication::processEvents();
    // The rows fill the grid: less than a pixel per row is left below the last one.
    const int left = form.StringGrid1->viewport()->height() - 28 * form.StringGrid1->rowHeight(5);
    EXPECT_GE(left, 0);
    EXPECT_LT(left, 28);
    form.SelectScenario(2);
    form.SetDescription(2, "Wheat, peas and canola");
    EXPECT_EQ(form.Memo1->toPlainText(), "Wheat, peas and canola");
    form.SetDescription(3, "Not shown");
    EXPECT_EQ(form.Memo1->toPlainText(), "Wheat, peas and canola");
}

} // namespace
} // namespace tillwise
