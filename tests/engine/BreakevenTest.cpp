#include "engine/Breakeven.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace tillwise;

namespace {

// A curve with unequal steps, so interpolation errors show: q[k] = k * k - 250000 (ascending for
// k >= 1), q[0] = 0.
std::vector<double> curve() {
    std::vector<double> q(1001, 0.0);
    for (int k = 1; k <= 1000; ++k)
        q[k] = double(k) * k - 250000.0;
    return q;
}

} // namespace

TEST(Breakeven, ChanceBelowATarget) {
    const auto q = curve();
    struct Case {
        double target;
        double percent;
    };
    const Case cases[] = {
        {q[1] - 5, 0.0},  // below the lowest block mean
        {q[1], 0.0},      // at it
        {q[1000], 100.0}, // at the highest
        {q[1000] + 1, 100.0},
        {q[500], 50.0}, // exactly a block mean: the next block's interpolation lands on it
        {(q[250] + q[251]) / 2, 25.05},
        {0.0, 50.0}, // break-even: q[500] = 0
    };
    for (const auto& c : cases)
        EXPECT_NEAR(ChanceBelow(q, c.target), c.percent, 1e-9) << c.target;
}

TEST(Breakeven, LevelAtAChance) {
    const auto q = curve();
    EXPECT_DOUBLE_EQ(LevelAtChance(q, 10), q[100]);
    EXPECT_DOUBLE_EQ(LevelAtChance(q, 10.5), q[105]); // block 105 stands for 10.5 %
    EXPECT_NEAR(LevelAtChance(q, 10.55), (q[105] + q[106]) / 2, 1e-6);
    EXPECT_DOUBLE_EQ(LevelAtChance(q, 99.95), (q[999] + q[1000]) / 2);
    EXPECT_DOUBLE_EQ(LevelAtChance(q, 0.05), q[1] / 2); // between q[0] = 0 and q[1]
    EXPECT_DOUBLE_EQ(LevelAtChance(q, -0.1), -q[1]);    // extended below 0 along that line
    EXPECT_DOUBLE_EQ(LevelAtChance(q, 100), q[1000]);
    EXPECT_DOUBLE_EQ(LevelAtChance(q, 250), q[1000]);
}

TEST(Breakeven, TheTwoReadingsAreInverse) {
    const auto q = curve();
    for (double c : {0.7, 12.34, 50.0, 87.65, 99.0})
        EXPECT_NEAR(ChanceBelow(q, LevelAtChance(q, c)), c, 1e-9) << c;
}

TEST(Breakeven, RefusesAShortCurveOrANonNumber) {
    EXPECT_THROW(ChanceBelow(std::vector<double>(10, 0.0), 0), std::invalid_argument);
    EXPECT_THROW(LevelAtChance(curve(), std::nan("")), std::invalid_argument);
}
