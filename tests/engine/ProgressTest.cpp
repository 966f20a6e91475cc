#include "engine/Clock.h"
#include "engine/RiskSimulation.h"
#include "testsupport/ManualClock.h"
#include "testsupport/RecordingProgress.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

namespace tillwise {
namespace {

class Progress : public ::testing::Test {
protected:
    Progress() : random(5), engine(8, clock, random, &bar) {}

    // Marks the phase boundaries of a run at the given ticks on the learner alone.
    void MarkPhases(std::initializer_list<std::uint32_t> ticks) {
        bool first = true;
        for (std::uint32_t tick : ticks) {
            clock.Set(tick);
            if (first)
                learner.Start();
            else
                learner.AddTick();
            first = false;
        }
    }

    // An engine run starting at `tick` (its first phase mark), shown on a fresh bar.
    void StartRunAt(std::uint32_t tick) {
        clock.Set(tick);
        engine.Setup(0, 0, 0);
        bar = RecordingProgress{};
    }

    // A main-engine run without the run driver's own phases in between.
    void RunEngine(int fields, int n) {
        engine.Setup(2 * fields, n, 5);
        engine.SamplingMethod = 1;
        for (int k = 0; k < 2 * fields; ++k)
            engine.getTriangle(k).SetValue(1, 2 + k, 10 + k);
        engine.CalcInput();
    }

    ManualClock clock;
    TRandom random;
    RecordingProgress bar;
    TRiskSimulation engine;
    TProgressLearner learner{clock};
};

TEST_F(Progress, SharesMoveHalfWayTowardsTheMeasuredFractions) {
    const auto initial = TProgressLearner::kInitialShares;
    EXPECT_EQ(learner.Shares(), initial);
    // Nine marks over 1000 ms; phase 3 (marks 2 to 3) takes half of the run.
    MarkPhases({0, 20, 200, 700, 710, 900, 960, 980, 1000});
    learner.Learn();
    EXPECT_EQ(learner.Marks(), 8);
    EXPECT_NEAR(learner.Shares()[2], 0.442526481, 1e-9);
    const double measured[8] = {0.02, 0.18, 0.5, 0.01, 0.19, 0.06, 0.02, 0.02};
    for (int k = 0; k < 8; ++k)
        EXPECT_NEAR(learner.Shares()[k], (initial[k] + measured[k]) / 2, 1e-15) << k;
    EXPECT_EQ(learner.Shares()[8], 0.0);
    EXPECT_EQ(learner.Shares()[9], 0.0);
}

TEST_F(Progress, ARunShorterThanOneTickLeavesTheSharesAlone) {
    MarkPhases({500, 500, 500, 500, 500, 500, 500, 500, 500});
    learner.Learn();
    EXPECT_EQ(learner.Shares(), TProgressLearner::kInitialShares);
    for (double share : learner.Shares())
        EXPECT_FALSE(std::isnan(share));
}

TEST_F(Progress, SharesSurviveTheTickCounterWrapping) {
    MarkPhases({0xFFFFFF00u, 0xFFFFFF00u + 100, 0xFFFFFF00u + 1000});
    learner.Learn();
    EXPECT_NEAR(learner.Shares()[0], (TProgressLearner::kInitialShares[0] + 0.1) / 2, 1e-15);
    EXPECT_NEAR(learner.Shares()[1], (TProgressLearner::kInitialShares[1] + 0.9) / 2, 1e-15);
}

TEST_F(Progress, UpdateProgressClampsAndShowsWholePercentsOnlyWhenTheyGrow) {
    StartRunAt(1000);
    clock.Set(2234);

    engine.PercentDone = 1.3;
    engine.UpdateProgress();
    EXPECT_EQ(engine.PercentDone, 1.0);
    EXPECT_EQ(bar.value, 100);
    EXPECT_EQ(bar.panels[1], "1,234");
    EXPECT_EQ(bar.repaints, 1);

    bar.value = 41;
    bar.events.clear();
    for (double done : {0.40, 0.415, 0.419, 0.42, 0.425, 0.05}) {
        engine.PercentDone = done;
        engine.UpdateProgress();
    }
    EXPECT_EQ(bar.Values(), std::vector<int>{42});
    EXPECT_EQ(bar.repaints, 2);

    engine.PercentDone = std::nan("");
    engine.UpdateProgress();
    EXPECT_EQ(engine.PercentDone, 1.0);

    // No display: nothing to show, but the value is still kept in range.
    engine.StatusBar = nullptr;
    engine.PercentDone = 2.0;
    engine.UpdateProgress();
    EXPECT_EQ(engine.PercentDone, 1.0);
}

TEST_F(Progress, PanelShowsGroupedMillisecondsAndNothingForZero) {
    const struct {
        std::uint32_t elapsed;
        const char* text;
    } cases[] = {{0, ""}, {7, "7"}, {999, "999"}, {1000, "1,000"}, {1234567, "1,234,567"}};
    for (const auto& c : cases) {
        StartRunAt(50);
        clock.Set(50 + c.elapsed);
        bar.value = 0;
        engine.PercentDone = 0.5;
        engine.UpdateProgress();
        EXPECT_EQ(bar.panels[1], c.text) << c.elapsed;
    }
}

TEST_F(Progress, ARunCreditsEachPhaseItsShareAndNeverMovesTheBarBackwards) {
    for (int n : {1000, 5000}) {
        bar.events.clear();
        bar.value = 77; // left over from an earlier run
        RunEngine(3, n);
        const auto& share = engine.Learner().Shares();
        // Setup, sampling, correlating, input statistics, covariance: phases 1 to 5.
        EXPECT_NEAR(engine.PercentDone, std::accumulate(share.begin(), share.begin() + 5, 0.0),
                    1e-12)
            << n;
        EXPECT_EQ(engine.Learner().Marks(), 6);
        const std::vector<int> values = bar.Values();
        ASSERT_FALSE(values.empty());
        EXPECT_EQ(values.front(), 0); // Setup starts the bar again
        for (std::size_t k = 1; k < values.size(); ++k)
            EXPECT_GT(values[k], values[k - 1]);
        EXPECT_EQ(values.back(), static_cast<int>(engine.PercentDone * 100));
        EXPECT_LE(bar.repaints, 101);

        engine.AddSmartTick();
        engine.CalcY();
        EXPECT_NEAR(engine.PercentDone,
                    std::accumulate(share.begin(), share.begin() + 7, 0.0) -
                        share[5], // the driver's margin loop is not run here
                    1e-12);
        EXPECT_EQ(engine.Learner().Marks(), 8);
    }
}

TEST_F(Progress, CountTimeFormatsTheSecondsSinceTheRunStarted) {
    const struct {
        std::uint32_t elapsed;
        const char* text;
    } cases[] = {{2346, "Time:  2.346 seconds"},
                 {0, "Time:  0.000 seconds"},
                 {12500, "Time: 12.500 seconds"},
                 {123456, "Time: 123.456 seconds"}};
    for (const auto& c : cases) {
        clock.Set(1000);
        engine.Setup(2, 1000, 0);
        clock.Advance(c.elapsed);
        EXPECT_EQ(engine.CountTime("Time"), c.text);
    }
}

TEST(SpectrumColor, MapsFractionsAlongTheSpectrum) {
    const struct {
        double f;
        std::uint32_t color; // 0x00BBGGRR
    } cases[] = {
        {0.5, 0x00FFFF},   // w = 580: red and green at full intensity
        {0.0, 0x610061},   // w = 380: violet at intensity 0.3, round(255 * 0.3^0.8) = 97
        {1.0, 0x000061},   // w = 780: red at intensity 0.3
        {0.25, 0xFFD500},  // w = 480: green 0.8 -> round(255 * 0.8^0.8) = 213, blue full
        {0.625, 0x004FFF}, // w = 630: green (645 - 630) / 65 -> round(255 * 0.2308^0.8) = 79
        {-0.01, 0x000000}, {1.01, 0x000000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SpectrumColor(c.f), c.color) << c.f;
}

} // namespace
} // namespace tillwise
