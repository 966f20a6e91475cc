// The premium quote over the built-in insurance tables, without a column: the published
// figures, and a reason whenever the tables give the field nothing to pay for.
#include <gtest/gtest.h>

#include "data/DmRisk.h"
#include "data/refdata/EmbeddedTables.h"
#include "fields/ColumnRules.h"

namespace tillwise::testing {
namespace {

TEST(ColumnRulesTest, PremiumQuoteAndWhyItIsZero) {
    TdmRisk dm(BuiltInTablePacket);
    struct Case {
        int crop, sfi, level;
        bool spe;
        int trw;
        double premium;
        const char* why; // part of the reason; empty when a rate was found
    };
    const Case cases[] = {
        {9, 1, 3, false, 401001, 10.21 * 23.37 * 0.7 * 0.0947, ""},
        {9, 2, 3, true, 401001, 10.21 * 23.37 * 0.7 * 0.1189, ""},
        {1, 1, 3, false, 401001, 1.30 * 23.37 * 0.7 * 0.0419, ""},
        {2, 1, 1, false, 401001, 4.88 * 23.37 * 0.5 * 0.0347, ""},
        {2, 1, 1, true, 401001, 0, "endorsement has no rate"}, // SPE50 is always empty
        {9, 1, 0, false, 401001, 0, "no coverage level"},
        {9, 1, 5, false, 401001, 0, "no coverage level"},
        {9, 1, 3, false, 0, 0, "land location is not set"},
        {9, 1, 3, false, 699999, 0, "no rate for this crop at the farm's"},
        {1, 3, 3, false, 699999, 0, "on irrigated land"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.crop) + "/" + std::to_string(c.sfi) + " level " +
                     std::to_string(c.level) + (c.spe ? " SPE" : "") + " at " +
                     std::to_string(c.trw));
        const PremiumQuote q = QuotePremium(dm, c.crop, c.sfi, c.level, c.spe, 23.37, c.trw);
        EXPECT_NEAR(q.premium, c.premium, 1e-9);
        if (*c.why)
            EXPECT_NE(q.missing.find(c.why), std::string::npos) << q.missing;
        else
            EXPECT_EQ(q.missing, "");
    }
    // Irrigated land: the rates of the crop code + 1000, the spring price of the crop.
    ASSERT_TRUE(dm.FindCIRates(1009, 401001));
    const double irrigatedRate = dm.cdsCIRates().AsFloat("Base80") / 10000;
    EXPECT_NEAR(QuotePremium(dm, 9, 3, 4, false, 50, 401001).premium,
                10.21 * 50 * 0.8 * irrigatedRate, 1e-9);
    EXPECT_EQ(NormalYield(dm, 9, 1, 401001), 23.36876);
    EXPECT_EQ(NormalYield(dm, 9, 1, 699999), std::nullopt);
}

} // namespace
} // namespace tillwise::testing
