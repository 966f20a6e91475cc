// The printed reports on recorded page operations: where their texts stand, in which font, and
// what a scenario never run or a field without a value prints.

#include "analysis/AnalysisReports.h"
#include "analysis/InputSummaryReport.h"

#include "analysis/ChartSlots.h"
#include "data/RiskTables.h"
#include "data/Table.h"
#include "report/ReportPrinter.h"
#include "testsupport/ScriptedDialogs.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <cmath>

namespace tillwise {
namespace {

using test_support::ChartSlots;

// A started landscape printer whose preview records nothing.
struct ReportFixture : ::testing::Test {
    // Declared before the printer, which is built with this object's address, so the member order
    // must stay as it is.
    ScriptedDialogs dialogs;
    TReportPrinter printer{&dialogs};

    // The stubs keep Start from depending on an installed printer and make the preview a no-op, so
    // each test composes onto a started printer and then reads back the recorded pages; Start must
    // succeed or the test stops here.
    void SetUp() override {
        printer.PageOrientation = TPageOrientation::Landscape;
        printer.ActualPreview = true;
        printer.PrinterAvailable = [] { return false; };
        printer.PreviewPresenter = [](TReportPrinter&) {};
        ASSERT_TRUE(printer.Start());
    }
    // Draw operations recorded on one page; the page index is zero-based.
    const std::vector<TDrawOp>& Ops(std::size_t page = 0) const {
        return printer.Pages().at(page).ops;
    }
    // Pointers into the page's operation list: they stay valid only while that list is not
    // changed.
    std::vector<const TDrawOp*> Texts(std::size_t page = 0) const {
        std::vector<const TDrawOp*> out;
        for (const TDrawOp& op : Ops(page))
            if (op.kind == TDrawOp::Kind::Text)
                out.push_back(&op);
        return out;
    }
    // First text operation whose text matches exactly, or nullptr; trailing blanks count, so
    // report cells are looked up as "Acres " rather than "Acres".
    const TDrawOp* Text(const QString& text, std::size_t page = 0) const {
        for (const TDrawOp* op : Texts(page))
            if (op->text == text)
                return op;
        return nullptr;
    }
    // The text whose right edge is at x and whose top is at y.
    const TDrawOp* TextEndingAt(double x, double y, std::size_t page = 0) const {
        // Right-aligned cells are found by their right edge (x1 + width) and top, within 1e-6
        // inch; the first match wins.
        for (const TDrawOp* op : Texts(page))
            if (std::abs(op->x1 + op->width - x) < 1e-6 && std::abs(op->y1 - y) < 1e-6)
                return op;
        return nullptr;
    }
    // The text ending at (x, y), or "<none>".
    QString TextAt(double x, double y, std::size_t page = 0) const {
        const TDrawOp* op = TextEndingAt(x, y, page);
        return op ? op->text : QStringLiteral("<none>");
    }
    bool HasLine(double x1, double y1, double x2, double y2, std::size_t page = 0) const {
        // Only a line drawn from (x1, y1) to (x2, y2) matches; the same line recorded in the other
        // direction would not.
        for (const TDrawOp& op : Ops(page))
            if (op.kind == TDrawOp::Kind::Line && std::abs(op.x1 - x1) < 1e-6 &&
                std::abs(op.y1 - y1) < 1e-6 && std::abs(op.x2 - x2) < 1e-6 &&
                std::abs(op.y2 - y2) < 1e-6)
                return true;
        return false;
    }
};

// ------------------------------------------------------------------------ input summary

struct InputSummaryFixture : ReportFixture {
    // Lookup tables with the built-in field layouts; the record's codes are resolved through them
    // into the printed names.
    TTable crops{"cdsCrops", BuiltInTableFields("cdsCrops")};
    TTable landUses{"cdsSFI", BuiltInTableFields("cdsSFI")};
    TTable levels{"cdsCLevel", BuiltInTableFields("cdsCLevel")};
    TTable record{"field", FieldRecordFields()};

    // The lookups hold crop codes 1 and 3, land use 1 and coverage level 3; tests use exactly
    // these codes.
    InputSummaryFixture() {
        auto add = [](TTable& t, int code, const char* field, const char* text) {
            t.Append();
            t.FieldByName("Code").SetInteger(code);
            t.FieldByName(field).SetString(text);
            t.Post();
        };
        add(crops, 1, "CropName", "wheat_hrs");
        add(crops, 3, "CropName", "barley_malt");
        add(landUses, 1, "Description", "Stubble");
        add(levels, 3, "Description", "70%");
        // Starts the single record row that Set and FieldByName write into; it is never posted,
        // and each test fills it anew.
        record.Append();
    }
    void Set(const char* field, double value) { record.FieldByName(field).SetFloat(value); }
    TInputSummaryColumn Column(int position) {
        // Column is rebuilt from the record on each call, so values set after an earlier call show
        // only in a new column.
        return InputSummaryColumn(record, position, {crops, landUses, levels});
    }
    // Top of summary row `row` in inches: row 4 is at 1.15 + 0.552 = 1.702, row 48 at 7.774.
    static double RowY(int row) { return 1.15 + 0.138 * row; }
    // Right edge of data column k (zero-based); the labels end at 2.08, so column 0 ends at 3.1425
    // and column 7 at 10.58.
    static double Right(int k) { return 2.08 + 1.0625 * (k + 1); }
};

TEST_F(InputSummaryFixture, NineFieldsPrintTwoPagesEachWithItsHeadingFrameAndLabels) {
    record.FieldByName("Crop").SetInteger(1);
    record.FieldByName("SFI").SetInteger(1);
    Set("Acres", 1250);
    std::vector<TInputSummaryColumn> columns;
    // Positions 1 to 9 become "Field #1" .. "Field #9": eight fit on the first page, the ninth
    // starts the second.
    for (int position = 1; position <= 9; ++position)
        columns.push_back(Column(position));
    TInputSummaryHeader header;
    header.scenario = 4;
    header.description = "Dry years";
    header.soilType = "Dark Brown";
    header.today = "Mar 12, 2020";
    ComposeInputSummary(printer, header, columns);

    // Nine columns at eight per page give exactly two pages, each repeating the heading, frame and
    // labels checked below.
    ASSERT_EQ(printer.Pages().size(), 2u);
    for (std::size_t page = 0; page < 2; ++page) {
        SCOPED_TRACE(page);
        const TDrawOp* title = Text("Summary of Input Data", page);
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->font.name, "Times New Roman");
        EXPECT_EQ(title->font.size, 20);
        EXPECT_NE(Text("Scenario # 4: Dry years", page), nullptr);
        // The soil type is right-aligned at 10.5 inches on the heading line.
        EXPECT_NE(TextEndingAt(10.5, 1.1, page), nullptr);
        EXPECT_EQ(TextAt(10.5, 1.1, page), "Soil Type: Dark Brown");
        EXPECT_EQ(TextAt(10.5, 8.0, page), "Tillwise$ 2020 Mar 12, 2020");
        const TDrawOp* label = TextEndingAt(2.08, RowY(4), page);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text, "Acres ");
        EXPECT_EQ(label->font.size, 7);
        EXPECT_EQ(TextAt(2.08, RowY(48), page), "Standard Deviation of GM ");
        // Row 48 is shaded grey across the label as well as the values.
        EXPECT_EQ(TextEndingAt(2.08, RowY(48), page)->background, QColor(0xC0, 0xC0, 0xC0));
    }
    EXPECT_EQ(TextAt(Right(7), RowY(1), 0), "Field #8 ");
    EXPECT_EQ(TextAt(Right(0), RowY(1), 1), "Field #9 ");
    // Numbers carry thousands separators and the trailing blank every cell has.
    EXPECT_EQ(TextAt(Right(0), RowY(4), 1), "1,250 ");
    EXPECT_EQ(TextAt(Right(0), RowY(5), 1), "wheat_hrs ");
    // The second page has one column: a rule at its right edge and none further right.
    EXPECT_TRUE(HasLine(Right(0), RowY(1) - 0.02, Right(0), RowY(49) - 0.02, 1));
    // Both checks together show the one-column page draws nothing past its only column.
    EXPECT_FALSE(HasLine(Right(1), RowY(1) - 0.02, Right(1), RowY(49) - 0.02, 1));
    EXPECT_EQ(TextEndingAt(Right(1), RowY(1), 1), nullptr);
}

TEST_F(InputSummaryFixture, MaltBarleyPrintsItsShareAndTwoPricesPerPriceRow) {
    record.FieldByName("Crop").SetInteger(3);
    // Crop code 3 resolves to "barley_malt", and the malt share is appended as "(60%)".
    Set("MaltBarley", 60);
    Set("PriceLow", 4), Set("PriceHigh", 6), Set("PriceMost", 5.5);
    Set("PriceLow2", 2.5), Set("PriceHigh2", 3.5), Set("PriceMost2", 3.0);
    ComposeInputSummary(printer, {}, {Column(1)});
    EXPECT_EQ(TextAt(Right(0), RowY(5)), "barley_malt (60%) ");
    // Each price row prints the malt value half an inch left of the feed value; the fourth row is
    // the mean of the other three: (4 + 6 + 5.5) / 3 = 5.17 and (2.5 + 3.5 + 3) / 3 = 3.00.
    const char* malt[] = {"4.00 ", "6.00 ", "5.50 ", "5.17 "};
    const char* feed[] = {"2.50 ", "3.50 ", "3.00 ", "3.00 "};
    for (int row = 12; row <= 15; ++row) {
        ASSERT_NE(TextEndingAt(Right(0) - 0.5, RowY(row)), nullptr) << row;
        EXPECT_EQ(TextAt(Right(0) - 0.5, RowY(row)), malt[row - 12]) << row;
        EXPECT_EQ(TextAt(Right(0), RowY(row)), feed[row - 12]) << row;
    }
}

TEST_F(InputSummaryFixture, ZerosOfFixedCostsAndResultsAreBlankWhileVariableCostsShowThem) {
    record.FieldByName("Crop").SetInteger(1);
    Set("B2", 0);
    Set("C1", 0);
    Set("C6", 12.5);
    Set("CM", 0);
    Set("GM", -3.456);
    record.FieldByName("Insurance").SetBoolean(false);
    // Taken before the insurance is switched on below, so it keeps the uninsured cells.
    const TInputSummaryColumn c = Column(1);
    struct Case {
        int row;
        const char* text;
    };
    // Cells are indexed by summary row: zeros print "0.00" in some rows and a single blank in
    // others, -3.456 rounds to "-3.46", an uninsured field prints "No" twice and leaves rows 18
    // and 19 empty, and row 4 (acres, never set) is the empty string, not a blank.
    for (const Case& k : {Case{22, "0.00"}, Case{21, "0.00"}, Case{37, " "}, Case{42, "12.50"},
                          Case{45, " "}, Case{47, "-3.46"}, Case{16, "No"}, Case{17, "No"},
                          Case{18, ""}, Case{19, ""}, Case{4, ""}})
        EXPECT_EQ(c.cells[std::size_t(k.row)], k.text) << k.row;
    // An insured field names its coverage level and base coverage.
    record.FieldByName("Insurance").SetBoolean(true);
    // Level code 3 resolves through the levels table to its description "70%".
    record.FieldByName("CoverageLevel").SetInteger(3);
    Set("CoverageAdjustment", 31.25);
    EXPECT_EQ(Column(1).cells[18], "70%");
    EXPECT_EQ(Column(1).cells[19], "31.25");
}

TEST_F(InputSummaryFixture, ALongDescriptionPrintsItsFirstTwoLinesOfAnInch) {
    record.FieldByName("Description")
        .SetString("North quarter by the creek, low spot floods in wet springs");
    // The description wraps into lines of about an inch, and only rows 2 and 3 receive them.
    ComposeInputSummary(printer, {}, {Column(1)});
    const TDrawOp* first = TextEndingAt(Right(0), RowY(2));
    const TDrawOp* second = TextEndingAt(Right(0), RowY(3));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_LE(first->width, 1.0 + 0.05); // a line of at most an inch, plus its trailing blank
    // The two lines joined and simplified must start the original text, which shows the wrap keeps
    // the words in order.
    EXPECT_TRUE(QString("North quarter by the creek, low spot floods in wet springs")
                    .startsWith((first->text + second->text).simplified().left(20)));
    EXPECT_EQ(TextEndingAt(Right(0), RowY(4)), nullptr); // no third line
}

TEST_F(InputSummaryFixture, LabelsComeFromTheInputRowsAndTheReportsOwnTexts) {
    struct Case {
        int row;
        const char* label;
    };
    // Row 3 has no label, being the description's second line; some labels, such as "Cash Rent ",
    // keep a trailing blank.
    for (const Case& c :
         {Case{1, "Field No."}, Case{8, "Worst Possible Yield/Acre"},
          Case{11, "Expected Yield/Acre"}, Case{14, "Most Likely Price"},
          Case{19, "Individual Base Coverage"}, Case{20, "Variable Cost"},
          Case{34, "Unpaid Labour"}, Case{35, "Total Variable Costs"}, Case{36, "Cash Overheads"},
          Case{37, "Cash Rent "}, Case{44, "Fixed Cash Costs"},
          Case{45, "Contribution Margin (CM)"}, Case{3, ""}})
        EXPECT_EQ(InputSummaryLabel(c.row), c.label) << c.row;
}

// ------------------------------------------------------------------------ analysis reports

struct AnalysisReportFixture : ReportFixture {
    ScenarioSummaries summaries;
    TComparisonGrid grid;
    ChartSlots results;
    // Holds pointers to the three members above, so those must outlive every composition that
    // reads it.
    TAnalysisReportData data;

    AnalysisReportFixture() {
        data.summaries = &summaries;
        data.grid = &grid;
        data.charts = results.Data();
        data.today = "Mar 12, 2020";
        data.referenceEdition = "2020.test";
    }
    // Scenario s run on `acres` acres: item k worth 100 k, break-even chance `chance`.
    void RunScenario(int s, double acres, double chance) {
        // Summary items are indexed from 1: items 1..27 are the printed amounts, 28 the break-even
        // chance and 31 the acres that per-acre values divide by.
        auto& items = summaries.ScenarioSummary[std::size_t(s)];
        for (int k = 1; k <= 27; ++k)
            items[std::size_t(k)] = 100.0 * k;
        items[28] = chance;
        items[31] = acres;
        // Scenario s's kept curve runs from -5,000 s to 40,000 s, which the plain-word chance
        // sentences are derived from.
        results.Run(s, -5000.0 * s, 40000.0 * s);
        // Each stamp holds the iterations and seed, so scenario 1 prints "10,000 iterations, seed
        // 1001".
        data.stamps[std::size_t(s)] = {10000, 1000u + s};
    }
    static double SummaryY(double top, int row) {
        // A blank line is inserted before rows 2, 17 and 22: row 27 with top 2.22 lies at 2.22 +
        // 0.18 × 30 = 7.62.
        const int blanks = (row >= 2) + (row >= 17) + (row >= 22);
        return top + 0.18 * (row + blanks);
    }
};

TEST_F(AnalysisReportFixture, SummaryReportFillsTheScenariosRunAndRulesTheOthers) {
    RunScenario(1, 100, 12.34);
    RunScenario(2, 200, 0.3); // below 0.5: the percent sign alone
    RunScenario(5, 400, 0);
    data.descriptions[1] = "A second plan whose description is long enough to wrap more";
    ComposeSummaryReport(printer, data);
    // Top of the summary table on this report.
    const double top = 2.22;
    for (int s = 1; s <= 8; ++s) {
        SCOPED_TRACE(s);
        const bool run = s == 1 || s == 2 || s == 5;
        // Each scenario has a pair of half-inch columns, total then per acre: scenario 1's end at
        // 3.0 and 3.5, scenario 2's at 4.0 and 4.5.
        const TDrawOp* total = TextEndingAt(s + 2.0, SummaryY(top, 1));
        const TDrawOp* perAcre = TextEndingAt(s + 2.5, SummaryY(top, 1));
        EXPECT_EQ(total != nullptr, run);
        if (run) {
            EXPECT_EQ(total->text, "100 ");
            EXPECT_EQ(perAcre->font.size, 7);
        }
        // Rules over the pair's percentage rows, run or not.
        EXPECT_TRUE(HasLine(s + 2.0, SummaryY(top, 25) - 0.03, s + 2.5, SummaryY(top, 25) - 0.03));
        EXPECT_NE(Text(QStringLiteral("Scenario # %1").arg(s)), nullptr);
    }
    // The summary report rounds chances to whole percents: 12.34 prints as "12% ".
    EXPECT_EQ(TextAt(3.5, SummaryY(top, 27)), "12% ");
    EXPECT_EQ(TextAt(4.5, SummaryY(top, 27)), "% ");
    EXPECT_EQ(TextAt(3.5, SummaryY(top, 2)), "2.00 "); // item 2 over 100 acres
    // Scenario 2's total of item 2 is 200 in its total column at 4.0.
    EXPECT_EQ(TextAt(4.0, SummaryY(top, 2)), "200 ");
    // Descriptions: at most three lines of an inch.
    int lines = 0;
    for (const TDrawOp* op : Texts())
        if (std::abs(op->x1 - 3.55) < 1e-9 && op->y1 >= 1.5 - 1e-9 && op->y1 < 2.04)
            ++lines;
    // The long description would wrap to more lines, but only three are printed.
    EXPECT_EQ(lines, 3);
    const TDrawOp* title = Text("Enterprise & Farm Level Summary of Expected Costs and Returns");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->font.size, 18);
    EXPECT_EQ(TextAt(10.5, 8.0), ReportFooter("Mar 12, 2020"));
    EXPECT_EQ(TextEndingAt(10.5, 8.0)->font.size, 7);
    // Only run scenarios are listed, in order, followed by the reference edition.
    const TDrawOp* stamp = Text("Scenario 1: 10,000 iterations, seed 1001; Scenario 2: 10,000 "
                                "iterations, seed 1002; Scenario 5: 10,000 iterations, seed "
                                "1005; reference data 2020.test");
    ASSERT_NE(stamp, nullptr);
    EXPECT_LT(stamp->font.size, 7);
}

TEST_F(AnalysisReportFixture, ScenarioPrintOfAScenarioNeverRunPrintsOnlyItsRules) {
    RunScenario(1, 100, 5); // another scenario's numbers must not show
    ComposeScenarioPrint(printer, data, 3);
    // The scenario print's table starts higher than the summary report's.
    const double top = 1.86;
    for (int row = 1; row <= 27; ++row) {
        // Neither the total column (3.0) nor the per-acre column (3.5) shows anything for any row.
        EXPECT_EQ(TextEndingAt(3.0, SummaryY(top, row)), nullptr) << row;
        EXPECT_EQ(TextEndingAt(3.5, SummaryY(top, row)), nullptr) << row;
    }
    // The rules are drawn even when the scenario has no numbers.
    EXPECT_TRUE(HasLine(2.5, SummaryY(top, 5) - 0.03, 3.5, SummaryY(top, 5) - 0.03));
    EXPECT_NE(Text("Scenario 3: not run; reference data 2020.test"), nullptr);
    EXPECT_NE(Text("Scenario #3: "), nullptr);
    // No chances of scenario 1 either: the page says the scenario has not been run.
    const TDrawOp* chances = Text(kChancesNotRunText);
    ASSERT_NE(chances, nullptr);
    EXPECT_DOUBLE_EQ(chances->x1, 4.0);
    // No plain-word chance sentence is printed for a scenario never run.
    for (const TDrawOp* op : Texts())
        EXPECT_FALSE(op->text.startsWith("In ")) << op->text.toStdString();
}

TEST_F(AnalysisReportFixture, ScenarioPrintShowsTotalsPerAcrePercentagesLabelsAndChart) {
    RunScenario(2, 250, 0);
    // An item total of -31,250 over 250 acres gives -125.00 per acre, checked on row 23 below.
    summaries.ScenarioSummary[2][24] = -31250;
    data.descriptions[1] = "Peas";
    ComposeScenarioPrint(printer, data, 2);
    const double top = 1.86;
    EXPECT_EQ(Text("Scenario #2: Peas")->font.size, 12);
    EXPECT_EQ(TextAt(3.0, SummaryY(top, 23)), "-31,250 ");
    EXPECT_EQ(TextAt(3.5, SummaryY(top, 23)), "-125.00 ");
    // Here the chance keeps one decimal, unlike the summary report, and appears only in the
    // per-acre column.
    EXPECT_EQ(TextAt(3.5, SummaryY(top, 27)), "0.0% ");
    EXPECT_EQ(TextEndingAt(3.0, SummaryY(top, 27)), nullptr);
    // Labels, tags and item numbers at their indentations.
    const TDrawOp* seed = Text("Seed");
    ASSERT_NE(seed, nullptr);
    // Labels start at 0.7 inches, tags such as "(B)" and totals at 0.4, item numbers at 0.55.
    EXPECT_DOUBLE_EQ(seed->x1, 0.7);
    EXPECT_DOUBLE_EQ(Text("(B)")->x1, 0.4);
    EXPECT_DOUBLE_EQ(Text("Total Cash Costs (B+C-B14)")->x1, 0.4);
    // "4." numbers both the fourth cost and, after a gap, the paid capital interest.
    int fours = 0;
    for (const TDrawOp* op : Texts())
        if (op->text == "4.") {
            ++fours;
            EXPECT_DOUBLE_EQ(op->x1, 0.55);
            EXPECT_TRUE(op->y1 == SummaryY(top, 5) || op->y1 == SummaryY(top, 19)) << op->y1;
        }
    EXPECT_EQ(fours, 2);
    // The chart and the footer in the font it left behind.
    EXPECT_NE(Text("Probability of Margin Levels"), nullptr);
    // Above the chart, its gross margin curve (-10,000 .. 80,000) in two plain sentences.
    const TDrawOp* cash =
        Text("In about 11 of 100 years like these, this plan does not cover its cash costs.");
    const TDrawOp* badYear = Text("In a 1-in-10 bad year this plan loses more than $1,080.");
    ASSERT_NE(cash, nullptr);
    ASSERT_NE(badYear, nullptr);
    EXPECT_DOUBLE_EQ(cash->x1, 4.0);
    EXPECT_DOUBLE_EQ(badYear->x1, 4.0);
    EXPECT_GT(badYear->y1, cash->y1);
    // The sentences start at 4.0 inches and must end above 3.5 inches.
    EXPECT_LT(badYear->y1 + badYear->height, 3.5); // clear of the chart's frame
    EXPECT_EQ(cash->font.size, 9);
    EXPECT_EQ(TextEndingAt(10.5, 8.0)->font.name, "Arial");
    EXPECT_EQ(TextEndingAt(10.5, 8.0)->font.size, 7);
    int pictures = 0;
    for (const TDrawOp& op : Ops())
        pictures += op.kind == TDrawOp::Kind::Picture;
    // Exactly three pictures are drawn on the page.
    EXPECT_EQ(pictures, 3);
}

TEST_F(AnalysisReportFixture, ComparisonPrintKeepsTheWindowsSplitAndRebuildsTheChanceLabels) {
    RunScenario(1, 100, 5);
    grid.SetCell(1, 3, "$45,000");
    grid.SetCell(1, 12, "$12,000");
    data.chartSizeRatio = 0.3;
    // A null error pointer is accepted when no message is wanted.
    ASSERT_TRUE(ComposeComparisonPrint(printer, data, nullptr));
    // The risk-return chart's outer frame: 10.3 x 0.3 = 3.09 inches wide; the certainty
    // equivalents' chart has the second page to itself.
    auto frame = [&](std::size_t page, double x, double y, double width) {
        for (const TDrawOp& op : Ops(page))
            if (op.kind == TDrawOp::Kind::Box && std::abs(op.x1 - x) < 1e-9 &&
                std::abs(op.y1 - y) < 1e-9 && std::abs(op.x2 - op.x1 - width) < 1e-9)
                return true;
        return false;
    };
    EXPECT_TRUE(frame(0, 0.25, 4.1, 3.09));
    EXPECT_TRUE(frame(1, 0.75, 1.9, 9.5));
    // No scenario kept its margins here: that chart says so.
    EXPECT_EQ(Text("No scenario has been run yet."), nullptr);
    EXPECT_NE(Text("No scenario has been run yet.", 1), nullptr);
    // Grid columns are 15/14 inch wide; column 1 starts at 2.2 and its text is right-aligned 0.05
    // inside its right edge.
    const double w = 15.0 / 14.0;
    EXPECT_EQ(TextAt(2.2 + w - 0.05, 2.28), "$45,000");
    // The chance labels are rebuilt from the targets; the double blank is part of the printed
    // text.
    EXPECT_NE(Text("The chance of GM below  $20,000 is:"), nullptr);
    EXPECT_NE(Text("There is a  10.00% chance of a GM below: "), nullptr);
    EXPECT_NE(Text("The chance of Gross Margin below $0 is:"), nullptr);
    EXPECT_DOUBLE_EQ(Text("Expected Contribution Margin")->x1, 0.3);
    // The footer in the font the curves chart left: Arial, max(7, trunc(10 x 7.21 / 9)) = 8.
    EXPECT_EQ(TextEndingAt(10.5, 8.0)->font.size, 8);
}

// The second page gives each run scenario's chances in plain words below the certainty
// equivalents' chart, a line each in the scenario's colour, clear of the footer.
TEST_F(AnalysisReportFixture, ComparisonPrintGivesTheChancesOfEachRunScenario) {
    // With nothing run the second page has no plain-word section at all.
    ASSERT_TRUE(ComposeComparisonPrint(printer, data, nullptr));
    EXPECT_EQ(Text("Chances in Plain Words", 1), nullptr); // nothing run, nothing said
    // Quit and Start again so the next composition is checked on pages of its own.
    printer.Quit();
    ASSERT_TRUE(printer.Start());
    RunScenario(2, 100, 11);
    RunScenario(4, 100, 11);
    // Scenarios 2 and 4 run; 1 and 3 stay empty and must get no line.
    ASSERT_TRUE(ComposeComparisonPrint(printer, data, nullptr));
    // Scenario s's curve runs from -5,000 s to 40,000 s: 1 in 9 below 0, a 1-in-10 loss of
    // 5,000 s - 45,000 s x 99 / 999 (and the first page keeps its layout).
    const QString cash = "In about 11 of 100 years like these, this plan does not cover its cash "
                         "costs. In a 1-in-10 bad year this plan loses more than ";
    const TDrawOp* heading = Text("Chances in Plain Words", 1);
    const TDrawOp* second = Text("Scenario 2: " + cash + "$1,080.", 1);
    // For s = 4: 20,000 - 180,000 × 99 / 999 ≈ 2,162, printed as "$2,160".
    const TDrawOp* fourth = Text("Scenario 4: " + cash + "$2,160.", 1);
    ASSERT_NE(heading, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(fourth, nullptr);
    // The sentences appear only on the second page, not the first.
    EXPECT_EQ(Text("Scenario 2: " + cash + "$1,080."), nullptr);
    EXPECT_EQ(second->font.color, ScenarioColor(2));
    EXPECT_EQ(fourth->font.color, ScenarioColor(4));
    // 1.9 is the certainty chart's top and 4.3 the height the heading must clear.
    EXPECT_GT(heading->y1, 1.9 + 4.3); // below the certainty equivalents' chart
    EXPECT_GT(second->y1, heading->y1 + heading->height);
    EXPECT_GE(fourth->y1, second->y1 + second->height);
    EXPECT_LT(fourth->y1 + fourth->height, 8.0); // above the footer
    for (const TDrawOp* line : {second, fourth}) {
        EXPECT_DOUBLE_EQ(line->x1, 0.75);
        // Lines start at the chart's left edge 0.75 and stay within its right edge 0.75 + 9.5 =
        // 10.25.
        EXPECT_LE(line->x1 + line->width, 10.25);
    }
    for (const TDrawOp* op : Texts(1))
        EXPECT_FALSE(op->text.startsWith("Scenario 1:") || op->text.startsWith("Scenario 3:"))
            << op->text.toStdString();

    // All eight run: eight lines, the last still clear of the footer.
    printer.Quit();
    ASSERT_TRUE(printer.Start());
    for (int s = 1; s <= 8; ++s)
        RunScenario(s, 100, 11);
    ASSERT_TRUE(ComposeComparisonPrint(printer, data, nullptr));
    std::vector<const TDrawOp*> lines;
    for (const TDrawOp* op : Texts(1))
        if (op->text.contains(" years like these, "))
            lines.push_back(op);
    ASSERT_EQ(lines.size(), 8u);
    // One line per scenario, in scenario order.
    for (int s = 1; s <= 8; ++s)
        EXPECT_TRUE(
            lines[std::size_t(s - 1)]->text.startsWith(QStringLiteral("Scenario %1: ").arg(s)));
    EXPECT_LT(lines.back()->y1 + lines.back()->height, 8.0);
}

TEST_F(AnalysisReportFixture, ComparisonPrintWithATargetThatIsNoNumberIsAbandoned) {
    // A target with two decimal points cannot be converted.
    grid.SetCell(0, 11, "1..5");
    std::string error;
    // The call fails and fills the error with the conversion message.
    EXPECT_FALSE(ComposeComparisonPrint(printer, data, &error));
    EXPECT_EQ(error, "'1..5' is not a valid floating point value");
    // The first page exists but holds no draw operations: the print is abandoned before anything
    // is drawn.
    EXPECT_TRUE(Ops().empty());
}

} // namespace
} // namespace tillwise
