// The cost totals of a field column, the rent inputs that exclude each other and the default
// cost profiles, typed and picked through the column's inputs.
#include "ColumnsFixture.h"

namespace tillwise::testing {
namespace {

constexpr int kBarleyFeed = 2;
constexpr int kCanolaArg = 9;
constexpr int kTimothySeed = 25;
constexpr int kIrrigatedLand = 3;

class CostRulesTest : public ColumnsFixture {
protected:
    void SetUp() override {
        ColumnsFixture::SetUp();
        riskAreaIndex = RiskAreaOffering({kBarleyFeed, kCanolaArg}, true);
        ASSERT_GE(riskAreaIndex, 0);
        crops->RiskAreaChanged();
        crops->LoadDataSet(1);
        crops->OpenAtLeast(2);
    }
    void Set(int fieldId, const char* field, const TValue& value) {
        WriteRecordField(Record(fieldId), Record(fieldId).FieldIndex(field), value);
    }
    double Value(int fieldId, const char* field) { return Record(fieldId).AsFloat(field); }
    bool Null(int fieldId, const char* field) { return Record(fieldId).IsNull(field); }
    // The profile value `column` of (crop, soil code, land use).
    double Profile(int crop, int soil, int sfi, const char* column) {
        EXPECT_TRUE(dm->FindVCost(crop, soil, sfi)) << crop << "/" << soil << "/" << sfi;
        return dm->cdsVCost.AsFloat(column);
    }
};

TEST_F(CostRulesTest, VariableCostTotalFollowsEveryKeystrokeOfTheTypedText) {
    TCropFrame& column = Column(1);
    Set(1, "B2", 60.0);
    Set(1, "B5", 20.0);
    Set(1, "B3", 20.0);
    EXPECT_EQ(column.DBEditB(0)->text(), "100.00");
    // "12" into the empty seed cost: the total follows before the input is left.
    Type(column.DBEditB(1), "1");
    EXPECT_EQ(column.DBEditB(0)->text(), "101.00");
    QTest::keyClicks(column.DBEditB(1), "2");
    EXPECT_EQ(column.DBEditB(0)->text(), "112.00");
    EXPECT_TRUE(Null(1, "B1")); // not stored yet
    Leave();
    EXPECT_EQ(Value(1, "B1"), 12.0);
    EXPECT_EQ(Value(1, "B"), 112.0);
    // Deleting the whole text of a cost takes it out of the total at once.
    Erase(column.DBEditB(3));
    EXPECT_EQ(column.DBEditB(0)->text(), "92.00");
    Leave();
    EXPECT_TRUE(Null(1, "B3"));
    EXPECT_EQ(Value(1, "B"), 92.0);
    // Text that is not yet a number keeps the total, says why and stays in the input.
    Type(column.DBEditB(6), "-");
    EXPECT_EQ(Value(1, "B"), 92.0);
    ASSERT_EQ(dialogs.requests.size(), 1u);
    EXPECT_EQ(dialogs.requests[0].title, "Error");
    EXPECT_EQ(dialogs.requests[0].text, "'-' is not a valid number for field 'B6'");
    EXPECT_EQ(column.DBEditB(6)->text(), "-");
    QTest::keyClicks(column.DBEditB(6), "8");
    EXPECT_EQ(column.DBEditB(0)->text(), "84.00");
    Leave();
    // Fixed cash costs: cash rent, taxes and interest; the share-crop inputs stay out.
    Type(column.DBEditC(6), "5");
    Type(column.DBEditC(7), "2.5");
    Type(column.DBEditC(5), "9");
    EXPECT_EQ(column.DBEditC(0)->text(), "7.50");
    Type(column.DBEditC(1), "40");
    Leave();
    EXPECT_EQ(Value(1, "C"), 47.5);
}

TEST_F(CostRulesTest, RentInputsClearTheOnesTheyExclude) {
    struct Case {
        const char* held[4]; // holding 10 before
        int typed;           // the C input typed into
        const char* cleared[4];
        const char* kept[4];
    };
    const Case cases[] = {
        {{"C1"}, 2, {"C1"}, {}},
        {{"C1"}, 5, {"C1"}, {}},
        {{"C1", "C4"}, 3, {"C1", "C4"}, {}},
        {{"C1", "C3"}, 4, {"C1", "C3"}, {}},
        {{"C2", "C3", "C4", "C5"}, 1, {"C2", "C3", "C4", "C5"}, {}},
        {{"C2"}, 5, {}, {"C2"}},
        {{"C5", "C3"}, 2, {}, {"C5", "C3"}},
        {{"C2", "C5"}, 4, {}, {"C2", "C5"}},
    };
    TCropFrame& column = Column(1);
    Set(1, "C6", 5.0);
    for (const Case& c : cases) {
        SCOPED_TRACE("typed into C" + std::to_string(c.typed));
        for (const char* f : {"C1", "C2", "C3", "C4", "C5"})
            Set(1, f, std::monostate{});
        for (const char* f : c.held)
            if (f)
                Set(1, f, 10.0);
        Type(column.DBEditC(c.typed), "3");
        for (const char* f : c.cleared)
            if (f) {
                EXPECT_TRUE(Null(1, f)) << f;
                EXPECT_EQ(column.DBEditC(f[1] - '0')->text(), "") << f;
            }
        for (const char* f : c.kept) {
            if (f) {
                EXPECT_EQ(Value(1, f), 10.0) << f;
            }
        }
        Leave();
        EXPECT_EQ(Value(1, "C"), 5.0 + (c.typed == 1 ? 3.0 : 0.0));
    }
    // Cash rent 40, then 33 typed as the land owner's share: the total drops by 40.
    Type(column.DBEditC(1), "40");
    Leave();
    EXPECT_EQ(column.DBEditC(0)->text(), "45.00");
    Type(column.DBEditC(2), "33");
    EXPECT_EQ(column.DBEditC(0)->text(), "5.00");
    EXPECT_TRUE(dialogs.requests.empty());
}

TEST_F(CostRulesTest, LandUseFillsTheCropsCostProfile) {
    TCropFrame& column = Column(1);
    soilTypeIndex = 0; // Brown
    Choose(column.DBLookupComboBoxCrop, kCanolaArg);
    // The crop choice takes stubble and its profile on the farm's soil zone.
    EXPECT_EQ(Record(1).AsInteger("SFI"), 1);
    EXPECT_EQ(Value(1, "B1"), Profile(kCanolaArg, 1, 1, "V1"));
    // Irrigated takes the irrigated profile, whatever the soil zone, irrigation costs too.
    Set(1, "C2", 50.0);
    Set(1, "B4", 3.0);
    Choose(column.DBLookupComboBoxSFI, kIrrigatedLand);
    double total = 0;
    for (int v = 1; v <= 14; ++v) {
        if (v == 4)
            continue;
        const std::string b = "B" + std::to_string(v);
        const std::string profile = "V" + std::to_string(v);
        EXPECT_EQ(Value(1, b.c_str()), Profile(kCanolaArg, 6, 3, profile.c_str())) << b;
        total += Value(1, b.c_str());
    }
    EXPECT_GT(Value(1, "B7"), 0.0);
    EXPECT_EQ(Value(1, "C6"), Profile(kCanolaArg, 6, 3, "V15"));
    EXPECT_EQ(Value(1, "C7"), Profile(kCanolaArg, 6, 3, "V16"));
    // The premium of an uninsured field is none; the totals follow the profile.
    EXPECT_TRUE(Null(1, "B4"));
    EXPECT_NEAR(Value(1, "B"), total, 1e-9);
    EXPECT_NEAR(Value(1, "C"), Value(1, "C6") + Value(1, "C7"), 1e-9);
    EXPECT_EQ(Value(1, "C2"), 50.0); // rent is the farmer's own
    // A new soil zone leaves the costs; picking the land use again, even the same one, takes
    // the new zone's profile over typed values.
    soilTypeIndex = 2;
    Type(column.DBEditB(1), "99");
    Leave();
    EXPECT_EQ(Value(1, "B1"), 99.0);
    Choose(column.DBLookupComboBoxSFI, 1);
    Choose(column.DBLookupComboBoxSFI, 1);
    EXPECT_EQ(Value(1, "B1"), Profile(kCanolaArg, 3, 1, "V1"));
    EXPECT_EQ(Value(1, "B7"), 0.0);
    EXPECT_EQ(column.DBEditB(1)->text(), QString::number(Profile(kCanolaArg, 3, 1, "V1"), 'f', 2));
}

TEST_F(CostRulesTest, NoProfileClearsTheDefaultedCosts) {
    ASSERT_FALSE(dm->FindVCost(kTimothySeed, 1, 1));
    riskAreaIndex = RiskAreaOffering({kTimothySeed});
    crops->RiskAreaChanged();
    TCropFrame& column = Column(1);
    soilTypeIndex = 0; // Brown
    for (const char* f : {"B1", "B7", "B14", "C6", "C7", "C1"})
        Set(1, f, 7.0);
    Choose(column.DBLookupComboBoxCrop, kTimothySeed);
    for (const char* f : {"B1", "B4", "B7", "B14", "C6", "C7"}) {
        EXPECT_TRUE(Null(1, f)) << f;
    }
    EXPECT_EQ(Value(1, "B"), 0.0);
    EXPECT_EQ(Value(1, "C"), 7.0); // cash rent stays
    EXPECT_EQ(column.DBEditB(7)->text(), "");
}

TEST_F(CostRulesTest, PremiumTypedInOneColumnReachesEverySameCropColumn) {
    crops->SectionClick(2); // three fields
    for (int id : {1, 2, 3})
        Choose(Column(id).DBLookupComboBoxCrop, id == 2 ? kCanolaArg : kBarleyFeed);
    Click(Column(1).DBCheckBoxCI);
    ASSERT_TRUE(Column(3).DBEditB(4)->isEnabled());
    const double before3 = Value(3, "B");
    Erase(Column(1).DBEditB(4));
    Type(Column(1).DBEditB(4), "12.5");
    EXPECT_EQ(Value(3, "B4"), 12.5);
    EXPECT_EQ(Column(3).DBEditB(4)->text(), "12.5");
    EXPECT_NEAR(Value(3, "B") - before3, 12.5 - 0.0, 1e-9);
    EXPECT_TRUE(Null(2, "B4")); // another crop
    Leave();
    EXPECT_EQ(Value(1, "B4"), 12.5);
    EXPECT_EQ(Column(3).DBEditB(4)->text(), "12.50");
}

} // namespace
} // namespace tillwise::testing
