// Moving between the inputs of the field columns with the keyboard, and what focus shows.
#include <QCheckBox>
#include <QLineEdit>

#include "ColumnsFixture.h"

namespace tillwise::testing {
namespace {

class KeyboardTest : public ColumnsFixture {
protected:
    void SetUp() override {
        ColumnsFixture::SetUp();
        preview = std::make_unique<TColumnKeyPreview>(*crops);
        qApp->installEventFilter(preview.get());
        crops->LoadDataSet(1);
        crops->SectionClick(2); // fields 1..3 used
    }
    // Presses `key` where the focus is; answers the row and field that have the focus then.
    std::pair<int, int> Press(Qt::Key key) {
        QTest::keyClick(QApplication::focusWidget(), key);
        return Focus();
    }
    std::pair<int, int> Focus() {
        QWidget* focus = QApplication::focusWidget();
        for (int i = 0; i < crops->Count(); ++i)
            if (crops->Crop(i)->Contains(focus))
                return {crops->Crop(i)->RowOf(focus), i + 1};
        return {0, 0};
    }
    void FocusOn(int row, int fieldId) {
        Column(fieldId).FrameFields[row]->setFocus();
        ASSERT_EQ(Focus(), std::make_pair(row, fieldId));
    }

    std::unique_ptr<TColumnKeyPreview> preview;
};

TEST_F(KeyboardTest, EnterUpAndDownWalkTheColumnRoundItsEnds) {
    FocusOn(1, 2);
    struct Step {
        Qt::Key key;
        int row;
    };
    // Rows 13..15 and 19 are disabled while the field is not insured: the walk passes them.
    for (const Step& s :
         {Step{Qt::Key_Down, 2}, Step{Qt::Key_Return, 3}, Step{Qt::Key_Up, 2}, Step{Qt::Key_Up, 1},
          Step{Qt::Key_Up, 38}, Step{Qt::Key_Down, 1}, Step{Qt::Key_Enter, 2}}) {
        SCOPED_TRACE(s.row);
        EXPECT_EQ(Press(s.key), std::make_pair(s.row, 2));
    }
    FocusOn(12, 2);
    EXPECT_EQ(Press(Qt::Key_Down), std::make_pair(16, 2));
    EXPECT_EQ(Press(Qt::Key_Up), std::make_pair(12, 2));
    // Down on a choice moves on and leaves the choice as it was.
    FocusOn(3, 2);
    EXPECT_EQ(Press(Qt::Key_Down), std::make_pair(4, 2));
    EXPECT_TRUE(Record(2).IsNull("Crop"));
}

TEST_F(KeyboardTest, LeftAndRightMoveBetweenUsedColumnsAlsoFromCheckBoxes) {
    FocusOn(2, 1);
    EXPECT_EQ(Press(Qt::Key_Right), std::make_pair(2, 2));
    EXPECT_EQ(Press(Qt::Key_Right), std::make_pair(2, 3));
    EXPECT_EQ(Press(Qt::Key_Right), std::make_pair(2, 1)); // round to the first used column
    EXPECT_EQ(Press(Qt::Key_Left), std::make_pair(2, 3));

    FocusOn(12, 3);
    EXPECT_EQ(Press(Qt::Key_Left), std::make_pair(12, 2));
    EXPECT_EQ(Press(Qt::Key_Right), std::make_pair(12, 3));
    EXPECT_FALSE(Column(3).DBCheckBoxCI->isChecked());

    // A target that cannot take focus keeps it where it is.
    WriteRecordField(Record(1), Record(1).FieldIndex("Insurance"), true);
    Column(1).ApplyInsuranceState();
    FocusOn(15, 1);
    QLineEdit* coverage = Column(1).DBEditCI;
    QTest::keyClicks(coverage, "120");
    coverage->setCursorPosition(1);
    EXPECT_EQ(Press(Qt::Key_Right), std::make_pair(15, 1));
    EXPECT_EQ(coverage->cursorPosition(), 1); // the key never moves the caret
    EXPECT_EQ(Press(Qt::Key_Left), std::make_pair(15, 1));
    EXPECT_EQ(coverage->cursorPosition(), 1);
}

TEST_F(KeyboardTest, FocusMarksTheActiveRowAndColumn) {
    std::vector<std::pair<int, int>> rowChanges;
    crops->OnActiveRowChanged = [&](int oldRow, int newRow) {
        rowChanges.emplace_back(oldRow, newRow);
    };
    EXPECT_EQ(crops->ActiveRow, -1);
    FocusOn(6, 1);
    EXPECT_EQ(crops->ActiveCrop, 1);
    EXPECT_EQ(Column(1).SectionImageIndex, kImageFocused);
    QLineEdit* yield = Column(1).DBEdit(4);
    EXPECT_TRUE(yield->font().bold());
    EXPECT_EQ(yield->palette().color(QPalette::Text), QColor(Qt::blue));

    FocusOn(6, 2);
    EXPECT_EQ(crops->ActiveCrop, 2);
    EXPECT_EQ(Column(1).SectionImageIndex, kImageUsed);
    EXPECT_EQ(Column(2).SectionImageIndex, kImageFocused);
    EXPECT_FALSE(yield->font().bold());
    EXPECT_EQ(yield->palette().color(QPalette::Text), QColor(Qt::black));
    Press(Qt::Key_Down);
    EXPECT_EQ(crops->ActiveRow, 7);
    EXPECT_EQ(rowChanges, (std::vector<std::pair<int, int>>{{-1, 6}, {6, 6}, {6, 7}}));
    // The malt barley inputs beside rows 9..13 mark their own rows.
    WriteRecordField(Record(3), Record(3).FieldIndex("Crop"), kMaltBarley);
    Column(3).UpdateBarleyLayout();
    for (int n : {10, 13}) {
        Column(3).DBEdit(n)->setFocus();
        EXPECT_EQ(crops->ActiveRow, n == 10 ? 9 : 13);
    }
}

} // namespace
} // namespace tillwise::testing
