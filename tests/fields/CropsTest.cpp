// The collection of field columns: opening and closing fields, loading and saving a scenario.
#include <QCheckBox>
#include <QLineEdit>
#include <QPointer>

#include "ColumnsFixture.h"

namespace tillwise::testing {
namespace {

using ColumnsTest = ColumnsFixture;

// Collects each column's header caption in index order, unopened columns included.
std::vector<QString> Captions(const TCrops& crops) {
    std::vector<QString> out;
    for (int i = 0; i < crops.Count(); ++i)
        out.push_back(crops.Crop(i)->SectionText);
    return out;
}

// Loading a scenario with no stored fields and opening at least two gives exactly two open
// columns; the rest stay hidden, build no inputs and carry an Add caption numbered from 1, so
// index 2 reads Add field #3.
TEST_F(ColumnsTest, StartShowsTwoOpenFieldsAndCreatesOnlyTheirInputs) {
    crops->LoadDataSet(1);
    crops->OpenAtLeast(2);
    EXPECT_EQ(crops->CropCount, 2);
    const auto captions = Captions(*crops);
    EXPECT_EQ(captions[0], "Field # 1");
    EXPECT_EQ(captions[1], "Field # 2");
    for (int i = 2; i < kMaxFields; ++i)
        EXPECT_EQ(captions[i], QString("Add field #%1").arg(i + 1));
    for (int id = 1; id <= kMaxFields; ++id) {
        SCOPED_TRACE(id);
        EXPECT_EQ(Column(id).isVisible(), id <= 2);
        EXPECT_EQ(Column(id).HasControls(), id <= 2);
        EXPECT_EQ(Column(id).NoCropField, true);
    }
    // The opened column's record is created already keyed to the scenario and field.
    EXPECT_EQ(Record(2).AsInteger("ScenarioID"), 1);
    EXPECT_EQ(Record(2).AsInteger("FieldID"), 2);
    // A scenario with fields keeps its own count.
    StoreRecord(2, 1, [](TTable&) {});
    StoreRecord(2, 2, [](TTable&) {});
    StoreRecord(2, 3, [](TTable&) {});
    crops->LoadDataSet(2);
    crops->OpenAtLeast(2);
    // OpenAtLeast only opens up to the given count: three stored fields stay three.
    EXPECT_EQ(crops->CropCount, 3);
}

TEST_F(ColumnsTest, AddingFieldFiveOpensThreeFourAndFive) {
    crops->LoadDataSet(1);
    crops->OpenAtLeast(2);
    // Section 4 is field 5; clicking it also opens the unopened fields 3 and 4 before it, each
    // with one record whose Insurance is already set and whose SPE and base coverage inputs start
    // disabled.
    crops->SectionClick(4);
    EXPECT_EQ(crops->CropCount, 5);
    for (int id = 3; id <= 5; ++id) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(Column(id).isVisible());
        EXPECT_EQ(Column(id).SectionText, QString("Field # %1").arg(id));
        EXPECT_EQ(Column(id).SectionImageIndex, kImageUsed);
        EXPECT_EQ(Record(id).RecordCount(), 1);
        EXPECT_EQ(Record(id).AsInteger("FieldID"), id);
        EXPECT_FALSE(Record(id).IsNull("Insurance"));
        EXPECT_FALSE(Column(id).DBCheckBoxSPE->isEnabled());
        EXPECT_FALSE(Column(id).DBEditCI->isEnabled());
    }
    EXPECT_FALSE(Column(6).isVisible());
    EXPECT_TRUE(dialogs.requests.empty());
    // "Add a New Field" opens the first unused column.
    crops->AddNewField();
    EXPECT_EQ(crops->CropCount, 6);
    EXPECT_EQ(Column(6).SectionText, "Field # 6");
}

TEST_F(ColumnsTest, RemovingFieldTwoOfFourAsksOnceAndClosesTheFieldsToItsRight) {
    crops->LoadDataSet(1);
    crops->SectionClick(3);
    ASSERT_EQ(crops->CropCount, 4);

    // dialogs.answers queues the replies the confirmation prompt receives; a No leaves all four
    // fields open.
    dialogs.answers = {Answer::No};
    crops->SectionClick(1);
    EXPECT_EQ(crops->CropCount, 4);

    dialogs.answers = {Answer::Yes};
    // Section 1 is field 2; Yes closes it and every open field to its right, empties their records
    // and marks their headers as removed, leaving only field 1.
    crops->SectionClick(1);
    ASSERT_EQ(dialogs.requests.size(), 2u);
    EXPECT_EQ(dialogs.requests[1].what, "confirm");
    EXPECT_EQ(dialogs.requests[1].text,
              "Are you sure you want to delete this field and the fields to right?");
    EXPECT_EQ(crops->CropCount, 1);
    EXPECT_TRUE(Column(1).isVisible());
    for (int id = 2; id <= 4; ++id) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(Column(id).isVisible());
        EXPECT_TRUE(Record(id).IsEmpty());
        EXPECT_EQ(Column(id).SectionText, "Add field");
        EXPECT_EQ(Column(id).SectionImageIndex, kImageRemoved);
    }
    // The next load numbers them again.
    crops->LoadDataSet(1);
    EXPECT_EQ(Column(3).SectionText, "Add field #3");
}

TEST_F(ColumnsTest, StoreReceivesTheColumnsOnlyWhenSaved) {
    StoreRecord(1, 1, [](TTable& t) {
        t.FieldByName("Description").SetString("North quarter");
        t.FieldByName("Acres").SetFloat(160);
        t.FieldByName("CM").SetFloat(42.5);
    });
    StoreRecord(1, 2, [](TTable&) {});
    StoreRecord(1, 3, [](TTable&) {});
    crops->LoadDataSet(1);
    EXPECT_EQ(crops->CropCount, 3);
    EXPECT_EQ(Column(1).DBEdit(1)->text(), "North quarter");
    EXPECT_EQ(Column(1).DBEdit(2)->text(), "160");
    EXPECT_EQ(Column(1).DBEdit(1)->maxLength(), 50);
    // Loaded records sit in Edit state, so typing writes to them while the store keeps its own
    // copy.
    EXPECT_EQ(Record(1).GetState(), TTable::State::Edit);

    // Typed into the column: the store keeps its value until the save.
    QLineEdit* acres = Column(1).DBEdit(2);
    acres->setFocus();
    acres->selectAll();
    QTest::keyClicks(acres, "1250");
    // Moving focus away commits the typed 1250 to the column's record and reformats the input with
    // a thousands separator.
    Column(1).DBEdit(1)->setFocus();
    EXPECT_EQ(Record(1).AsFloat("Acres"), 1250.0);
    EXPECT_EQ(acres->text(), "1,250");
    ASSERT_TRUE(dm->FindFieldRecord(1, 1));
    EXPECT_EQ(dm->cdsRisk.AsFloat("Acres"), 160.0);

    dialogs.answers = {Answer::Yes};
    // With Yes queued, clicking section 2 closes field 3, so the save leaves no store record for
    // it while fields 1 and 2 are written and their records return to Browse.
    crops->SectionClick(2); // closes field 3
    crops->SaveDataSet();
    ASSERT_TRUE(dm->FindFieldRecord(1, 1));
    EXPECT_EQ(dm->cdsRisk.AsFloat("Acres"), 1250.0);
    EXPECT_EQ(dm->cdsRisk.AsFloat("CM"), 42.5);
    EXPECT_TRUE(dm->FindFieldRecord(1, 2));
    EXPECT_FALSE(dm->FindFieldRecord(1, 3));
    EXPECT_EQ(Record(1).GetState(), TTable::State::Browse);

    // A scenario switch: save, then load the other one; coming back shows the saved values.
    crops->LoadDataSet(2);
    // An empty scenario loads with no open columns until OpenAtLeast opens them.
    EXPECT_EQ(crops->CropCount, 0);
    crops->OpenAtLeast(2);
    crops->SaveDataSet();
    EXPECT_TRUE(dm->FindFieldRecord(2, 2));
    crops->LoadDataSet(1);
    EXPECT_EQ(crops->CropCount, 2);
    EXPECT_EQ(Column(1).DBEdit(2)->text(), "1,250");
}

// The save commits text still in the focused input without waiting for focus to leave.
TEST_F(ColumnsTest, SaveTakesTextStillBeingTyped) {
    crops->LoadDataSet(1);
    crops->OpenAtLeast(2);
    QLineEdit* seed = Column(2).DBEditB(1);
    seed->setFocus();
    QTest::keyClicks(seed, "18.5");
    EXPECT_TRUE(crops->SaveDataSet());
    ASSERT_TRUE(dm->FindFieldRecord(1, 2));
    EXPECT_EQ(dm->cdsRisk.AsFloat("B1"), 18.5);

    // Refused text abandons the save: the store keeps what it had. (Typing it has already
    // brought the conversion message of the running total; the save brings its own.)
    seed->selectAll();
    // 18.5.1 is not a number: the save returns false, adds one Error dialog, and both the store
    // and the column record keep 18.5.
    QTest::keyClicks(seed, "18.5.1");
    const std::size_t whileTyping = dialogs.requests.size();
    EXPECT_FALSE(crops->SaveDataSet());
    ASSERT_EQ(dialogs.requests.size(), whileTyping + 1);
    EXPECT_EQ(dialogs.requests.back().title, "Error");
    ASSERT_TRUE(dm->FindFieldRecord(1, 2));
    EXPECT_EQ(dm->cdsRisk.AsFloat("B1"), 18.5);
    EXPECT_EQ(Record(2).AsFloat("B1"), 18.5);
}

TEST_F(ColumnsTest, ColumnsGoWithTheCollectionOrWithTheirWindow) {
    {
        auto window = std::make_unique<QWidget>();
        TCrops own(*dm, dialogs);
        QPointer<TCropFrame> first = own.AddCrop(window.get());
        QPointer<TCropFrame> second = own.AddCrop(window.get());
        // DeleteCrop frees the first frame at once, nulling its QPointer, and shifts the second to
        // index 0.
        own.DeleteCrop(0);
        EXPECT_TRUE(first.isNull());
        EXPECT_EQ(own.Count(), 1);
        EXPECT_EQ(own.Crop(0), second.data());
        window.reset(); // the window goes first: the collection must not free them again
        EXPECT_TRUE(second.isNull());
    }
    QWidget window;
    QPointer<TCropFrame> column;
    {
        TCrops own(*dm, dialogs);
        // A collection destroyed while the window lives destroys the frames it added, so the
        // pointer is null once the block ends.
        column = own.AddCrop(&window);
    }
    EXPECT_TRUE(column.isNull());
}

// With nothing loaded the save succeeds and writes no record to cdsRisk.
TEST_F(ColumnsTest, SaveBeforeAnyLoadWritesNothing) {
    EXPECT_TRUE(crops->SaveDataSet());
    EXPECT_EQ(dm->cdsRisk.RecordCount(), 0);
}

} // namespace
} // namespace tillwise::testing
