#include "engine/InsurancePayout.h"

#include <gtest/gtest.h>

namespace tillwise {
namespace {

TEST(InsurancePayout, CoverageFractions) {
    EXPECT_EQ(CoverageFraction(1), 0.5);
    EXPECT_EQ(CoverageFraction(2), 0.6);
    EXPECT_EQ(CoverageFraction(3), 0.7);
    EXPECT_EQ(CoverageFraction(4), 0.8);
    EXPECT_EQ(CoverageFraction(0), 0.0); // no level chosen
    EXPECT_EQ(CoverageFraction(5), 0.0);
}

// Spring price S = 5, insured yield G = 40 throughout.
TEST(InsurancePayout, HandComputedCases) {
    struct Case {
        const char* what;
        double floorPrice, averageYield, averagePrice;
        bool endorsement;
        double payout;
    };
    const Case cases[] = {
        // shortfall 10 x S; the price between 0.5 S and 0.9 S pays only with the endorsement:
        // (0.9 S - 4) x the 30 harvested
        {"fall, no endorsement", 0, 30, 4, false, 50},
        {"fall, endorsement", 0, 30, 4, true, 65},
        // a rise between 1.1 S and 1.5 S: the shortfall is paid at the average price
        {"rise to 6", 0, 30, 6, false, 60},
        {"rise below 1.1 S", 0, 30, 5.4, false, 50},
        {"rise capped at 1.5 S", 0, 30, 9, false, 75},
        // a fall below 0.5 S is paid down to 0.5 S only: (4.5 - 2.5) x 30
        {"fall below 0.5 S", 0, 30, 2, true, 50 + 60},
        {"no shortfall", 0, 45, 5, true, 0},
        {"no shortfall, price fall", 0, 45, 4, true, 0.5 * 40},
        // floor price 6 above the average price 4 and above the price for a rise (5):
        // I3 = 15, I4 = 0.7 x (max(2 x 30 - 15, 0) + 1 x 10) = 38.5
        {"floor price", 6, 30, 4, true, 50 + 15 + 38.5},
        {"floor price, no endorsement", 6, 30, 4, false, 50},
    };
    for (const Case& c : cases) {
        const InsuranceTerms terms{5.0, c.floorPrice, 40.0, c.endorsement};
        EXPECT_NEAR(CropInsurancePayout(terms, c.averageYield, c.averagePrice), c.payout, 1e-9)
            << c.what;
    }
}

} // namespace
} // namespace tillwise
