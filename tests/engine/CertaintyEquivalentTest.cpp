#include "engine/CertaintyEquivalent.h"

#include "data/NumberFormat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace tillwise {
namespace {

std::vector<double> Risky(unsigned seed, double mean, double spread) {
    std::mt19937_64 engine(seed);
    std::normal_distribution<double> normal(mean, spread);
    std::vector<double> margins(10000);
    for (double& m : margins)
        m = normal(engine);
    return margins;
}

TEST(CertaintyEquivalent, IsTheMeanWithoutAversion) {
    const std::vector<std::vector<double>> samples = {
        {1, 2, 3, 4}, {-5e5, 2e5}, {412000}, Risky(1, 250000, 90000)};
    for (const auto& margins : samples) {
        double sum = 0;
        for (const double m : margins)
            sum += m;
        EXPECT_EQ(CertaintyEquivalent(margins, 0.0), sum / double(margins.size()));
    }
}

TEST(CertaintyEquivalent, FallsAsAversionRisesForARiskyPlan) {
    const std::vector<double> margins = Risky(2, 300000, 120000);
    const std::vector<double> steps = RelativeAversionSteps();
    ASSERT_EQ(steps.front(), 0.0);
    ASSERT_EQ(steps.back(), kHighestRelativeAversion);
    const std::vector<double> values = CertaintyEquivalents(margins, kDefaultNetWorth, steps);
    ASSERT_EQ(values.size(), steps.size());
    for (std::size_t k = 1; k < values.size(); ++k)
        EXPECT_LT(values[k], values[k - 1]) << steps[k];
    // For normal margins the certainty equivalent is mean - a sd^2 / 2: at a relative aversion
    // of 4 and $1,000,000, 120,000^2 x 2e-6 = 28,800 below the mean (within sampling error of
    // the sample's mean and spread).
    EXPECT_NEAR(values[0] - values.back(), 28800, 1500);
}

// The curve's even steps of aversion take one exponential per margin for all of them; each point
// must still be the certainty equivalent at its own aversion, for aversions small enough that
// every term is close to 1 and large enough that most terms vanish.
TEST(CertaintyEquivalent, TheCurveAgreesWithEachAversionAlone) {
    const std::vector<double> steps = RelativeAversionSteps();
    for (const double netWorth : {1e3, 1e6, 1e15}) {
        for (const auto& margins : {Risky(4, 250000, 90000), Risky(5, 1e7, 3e6)}) {
            const std::vector<double> curve = CertaintyEquivalents(margins, netWorth, steps);
            ASSERT_EQ(curve.size(), steps.size());
            for (std::size_t k = 0; k < steps.size(); ++k) {
                const double alone = CertaintyEquivalent(margins, steps[k] / netWorth);
                EXPECT_NEAR(curve[k], alone, 1e-9 * std::fabs(alone) + 1e-6)
                    << netWorth << " at " << steps[k];
            }
        }
    }
    // Even steps so small beside the net worth that every absolute aversion is 0: the mean.
    const std::vector<double> margins = Risky(6, 250000, 90000);
    const std::vector<double> vanishing{0, 1e-300, 2e-300};
    EXPECT_EQ(CertaintyEquivalents(margins, 1e300, vanishing),
              std::vector<double>(3, CertaintyEquivalent(margins, 0.0)));
}

TEST(CertaintyEquivalent, IsTheMarginOfARisklessPlanAtAnyAversion) {
    for (const double margin : {0.0, 412000.0, -85000.0, 1e7, -1e7})
        for (const double aversion : {0.0, 1e-9, 1e-6, 4e-6, 4e-3, 10.0}) {
            const std::vector<double> margins(10000, margin);
            EXPECT_EQ(CertaintyEquivalent(margins, aversion), margin)
                << margin << " at " << aversion;
        }
}

TEST(CertaintyEquivalent, TwoPointDistributionByHand) {
    // $0 or $100,000, even chances, absolute aversion 1e-5: the expected utility is
    // (-1 - e^-1) / 2, so the certainty equivalent is -ln((1 + e^-1) / 2) / 1e-5
    // = -ln(0.6839397206) x 100,000 = 37,988.549...
    EXPECT_NEAR(CertaintyEquivalent(std::vector<double>{0, 100000}, 1e-5), 37988.5493041722, 1e-6);
    // The same bet around a margin of -$40,000 loses nothing of its shape.
    EXPECT_NEAR(CertaintyEquivalent(std::vector<double>{-40000, 60000}, 1e-5),
                -40000 + 37988.5493041722, 1e-6);
}

// exp(-a x) of these margins is far beyond a double (e^40000): the result is still the smallest
// margin plus ln 2 / a, since the larger margin adds nothing measurable.
TEST(CertaintyEquivalent, LargeMarginsAtHighAversionDoNotOverflow) {
    const double a = kHighestRelativeAversion / 1000; // a net worth of $1,000
    const double value = CertaintyEquivalent(std::vector<double>{-1e7, 1e7}, a);
    EXPECT_TRUE(std::isfinite(value));
    EXPECT_NEAR(value, -1e7 + std::log(2.0) / a, 1e-6);
    // $10 million with a little spread, at the highest aversion and the default net worth.
    std::vector<double> margins = Risky(3, 1e7, 1e5);
    const double high = CertaintyEquivalents(margins, 1.0, std::vector<double>{4})[0];
    EXPECT_TRUE(std::isfinite(high));
    EXPECT_GE(high, *std::min_element(margins.begin(), margins.end()));
    EXPECT_LT(high, 1e7);
}

TEST(CertaintyEquivalent, RefusesWhatHasNoMeaning) {
    const std::vector<double> margins = {1, 2};
    EXPECT_THROW(CertaintyEquivalent(std::vector<double>{}, 0), std::invalid_argument);
    for (const double bad :
         {-1e-6, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()})
        EXPECT_THROW(CertaintyEquivalent(margins, bad), std::invalid_argument) << bad;
    for (const double worth : {0.0, -1e6, std::numeric_limits<double>::quiet_NaN()})
        EXPECT_THROW(CertaintyEquivalents(margins, worth, std::vector<double>{1}),
                     std::invalid_argument)
            << worth;
}

TEST(PreferredScenario, DependsOnTheAttitudeAndSkipsScenariosNotRun) {
    std::vector<std::vector<double>> scenarios(8);
    scenarios[1] = Risky(4, 320000, 150000); // scenario 2: more on average, much more spread
    scenarios[4] = Risky(5, 300000, 20000);  // scenario 5: a little less, nearly sure
    EXPECT_EQ(PreferredScenario(scenarios, 0, kDefaultNetWorth), 2);
    EXPECT_EQ(PreferredScenario(scenarios, 4, kDefaultNetWorth), 5);
    EXPECT_EQ(PreferredPlanText(scenarios, kRiskAttitudes[3], kDefaultNetWorth),
              "A farmer who is strongly averse to risk prefers scenario 5 (certainty "
              "equivalent " +
                  FormatFloat("$#,##0", CertaintyEquivalent(scenarios[4], 4e-6)) + ").");
    // Equal plans: the first is taken.
    scenarios[6] = scenarios[4];
    EXPECT_EQ(PreferredScenario(scenarios, 4, kDefaultNetWorth), 5);

    const std::vector<std::vector<double>> none(8);
    EXPECT_EQ(PreferredScenario(none, 1, kDefaultNetWorth), std::nullopt);
    EXPECT_EQ(PreferredPlanText(none, kRiskAttitudes[0], kDefaultNetWorth),
              "No scenario has been run yet, so there is no plan to prefer.");
}

TEST(NetWorthSetting, TakesPositiveAmountsAndKeepsThePreviousOtherwise) {
    struct Case {
        const char* text;
        double value;
    };
    const Case good[] = {{"1500000", 1.5e6},
                         {"1,500,000", 1.5e6},
                         {" $250,000 ", 250000},
                         {"0.5", 0.5},
                         {"2e6", 2e6}};
    for (const Case& c : good) {
        const NetWorthReading r = ReadNetWorth(c.text, 700000);
        EXPECT_EQ(r.value, c.value) << c.text;
        EXPECT_EQ(r.message, "") << c.text;
    }
    for (const char* bad : {"0", "-5", "abc", "", "  ", "nan", "1e400", "$", "1,5"}) {
        const NetWorthReading r = ReadNetWorth(bad, 700000);
        EXPECT_EQ(r.value, 700000) << bad;
        EXPECT_EQ(r.message,
                  "Net worth must be a positive number of dollars; it stays at $700,000.")
            << bad;
    }
}

} // namespace
} // namespace tillwise
