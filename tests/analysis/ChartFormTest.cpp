// The scenario comparison window driven through its widgets: a run's column, typing targets
// with the key filter, the conversion message, Clear, and the splitter between the charts.

#include "analysis/ChartForm.h"

#include "engine/RiskSimulation.h"
#include "report/ReportPrinter.h"
#include "testsupport/ScriptedDialogs.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <map>

namespace tillwise {
namespace {

// Scenario 3 run with the gross margin curve GM[3][k] = 100 k - 20000.
struct ChartFormFixture : ::testing::Test {
    ScriptedDialogs dialogs;
    SteadyClock clock;
    TRandom random{1};
    TRiskSimulation engine{8, clock, random};
    ScenarioSummaries summaries;
    TChartForm form{dialogs, engine, summaries};

    void SetUp() override {
        for (int k = 1; k <= 1000; ++k) {
            engine.GM[3][k] = 100.0 * k - 20000;
            engine.CM[3][k] = 120.0 * k - 15000;
        }
        engine.GMMean[3] = 30050;
        engine.GMStd[3] = 28000;
        summaries.ScenarioSummary[3][31] = 900;
        RunResults run;
        run.GridRow(3) = "$45,060";
        run.GridRow(9) = "20.00%";
        run.GridRow(10) = "40.00%";
        form.ShowRun(3, run, TRunStamp{1000, 77});
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    }
    QString CellText(int row, int column) { return form.sgScenario->item(row, column)->text(); }
    // Opens the editor of target row `row` and types `keys` into it, key by key.
    QLineEdit* TypeTarget(int row, const QString& keys) {
        form.sgScenario->setCurrentCell(row, 0);
        form.sgScenario->editItem(form.sgScenario->item(row, 0));
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        if (!editor)
            return nullptr;
        editor->selectAll();
        QTest::keyClick(editor, Qt::Key_Backspace);
        QTest::keyClicks(editor, keys);
        return editor;
    }
};

TEST_F(ChartFormFixture, ARunFillsItsColumnShowsTheWindowAndDrawsBothCharts) {
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(CellText(3, 3), "$45,060");
    EXPECT_EQ(CellText(0, 3), "Scenario 3");
    EXPECT_EQ(form.sgScenario->currentColumn(), 3);
    EXPECT_EQ(form.RunStamp(3).seed, 77u);
    EXPECT_FALSE(form.RunStamp(2).Shown());
    auto hasColour = [](const QImage& picture, const QColor& colour) {
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                if (QColor(picture.pixel(x, y)) == colour)
                    return true;
        return false;
    };
    // The risk-return chart shows scenario 3's marker; the curves chart draws only the leading
    // scenarios with results, so nothing until scenario 1 has run too.
    EXPECT_TRUE(hasColour(form.ImageChart3->Picture(), ScenarioColor(3)));
    EXPECT_FALSE(hasColour(form.ImageChart2->Picture(), ScenarioColor(3)));
    for (int k = 1; k <= 1000; ++k)
        engine.GM[1][k] = engine.CM[1][k] = 50.0 * k;
    form.PanelChartLeftResize();
    EXPECT_TRUE(hasColour(form.ImageChart2->Picture(), ScenarioColor(1)));
}

TEST_F(ChartFormFixture, GridKeepsItsSizesAndSharesTheWidthAmongTheScenarioColumns) {
    form.resize(1100, 700);
    QApplication::processEvents();
    EXPECT_EQ(form.sgScenario->rowHeight(0), 16);
    EXPECT_EQ(form.sgScenario->rowHeight(1), 1);
    EXPECT_EQ(form.sgScenario->rowHeight(2), 46);
    // 205 pixels, unless the face needs more for its labels.
    const int labels = form.sgScenario->columnWidth(0);
    EXPECT_GE(labels, 205);
    EXPECT_GE(labels, QFontMetrics(form.sgScenario->font())
                          .horizontalAdvance("The chance of Gross Margin below $0 is:"));
    const int expected = (form.PanelOutput->width() - labels - 16) / 8;
    for (int s = 1; s <= 8; ++s)
        EXPECT_EQ(form.sgScenario->columnWidth(s), expected) << s;
    // Only the targets can be edited; the three fixed rows cannot even be selected.
    for (int row = 0; row < 13; ++row)
        for (int column = 0; column < 9; ++column) {
            const Qt::ItemFlags flags = form.sgScenario->item(row, column)->flags();
            EXPECT_EQ(bool(flags & Qt::ItemIsEditable), column == 0 && row >= 10)
                << row << "," << column;
            EXPECT_EQ(bool(flags & Qt::ItemIsSelectable), row >= 3) << row << "," << column;
        }
    form.sgScenario->setCurrentCell(5, 2);
    QTest::mouseClick(form.sgScenario->viewport(), Qt::LeftButton, {},
                      form.sgScenario->visualItemRect(form.sgScenario->item(0, 4)).center());
    EXPECT_EQ(form.sgScenario->selectedItems(),
              QList<QTableWidgetItem*>{form.sgScenario->item(5, 2)});
    // A double click in a scenario's column, its caption or its results, opens its analysis.
    std::vector<int> opened;
    form.OnShowAnalysis = [&](int scenario) { opened.push_back(scenario); };
    for (const auto& [row, column] : {std::pair{7, 3}, std::pair{0, 4}}) {
        // As a mouse sends it: a click, then the second press as a double click.
        const QPoint at =
            form.sgScenario->visualItemRect(form.sgScenario->item(row, column)).center();
        QTest::mouseClick(form.sgScenario->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(form.sgScenario->viewport(), Qt::LeftButton, {}, at);
    }
    EXPECT_EQ(opened, (std::vector<int>{3, 4}));
}

TEST_F(ChartFormFixture, TypingATargetRecomputesItsRowOnEveryKeyAndDropsOtherKeys) {
    QLineEdit* editor = TypeTarget(10, "3x0a0");
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), "300");
    // 300 lies between blocks 203 and 204 of scenario 3: 203 - (400 - 300)/100 = ... 203.0
    EXPECT_EQ(CellText(10, 3), "20.30%");
    EXPECT_EQ(CellText(10, 1), ""); // no results
    QTest::keyClicks(editor, "0");
    EXPECT_EQ(CellText(10, 3), "23.00%"); // 3000: block 230
    EXPECT_TRUE(dialogs.requests.empty());

    editor = TypeTarget(12, "50");
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(CellText(12, 3), "$30,000"); // GM[500]
    EXPECT_EQ(form.Targets()[2], "50");
}

TEST_F(ChartFormFixture, ATargetThatIsNoNumberGetsTheConversionMessageAndChangesNothing) {
    QLineEdit* editor = TypeTarget(11, "1");
    ASSERT_NE(editor, nullptr);
    const QString before = CellText(11, 3);
    QTest::keyClicks(editor, "-");
    ASSERT_EQ(dialogs.requests.size(), 1u);
    EXPECT_EQ(dialogs.requests[0].text, "'1-' is not a valid floating point value");
    EXPECT_EQ(dialogs.requests[0].kind, MessageKind::Error);
    EXPECT_EQ(CellText(11, 3), before);
    // "-" or "." alone is the start of a number: no message, no recomputation.
    dialogs.requests.clear();
    editor = TypeTarget(11, "-");
    ASSERT_NE(editor, nullptr);
    editor = TypeTarget(11, ".");
    EXPECT_TRUE(dialogs.requests.empty());
    EXPECT_EQ(CellText(11, 3), before);
}

TEST_F(ChartFormFixture, ClearEmptiesTheScenariosButKeepsTheTargets) {
    form.SetDescription(3, "Canola heavy");
    EXPECT_EQ(form.DescriptionMemo[2]->toolTip(), "Canola heavy"); // all of it, however narrow
    ASSERT_NE(TypeTarget(10, "25000"), nullptr);
    form.sgScenario->setCurrentCell(3, 3); // leave the editor
    int refreshed = 0;
    form.OnCleared = [&] { ++refreshed; };
    QTest::mouseClick(form.BitBtnClear, Qt::LeftButton);
    for (int s = 1; s <= 8; ++s) {
        for (int row = 1; row <= 12; ++row)
            EXPECT_EQ(CellText(row, s), "") << s << "," << row;
        EXPECT_EQ(form.DescriptionMemo[s - 1]->toPlainText(), "") << s;
        EXPECT_EQ(form.DescriptionMemo[s - 1]->toolTip(), "") << s;
        EXPECT_FALSE(form.RunStamp(s).Shown());
    }
    EXPECT_EQ(form.Targets(), (std::array<std::string, 3>{"25000", "10000", "10"}));
    EXPECT_EQ(summaries.ScenarioSummary[3][31], 0);
    EXPECT_EQ(engine.GM[3][1], engine.GM[3][1000]);
    EXPECT_EQ(refreshed, 1);
}

// The two buttons preview the comparison print and the summary report of what the window
// shows; a target that is no number abandons the comparison print with the conversion message.
TEST_F(ChartFormFixture, PrintButtonsPreviewTheWindowsReports) {
    form.SetDescription(3, "Canola heavy");
    std::vector<QStringList> previews;
    form.PreviewPresenter = [&](TReportPrinter& printer) {
        QStringList texts;
        for (const TReportPage& page : printer.Pages())
            for (const TDrawOp& op : page.ops)
                if (op.kind == TDrawOp::Kind::Text)
                    texts << op.text;
        previews.push_back(texts);
    };
    QTest::mouseClick(form.BitBtnPrint, Qt::LeftButton);
    QTest::mouseClick(form.BitBtnReport, Qt::LeftButton);
    ASSERT_EQ(previews.size(), 2u);
    EXPECT_TRUE(dialogs.requests.empty());
    const QString stamp =
        "Scenario 3: 1,000 iterations, seed 77; reference data " + ReferenceDataEdition();
    EXPECT_TRUE(previews[0].contains("Scenario Analysis - Contribution and Gross Margins"));
    EXPECT_TRUE(previews[0].contains("$45,060"));
    EXPECT_TRUE(previews[0].contains("Canola heavy"));
    EXPECT_TRUE(previews[0].contains(stamp));
    EXPECT_TRUE(
        previews[1].contains("Enterprise & Farm Level Summary of Expected Costs and Returns"));
    EXPECT_TRUE(previews[1].contains(stamp));

    QLineEdit* editor = TypeTarget(11, "1-");
    ASSERT_NE(editor, nullptr);
    form.sgScenario->setCurrentCell(3, 3); // the text stays as typed
    dialogs.requests.clear();
    QTest::mouseClick(form.BitBtnPrint, Qt::LeftButton);
    EXPECT_EQ(previews.size(), 2u);
    ASSERT_EQ(dialogs.requests.size(), 1u);
    EXPECT_EQ(dialogs.requests[0].text, "'1-' is not a valid floating point value");
}

// Under the two charts, every run scenario's chances in plain words, in its colour, from the
// gross margin curve the chart reads; they follow runs, a scenario replaced and Clear.
TEST_F(ChartFormFixture, EachRunScenarioGetsItsChancesInPlainWordsBelowTheCharts) {
    // Scenario 1: GM[1][k] = 1000 k + 50000, never below 0; its 1-in-10 level is GM[100].
    for (int k = 1; k <= 1000; ++k)
        engine.GM[1][k] = engine.CM[1][k] = 1000.0 * k + 50000;
    summaries.ScenarioSummary[1][31] = 500;
    form.ShowRun(1, RunResults{}, TRunStamp{1000, 5});
    form.resize(1000, 720);
    QApplication::processEvents();
    const std::map<int, QString> expected{
        {1, "Scenario 1: In fewer than 1 of 100 years like these, this plan does not cover its "
            "cash costs. In a 1-in-10 bad year the gross margin is below $150,000."},
        // GM[200] = 0 and GM[100] = -10,000.
        {3, "Scenario 3: In about 20 of 100 years like these, this plan does not cover its cash "
            "costs. In a 1-in-10 bad year this plan loses more than $10,000."}};
    EXPECT_TRUE(form.ScrollChances->isVisible());
    EXPECT_EQ(form.ScrollChances->verticalScrollBar()->maximum(), 0); // two lines: all in view
    for (int s = 1; s <= 8; ++s) {
        SCOPED_TRACE(s);
        QLabel* label = form.LabelChances[std::size_t(s - 1)];
        const auto line = expected.find(s);
        EXPECT_EQ(label->isVisible(), line != expected.end());
        EXPECT_EQ(label->text(), line != expected.end() ? line->second : QString());
        EXPECT_EQ(label->palette().color(QPalette::WindowText), ScenarioColor(s));
        if (!label->isVisible())
            continue;
        // Whole: as tall as its wrapped text needs, inside the window, between the charts and
        // the certainty equivalents' strip.
        EXPECT_GE(label->height(), label->heightForWidth(label->width()));
        const QRect placed(label->mapTo(&form, QPoint(0, 0)), label->size());
        EXPECT_TRUE(form.rect().contains(placed));
        EXPECT_GE(placed.top(),
                  form.PanelChart->mapTo(&form, QPoint(0, 0)).y() + form.PanelChart->height());
        EXPECT_LE(placed.bottom(), form.ImageCertainty->mapTo(&form, QPoint(0, 0)).y());
    }

    // Eight runs: the charts keep the height their axis titles need, and the lines that do not
    // fit beside them scroll.
    for (int s = 1; s <= 8; ++s) {
        for (int k = 1; k <= 1000; ++k)
            engine.GM[s][k] = engine.CM[s][k] = 300.0 * k - 40000 * s;
        summaries.ScenarioSummary[s][31] = 500;
        form.ShowRun(s, RunResults{}, TRunStamp{1000, 5});
    }
    QApplication::processEvents();
    EXPECT_GE(form.ImageChart2->height(), TChartForm::kMinimumChartHeight);
    EXPECT_GT(form.ScrollChances->verticalScrollBar()->maximum(), 0);
    for (QLabel* label : form.LabelChances)
        EXPECT_TRUE(label->isVisibleTo(form.PanelChances) && label->text().contains(" years "));
    form.resize(1000, 1100); // room enough for every line
    QApplication::processEvents();
    EXPECT_EQ(form.ScrollChances->verticalScrollBar()->maximum(), 0);
    form.resize(1000, 720);
    QApplication::processEvents();
    summaries.ScenarioSummary[1][31] = 500;
    for (int s = 1; s <= 8; ++s)
        if (s != 1 && s != 3)
            form.ForgetScenario(s);
    for (int k = 1; k <= 1000; ++k) {
        engine.GM[1][k] = engine.CM[1][k] = 1000.0 * k + 50000;
        engine.GM[3][k] = 100.0 * k - 20000;
    }
    form.ShowRun(3, RunResults{}, TRunStamp{1000, 77});
    EXPECT_EQ(form.LabelChances[0]->text(), expected.at(1));
    EXPECT_EQ(form.LabelChances[2]->text(), expected.at(3));

    // Scenario 3 replaced by another plan: its line goes, scenario 1's stays.
    form.ForgetScenario(3);
    EXPECT_FALSE(form.LabelChances[2]->isVisible());
    EXPECT_EQ(form.LabelChances[2]->text(), "");
    EXPECT_EQ(form.LabelChances[0]->text(), expected.at(1));
    QTest::mouseClick(form.BitBtnClear, Qt::LeftButton);
    for (QLabel* label : form.LabelChances)
        EXPECT_FALSE(label->isVisible());
    EXPECT_FALSE(form.ScrollChances->isVisible());
}

TEST_F(ChartFormFixture, TheSplitterKeepsItsRatioWhenTheWindowIsResized) {
    form.resize(1000, 700);
    QApplication::processEvents();
    const int total = form.Splitter1->width();
    EXPECT_NEAR(form.ImageChart3->width(), 0.45 * total, 2);
    form.Splitter1->setSizes({int(0.3 * total), total - int(0.3 * total)});
    emit form.Splitter1->splitterMoved(int(0.3 * total), 1);
    EXPECT_NEAR(form.ChartSizeRatio, 0.3, 0.01);
    form.resize(1300, 700);
    QApplication::processEvents();
    EXPECT_NEAR(form.ImageChart3->width(), 0.3 * form.Splitter1->width(), 3);
}

} // namespace
} // namespace tillwise

namespace tillwise {
namespace {

// Scenario 1 a coin toss between -$200,000 and $400,000 (mean $100,000), scenario 2 a sure
// $90,000: a neutral farmer takes the first, an averse one the second until the net worth is so
// large that the toss is small beside it.
TEST_F(ChartFormFixture, NetWorthAndAttitudeChooseThePreferredPlanAndABadNetWorthIsRefused) {
    const std::vector<double> toss{-200000, 400000}, sure{90000, 90000};
    summaries.Risk[1] = ScenarioRisk({}, {}, toss.data(), 2);
    summaries.Risk[2] = ScenarioRisk({}, {}, sure.data(), 2);
    std::vector<double> saved;
    form.OnNetWorthChanged = [&](double netWorth) { saved.push_back(netWorth); };
    form.ShowRun(1, RunResults{}, TRunStamp{1000, 79});
    form.ShowRun(2, RunResults{}, TRunStamp{1000, 78});
    auto line = [&] { return form.LabelPreferred->text().toStdString(); };
    EXPECT_EQ(form.EditNetWorth->text(), "$1,000,000");
    EXPECT_EQ(form.ComboAttitude->currentText(), "averse");
    EXPECT_EQ(line(), "A farmer who is averse to risk prefers scenario 2 (certainty equivalent "
                      "$90,000).");
    // The certainty equivalents' chart: a line for each scenario that kept its margins, from the
    // mean at aversion 0 down to aversion 4; scenario 3 (no margins kept) has none.
    const TCertaintyCurves& curves = form.CertaintyCurvesShown();
    ASSERT_EQ(curves.aversions.size(), 17u);
    EXPECT_EQ(curves.aversions.back(), 4);
    ASSERT_EQ(curves.values[1].size(), 17u);
    EXPECT_DOUBLE_EQ(curves.values[1].front(), 100000);
    EXPECT_NEAR(curves.values[1].back(), -48422.24, 0.01); // -ln((e^0.8 + e^-1.6) / 2) / 4e-6
    EXPECT_EQ(curves.values[2], std::vector<double>(17, 90000));
    EXPECT_TRUE(curves.values[3].empty());
    auto drawn = [&](const QColor& colour) {
        const QImage& picture = form.ImageCertainty->Picture();
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                if (QColor(picture.pixel(x, y)) == colour)
                    return true;
        return false;
    };
    EXPECT_TRUE(drawn(ScenarioColor(1)));
    EXPECT_TRUE(drawn(ScenarioColor(2)));
    EXPECT_FALSE(drawn(ScenarioColor(3)));

    form.ComboAttitude->setCurrentIndex(0);
    EXPECT_EQ(line(), "A farmer who is neutral to risk prefers scenario 1 (certainty equivalent "
                      "$100,000).");
    form.ComboAttitude->setCurrentIndex(2);

    auto type = [&](const QString& text) {
        form.EditNetWorth->setFocus();
        form.EditNetWorth->selectAll();
        QTest::keyClick(form.EditNetWorth, Qt::Key_Backspace);
        QTest::keyClicks(form.EditNetWorth, text);
        QTest::keyClick(form.EditNetWorth, Qt::Key_Return);
    };
    type("$100,000,000");
    EXPECT_EQ(form.NetWorth(), 1e8);
    EXPECT_EQ(saved, std::vector<double>{1e8});
    EXPECT_EQ(form.EditNetWorth->text(), "$100,000,000");
    // -ln((exp(0.004) + exp(-0.008)) / 2) / 2e-8 = 99,100.005
    EXPECT_EQ(line(), "A farmer who is averse to risk prefers scenario 1 (certainty equivalent "
                      "$99,100).");
    EXPECT_NEAR(form.CertaintyCurvesShown().values[1].back(), 98200.04, 0.01);
    EXPECT_TRUE(dialogs.requests.empty());

    for (const char* bad : {"", "rich", "-5000", "0", "$", "1e400"}) {
        SCOPED_TRACE(bad);
        dialogs.requests.clear();
        type(QString::fromLatin1(bad));
        ASSERT_EQ(dialogs.requests.size(), 1u);
        EXPECT_EQ(dialogs.requests[0].kind, MessageKind::Error);
        EXPECT_EQ(dialogs.requests[0].text, "Net worth must be a positive number of dollars; it "
                                            "stays at $100,000,000.");
        EXPECT_EQ(form.NetWorth(), 1e8);
        EXPECT_EQ(form.EditNetWorth->text(), "$100,000,000");
    }
    EXPECT_EQ(saved.size(), 1u);

    // The comparison print's second page carries the line at the window's attitude and net
    // worth and the certainty chart.
    QStringList texts;
    std::vector<QColor> certaintyLines; // 17-point lines of the certainty chart
    form.PreviewPresenter = [&](TReportPrinter& printer) {
        ASSERT_EQ(printer.Pages().size(), 2u);
        for (const TDrawOp& op : printer.Pages().at(1).ops) {
            if (op.kind == TDrawOp::Kind::Text)
                texts << op.text;
            if (op.kind == TDrawOp::Kind::Polyline && op.points.size() == 17)
                certaintyLines.push_back(op.penColor);
        }
    };
    form.ComboAttitude->setCurrentIndex(3); // strongly averse: -ln((e^0.008 + e^-0.016) / 2) / 4e-8
    dialogs.requests.clear();
    QTest::mouseClick(form.BitBtnPrint, Qt::LeftButton);
    EXPECT_TRUE(dialogs.requests.empty());
    EXPECT_TRUE(texts.contains("A farmer who is strongly averse to risk prefers scenario 1 "
                               "(certainty equivalent $98,200). Net worth $100,000,000."))
        << texts.join(" | ").toStdString();
    EXPECT_TRUE(texts.contains(kCertaintyChartTitle));
    EXPECT_EQ(certaintyLines, (std::vector<QColor>{ScenarioColor(1), ScenarioColor(2)}));

    // Scenario 2 replaced by another plan: its curve goes, scenario 1's stays.
    form.ForgetScenario(2);
    EXPECT_TRUE(form.CertaintyCurvesShown().values[2].empty());
    EXPECT_EQ(form.CertaintyCurvesShown().values[1].size(), 17u);
    EXPECT_FALSE(drawn(ScenarioColor(2)));
    EXPECT_TRUE(drawn(ScenarioColor(1)));

    // Clear drops the kept margins: nothing is left to prefer.
    QTest::mouseClick(form.BitBtnClear, Qt::LeftButton);
    EXPECT_EQ(line(), "No scenario has been run yet, so there is no plan to prefer.");
    EXPECT_FALSE(form.CertaintyCurvesShown().Any());
    EXPECT_FALSE(drawn(ScenarioColor(1)));
}

} // namespace
} // namespace tillwise
