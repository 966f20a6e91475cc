#include "engine/RunDriver.h"
#include "data/DmRisk.h"
#include "data/NumberFormat.h"
#include "data/RiskTables.h"
#include "data/Table.h"
#include "data/refdata/EmbeddedTables.h"
#include "engine/Clock.h"
#include "engine/NearestCorrelation.h"
#include "engine/RiskSimulation.h"
#include "engine/RunContext.h"
#include "engine/Statistics.h"
#include "testsupport/ManualClock.h"
#include "testsupport/RecordingProgress.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace tillwise {
namespace {

// Every field costs B1..B14 = 1..14 (B = 105, premium B4 = 4, seed + fertilizer + chemicals 6,
// unpaid labour 14), taxes C6 = 5 and interest C7 = 3; C = C1 + 8. Yield and price are fixed
// unless a test widens them.
RunField Field(int id, int crop, double acres, double yield, double price) {
    RunField f;
    f.FieldID = id;
    f.Crop = crop;
    f.SFI = 1;
    f.Acres = acres;
    f.YieldLow = f.YieldMost = f.YieldHigh = yield;
    f.PriceLow = f.PriceMost = f.PriceHigh = price;
    for (int k = 1; k <= 14; ++k)
        f.Bk[static_cast<std::size_t>(k - 1)] = k;
    f.B = 105;
    f.C6 = 5;
    f.C7 = 3;
    f.C = 8;
    return f;
}

void Insure(RunField& f, int coverageLevel, double coverageAdjustment, bool endorsement) {
    f.Insurance = true;
    f.SPE = endorsement;
    f.CoverageLevel = coverageLevel;
    f.CoverageAdjustment = coverageAdjustment;
}

void MakeMaltBarley(RunField& f, double percentage, double maltPrice, double feedPrice) {
    f.Crop = kMaltBarleyCrop;
    f.MaltBarley = percentage;
    f.PriceLow = f.PriceMost = f.PriceHigh = maltPrice;
    f.PriceLow2 = f.PriceMost2 = f.PriceHigh2 = feedPrice;
}

class RunDriver : public ::testing::Test {
protected:
    RunDriver() : random(7) {
        // No correlation rows at all: every pair is uncorrelated.
        // Spring prices: feed barley 5, canola 10; flax (13) has no row.
        ciPrice.AppendRow({2, TValue{}, 5.0});
        ciPrice.AppendRow({9, TValue{}, 10.0});
        ciPrice.AppendRow({19, TValue{}, 3.0});
        inputs.iterations = 1000;
        inputs.seed = 11;
    }

    RunOutcome Run() { return context.Run(inputs); }

    std::vector<std::pair<double, int>> MaltRows() {
        std::vector<std::pair<double, int>> rows;
        for (malt.First(); !malt.Eof(); malt.Next())
            rows.emplace_back(malt.AsFloat("Percentage"), malt.AsInteger("FieldID"));
        return rows;
    }

    ManualClock clock{1000};
    TRandom random;
    RecordingProgress progress;
    TRunContext context{clock, random, &progress};
    TRiskSimulation& mainEngine = context.MainEngine();
    TRiskSimulation& maltEngine = context.MaltEngine();
    TTable& malt = context.Tables().cdsMalt;
    TTable& pyMatrix = context.Tables().cdsPYMatrix;
    TTable& ciPrice = context.Tables().cdsCIPrice;
    ScenarioSummaries& summaries = context.Summaries();
    RunInputs inputs;
};

// Six fields whose margins are worked out by hand (dollars per acre):
//  1 feed barley 100 ac, 20 bu at $4, 80 % of 50 insured (G = 40) with the endorsement. The farm's
//    barley averages 35 bu (100 ac at 20, 300 at 40) at $4: shortfall 5 x S 5 = 25, plus the
//    fall (4.5 - 4) x 35 = 17.5: payout 42.5; CM 80 - 105 + 42.5 = 17.5; GM 17.5 - 8 + 14 = 23.5
//  2 feed barley 300 ac, 40 bu at $4, the same cover without the endorsement: payout 25, CM 80,
//    GM 86
//  3 canola 200 ac, 30 bu at $12, 60 % of 60 (G = 36), cash rent 20: the price is above 1.1 S,
//    so the shortfall 6 is paid at 10 plus (12 - 10): payout 72; CM 327; GM 327 - 28 + 14 = 313
//  4 flax 50 ac, 10 bu at $10, insured but without insurance prices: payout 0, CM -5; share crop
//    40 % with 50 % of seed, fertilizer and chemicals, owner's cost share 2, other expenses 1:
//    rent 40 x 96 / 100 - 3 - 2 + 1 = 34.4; GM -5 - 8 + 14 - 34.4 = -33.4
//  5 oats 80 ac, 50 bu at $2, not insured, share crop 10 % with owner's cost share 20: rent
//    9.6 - 6 - 20 = -16.4, below 0, so GM is not reduced: GM 1
//  6 peas 120 ac, 40 bu at $6, cash rent 30 and a share percentage: the cash rent wins, no share
//    rent; CM 135; GM 135 - 38 + 14 = 111
std::vector<RunField> HandComputedFarm() {
    std::vector<RunField> f = {Field(1, 2, 100, 20, 4),  Field(2, 2, 300, 40, 4),
                               Field(3, 9, 200, 30, 12), Field(4, 13, 50, 10, 10),
                               Field(5, 19, 80, 50, 2),  Field(6, 20, 120, 40, 6)};
    Insure(f[0], 4, 50, true);
    Insure(f[1], 4, 50, false);
    Insure(f[2], 2, 60, false);
    f[2].C1 = 20;
    f[2].C = 28;
    Insure(f[3], 1, 20, true);
    f[3].C2 = 40;
    f[3].C3 = 50;
    f[3].C4 = 2;
    f[3].C5 = 1;
    f[4].C2 = 10;
    f[4].C3 = 100;
    f[4].C4 = 20;
    f[5].C1 = 30;
    f[5].C2 = 50;
    f[5].C = 38;
    return f;
}

TEST_F(RunDriver, FixedTrianglesGiveTheHandComputedMargins) {
    inputs.fields = HandComputedFarm();
    inputs.scenario = 3;
    inputs.targets = {"20000", "abc", "10"};
    const RunOutcome outcome = Run();
    ASSERT_FALSE(outcome.Refused());

    const double cm[] = {17.5, 80, 327, -5, -5, 135};
    const double gm[] = {23.5, 86, 313, -33.4, 1, 111};
    ASSERT_EQ(outcome.results.fields.size(), 6u);
    for (std::size_t p = 0; p < 6; ++p) {
        SCOPED_TRACE("field " + std::to_string(p + 1));
        const FieldResult& r = outcome.results.fields[p];
        EXPECT_NEAR(r.CM, cm[p], 1e-9);
        EXPECT_NEAR(r.GM, gm[p], 1e-9);
        EXPECT_EQ(r.CMSD, 0.0);
        EXPECT_EQ(r.GMSD, 0.0);
    }

    // Farm totals: revenue 169,800; payouts 26,150; CM 106,700; share rent 1,720 - 1,312 = 408
    // (the negative share of field 5 counts here); GM 102,480.
    const double totals[] = {169800, 26150, 106700, 408, 102480};
    for (int row = 1; row <= 5; ++row) {
        EXPECT_NEAR(mainEngine.YMean[row], totals[row - 1], 1e-6) << "output row " << row;
        EXPECT_EQ(mainEngine.YStd[row], 0.0) << "output row " << row;
    }
    EXPECT_NEAR(mainEngine.CMMean[3], 106700, 1e-6);
    EXPECT_NEAR(mainEngine.GMMean[3], 102480, 1e-6);
    EXPECT_EQ(mainEngine.CMMean[1], 0.0); // other slots untouched
    EXPECT_NEAR(mainEngine.GM[3][1], 102480, 1e-6);
    EXPECT_NEAR(mainEngine.GM[3][1000], 102480, 1e-6);

    const auto& item = summaries.ScenarioSummary[3];
    std::array<double, 32> expected{};
    expected[1] = 169800 + 26150;
    for (int k = 1; k <= 14; ++k)
        expected[static_cast<std::size_t>(1 + k)] = 850.0 * k; // 850 acres at B_k = k
    expected[16] = 850 * 105;
    expected[17] = 200 * 20 + 120 * 30 + 408; // cash rent plus share rent
    expected[18] = 850 * 5;
    expected[20] = 850 * 3;
    expected[21] = expected[17] + expected[18] + expected[20];
    expected[22] = expected[16] + expected[21] - expected[15];
    expected[23] = 106700;
    expected[24] = 102480;
    // 25 to 27: no spread; 28: no chance of a loss; 29, 30 unused
    expected[31] = 850;
    for (int k = 1; k <= 31; ++k)
        EXPECT_NEAR(item[static_cast<std::size_t>(k)], expected[static_cast<std::size_t>(k)], 1e-6)
            << "summary item " << k;
    for (int s : {1, 2, 4})
        for (int k = 1; k <= 31; ++k)
            EXPECT_EQ(
                summaries.ScenarioSummary[static_cast<std::size_t>(s)][static_cast<std::size_t>(k)],
                0.0);

    const RunResults& r = outcome.results;
    EXPECT_EQ(r.GridRow(3), "$106,700");
    EXPECT_EQ(r.GridRow(4), "$0");
    EXPECT_EQ(r.GridRow(5), ".00%");
    EXPECT_EQ(r.GridRow(6), "$102,480");
    EXPECT_EQ(r.GridRow(7), "$0");
    EXPECT_EQ(r.GridRow(8), ".00%");
    EXPECT_EQ(r.GridRow(9), "0.00%");
    EXPECT_EQ(r.GridRow(10), "0.00%");
    EXPECT_EQ(r.GridRow(11), ""); // "abc" is no target: the cell is emptied
    EXPECT_EQ(r.GridRow(12), "$102,480");
    EXPECT_EQ(r.time, "Time:  0.000 seconds"); // the manual clock stood still
}

// Each field's margin statistics are those of its own margins, whatever the number of fields:
// for an uninsured field without share rent CM = yield x price - B and GM = CM - C + B14 in every
// iteration, reduced by the one-row mean and standard deviation.
TEST_F(RunDriver, EachFieldReportsTheStatisticsOfItsOwnMargins) {
    for (const int h : {2, 5, 7, 9}) {
        SCOPED_TRACE(std::to_string(h) + " fields");
        inputs.fields.clear();
        for (int p = 1; p <= h; ++p) {
            RunField f = Field(p, p % 2 == 0 ? 2 : 9, 10.0 * p, 0, 0);
            f.YieldLow = 10 + p;
            f.YieldMost = 20 + 2 * p;
            f.YieldHigh = 40 + p;
            f.PriceLow = 3;
            f.PriceMost = 4 + 0.1 * p;
            f.PriceHigh = 6;
            f.C = 8 + p;
            inputs.fields.push_back(f);
        }
        const RunOutcome outcome = Run();
        ASSERT_FALSE(outcome.Refused());
        ASSERT_EQ(outcome.results.fields.size(), static_cast<std::size_t>(h));
        const int n = inputs.iterations;
        std::vector<double> cm(static_cast<std::size_t>(n)), gm(static_cast<std::size_t>(n));
        for (int p = 1; p <= h; ++p) {
            const RunField& f = inputs.fields[static_cast<std::size_t>(p - 1)];
            for (int j = 1; j <= n; ++j) {
                cm[j - 1] = mainEngine.X[p][j] * mainEngine.X[h + p][j] - f.B;
                gm[j - 1] = cm[j - 1] - f.C + f.BItem(14);
            }
            const FieldResult& r = outcome.results.fields[static_cast<std::size_t>(p - 1)];
            const double cmMean = Mean(cm.data(), n), gmMean = Mean(gm.data(), n);
            EXPECT_EQ(r.CM, cmMean) << "field " << p;
            EXPECT_EQ(r.CMSD, StandardDeviation(cm.data(), n, cmMean)) << "field " << p;
            EXPECT_EQ(r.GM, gmMean) << "field " << p;
            EXPECT_EQ(r.GMSD, StandardDeviation(gm.data(), n, gmMean)) << "field " << p;
            EXPECT_GT(r.CMSD, 0.0) << "field " << p;
        }
    }
}

TEST_F(RunDriver, ALossMakingFarmWithoutMeanContributionMargin) {
    // Revenue 105 exactly covers B: CM 0 in every iteration; cash rent 50 makes GM -44 per acre.
    inputs.fields = {Field(1, 19, 100, 10, 10.5), Field(2, 20, 100, 10, 10.5)};
    for (RunField& f : inputs.fields) {
        f.C1 = 50;
        f.C = 58;
    }
    inputs.targets = {"0", "-8800.5", "100"};
    const RunOutcome outcome = Run();
    ASSERT_FALSE(outcome.Refused());
    const RunResults& r = outcome.results;
    EXPECT_EQ(r.GridRow(3), "$0");
    EXPECT_FALSE(r.GridRow(5).has_value()); // CM mean 0: the cell keeps its text
    EXPECT_EQ(r.GridRow(6), "-$8,800");
    EXPECT_EQ(r.GridRow(9), "100.00%");
    EXPECT_EQ(r.GridRow(10), "100.00%"); // target 0 reads like row 9
    EXPECT_EQ(r.GridRow(11), "0.00%");   // below the lowest block
    EXPECT_EQ(r.GridRow(12), "-$8,800"); // a chance of 100: the highest block
    const auto& item = summaries.ScenarioSummary[1];
    EXPECT_EQ(item[23], 0.0);
    EXPECT_EQ(item[26], 0.0); // no coefficient of variation of a zero mean
    EXPECT_EQ(item[24], -8800.0);
    EXPECT_EQ(item[28], 100.0);
}

TEST_F(RunDriver, ChecksRefuseInOrderWithTheLastBlankNamed) {
    struct Case {
        const char* what;
        std::function<void(std::vector<RunField>&)> change;
        const char* warning; // as shown with caption "Field # n"
    };
    const Case cases[] = {
        {"one field", [](auto& f) { f.resize(1); }, "Select at least 2 crops"},
        {"blank acres", [](auto& f) { f[1].Acres.reset(); }, "Blank value: Acres  in Field # 2"},
        {"later blank wins",
         [](auto& f) {
             f[1].Acres.reset();
             f[1].YieldHigh.reset();
         },
         "Blank value: Best Possible Yield in Field # 2"},
        {"blank before order",
         [](auto& f) {
             f[0].YieldLow = 99;
             f[0].PriceMost.reset();
         },
         "Blank value: Most Likely Price in Field # 1"},
        {"first failing field",
         [](auto& f) {
             f[0].YieldLow = 99;
             f[1].Acres.reset();
         },
         "Invalid data: Worst Possible Yield is greater than Most Likely Yield. in Field # 1"},
        {"later order failure wins",
         [](auto& f) {
             f[1].YieldLow = 99;
             f[1].PriceHigh = 1;
         },
         "Invalid data: Best Possible Price is less than Most Likely Price. in Field # 2"},
        {"yield above best", [](auto& f) { f[0].YieldHigh = 1; },
         "Invalid data: Best Possible Yield is less than Most Likely Yield. in Field # 1"},
        {"price below worst", [](auto& f) { f[0].PriceLow = 9; },
         "Invalid data: Worst Possible Price is greater than Most Likely Price. in Field # 1"},
        {"malt feed price blank", [](auto& f) { f[2].PriceMost2.reset(); },
         "Blank value: Most Likely Price in Field # 3"},
        {"malt percentage blank", [](auto& f) { f[2].MaltBarley.reset(); },
         "Blank value: Malt Barley Percentage in Field # 3"},
        {"malt feed prices out of order", [](auto& f) { f[2].PriceLow2 = 9; },
         "Invalid data: Worst Possible Price is greater than Most Likely Price. in Field # 3"},
        {"malt percentage above 100",
         [](auto& f) {
             f[2].PriceHigh2 = 1;
             f[2].MaltBarley = 100.5;
         },
         "Invalid data: Malt Barley Percentage must be between 0 and 100 in Field # 3"},
        {"malt percentage below 0", [](auto& f) { f[2].MaltBarley = -1; },
         "Invalid data: Malt Barley Percentage must be between 0 and 100 in Field # 3"},
        // A percentage that is no number (a damaged scenario file) is not between 0 and 100
        // either; let through, it made every malt step empty and left all samples at 0.
        {"malt percentage not a number",
         [](auto& f) { f[2].MaltBarley = std::numeric_limits<double>::quiet_NaN(); },
         "Invalid data: Malt Barley Percentage must be between 0 and 100 in Field # 3"},
        // Values that are no number or infinite pass every comparison above; they are refused
        // before the run changes anything.
        {"yield not a number",
         [](auto& f) { f[1].YieldMost = std::numeric_limits<double>::quiet_NaN(); },
         "Invalid data: Most Likely Yield is not a number. in Field # 2"},
        {"infinite acres", [](auto& f) { f[0].Acres = std::numeric_limits<double>::infinity(); },
         "Invalid data: Acres is not a number. in Field # 1"},
        {"malt feed price not a number",
         [](auto& f) { f[2].PriceHigh2 = std::numeric_limits<double>::quiet_NaN(); },
         "Invalid data: Best Possible Price is not a number. in Field # 3"},
        // Every other number a run reads is checked too, named by its row label.
        {"cost not a number",
         [](auto& f) { f[1].Bk[4] = std::numeric_limits<double>::quiet_NaN(); },
         "Invalid data: Trucking & Marketing is not a number. in Field # 2"},
        {"total infinite", [](auto& f) { f[0].B = -std::numeric_limits<double>::infinity(); },
         "Invalid data: Total Variable Costs is not a number. in Field # 1"},
        {"rent share not a number",
         [](auto& f) { f[0].C2 = std::numeric_limits<double>::quiet_NaN(); },
         "Invalid data: Share Crop - Land Owner % is not a number. in Field # 1"},
        {"cash rent infinite", [](auto& f) { f[0].C1 = std::numeric_limits<double>::infinity(); },
         "Invalid data: Cash Rent is not a number. in Field # 1"},
        {"base coverage infinite",
         [](auto& f) { f[1].CoverageAdjustment = std::numeric_limits<double>::infinity(); },
         "Invalid data: Individual Base Coverage is not a number. in Field # 2"},
        {"fixed costs not a number",
         [](auto& f) { f[1].C = std::numeric_limits<double>::quiet_NaN(); },
         "Invalid data: Fixed Cash Costs is not a number. in Field # 2"},
        // Finite but so large that the farm totals would overflow.
        {"price -2.6e251", [](auto& f) { f[0].PriceLow = -2.6e251; },
         "Invalid data: Worst Possible Price must lie between -1,000,000,000 and 1,000,000,000. "
         "in Field # 1"},
        {"acres just beyond 1e9", [](auto& f) { f[1].Acres = 1.000001e9; },
         "Invalid data: Acres must lie between -1,000,000,000 and 1,000,000,000. in Field # 2"},
        {"unpaid labour -1e300", [](auto& f) { f[1].Bk[13] = -1e300; },
         "Invalid data: Unpaid Labour must lie between -1,000,000,000 and 1,000,000,000. in "
         "Field # 2"},
        {"a large number is named before an order failure",
         [](auto& f) {
             f[0].YieldLow = 99;
             f[0].Bk[0] = 5e9;
         },
         "Invalid data: Seed must lie between -1,000,000,000 and 1,000,000,000. in Field # 1"},
    };
    for (const Case& c : cases) {
        std::vector<RunField> fields = {Field(1, 2, 100, 20, 4), Field(2, 9, 100, 30, 10),
                                        Field(3, 3, 100, 60, 6)};
        MakeMaltBarley(fields[2], 60, 6, 4);
        fields[1]
            .PriceLow2.reset(); // feed prices of a crop that is not malt barley are not checked
        c.change(fields);
        const std::optional<RunRefusal> refusal = CheckRunFields(fields);
        ASSERT_TRUE(refusal.has_value()) << c.what;
        const std::string caption =
            refusal->field < 0 ? "" : "Field # " + std::to_string(refusal->field + 1);
        EXPECT_EQ(refusal->Warning(caption), c.warning) << c.what;
    }
    std::vector<RunField> good = {Field(1, 2, 100, 20, 4), Field(2, 2, 100, 30, 10)};
    good[1].PriceLow2.reset();
    EXPECT_FALSE(CheckRunFields(good).has_value()) << "two fields of one crop run";
    good[0].Acres = 1e9;
    good[1].Bk[4] = -1e9;
    EXPECT_FALSE(CheckRunFields(good).has_value()) << "numbers of exactly 1e9 in size run";
}

TEST_F(RunDriver, ARefusedRunChangesNothing) {
    inputs.fields = HandComputedFarm();
    MakeMaltBarley(inputs.fields[5], 60, 6, 4);
    ASSERT_FALSE(Run().Refused());
    const auto summaryBefore = summaries.ScenarioSummary;
    const auto curveBefore = mainEngine.GM;
    const double meanBefore = mainEngine.GMMean[1];
    const auto maltBefore = MaltRows();
    ASSERT_EQ(maltBefore.size(), 1u);

    inputs.fields[1].MaltBarley = 30; // not malt barley: ignored
    MakeMaltBarley(inputs.fields[0], 30, 6, 4);
    inputs.fields[4].YieldLow.reset();
    const RunOutcome refused = Run();
    ASSERT_TRUE(refused.Refused());
    EXPECT_EQ(refused.refusal->field, 4);
    EXPECT_EQ(summaries.ScenarioSummary, summaryBefore);
    EXPECT_EQ(mainEngine.GM, curveBefore);
    EXPECT_EQ(mainEngine.GMMean[1], meanBefore);
    EXPECT_EQ(MaltRows(), maltBefore);
}

TEST_F(RunDriver, MaltStepsPriceMaltBarleyAtMaltPricesInItsShareOfIterations) {
    // Fields 1 and 2 at 60 % (one step (0, 60] between them), field 3 at 0 % (feed barley in every
    // iteration), field 4 at 60.05 % (a step (60, 60.05] of no iteration at N = 1000, skipped),
    // field 5 at 60.1 % (a step of a single iteration, 601), field 6 feed barley.
    inputs.fields = {Field(1, 3, 100, 50, 0), Field(2, 3, 100, 50, 0), Field(3, 3, 100, 50, 0),
                     Field(4, 3, 100, 50, 0), Field(5, 3, 100, 50, 0), Field(6, 2, 100, 50, 4.5)};
    MakeMaltBarley(inputs.fields[0], 60, 7, 4);
    MakeMaltBarley(inputs.fields[1], 60, 8, 5);
    MakeMaltBarley(inputs.fields[2], 0, 9, 3);
    MakeMaltBarley(inputs.fields[3], 60.05, 6, 2);
    MakeMaltBarley(inputs.fields[4], 60.1, 6.5, 2.5);
    const RunOutcome outcome = Run();
    ASSERT_FALSE(outcome.Refused());

    const std::vector<std::pair<double, int>> rows = {
        {0, 3}, {60, 1}, {60, 2}, {60.05, 4}, {60.1, 5}};
    EXPECT_EQ(MaltRows(), rows);

    const int h = 6;
    auto priceAt = [&](int field, int j) { return mainEngine.X[h + field][j]; };
    for (int j = 1; j <= 1000; ++j) {
        SCOPED_TRACE("iteration " + std::to_string(j));
        ASSERT_EQ(priceAt(1, j), j <= 600 ? 7 : 4);
        ASSERT_EQ(priceAt(2, j), j <= 600 ? 8 : 5);
        ASSERT_EQ(priceAt(3, j), 3);
        ASSERT_EQ(priceAt(4, j), j <= 600 ? 6 : 2);
        ASSERT_EQ(priceAt(5, j), j <= 601 ? 6.5 : 2.5);
        ASSERT_EQ(priceAt(6, j), 4.5);
        ASSERT_EQ(mainEngine.X[1][j], 50); // every iteration sampled once
    }
    // Field 1: 60 % of iterations at $350 revenue, 40 % at $200.
    EXPECT_NEAR(outcome.results.fields[0].CM, 0.6 * 350 + 0.4 * 200 - 105, 1e-9);
}

TEST_F(RunDriver, UncorrelatedFieldsAverageTheirTriangles) {
    // Mean CM per acre = mean yield x mean price - B for independent yield and price.
    inputs.iterations = 10000;
    inputs.fields = {Field(1, 2, 100, 0, 0), Field(2, 9, 250, 0, 0), Field(3, 19, 60, 0, 0)};
    const double yields[3][3] = {{20, 45, 70}, {10, 35, 42}, {50, 90, 100}};
    const double prices[3][3] = {{3, 4.5, 7}, {8, 10, 14}, {2.5, 3, 3.2}};
    for (std::size_t p = 0; p < 3; ++p) {
        RunField& f = inputs.fields[p];
        f.YieldLow = yields[p][0], f.YieldMost = yields[p][1], f.YieldHigh = yields[p][2];
        f.PriceLow = prices[p][0], f.PriceMost = prices[p][1], f.PriceHigh = prices[p][2];
    }
    inputs.targets = {"0", "25000", "100"};
    const RunOutcome outcome = Run();
    ASSERT_FALSE(outcome.Refused());

    double farmCM = 0.0;
    for (std::size_t p = 0; p < 3; ++p) {
        const double meanYield = (yields[p][0] + yields[p][1] + yields[p][2]) / 3;
        const double meanPrice = (prices[p][0] + prices[p][1] + prices[p][2]) / 3;
        const FieldResult& r = outcome.results.fields[p];
        const double standardError = r.CMSD / std::sqrt(10000.0);
        EXPECT_GT(r.CMSD, 0.0);
        EXPECT_NEAR(r.CM, meanYield * meanPrice - 105, 4 * standardError) << "field " << p + 1;
        // GM differs from CM by constants only.
        EXPECT_NEAR(r.GM, r.CM - 8 + 14, 1e-9);
        EXPECT_NEAR(r.GMSD, r.CMSD, 1e-9 * r.CMSD);
        farmCM += *inputs.fields[p].Acres * r.CM;
    }
    EXPECT_NEAR(mainEngine.CMMean[1], farmCM, 1e-9 * std::abs(farmCM));

    const RunResults& r = outcome.results;
    EXPECT_EQ(r.GridRow(10), r.GridRow(9));
    EXPECT_EQ(r.GridRow(12), FormatFloat("$#,##0", mainEngine.GM[1][1000]));
    const double chanceBelow25000 = std::stod(*r.GridRow(11));
    EXPECT_GT(chanceBelow25000, 0.0);
    EXPECT_LT(chanceBelow25000, 100.0);
    EXPECT_EQ(summaries.ScenarioSummary[1][28], std::stod(*r.GridRow(9)));
    EXPECT_NEAR(summaries.ScenarioSummary[1][26], r.GridRow(5) ? std::stod(*r.GridRow(5)) : -1,
                0.005);
    // No correlation at all is a valid target: nothing to adjust.
    EXPECT_EQ(r.correlationAdjustment, CorrelationAdjustment{});
}

TEST_F(RunDriver, AFixedSeedRepeatsARunBitForBit) {
    inputs.fields = {Field(1, 2, 100, 0, 0), Field(2, 3, 250, 0, 0)};
    for (RunField& f : inputs.fields) {
        f.YieldLow = 20, f.YieldMost = 40, f.YieldHigh = 55;
        f.PriceLow = 3, f.PriceMost = 5, f.PriceHigh = 6;
    }
    MakeMaltBarley(inputs.fields[1], 40, 6, 4);
    inputs.fields[1].PriceLow = 5, inputs.fields[1].PriceHigh = 7;
    inputs.fields[1].PriceLow2 = 3, inputs.fields[1].PriceHigh2 = 4.5;
    const RunOutcome first = Run();
    const auto curve = mainEngine.GM[1];
    const RunOutcome second = Run();
    EXPECT_EQ(mainEngine.GM[1], curve);
    EXPECT_EQ(first.results.fields[1].GM, second.results.fields[1].GM);
    EXPECT_EQ(first.results.grid, second.results.grid);
}

// Plans whose targets, assembled pair by pair from the built-in correlation table, are no
// correlation matrices. With costs only and the other input fixed at 1, a field's CM standard
// deviation per acre is the spread of its sampled yield (or price), which must be its triangle's.
class BuiltInCorrelations : public ::testing::Test {
protected:
    BuiltInCorrelations()
        : random(1), dm([](std::string_view name) { return BuiltInTablePacket(name); }),
          mainEngine(8, clock, random), maltEngine(1, clock, random) {
        mainEngine.CMCol = 3;
        mainEngine.GMCol = 5;
        inputs.iterations = 10000;
        inputs.seed = 2024;
    }

    // fieldsPerCrop fields of every crop, crop by crop. Yields vary unless fixedYields, prices
    // unless they do; fields of one crop share their price triangle.
    void Plan(const std::vector<int>& crops, int fieldsPerCrop, bool fixedYields) {
        inputs.fields.clear();
        for (std::size_t c = 0; c < crops.size(); ++c)
            for (int k = 0; k < fieldsPerCrop; ++k) {
                const int id = static_cast<int>(inputs.fields.size()) + 1;
                RunField f = Field(id, crops[c], 100, 1, 1);
                if (fixedYields) {
                    f.PriceLow = 3 + 0.5 * c, f.PriceMost = 5 + 0.5 * c, f.PriceHigh = 8 + c;
                } else {
                    f.YieldLow = 20 + id, f.YieldMost = 40 + id, f.YieldHigh = 55 + 2 * id;
                }
                if (f.IsMaltBarley()) { // malt grade in every iteration: one malt step
                    f.MaltBarley = 100;
                    f.PriceLow2 = f.PriceMost2 = f.PriceHigh2 = 1;
                }
                inputs.fields.push_back(f);
            }
    }

    RunOutcome Run() {
        return RunScenario(inputs, mainEngine, maltEngine, RunTables(dm), summaries);
    }

    // Rows first..last of the target and of the factor of the engine that sampled (the malt-step
    // engine when the plan has malt barley): a correlation matrix, and every row of the factor of
    // length 1, so each correlated score has unit variance.
    void ExpectValidBlock(int first, int last) {
        const bool malt = std::any_of(inputs.fields.begin(), inputs.fields.end(),
                                      [](const RunField& f) { return f.IsMaltBarley(); });
        const TRiskSimulation& engine = malt ? maltEngine : mainEngine;
        TMatrix block(last - first + 1, last - first + 1);
        for (int i = first; i <= last; ++i) {
            EXPECT_EQ(engine.XR0[i][i], 1.0) << i;
            double squaredLength = 0.0;
            for (int j = first; j <= last; ++j) {
                block[i - first][j - first] = engine.XR0[i][j];
                squaredLength += engine.L2[i][j] * engine.L2[i][j];
            }
            EXPECT_NEAR(std::sqrt(squaredLength), 1.0, 1e-9) << "factor row " << i;
        }
        EXPECT_GE(SmallestEigenvalue(block), -1e-12);
    }

    ManualClock clock{1000};
    TRandom random;
    TdmRisk dm;
    TRiskSimulation mainEngine, maltEngine;
    RunInputs inputs;
    ScenarioSummaries summaries;
};

TEST_F(BuiltInCorrelations, EveryYieldAndPriceFollowsItsOwnTriangle) {
    const struct Case {
        const char* what;
        std::vector<int> crops;
        int fieldsPerCrop;
        int riskArea;
    } cases[] = {
        // Feed barley, argentine and polish canola, flax, oats, field peas, durum and hard red
        // spring wheat: both blocks have eigenvalues far below 0.
        {"eight crops of four fields", {2, 9, 10, 13, 19, 20, 29, 32}, 4, 3},
        {"hard red spring wheat, argentine canola, feed barley", {32, 9, 2}, 1, 3},
        // Malt barley instead of oats: every sample comes from the malt steps.
        {"eight crops with malt barley", {2, 3, 9, 10, 13, 20, 29, 32}, 4, 3},
    };
    for (const Case& c : cases) {
        inputs.riskArea = c.riskArea;
        for (const bool fixedYields : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (fixedYields ? ", prices vary" : ", yields vary"));
            Plan(c.crops, c.fieldsPerCrop, fixedYields);
            const int h = static_cast<int>(inputs.fields.size());
            const RunOutcome outcome = Run();
            ASSERT_FALSE(outcome.Refused());
            for (int p = 1; p <= h; ++p) {
                const TTriangle& triangle = mainEngine.getTriangle(fixedYields ? h + p - 1 : p - 1);
                // The standard error of a sample standard deviation of 10 000 values of a
                // triangle is below 0.6 %; 3 % is five of them.
                EXPECT_NEAR(outcome.results.fields[static_cast<std::size_t>(p - 1)].CMSD,
                            triangle.Stdev(), 0.03 * triangle.Stdev())
                    << "field " << p;
            }
            ExpectValidBlock(1, h);
            ExpectValidBlock(h + 1, 2 * h);
            if (c.fieldsPerCrop > 1) {
                EXPECT_GT(outcome.results.correlationAdjustment.Yield, 0.0);
                EXPECT_GT(outcome.results.correlationAdjustment.Price, 0.0);
            }
            if (fixedYields) {
                // Fields of one crop: the same price in every iteration.
                for (int p = 1; p <= h; ++p)
                    for (int q = p + 1;
                         q <= h && (q - 1) / c.fieldsPerCrop == (p - 1) / c.fieldsPerCrop; ++q)
                        for (int j = 1; j <= inputs.iterations; ++j)
                            ASSERT_EQ(mainEngine.X[h + p][j], mainEngine.X[h + q][j])
                                << "fields " << p << " and " << q << ", iteration " << j;
            }
            // The malt steps sample from the main engine's repaired targets.
            if (maltEngine.Count() == 2 * h) {
                for (int i = 1; i <= 2 * h; ++i)
                    for (int j = 1; j <= 2 * h; ++j)
                        ASSERT_EQ(maltEngine.XR0[i][j], mainEngine.XR0[i][j]) << i << "," << j;
            }
        }
    }
}

} // namespace
} // namespace tillwise
