// Crop insurance of a field column: ticking CI, SPE, coverage level and base coverage, the
// premium they give, and how every choice reaches the columns growing the same crop.
#include "ColumnsFixture.h"
#include "fields/ColumnRules.h"

namespace tillwise::testing {
namespace {

constexpr int kAlfalfaSeed = 1;
constexpr int kBarleyFeed = 2;
constexpr int kCanolaArg = 9;
// The land location whose rates are the published ones.
constexpr int kPublishedTrw = 401001;

class CropInsuranceTest : public ColumnsFixture {
protected:
    void SetUp() override {
        ColumnsFixture::SetUp();
        riskAreaIndex = RiskAreaOffering({kAlfalfaSeed, kBarleyFeed, kCanolaArg}, true);
        ASSERT_GE(riskAreaIndex, 0);
        crops->RiskAreaChanged();
        crops->FarmTRW = [] { return kPublishedTrw; };
        crops->LoadDataSet(1);
        crops->SectionClick(2); // three fields
    }
    double Value(int fieldId, const char* field) { return Record(fieldId).AsFloat(field); }
    bool Null(int fieldId, const char* field) { return Record(fieldId).IsNull(field); }
    // Same-crop columns share the premium computed last, as its column shows it: the one that
    // computed it holds it exactly, the others as shown.
    void ExpectPremium(int fieldId, double premium) {
        EXPECT_EQ(Column(fieldId).DBEditB(4)->text(), QString::number(premium, 'f', 2));
        EXPECT_NEAR(Value(fieldId, "B4"), premium, 0.005);
    }
    void PickLevel(int fieldId, const char* level) {
        QComboBox* box = Column(fieldId).DBLookupComboBoxCI;
        const int index = box->findText(level);
        ASSERT_GE(index, 0) << level;
        Choose(box, box->itemData(index).toInt());
    }
};

TEST_F(CropInsuranceTest, PremiumIsSpringPriceTimesBaseCoverageCoverAndRate) {
    struct Case {
        int crop;
        int sfi;
        const char* baseCoverage; // shown
        double premium;           // 70 %, computed from the shown base coverage
        double withSpe;           // 0: not checked
    };
    // Irrigated canola: the rates and normal yield of code 1009, the spring price of code 9.
    ASSERT_TRUE(dm->FindCIRates(1009, kPublishedTrw));
    const double irrigatedYield = std::round(dm->cdsCIRates().AsFloat("NormalYield") * 100) / 100;
    const double irrigatedRate = dm->cdsCIRates().AsFloat("Base70") / 10000;
    const QString irrigatedShown = QString::number(irrigatedYield, 'f', 2);
    const std::string irrigatedText = irrigatedShown.toStdString();
    for (const Case& c :
         {Case{kCanolaArg, 1, "23.37", 10.21 * 23.37 * 0.7 * 0.0947, 10.21 * 23.37 * 0.7 * 0.1189},
          Case{kAlfalfaSeed, 1, "99.21", 1.30 * 99.21 * 0.7 * 0.0419, 0},
          Case{kCanolaArg, 3, irrigatedText.c_str(), 10.21 * irrigatedYield * 0.7 * irrigatedRate,
               0}}) {
        SCOPED_TRACE(std::to_string(c.crop) + " on land use " + std::to_string(c.sfi));
        TCropFrame& column = Column(1);
        Choose(column.DBLookupComboBoxCrop, c.crop);
        Choose(column.DBLookupComboBoxSFI, c.sfi);
        Click(column.DBCheckBoxCI);
        EXPECT_EQ(column.DBLookupComboBoxCI->currentText(), "70%");
        EXPECT_EQ(column.DBEditCI->text(), c.baseCoverage);
        EXPECT_NEAR(Value(1, "B4"), c.premium, 1e-9);
        EXPECT_TRUE(column.DBEditB(4)->toolTip().isEmpty());
        // The premium enters the variable cost total as the column shows it.
        double others = 0;
        for (std::string_view f : kVariableCostFields)
            others += f == "B4" || Null(1, f.data()) ? 0.0 : Value(1, f.data());
        EXPECT_NEAR(Value(1, "B"), others + std::round(c.premium * 100) / 100, 1e-9);
        if (c.withSpe > 0) {
            Click(column.DBCheckBoxSPE);
            EXPECT_NEAR(Value(1, "B4"), c.withSpe, 1e-9);
        }
        Click(column.DBCheckBoxCI);
        EXPECT_TRUE(Null(1, "B4"));
    }
    // The published figures, as the column shows them (column 1 grows another crop, so no
    // irrigated canola shares its premium).
    Choose(Column(1).DBLookupComboBoxCrop, kBarleyFeed);
    Choose(Column(2).DBLookupComboBoxCrop, kCanolaArg);
    Choose(Column(2).DBLookupComboBoxSFI, 1);
    Click(Column(2).DBCheckBoxCI);
    EXPECT_EQ(Column(2).DBEditB(4)->text(), "15.82");
    Click(Column(2).DBCheckBoxSPE);
    EXPECT_EQ(Column(2).DBEditB(4)->text(), "19.86");
    Choose(Column(3).DBLookupComboBoxCrop, kAlfalfaSeed);
    Click(Column(3).DBCheckBoxCI);
    EXPECT_EQ(Column(3).DBEditB(4)->text(), "3.78");
    EXPECT_TRUE(dialogs.requests.empty());
}

TEST_F(CropInsuranceTest, EveryChoiceReachesTheSameCropColumns) {
    Choose(Column(1).DBLookupComboBoxCrop, kBarleyFeed);
    Choose(Column(2).DBLookupComboBoxCrop, kCanolaArg);
    Choose(Column(3).DBLookupComboBoxCrop, kBarleyFeed);
    ASSERT_TRUE(dm->FindCIRates(kBarleyFeed, kPublishedTrw));
    const double normalYield = dm->cdsCIRates().AsFloat("NormalYield");

    // Ticking CI in one ticks it in the other, with the same coverage and base coverage.
    Click(Column(3).DBCheckBoxCI);
    for (int id : {1, 3}) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(Column(id).DBCheckBoxCI->isChecked());
        EXPECT_EQ(Record(id).AsInteger("CoverageLevel"), kDefaultCoverageLevel);
        EXPECT_EQ(Value(id, "CoverageAdjustment"), normalYield);
        EXPECT_EQ(Column(id).DBEditCI->text(), "39.82");
        EXPECT_TRUE(Column(id).DBCheckBoxSPE->isEnabled());
        EXPECT_TRUE(Column(id).DBEditB(4)->isEnabled());
        EXPECT_EQ(Column(id).DBEditCI->palette().color(QPalette::Base), WindowColour());
        ExpectPremium(id, 4.88 * 39.82 * 0.7 * 0.0721);
    }
    EXPECT_FALSE(Column(2).DBCheckBoxCI->isChecked());

    // A base coverage typed in one shows in the other; both premiums use it.
    Erase(Column(1).DBEditCI);
    QTest::keyClicks(Column(1).DBEditCI, "30");
    EXPECT_EQ(Column(3).DBEditCI->text(), "30");
    Leave();
    EXPECT_EQ(Column(3).DBEditCI->text(), "30.00");
    for (int id : {1, 3}) {
        EXPECT_EQ(Value(id, "CoverageAdjustment"), 30.0);
        ExpectPremium(id, 4.88 * 30 * 0.7 * 0.0721);
    }

    // SPE, then a coverage level of 80 %; then 50 % unticks and disables SPE in both.
    Click(Column(1).DBCheckBoxSPE);
    EXPECT_TRUE(Record(3).AsBoolean("SPE"));
    PickLevel(3, "80%");
    for (int id : {1, 3}) {
        EXPECT_EQ(Column(id).DBLookupComboBoxCI->currentText(), "80%");
        ExpectPremium(id, 4.88 * 30 * 0.8 * 0.1187);
    }
    PickLevel(1, "50%");
    for (int id : {1, 3}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(Record(id).AsInteger("CoverageLevel"), 1);
        EXPECT_FALSE(Record(id).AsBoolean("SPE"));
        EXPECT_FALSE(Column(id).DBCheckBoxSPE->isChecked());
        EXPECT_FALSE(Column(id).DBCheckBoxSPE->isEnabled());
        ExpectPremium(id, 4.88 * 30 * 0.5 * 0.0347);
    }

    // Unticking CI clears everything in both and disables their inputs.
    Click(Column(3).DBCheckBoxCI);
    for (int id : {1, 3}) {
        SCOPED_TRACE(id);
        for (const char* f : {"CoverageLevel", "CoverageAdjustment", "B4"})
            EXPECT_TRUE(Null(id, f)) << f;
        EXPECT_FALSE(Record(id).AsBoolean("Insurance"));
        EXPECT_FALSE(Record(id).AsBoolean("SPE"));
        EXPECT_EQ(Column(id).DBEditCI->text(), "");
        EXPECT_EQ(Column(id).DBLookupComboBoxCI->currentIndex(), -1);
        for (QWidget* input : {static_cast<QWidget*>(Column(id).DBEditCI),
                               static_cast<QWidget*>(Column(id).DBLookupComboBoxCI),
                               static_cast<QWidget*>(Column(id).DBEditB(4)),
                               static_cast<QWidget*>(Column(id).DBCheckBoxSPE)})
            EXPECT_FALSE(input->isEnabled()) << input->accessibleName().toStdString();
        EXPECT_EQ(Column(id).DBEditCI->palette().color(QPalette::Base), ButtonFaceColour());
    }
    EXPECT_TRUE(dialogs.requests.empty());
}

TEST_F(CropInsuranceTest, NoRateAtTheFarmsLocationGivesNoPremiumAndSaysWhy) {
    struct Case {
        int trw;
        const char* why;
    };
    for (const Case& c : {Case{0, "land location is not set"}, Case{699999, "has no rate"}}) {
        SCOPED_TRACE(c.trw);
        crops->FarmTRW = [trw = c.trw] { return trw; };
        Choose(Column(1).DBLookupComboBoxCrop, kCanolaArg);
        Click(Column(1).DBCheckBoxCI);
        EXPECT_TRUE(Record(1).AsBoolean("Insurance"));
        EXPECT_EQ(Column(1).DBEditCI->text(), ""); // no normal yield to start from
        EXPECT_EQ(Column(1).DBEditB(4)->text(), "0.00");
        EXPECT_NE(Column(1).DBEditB(4)->toolTip().toStdString().find(c.why), std::string::npos)
            << Column(1).DBEditB(4)->toolTip().toStdString();
        // A base coverage typed by hand still has no rate to go with.
        Type(Column(1).DBEditCI, "25");
        Leave();
        EXPECT_EQ(Value(1, "B4"), 0.0);
        Click(Column(1).DBCheckBoxCI);
    }
    // A base coverage that is not a number counts as 0.
    crops->FarmTRW = [] { return kPublishedTrw; };
    Click(Column(1).DBCheckBoxCI);
    Erase(Column(1).DBEditCI);
    QTest::keyClicks(Column(1).DBEditCI, "x");
    EXPECT_EQ(Value(1, "B4"), 0.0);
    EXPECT_TRUE(Column(1).DBEditB(4)->toolTip().isEmpty());
}

TEST_F(CropInsuranceTest, ChoosingACropTakesTheInsuranceOfItsSameCropColumn) {
    Choose(Column(1).DBLookupComboBoxCrop, kBarleyFeed);
    Click(Column(1).DBCheckBoxCI);
    PickLevel(1, "60%");
    // Column 2 gives up insured canola for barley: it takes barley's insurance as it is, and
    // the barley column keeps its own.
    Choose(Column(2).DBLookupComboBoxCrop, kCanolaArg);
    Click(Column(2).DBCheckBoxCI);
    Choose(Column(2).DBLookupComboBoxCrop, kBarleyFeed);
    for (int id : {1, 2}) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(Record(id).AsBoolean("Insurance"));
        EXPECT_EQ(Record(id).AsInteger("CoverageLevel"), 2);
        EXPECT_EQ(Column(id).DBEditCI->text(), "39.82");
        ExpectPremium(id, 4.88 * 39.82 * 0.6 * 0.0538);
    }
    // Giving up an insured crop with no other column of the new one: uninsured, cleared.
    Choose(Column(2).DBLookupComboBoxCrop, kAlfalfaSeed);
    EXPECT_FALSE(Record(2).AsBoolean("Insurance"));
    for (const char* f : {"CoverageLevel", "CoverageAdjustment", "B4"})
        EXPECT_TRUE(Null(2, f)) << f;
    EXPECT_FALSE(Column(2).DBEditCI->isEnabled());
    EXPECT_TRUE(Record(1).AsBoolean("Insurance"));
}

} // namespace
} // namespace tillwise::testing
