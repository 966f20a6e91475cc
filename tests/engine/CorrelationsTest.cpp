#include "engine/Correlations.h"
#include "data/DmRisk.h"
#include "data/refdata/EmbeddedTables.h"
#include "engine/Clock.h"
#include "engine/RiskSimulation.h"
#include "testsupport/ManualClock.h"

#include <gtest/gtest.h>

#include <vector>

namespace tillwise {
namespace {

// The built-in correlation table, loaded once for all cases.
TdmRisk& DataModule() {
    static TdmRisk module([](std::string_view name) { return BuiltInTablePacket(name); });
    return module;
}

class Correlations : public ::testing::Test {
protected:
    Correlations() : random(1), engine(1, clock, random) {}

    // XR0 after the set-up of these fields in this risk area.
    const TMatrix& SetUp(const std::vector<CorrelationField>& fields, int riskArea) {
        engine.Setup(2 * static_cast<int>(fields.size()), 1000, 5);
        SetupCorrelations(engine, fields, riskArea, DataModule().cdsPYMatrix);
        return engine.XR0;
    }

    ManualClock clock;
    TRandom random;
    TRiskSimulation engine;
};

constexpr int kFeedBarley = 2, kAlfalfaSeed = 1, kCanola = 9;

// Table rows used: (2, 2) 1.0 price, 0.6479 YieldA; (2, 9) and (9, 2): price 0.538, YieldA
// 0.4278, YieldBD 0.5472, YieldBI 0.419, YieldC 0.6584, YieldD 0.4894, YieldBID 0.124 for (2, 9)
// and 0.209 for (9, 2); (1, 2): price -0.4576, YieldA null.
TEST_F(Correlations, PicksTheYieldColumnByZoneAndIrrigation) {
    struct Case {
        int riskArea;
        CorrelationField first, second;
        double yield;
    };
    const Case cases[] = {
        {7, {kFeedBarley, false}, {kCanola, false}, 0.4278},  // zone A
        {3, {kFeedBarley, false}, {kCanola, false}, 0.5472},  // zone B, both dryland
        {3, {kFeedBarley, true}, {kCanola, true}, 0.419},     // zone B, both irrigated
        {3, {kCanola, true}, {kFeedBarley, false}, 0.209},    // irrigated canola: row (9, 2)
        {3, {kFeedBarley, false}, {kCanola, true}, 0.209},    // the same pair, columns swapped
        {3, {kFeedBarley, true}, {kCanola, false}, 0.124},    // irrigated barley: row (2, 9)
        {8, {kFeedBarley, false}, {kCanola, false}, 0.6584},  // zone C
        {16, {kFeedBarley, false}, {kCanola, false}, 0.4894}, // zone D
        {0, {kFeedBarley, false}, {kCanola, false}, 0.5472},  // no risk area: as zone B dryland
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("risk area " + std::to_string(c.riskArea) + ", crops " +
                     std::to_string(c.first.crop) + "/" + std::to_string(c.second.crop));
        const TMatrix& xr0 = SetUp({c.first, c.second}, c.riskArea);
        EXPECT_DOUBLE_EQ(xr0[1][2], c.yield);
        EXPECT_DOUBLE_EQ(xr0[2][1], c.yield);
        EXPECT_DOUBLE_EQ(xr0[3][4], 0.538);
        EXPECT_DOUBLE_EQ(xr0[4][3], 0.538);
    }
}

TEST_F(Correlations, ANullCoefficientOrAMissingRowGivesZero) {
    const TMatrix& nullYield = SetUp({{kAlfalfaSeed, false}, {kFeedBarley, false}}, 7);
    EXPECT_EQ(nullYield[1][2], 0.0);
    EXPECT_DOUBLE_EQ(nullYield[3][4], -0.4576);

    // A field without a crop has no row with any crop: no correlation at all, not the values of
    // whatever row was looked up before.
    const TMatrix& noRow = SetUp({{kFeedBarley, false}, {kCanola, false}, {0, false}}, 7);
    EXPECT_DOUBLE_EQ(noRow[1][2], 0.4278);
    EXPECT_EQ(noRow[1][3], 0.0);
    EXPECT_EQ(noRow[2][3], 0.0);
    EXPECT_EQ(noRow[4][6], 0.0);
    EXPECT_EQ(noRow[5][6], 0.0);
}

TEST_F(Correlations, TheSameCropEntryLinksTwoFieldsAndLeavesTheDiagonalAtOne) {
    const TMatrix& xr0 = SetUp({{kFeedBarley, false}, {kFeedBarley, false}, {kCanola, false}}, 7);
    EXPECT_DOUBLE_EQ(xr0[1][2], 0.6479); // two feed barley fields in zone A
    EXPECT_DOUBLE_EQ(xr0[4][5], 1.0);    // their prices move together
    for (int i = 1; i <= 6; ++i)
        EXPECT_EQ(xr0[i][i], 1.0) << "variable " << i;
    // No yield is ever correlated with a price.
    for (int yield = 1; yield <= 3; ++yield)
        for (int price = 4; price <= 6; ++price) {
            EXPECT_EQ(xr0[yield][price], 0.0);
            EXPECT_EQ(xr0[price][yield], 0.0);
        }
}

TEST_F(Correlations, RefusesAnEngineOfTheWrongSize) {
    engine.Setup(6, 1000, 5);
    EXPECT_THROW(SetupCorrelations(engine, {{2, false}, {9, false}}, 7, DataModule().cdsPYMatrix),
                 std::invalid_argument);
}

} // namespace
} // namespace tillwise
