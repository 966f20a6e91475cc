#include "engine/PlainChances.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tillwise {
namespace {

TEST(PlainChances, ChanceOfNotCoveringCashCosts) {
    struct Case {
        double chance;
        const char* years;
    };
    const Case cases[] = {{0, "fewer than 1"}, {0.4, "fewer than 1"},  {0.5, "about 1"},
                          {27, "about 27"},    {27.4, "about 27"},     {26.6, "about 27"},
                          {99.4, "about 99"},  {99.5, "more than 99"}, {100, "more than 99"}};
    for (const Case& c : cases)
        EXPECT_EQ(CashCostSentence(c.chance), std::string("In ") + c.years +
                                                  " of 100 years like these, this plan does not "
                                                  "cover its cash costs.")
            << c.chance;
}

TEST(PlainChances, AmountsAsPeopleSayThem) {
    struct Case {
        double amount;
        const char* said;
    };
    const Case cases[] = {{412345, "$412,000"},
                          {411500, "$412,000"},
                          {41234, "$41,200"},
                          {4123.4, "$4,120"},
                          {412.4, "$412"},
                          {41.6, "$42"},
                          {0.4, "$0"},
                          {0, "$0"},
                          {-85049, "$85,000"},
                          {999999, "$1 million"},
                          {1234567, "$1.23 million"},
                          {15e6, "$15 million"},
                          {-2.5e6, "$2.5 million"},
                          {123456789, "$123 million"}};
    for (const Case& c : cases)
        EXPECT_EQ(MoneyAsSaid(c.amount), c.said) << c.amount;
}

// The amount is rounded the way that keeps the sentence true: a margin up, a loss down.
TEST(PlainChances, BadYearSentenceForAMarginAndForALoss) {
    const std::string below = "In a 1-in-10 bad year the gross margin is below ";
    const std::string loses = "In a 1-in-10 bad year this plan loses more than ";
    const struct {
        double level;
        std::string sentence;
    } cases[] = {
        {412345, below + "$413,000."},
        {412000, below + "$412,000."},
        {156615, below + "$157,000."},
        {0.3, below + "$1."},
        {-85049, loses + "$85,000."},
        {-10678, loses + "$10,600."},
        {-1.5e6, loses + "$1.5 million."},
        {-1239999, loses + "$1.23 million."},
        // A loss that rounds to nothing is no loss to speak of.
        {-0.3, below + "$0."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BadYearSentence(c.level), c.sentence) << c.level;
}

// Both sentences read the curve the probability chart draws.
TEST(PlainChances, FromTheQuantileCurve) {
    // Block k of 1000 at (k - 270) x $1,000: 27 % below $0, and the 1-in-10 level at block 100,
    // a loss of $170,000.
    std::vector<double> curve(1001, 0.0);
    for (int k = 1; k <= 1000; ++k)
        curve[static_cast<std::size_t>(k)] = (k - 270) * 1000.0;
    EXPECT_EQ(PlainChances(curve),
              (std::array<std::string, 2>{
                  "In about 27 of 100 years like these, this plan does not cover its cash costs.",
                  "In a 1-in-10 bad year this plan loses more than $170,000."}));
    // Every block above $0: no year short of cash costs that the curve can show.
    for (int k = 1; k <= 1000; ++k)
        curve[static_cast<std::size_t>(k)] = 300000 + k * 250.0;
    EXPECT_EQ(PlainChances(curve)[0],
              "In fewer than 1 of 100 years like these, this plan does not cover its cash costs.");
    EXPECT_EQ(PlainChances(curve)[1], "In a 1-in-10 bad year the gross margin is below $325,000.");
    // Every block below $0.
    for (int k = 1; k <= 1000; ++k)
        curve[static_cast<std::size_t>(k)] = -500000 + k * 100.0;
    EXPECT_EQ(PlainChances(curve)[0],
              "In more than 99 of 100 years like these, this plan does not cover its cash costs.");
}

} // namespace
} // namespace tillwise
