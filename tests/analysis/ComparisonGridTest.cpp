// The comparison grid's rules on plain cells: the run column, the chance and level cells for
// typed targets, the key filter, Clear, and the composed chance labels.

#include "analysis/ComparisonGrid.h"

#include "engine/RiskSimulation.h"

#include <gtest/gtest.h>

namespace tillwise {
namespace {

using Grid = TComparisonGrid;

// Scenario 2 has results whose gross margin curve is GM[2][k] = 1000 k; the others have none.
struct GridFixture : ::testing::Test {
    Grid grid;
    Grid::Curves gm = Grid::Curves(9, std::vector<double>(1001, 0.0));

    void SetUp() override {
        for (int k = 1; k <= 1000; ++k)
            gm[2][k] = 1000.0 * k;
        RunResults run;
        run.GridRow(3) = "$500,500";
        run.GridRow(5) = "57.70%";
        run.GridRow(9) = "0.00%";
        grid.WriteRunColumn(2, run);
    }
    Grid::TargetOutcome Type(int row, const std::string& text) {
        grid.SetCell(0, row, text);
        return grid.TargetKeyReleased(row, gm);
    }
};

TEST_F(GridFixture, StartsWithItsFixedTextsAndTargets) {
    EXPECT_EQ(grid.Cell(3, 0), "Scenario 3");
    EXPECT_EQ(grid.Cell(0, 2), "Description");
    EXPECT_EQ(grid.Cell(0, 8), "Coefficient of Variation of GM");
    EXPECT_EQ(grid.Targets(), (std::array<std::string, 3>{"20000", "10000", "10"}));
    EXPECT_TRUE(grid.HasResults(2));
    EXPECT_FALSE(grid.HasResults(1));
}

TEST_F(GridFixture, TypedTargetsRecomputeTheirRowForEveryScenarioWithResults) {
    struct Case {
        int row;
        const char* typed;
        const char* shown; // in scenario 2's cell
    };
    for (const Case& c : {
             Case{10, "0", "0.00%"},         // the same as the break-even row
             Case{10, "1000", "0.00%"},      // at the lowest block mean
             Case{11, "-5000", "0.00%"},     // below it
             Case{10, "20,000", "2.00%"},    // between blocks 19 and 20 ... exactly block 20
             Case{11, "20500", "2.05%"},     // half way between blocks 20 and 21
             Case{10, "1000000", "100.00%"}, // at the highest
             Case{12, "10", "$100,000"},     // exactly GM[100]
             Case{12, "10.55", "$105,500"},  // midpoint of GM[105] and GM[106]
             Case{12, "99.95", "$999,500"},  // midpoint of GM[999] and GM[1000]
             Case{12, "100", "$1,000,000"},  // the last block mean, nothing above it
             Case{12, "0.05", "$500"},       // between q[0] = 0 and q[1]
         }) {
        EXPECT_EQ(Type(c.row, c.typed), Grid::TargetOutcome::Recomputed) << c.typed;
        EXPECT_EQ(grid.Cell(2, c.row), c.shown) << c.typed;
        // Scenarios without results keep their empty cells.
        EXPECT_EQ(grid.Cell(1, c.row), "") << c.typed;
        EXPECT_EQ(grid.Cell(3, c.row), "") << c.typed;
    }
}

TEST_F(GridFixture, PartialOrWrongTargetsChangeNoCell) {
    grid.SetCell(2, 10, "2.00%");
    struct Case {
        const char* typed;
        Grid::TargetOutcome outcome;
    };
    for (const Case& c :
         {Case{"", Grid::TargetOutcome::Skipped}, Case{"-", Grid::TargetOutcome::Skipped},
          Case{".", Grid::TargetOutcome::Skipped}, Case{"1-2", Grid::TargetOutcome::NotANumber},
          Case{"1..5", Grid::TargetOutcome::NotANumber}}) {
        EXPECT_EQ(Type(10, c.typed), c.outcome) << c.typed;
        EXPECT_EQ(grid.Cell(2, 10), "2.00%") << c.typed;
    }
    EXPECT_EQ(Grid::ConversionMessage("1-2"), "'1-2' is not a valid floating point value");
    // Only the three target cells are targets.
    grid.SetCell(0, 9, "5");
    EXPECT_EQ(grid.TargetKeyReleased(9, gm), Grid::TargetOutcome::Skipped);
}

TEST(ComparisonGrid, TargetCellsTakeDigitsSignPointBackspaceAndEnterOnly) {
    for (char16_t c : std::u16string(u"0123456789-.\b\r"))
        EXPECT_TRUE(Grid::AcceptsTargetKey(c)) << int(c);
    for (char16_t c : std::u16string(u"a+eE, $%"))
        EXPECT_FALSE(Grid::AcceptsTargetKey(c)) << int(c);
    EXPECT_TRUE(Grid::IsTargetCell(0, 10));
    EXPECT_TRUE(Grid::IsTargetCell(0, 12));
    EXPECT_FALSE(Grid::IsTargetCell(0, 9));
    EXPECT_FALSE(Grid::IsTargetCell(1, 10));
}

TEST_F(GridFixture, ARunLeavesACoefficientOfVariationItCouldNotComputeAsItWas) {
    RunResults zeroMean;
    zeroMean.GridRow(3) = "$0";
    zeroMean.GridRow(9) = "50.00%";
    grid.WriteRunColumn(2, zeroMean);
    EXPECT_EQ(grid.Cell(2, 3), "$0");
    EXPECT_EQ(grid.Cell(2, 5), "57.70%");
    EXPECT_EQ(grid.Cell(2, 9), "50.00%");
}

TEST_F(GridFixture, ClearEmptiesEveryScenarioCellAndKeepsLabelsAndTargets) {
    Type(10, "35000");
    grid.ClearResults();
    for (int s = 1; s <= 8; ++s)
        for (int row = 1; row <= 12; ++row)
            EXPECT_EQ(grid.Cell(s, row), "") << s << "," << row;
    EXPECT_EQ(grid.Cell(4, 0), "Scenario 4");
    EXPECT_EQ(grid.Targets(), (std::array<std::string, 3>{"35000", "10000", "10"}));
    // Without results, typing a target changes nothing.
    EXPECT_EQ(Type(10, "5000"), Grid::TargetOutcome::Recomputed);
    EXPECT_EQ(grid.Cell(2, 10), "");
}

TEST(ComparisonGrid, ClearingTheEngineMakesEveryScenarioLookNeverRun) {
    SteadyClock clock;
    TRandom random(1);
    TRiskSimulation engine(8, clock, random);
    ScenarioSummaries summaries;
    const std::vector<double> samples(1000, 5.0);
    for (int s = 1; s <= 8; ++s) {
        engine.CMMean[s] = engine.CMStd[s] = engine.GMMean[s] = engine.GMStd[s] = 7.0 * s;
        for (int k = 1; k <= 1000; ++k)
            engine.CM[s][k] = engine.GM[s][k] = k;
        summaries.ScenarioSummary[s][31] = 640;
        summaries.ScenarioSummary[s][1] = 99;
        summaries.Risk[s] = ScenarioRisk({samples.data()}, {samples.data()}, samples.data(), 1000);
    }
    ClearScenarioResults(engine, summaries);
    for (int s = 1; s <= 8; ++s) {
        EXPECT_EQ(summaries.ScenarioSummary[s][31], 0) << s;
        EXPECT_EQ(summaries.ScenarioSummary[s][1], 99) << s; // only the acres
        EXPECT_EQ(engine.CMMean[s] + engine.CMStd[s] + engine.GMMean[s] + engine.GMStd[s], 0) << s;
        EXPECT_EQ(engine.GM[s][1], engine.GM[s][1000]) << s; // flat: no results
        EXPECT_EQ(engine.CM[s][1], engine.CM[s][1000]) << s;
        EXPECT_EQ(engine.GM[s][500], 500) << s; // the rest of the curve is left
        // No certainty equivalent or drivers of a run that is gone.
        EXPECT_FALSE(summaries.Risk[s].Ran()) << s;
        EXPECT_TRUE(summaries.Risk[s].Drivers().ranked.empty()) << s;
    }
}

TEST(ComparisonGrid, ChanceLabelsAreComposedInTheirColours) {
    using C = TLabelPiece::Color;
    auto texts = [](const std::vector<TLabelPiece>& pieces) {
        std::string all;
        for (const TLabelPiece& p : pieces)
            all += p.text;
        return all;
    };
    EXPECT_EQ(texts(ChanceLabel(9, "0")), "The chance of Gross Margin below $0 is:");
    EXPECT_EQ(ChanceLabel(9, "0").front().color, C::Green);
    const auto target = ChanceLabel(10, "20000");
    EXPECT_EQ(texts(target), "The chance of GM below $20,000 is:");
    ASSERT_EQ(target.size(), 3u);
    EXPECT_EQ(target[0].color, C::Black);
    EXPECT_EQ(target[1].color, C::Red);
    EXPECT_EQ(target[2].color, C::Normal);
    EXPECT_EQ(texts(ChanceLabel(12, "10")), "There is a 10% chance of a GM below:");
    EXPECT_EQ(ChanceLabel(12, "10")[1].color, C::Red);
    EXPECT_EQ(texts(ChanceLabel(11, "-12500.4")), "The chance of GM below -$12,500 is:");
}

} // namespace
} // namespace tillwise
