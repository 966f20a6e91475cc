// One field column: its inputs, their names and colours, and the crop choice.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

#include "ColumnsFixture.h"

namespace tillwise::testing {
namespace {

using CropFrameTest = ColumnsFixture;

// Base is the palette role behind an input's text, so this reads the input's fill colour.
QColor Colour(QWidget* w) {
    return w->palette().color(QPalette::Base);
}

// Samples rows of column 3: each input's accessible name carries the field number, its fill colour
// marks its kind, and its top edge follows a 21-pixel row pitch.
TEST_F(CropFrameTest, EveryRowHasItsNamedInputAndColour) {
    crops->LoadDataSet(1);
    // Section indexes are zero-based, so clicking section 2 opens field 3, the column inspected
    // here.
    crops->SectionClick(2);
    TCropFrame& column = Column(3);
    struct Case {
        int row;
        const char* name;
        QColor colour;
    };
    for (const Case& c :
         {Case{1, "Field Description, field 3", WindowColour()},
          Case{2, "Acres, field 3", AquaColour()}, Case{3, "Crops, field 3", WindowColour()},
          Case{5, "Unit, field 3", AquaColour()},
          Case{9, "Worst Possible Price, field 3", AquaColour()},
          Case{15, "Individual Base Coverage, field 3", ButtonFaceColour()},
          Case{19, "Crop Insurance Premiums, field 3", ButtonFaceColour()},
          Case{29, "Unpaid Labour, field 3", AquaColour()},
          Case{30, "Total Variable Costs, field 3", YellowColour()},
          Case{31, "Cash Rent , field 3", WindowColour()},
          Case{32, "or Share Crop - Land Owner %, field 3", LimeColour()},
          Case{38, "Fixed Cash Costs, field 3", YellowColour()}}) {
        SCOPED_TRACE(c.row);
        QWidget* input = column.FrameFields[c.row];
        ASSERT_NE(input, nullptr);
        EXPECT_EQ(input->accessibleName(), c.name);
        EXPECT_EQ(Colour(input), c.colour);
        // Row 1 sits at y 0 and each later row 21 pixels lower; row 9 sits at 9 * 21 - 21 = 168.
        EXPECT_EQ(input->y(), c.row * 21 - 21);
        // Automation finds it by that name alone.
        int named = 0;
        // Every widget under the area is searched, other columns included, so a single match shows
        // that the field number in the name keeps names apart.
        for (QWidget* w : area.findChildren<QWidget*>())
            named += w->accessibleName() == c.name ? 1 : 0;
        EXPECT_EQ(named, 1);
    }
    // Rows missing from the cases must still have an input; the row is streamed to name the gap.
    for (int row = 1; row <= kFrameRows; ++row)
        EXPECT_NE(column.FrameFields[row], nullptr) << row;
    // The totals are shown, never typed.
    EXPECT_TRUE(column.DBEditB(0)->isReadOnly());
    EXPECT_TRUE(column.DBEditC(0)->isReadOnly());
    // A write through the record, not the input, still refreshes the display, rounded to two
    // decimals: 123.456 shows as 123.46.
    WriteRecordField(Record(3), Record(3).FieldIndex("B"), 123.456);
    EXPECT_EQ(column.DBEditB(0)->text(), "123.46");
}

TEST_F(CropFrameTest, LoadedInsuranceChoicesEnableTheirInputs) {
    // Stored before the load: field 1 insured with SPE at coverage level 1, field 2 insured at
    // level 3, field 3 growing malt barley.
    StoreRecord(1, 1, [](TTable& t) {
        t.FieldByName("Insurance").SetBoolean(true);
        t.FieldByName("SPE").SetBoolean(true);
        t.FieldByName("CoverageLevel").SetInteger(1);
    });
    StoreRecord(1, 2, [](TTable& t) {
        t.FieldByName("Insurance").SetBoolean(true);
        t.FieldByName("CoverageLevel").SetInteger(3);
    });
    StoreRecord(1, 3, [](TTable& t) { t.FieldByName("Crop").SetInteger(kMaltBarley); });
    crops->LoadDataSet(1);
    // 50 % coverage: the endorsement stays checked but cannot be changed.
    EXPECT_TRUE(Column(1).DBCheckBoxSPE->isChecked());
    EXPECT_FALSE(Column(1).DBCheckBoxSPE->isEnabled());
    EXPECT_TRUE(Column(1).DBLookupComboBoxCI->isEnabled());
    EXPECT_EQ(Colour(Column(1).DBEditCI), WindowColour());
    EXPECT_TRUE(Column(2).DBCheckBoxSPE->isEnabled());
    // Coverage level 3 is listed as 70%.
    EXPECT_EQ(Column(2).DBLookupComboBoxCI->currentText(), "70%");
    EXPECT_TRUE(Column(2).DBEditB(4)->isEnabled());
    // Malt barley: lime first prices, the second prices and the malt percentage beside them.
    EXPECT_EQ(Colour(Column(3).DBEdit(7)), LimeColour());
    EXPECT_TRUE(Column(3).DBEdit(10)->isVisible());
    EXPECT_TRUE(Column(3).DBEdit(13)->isVisible());
    EXPECT_TRUE(Column(3).LabelMalt->isVisible());
    EXPECT_FALSE(Column(2).DBEdit(10)->isVisible());
    EXPECT_EQ(Colour(Column(2).DBEdit(7)), AquaColour());
    // FindCrop positions cdsCrops on malt barley, so the expected name is read there; a column
    // without a crop gives n/a.
    ASSERT_TRUE(dm->FindCrop(kMaltBarley));
    EXPECT_EQ(Column(3).getCropName(), dm->cdsCrops.AsString("CropName"));
    EXPECT_EQ(Column(2).getCropName(), "n/a");
}

TEST_F(CropFrameTest, CropNeedsTheFarmLocationFirst) {
    // With this fixture flag off, a picked crop brings one warning and is undone: Crop stays null,
    // the box shows no item and the column still counts as cropless.
    locationChosen = false;
    crops->LoadDataSet(1);
    crops->OpenAtLeast(2);
    Choose(Column(1).DBLookupComboBoxCrop, kMaltBarley);
    ASSERT_EQ(dialogs.requests.size(), 1u);
    EXPECT_EQ(dialogs.requests[0].title, "Warning");
    EXPECT_EQ(dialogs.requests[0].text, "Warning:\rPlease select Soil Type and Risk Area first.");
    EXPECT_TRUE(Record(1).IsNull("Crop"));
    EXPECT_EQ(Column(1).DBLookupComboBoxCrop->currentIndex(), -1);
    EXPECT_TRUE(Column(1).NoCropField);
}

TEST_F(CropFrameTest, ANewCropStartsFromBlankYieldsAndPrices) {
    crops->LoadDataSet(1);
    crops->OpenAtLeast(2);
    TTable& r = Record(1);
    // Yields, a price and insurance are left in the record first; picking a crop with scarce data
    // warns once, copies the crop table's unit, and clears them.
    WriteRecordField(r, r.FieldIndex("YieldLow"), 20.0);
    WriteRecordField(r, r.FieldIndex("PriceMost"), 5.0);
    WriteRecordField(r, r.FieldIndex("Insurance"), true);
    Choose(Column(1).DBLookupComboBoxCrop, kChickpeas);
    ASSERT_EQ(dialogs.requests.size(), 1u);
    EXPECT_EQ(dialogs.requests[0].title, "Warning!");
    EXPECT_NE(dialogs.requests[0].text.find("Information about this crop is scarce"),
              std::string::npos);
    EXPECT_EQ(r.AsInteger("Crop"), kChickpeas);
    ASSERT_TRUE(dm->FindCrop(kChickpeas));
    EXPECT_EQ(r.AsString("Unit"), dm->cdsCrops.AsString("Unit"));
    EXPECT_EQ(Column(1).DBEdit(3)->text(), QString::fromStdString(r.AsString("Unit")));
    EXPECT_TRUE(r.IsNull("YieldLow"));
    EXPECT_TRUE(r.IsNull("PriceMost"));
    EXPECT_FALSE(r.AsBoolean("Insurance"));
    // SFI goes back to 1 rather than null, and with insurance off only the CI check box stays
    // usable.
    EXPECT_EQ(r.AsInteger("SFI"), 1);
    EXPECT_FALSE(Column(1).DBLookupComboBoxCI->isEnabled());
    EXPECT_FALSE(Column(1).DBEditB(4)->isEnabled());
    EXPECT_TRUE(Column(1).DBCheckBoxCI->isEnabled());
    EXPECT_FALSE(Column(1).NoCropField);
}

// Picking the crop column 1 grows makes column 2 take column 1's yields, prices, costs, land use
// and malt values, while its description and acres stay its own.
TEST_F(CropFrameTest, SameCropCopiesYieldsPricesInsuranceAndCostsButNotTheFieldItself) {
    crops->LoadDataSet(1);
    crops->OpenAtLeast(2);
    TTable& first = Record(1);
    Choose(Column(1).DBLookupComboBoxCrop, kMaltBarley);
    // Each field gets 10 plus its own index, so a value landing in the wrong field shows; a field
    // at index 20 holds 30.0.
    for (const char* f : {"YieldLow", "PriceHigh", "B1", "B4", "B", "C3", "C", "MaltBarley",
                          "PriceMost2", "CoverageAdjustment"})
        WriteRecordField(first, first.FieldIndex(f), 10.0 + first.FieldIndex(f));
    WriteRecordField(first, first.FieldIndex("Description"), std::string("Home quarter"));
    WriteRecordField(first, first.FieldIndex("Acres"), 300.0);
    WriteRecordField(first, first.FieldIndex("SFI"), 2);
    // The click lands on the check box indicator, toggling insurance as a user would.
    QTest::mouseClick(Column(1).DBCheckBoxCI, Qt::LeftButton, {}, QPoint(6, 10));
    ASSERT_TRUE(first.AsBoolean("Insurance"));

    TTable& second = Record(2);
    WriteRecordField(second, second.FieldIndex("Acres"), 80.0);
    Choose(Column(2).DBLookupComboBoxCrop, kMaltBarley);
    // Compares every field index from YieldLow to C, so it relies on those fields lying contiguous
    // in the table; each failure names the field.
    for (int f = first.FieldIndex("YieldLow"); f <= first.FieldIndex("C"); ++f)
        EXPECT_EQ(second.Get(f), first.Get(f)) << first.Def(f).name;
    for (const char* f : {"SFI", "MaltBarley", "PriceMost2"})
        EXPECT_EQ(second.Get(second.FieldIndex(f)), first.Get(first.FieldIndex(f))) << f;
    EXPECT_TRUE(second.IsNull("Description"));
    EXPECT_EQ(second.AsFloat("Acres"), 80.0);
    EXPECT_TRUE(Column(2).DBEditCI->isEnabled());
    EXPECT_EQ(Colour(Column(2).DBEditCI), WindowColour());
    EXPECT_FALSE(crops->DataLoading);
    EXPECT_TRUE(Column(2).DBEdit(10)->isVisible());

    // Without insurance in the neighbour, the coverage choices are not taken over.
    QTest::mouseClick(Column(1).DBCheckBoxCI, Qt::LeftButton, {}, QPoint(6, 10));
    WriteRecordField(first, first.FieldIndex("CoverageLevel"), 2);
    Choose(Column(2).DBLookupComboBoxCrop, kMaltBarley);
    EXPECT_TRUE(second.IsNull("CoverageLevel"));
    EXPECT_TRUE(second.IsNull("CoverageAdjustment"));
    EXPECT_FALSE(second.AsBoolean("SPE"));
    EXPECT_FALSE(Column(2).DBEditCI->isEnabled());
}

TEST_F(CropFrameTest, CropListFollowsTheRiskArea) {
    StoreRecord(1, 1, [](TTable& t) { t.FieldByName("Crop").SetInteger(kMaltBarley); });
    crops->LoadDataSet(1);
    QComboBox* list = Column(1).DBLookupComboBoxCrop;
    // Items carry crop codes as data, crop names as text and units in model column 1.
    EXPECT_GE(list->findData(kChickpeas), 0);
    EXPECT_EQ(list->currentData().toInt(), kMaltBarley);
    // Each crop shows its unit beside its name.
    ASSERT_TRUE(dm->FindCrop(kMaltBarley));
    EXPECT_EQ(list->currentText(), QString::fromStdString(dm->cdsCrops.AsString("CropName")));
    EXPECT_EQ(list->model()->index(list->currentIndex(), 1).data().toString(),
              QString::fromStdString(dm->cdsCrops.AsString("Unit")));
    const int withChickpeas = list->count();
    // A risk area without chickpeas: the list loses them.
    TTable& all = dm->cdsCrops;
    // The filter is lifted so chickpeas can be located, then flags RA1 onward are scanned for the
    // first risk area lacking them; RA4 being the first false gives index 3.
    all.SetFiltered(false);
    ASSERT_TRUE(all.Locate("Code", kChickpeas));
    int without = -1;
    for (int r = 0; r < kRiskAreaCount && without < 0; ++r)
        if (!all.AsBoolean("RA" + std::to_string(r + 1)))
            without = r;
    // Restored before the assertion, so a failure does not leave cdsCrops unfiltered.
    all.SetFiltered(true);
    ASSERT_GE(without, 0);
    riskAreaIndex = without;
    crops->RiskAreaChanged();
    EXPECT_EQ(list->findData(kChickpeas), -1);
    EXPECT_NE(list->count(), withChickpeas);
    // RiskAreaChanged rebuilds the list from the filtered crop table, so both counts agree.
    EXPECT_EQ(list->count(), dm->cdsCrops.RecordCount());
}

TEST_F(CropFrameTest, MaltBarleyPricesAreEnteredInTheirDialog) {
    std::vector<int> shownFor;
    // The hook records each column's FieldID, so the vector tells how many dialogs were raised and
    // for which column.
    crops->OnMaltBarleyPrices = [&](TCropFrame& column) { shownFor.push_back(column.FieldID); };
    crops->LoadDataSet(1);
    crops->OpenAtLeast(2);
    // Choosing malt barley opens the dialog at once and then goes on to the CI box.
    Column(2).DBLookupComboBoxCrop->setFocus();
    Choose(Column(2).DBLookupComboBoxCrop, kMaltBarley);
    EXPECT_EQ(shownFor, std::vector<int>{2});
    EXPECT_TRUE(Column(2).DBCheckBoxCI->hasFocus());
    EXPECT_EQ(Colour(Column(2).DBEdit(8)), LimeColour());
    // So does entering one of its prices.
    Column(2).DBEdit(9)->setFocus();
    EXPECT_EQ(shownFor, (std::vector<int>{2, 2}));
    EXPECT_TRUE(Column(2).DBCheckBoxCI->hasFocus());
    // Other crops keep their prices in the column.
    Choose(Column(1).DBLookupComboBoxCrop, kChickpeas);
    // For chickpeas the first price input keeps focus, stays aqua and raises nothing.
    Column(1).DBEdit(7)->setFocus();
    EXPECT_TRUE(Column(1).DBEdit(7)->hasFocus());
    EXPECT_EQ(Colour(Column(1).DBEdit(7)), AquaColour());
    EXPECT_EQ(shownFor.size(), 2u);
}

TEST_F(CropFrameTest, ColumnFollowsItsHeaderSectionAndMaltBarleySplitsThePrices) {
    StoreRecord(1, 1, [](TTable& t) { t.FieldByName("Crop").SetInteger(kMaltBarley); });
    StoreRecord(1, 2, [](TTable&) {});
    crops->LoadDataSet(1);
    Column(1).UpdateSection(0, 170);
    Column(2).UpdateSection(170, 120);
    EXPECT_EQ(Column(2).x(), 170);
    EXPECT_EQ(Column(2).Panel1->width(), 120);
    // Column 2 starts at 170; x 100 lies in column 1, 171 in column 2, and the border 170 maps to
    // Count(), meaning none.
    EXPECT_EQ(crops->CropIndexByX(100), 0);
    EXPECT_EQ(crops->CropIndexByX(171), 1);
    EXPECT_EQ(crops->CropByX(171), &Column(2));
    EXPECT_EQ(crops->CropIndexByX(170), crops->Count()); // on a border: none
    // Malt barley: two prices side by side within the margins, 2 pixels apart.
    const QRect first = Column(1).DBEdit(7)->geometry();
    const QRect second = Column(1).DBEdit(10)->geometry();
    // Width 170 less two 4-pixel margins leaves 162; less the 2-pixel gap each price gets 80,
    // spanning 4 to 83 and 86 to 165, and QRect::right() is the last pixel, hence the + 1.
    EXPECT_EQ(first.left(), 4);
    EXPECT_EQ(second.left(), first.right() + 1 + 2);
    EXPECT_EQ(second.right() + 1, 170 - 4);
    EXPECT_EQ(second.width(), first.width());
    // 168 is 8 * 21, the row pitch checked in the first test.
    EXPECT_EQ(second.top(), 8 * 21);
    EXPECT_EQ(Column(1).DBEdit(13)->x(), second.left());
    // Single inputs span the panel less both 4-pixel margins: 162 here, 112 in the 120-wide column
    // 2.
    EXPECT_EQ(Column(1).DBEdit(1)->width(), 170 - 8);
    // Other crops: the price takes the panel less eight.
    EXPECT_EQ(Column(2).DBEdit(7)->width(), 120 - 8);
    EXPECT_FALSE(Column(2).DBEdit(10)->isVisible());
    // The malt caption is never cut, even in a narrow column.
    for (int width : {170, 110}) {
        SCOPED_TRACE(width);
        Column(1).UpdateSection(0, width);
        const QLabel* malt = Column(1).LabelMalt;
        // The caption is measured in its own font and size, wrapped when the label wraps, and must
        // fit both ways at 170 and at 110 pixels.
        const QRect need = QFontMetrics(malt->font())
                               .boundingRect(QRect(QPoint(0, 0), malt->size()),
                                             malt->wordWrap() ? Qt::TextWordWrap : 0, malt->text());
        EXPECT_LE(need.width(), malt->width());
        EXPECT_LE(need.height(), malt->height());
    }
}

} // namespace
} // namespace tillwise::testing
