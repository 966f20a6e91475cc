#include "engine/RiskDrivers.h"

#include "engine/RunContext.h"
#include "engine/RunDriver.h"
#include "engine/WorkPool.h"
#include "testsupport/ManualClock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <random>
#include <vector>

namespace tillwise {
namespace {

constexpr int kCount = 10000;

// Independent samples of a few fields: yields uniform on [low, low + spread], prices likewise.
struct Samples {
    std::vector<std::vector<double>> yields, prices;
    std::vector<const double*> YieldRows() const { return Rows(yields); }
    std::vector<const double*> PriceRows() const { return Rows(prices); }
    static std::vector<const double*> Rows(const std::vector<std::vector<double>>& v) {
        std::vector<const double*> rows;
        for (const auto& row : v)
            rows.push_back(row.data());
        return rows;
    }
};

struct Spread {
    double yieldLow, yieldSpread, priceLow, priceSpread;
};

Samples Draw(const std::vector<Spread>& fields, unsigned seed) {
    std::mt19937_64 engine(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    Samples s;
    for (const Spread& f : fields) {
        std::vector<double> y(kCount), p(kCount);
        for (int j = 0; j < kCount; ++j) {
            y[static_cast<std::size_t>(j)] = f.yieldLow + f.yieldSpread * unit(engine);
            p[static_cast<std::size_t>(j)] = f.priceLow + f.priceSpread * unit(engine);
        }
        s.yields.push_back(std::move(y));
        s.prices.push_back(std::move(p));
    }
    return s;
}

// The farm's revenue: the sum of every field's acres x yield x price.
std::vector<double> Revenue(const Samples& s, const std::vector<double>& acres) {
    std::vector<double> margin(kCount, 0.0);
    for (std::size_t p = 0; p < acres.size(); ++p)
        for (std::size_t j = 0; j < margin.size(); ++j)
            margin[j] += acres[p] * s.yields[p][j] * s.prices[p][j];
    return margin;
}

RiskDrivers Rank(const Samples& s, const std::vector<double>& margin, TWorkPool* pool = nullptr) {
    return RankRiskDrivers(s.YieldRows(), s.PriceRows(), margin.data(), kCount, pool);
}

// Ranks by sorting, ties by the mean of their positions: the reference for the radix pass. Adds
// t^3 - t for every group of t equal values to *tieCubes when given.
std::vector<double> ReferenceRanks(const std::vector<double>& values, double* tieCubes = nullptr) {
    std::vector<int> order(values.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return values[a] < values[b]; });
    std::vector<double> ranks(values.size());
    for (std::size_t i = 0; i < order.size();) {
        std::size_t last = i;
        while (last + 1 < order.size() && values[order[last + 1]] == values[order[i]])
            ++last;
        for (std::size_t k = i; k <= last; ++k)
            ranks[order[k]] = (i + last + 2) / 2.0;
        const double tied = static_cast<double>(last - i + 1);
        if (tieCubes)
            *tieCubes += tied * tied * tied - tied;
        i = last + 1;
    }
    return ranks;
}

TEST(AverageRanks, SmallSamplesAndTies) {
    // tieCubes: t^3 - t summed over the groups of t equal values.
    struct Case {
        std::vector<double> values, ranks;
        double tieCubes;
    };
    const Case cases[] = {
        {{3, 1, 2}, {3, 1, 2}, 0},
        {{5, 5, 1}, {2.5, 2.5, 1}, 6},
        {{7, 7, 7, 7}, {2.5, 2.5, 2.5, 2.5}, 60},
        {{-1, 4, 4, 4, -1}, {1.5, 4, 4, 4, 1.5}, 6 + 24},
        {{2}, {1}, 0},
        {{0.0, -0.0}, {1.5, 1.5}, 6},
    };
    RankScratch scratch;
    for (const Case& c : cases) {
        std::vector<double> ranks(c.values.size());
        AverageRanks(c.values.data(), static_cast<int>(c.values.size()), ranks.data(), scratch);
        EXPECT_EQ(ranks, c.ranks) << "first value " << c.values[0];
        EXPECT_EQ(scratch.tieCubes, c.tieCubes) << "first value " << c.values[0];
    }
}

TEST(AverageRanks, MatchesSortingWhateverTheShapeOfTheSample) {
    std::mt19937_64 engine(5);
    std::normal_distribution<double> normal;
    std::vector<std::vector<double>> samples;
    std::vector<double> smooth(kCount), lumpy(kCount), rounded(kCount);
    for (int j = 0; j < kCount; ++j) {
        smooth[j] = normal(engine);
        // Nearly every value in the lowest bucket, with one far above: the lowest bucket must
        // still come out sorted.
        lumpy[j] = j == 17 ? 1e9 : std::exp(normal(engine));
        // Many ties.
        rounded[j] = std::round(normal(engine) * 3);
    }
    // The ends of the doubles: a span that overflows when taken whole, and one too small to
    // scale (subnormal values a few units apart).
    std::vector<double> huge(kCount), tiny(kCount);
    for (int j = 0; j < kCount; ++j) {
        huge[j] = j == 3 ? -1.7e308 : j == 7 ? 1.7e308 : normal(engine) * 1e307;
        tiny[j] = std::numeric_limits<double>::denorm_min() * (j % 5);
    }
    // A sample longer than 65 536 values, whose indexes no longer leave half of a 32-bit key
    // to the values' order.
    std::vector<double> longer(70001);
    for (double& v : longer)
        v = std::round(normal(engine) * 1000);
    RankScratch scratch;
    for (const auto* values : {&smooth, &lumpy, &rounded, &huge, &tiny, &longer}) {
        std::vector<double> ranks(values->size());
        AverageRanks(values->data(), static_cast<int>(values->size()), ranks.data(), scratch);
        double tieCubes = 0;
        EXPECT_EQ(ranks, ReferenceRanks(*values, &tieCubes)) << "first value " << (*values)[0];
        EXPECT_EQ(scratch.tieCubes, tieCubes) << "first value " << (*values)[0];
    }
}

TEST(AverageRanks, RefusesValuesThatAreNoNumber) {
    RankScratch scratch;
    for (const double bad :
         {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        const double values[] = {1, bad, 3};
        double ranks[3];
        EXPECT_THROW(AverageRanks(values, 3, ranks, scratch), std::invalid_argument);
    }
}

const RiskDriver& Find(const RiskDrivers& d, int field, DriverInput input) {
    return *std::find_if(d.ranked.begin(), d.ranked.end(),
                         [&](const RiskDriver& r) { return r.field == field && r.input == input; });
}

// Whichever input has by far the widest spread comes first, with the largest share.
TEST(RiskDrivers, DominantInputRanksFirst) {
    struct Case {
        int field;
        DriverInput input;
    };
    const Case cases[] = {{0, DriverInput::Price},
                          {2, DriverInput::Price},
                          {1, DriverInput::Yield},
                          {2, DriverInput::Yield}};
    for (const Case& c : cases) {
        std::vector<Spread> fields(3, Spread{40, 4, 10, 0.5});
        if (c.input == DriverInput::Price)
            fields[c.field].priceSpread = 8;
        else
            fields[c.field].yieldSpread = 30;
        const Samples s = Draw(fields, 11);
        const RiskDrivers d = Rank(s, Revenue(s, {100, 100, 100}));
        ASSERT_EQ(d.ranked.size(), 6u);
        EXPECT_EQ(d.ranked[0].field, c.field);
        EXPECT_EQ(d.ranked[0].input, c.input);
        EXPECT_GT(d.ranked[0].rankCorrelation, 0.8);
        for (const RiskDriver& other : d.ranked)
            EXPECT_LE(other.share, d.ranked[0].share);
        for (std::size_t k = 1; k < d.ranked.size(); ++k)
            EXPECT_GE(std::fabs(d.ranked[k - 1].rankCorrelation),
                      std::fabs(d.ranked[k].rankCorrelation));
    }
}

// Two fields alike in everything: their yields' measures differ by sampling error only.
TEST(RiskDrivers, EqualRolesRankWithinSamplingError) {
    const Samples s = Draw({{40, 20, 10, 1}, {40, 20, 10, 1}}, 23);
    const RiskDrivers d = Rank(s, Revenue(s, {100, 100}));
    const RiskDriver& a = Find(d, 0, DriverInput::Yield);
    const RiskDriver& b = Find(d, 1, DriverInput::Yield);
    // A correlation estimated from n draws has a standard error of about (1 - rho^2) / sqrt(n)
    // (a little more for a rank correlation); the difference of two, about sqrt(2) times that.
    const double rho = (a.rankCorrelation + b.rankCorrelation) / 2;
    const double error = 1.1 * std::sqrt(2.0) * (1 - rho * rho) / std::sqrt(double(kCount));
    EXPECT_GT(rho, 0.5);
    EXPECT_NEAR(a.rankCorrelation, b.rankCorrelation, 4 * error);
    EXPECT_NEAR(a.share, b.share, 4 * 2 * rho * error);
}

// A margin that is exactly linear in independent inputs: the fit explains all of it, and each
// input's share is its part of the variance, a^2 var(x) / var(margin).
TEST(RiskDrivers, SharesOfALinearMarginAreTheirPartsOfTheVariance) {
    const Samples s = Draw({{0, 1, 0, 2}, {0, 3, 0, 0.5}}, 31);
    const double a[] = {1, 2, -1, 1}; // yield 1, price 1, yield 2, price 2
    std::vector<double> margin(kCount);
    for (std::size_t j = 0; j < margin.size(); ++j)
        margin[j] = a[0] * s.yields[0][j] + a[1] * s.prices[0][j] + a[2] * s.yields[1][j] +
                    a[3] * s.prices[1][j];
    // Uniform spreads 1, 2, 3 and 0.5 have variances spread^2 / 12.
    const double parts[] = {1 * 1, 4 * 4, 1 * 9, 1 * 0.25};
    const double total = parts[0] + parts[1] + parts[2] + parts[3];
    const RiskDrivers d = Rank(s, margin);
    EXPECT_NEAR(d.explained, 1.0, 1e-4);
    const RiskDriver* drivers[] = {&Find(d, 0, DriverInput::Yield), &Find(d, 0, DriverInput::Price),
                                   &Find(d, 1, DriverInput::Yield),
                                   &Find(d, 1, DriverInput::Price)};
    for (int i = 0; i < 4; ++i) {
        // The share follows the sample variances: a few standard errors of a correlation.
        EXPECT_NEAR(drivers[i]->share, parts[i] / total, 4 / std::sqrt(double(kCount))) << i;
        EXPECT_EQ(drivers[i]->rankCorrelation < 0, a[i] < 0) << i;
    }
    EXPECT_EQ(d.ranked[0].field, 0);
    EXPECT_EQ(d.ranked[0].input, DriverInput::Price);
}

// Two fields of one crop sample the same price: the fit cannot tell the tied prices apart, so
// they split their share evenly instead of making the fit unsolvable.
TEST(RiskDrivers, TiedInputsShareTheirPart) {
    Samples s = Draw({{30, 10, 5, 4}, {30, 10, 5, 4}}, 41);
    s.prices[1] = s.prices[0];
    const RiskDrivers tied = Rank(s, Revenue(s, {100, 100}));
    const double first = Find(tied, 0, DriverInput::Price).share;
    const double second = Find(tied, 1, DriverInput::Price).share;
    EXPECT_NEAR(first, second, 1e-4);
    EXPECT_EQ(Find(tied, 0, DriverInput::Price).rankCorrelation,
              Find(tied, 1, DriverInput::Price).rankCorrelation);
    EXPECT_GT(first, 0.2);
    EXPECT_GT(tied.explained, 0.9);
    EXPECT_LE(tied.explained, 1.0 + 1e-4);
}

// One field still ranks both its inputs; an input or a margin that never varies drives nothing.
TEST(RiskDrivers, OneFieldAndInputsThatNeverVary) {
    const Samples one = Draw({{20, 20, 4, 1}}, 53);
    const RiskDrivers d = Rank(one, Revenue(one, {160}));
    ASSERT_EQ(d.ranked.size(), 2u);
    EXPECT_EQ(d.ranked[0].input, DriverInput::Yield);
    EXPECT_EQ(d.ranked[1].input, DriverInput::Price);
    EXPECT_GT(d.ranked[1].rankCorrelation, 0.1);

    Samples fixedPrice = Draw({{20, 20, 4, 0}, {20, 20, 4, 1}}, 59);
    const RiskDrivers f = Rank(fixedPrice, Revenue(fixedPrice, {100, 100}));
    EXPECT_EQ(Find(f, 0, DriverInput::Price).rankCorrelation, 0.0);
    EXPECT_EQ(Find(f, 0, DriverInput::Price).share, 0.0);
    EXPECT_EQ(f.ranked.back().field, 0);
    EXPECT_EQ(f.ranked.back().input, DriverInput::Price);

    const std::vector<double> flat(kCount, 1234.0);
    const RiskDrivers none = Rank(fixedPrice, flat);
    for (const RiskDriver& r : none.ranked) {
        EXPECT_EQ(r.rankCorrelation, 0.0);
        EXPECT_EQ(r.share, 0.0);
    }
    EXPECT_EQ(none.explained, 0.0);
}

TEST(RiskDrivers, SameResultOnAnyNumberOfThreadsAndTopTen) {
    std::vector<Spread> fields;
    for (int p = 0; p < 8; ++p)
        fields.push_back({30.0 + p, 5.0 + p, 4, 0.2 * (p + 1)});
    const Samples s = Draw(fields, 61);
    const std::vector<double> margin = Revenue(s, std::vector<double>(8, 50));
    TWorkPool one(1), three(3);
    const RiskDrivers a = Rank(s, margin, &one);
    const RiskDrivers b = Rank(s, margin, &three);
    ASSERT_EQ(a.ranked.size(), 16u);
    for (std::size_t k = 0; k < a.ranked.size(); ++k) {
        EXPECT_EQ(a.ranked[k].field, b.ranked[k].field);
        EXPECT_EQ(a.ranked[k].input, b.ranked[k].input);
        EXPECT_EQ(a.ranked[k].rankCorrelation, b.ranked[k].rankCorrelation);
        EXPECT_EQ(a.ranked[k].share, b.ranked[k].share);
    }
    const std::vector<RiskDriver> top = TopDrivers(a);
    ASSERT_EQ(top.size(), 10u);
    EXPECT_EQ(top[9].field, a.ranked[9].field);
    EXPECT_EQ(top[9].input, a.ranked[9].input);
    EXPECT_EQ(TopDrivers(Rank(Draw({{1, 1, 1, 1}}, 1), std::vector<double>(kCount, 0.0))).size(),
              2u);
}

TEST(RiskDrivers, RefusesMismatchedInputs) {
    const Samples s = Draw({{1, 1, 1, 1}}, 3);
    const std::vector<const double*> none;
    const std::vector<double> margin(kCount, 0.0);
    EXPECT_THROW(RankRiskDrivers(s.YieldRows(), none, margin.data(), kCount),
                 std::invalid_argument);
    EXPECT_THROW(RankRiskDrivers(s.YieldRows(), s.PriceRows(), margin.data(), 1),
                 std::invalid_argument);
}

// ------------------------------------------------------------------------- kept by a run

RunField WideField(int id, int crop, double priceLow, double priceHigh) {
    RunField f;
    f.FieldID = id;
    f.Crop = crop;
    f.SFI = 1;
    f.Acres = 100;
    f.YieldLow = 30;
    f.YieldMost = 35;
    f.YieldHigh = 40;
    f.PriceLow = priceLow;
    f.PriceMost = (priceLow + priceHigh) / 2;
    f.PriceHigh = priceHigh;
    f.B = 50;
    return f;
}

// A run context over a clock and a generator of its own.
struct OwnRunContext {
    ManualClock clock{1000};
    TRandom random{7};
    TRunContext context{clock, random};
};

TEST(RiskDriversOfARun, KeptForTheScenarioAndLeftAloneByARefusedRun) {
    OwnRunContext own;
    TRunContext& context = own.context;
    RunInputs inputs;
    inputs.iterations = 5000;
    inputs.seed = 3;
    inputs.scenario = 2;
    // The second field's price spreads from 2 to 30, every other input only a little.
    inputs.fields = {WideField(1, 9, 9, 11), WideField(2, 20, 2, 30), WideField(3, 2, 4, 5)};
    ASSERT_FALSE(context.Run(inputs).Refused());

    const ScenarioRisk& risk = context.Summaries().Risk[2];
    ASSERT_TRUE(risk.Ran());
    ASSERT_EQ(risk.GrossMargins().size(), 5000u);
    const TRiskSimulation& engine = context.MainEngine();
    double sum = 0;
    for (const double m : risk.GrossMargins())
        sum += m;
    EXPECT_NEAR(sum / 5000, engine.GMMean[2], 1e-9 * std::fabs(engine.GMMean[2]));
    EXPECT_EQ(*std::min_element(risk.GrossMargins().begin(), risk.GrossMargins().end()),
              *std::min_element(engine.Y[5] + 1, engine.Y[5] + 5001));
    ASSERT_EQ(risk.Drivers().ranked.size(), 6u);
    EXPECT_EQ(risk.Drivers().ranked[0].field, 1);
    EXPECT_EQ(risk.Drivers().ranked[0].input, DriverInput::Price);
    EXPECT_GT(risk.Drivers().ranked[0].share, 0.8);
    EXPECT_FALSE(context.Summaries().Risk[1].Ran());
    EXPECT_TRUE(context.Summaries().Risk[1].Drivers().ranked.empty());

    // A refused run keeps what the scenario had.
    // The drivers are those of the samples the run drew.
    std::vector<const double*> yields, prices;
    for (int p = 1; p <= 3; ++p) {
        yields.push_back(engine.X[p] + 1);
        prices.push_back(engine.X[3 + p] + 1);
    }
    const RiskDrivers direct = RankRiskDrivers(yields, prices, engine.Y[5] + 1, 5000);
    for (std::size_t k = 0; k < direct.ranked.size(); ++k) {
        EXPECT_EQ(risk.Drivers().ranked[k].field, direct.ranked[k].field) << k;
        EXPECT_EQ(risk.Drivers().ranked[k].input, direct.ranked[k].input) << k;
        EXPECT_EQ(risk.Drivers().ranked[k].rankCorrelation, direct.ranked[k].rankCorrelation) << k;
        EXPECT_EQ(risk.Drivers().ranked[k].share, direct.ranked[k].share) << k;
    }

    const std::vector<double> before = risk.GrossMargins();
    inputs.fields[0].YieldLow.reset();
    ASSERT_TRUE(context.Run(inputs).Refused());
    EXPECT_EQ(context.Summaries().Risk[2].GrossMargins(), before);

    // A new run of the scenario ranks its own samples, not the ones kept before: now the third
    // field's price (list position 2) spreads most.
    inputs.fields = {WideField(1, 9, 9, 11), WideField(2, 20, 9, 10), WideField(3, 2, 1, 40)};
    ASSERT_FALSE(context.Run(inputs).Refused());
    ASSERT_EQ(risk.Drivers().ranked.size(), 6u);
    EXPECT_EQ(risk.Drivers().ranked[0].field, 2);
    EXPECT_EQ(risk.Drivers().ranked[0].input, DriverInput::Price);
}

// A caller that never asks for drivers keeps no field samples, and the same gross margins.
TEST(RiskDriversOfARun, WithoutFieldSamplesTheGrossMarginsStayAndNoDriverIsRanked) {
    std::vector<double> margins[2];
    for (const bool keep : {true, false}) {
        OwnRunContext own;
        TRunContext& context = own.context;
        RunInputs inputs;
        inputs.iterations = 1000;
        inputs.seed = 3;
        inputs.fields = {WideField(1, 9, 9, 11), WideField(2, 20, 2, 30)};
        inputs.keepFieldSamples = keep;
        ASSERT_FALSE(context.Run(inputs).Refused());
        const ScenarioRisk& risk = context.Summaries().Risk[1];
        EXPECT_TRUE(risk.Ran());
        EXPECT_EQ(risk.Fields(), keep ? 2 : 0);
        EXPECT_EQ(risk.Drivers().ranked.size(), keep ? 4u : 0u);
        margins[keep] = risk.GrossMargins();
    }
    EXPECT_EQ(margins[0], margins[1]);
}

} // namespace
} // namespace tillwise
