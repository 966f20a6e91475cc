// The malt barley prices dialog over a field column's record: its inputs, the percentage and
// its bounds, and the keys that move between the inputs.
#include <QLabel>
#include <QPushButton>

#include "ColumnsFixture.h"
#include "fields/MaltBarleyForm.h"
#include "fields/ValueBarSpinEdit.h"

namespace tillwise::testing {
namespace {

class MaltBarleyFormTest : public ColumnsFixture {
protected:
    // Column 1's crop is set to malt barley, with at least two columns open, before the form
    // exists; the form reports its messages through the recorded dialogs.
    void SetUp() override {
        ColumnsFixture::SetUp();
        crops->LoadDataSet(1);
        crops->OpenAtLeast(2);
        Choose(Column(1).DBLookupComboBoxCrop, kMaltBarley);
        // The form is built once per test and reopened by OpenForm, so a later open sees what an
        // earlier close stored.
        form = std::make_unique<TMaltBarleyForm>(dialogs);
    }
    // Waits for the dialog to become active, since the focus checks in every test depend on it.
    void OpenForm() {
        form->Open(Record(1));
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }
    // Maps the focused widget to an input tag 1..7, or 0 for none; isAncestorOf also counts a
    // widget inside an input, such as the spin edit's own text field.
    int FocusTag() const {
        QWidget* focus = QApplication::focusWidget();
        for (int tag = 1; tag <= 7; ++tag)
            if (form->Input(tag) == focus || form->Input(tag)->isAncestorOf(focus))
                return tag;
        return 0;
    }
    // Selecting all and typing replaces the percentage text without leaving the input, so its
    // value is not yet settled.
    void TypePercentage(const QString& text) {
        form->BMSpinEdit1->setFocus();
        form->BMSpinEdit1->selectAll();
        QTest::keyClicks(QApplication::focusWidget(), text);
    }

    std::unique_ptr<TMaltBarleyForm> form;
};

TEST_F(MaltBarleyFormTest, ShowsTheSevenInputsWithTheirColoursAndLabels) {
    OpenForm();
    EXPECT_EQ(form->windowTitle(), "Malt Barley Prices");
    QStringList labels;
    for (QLabel* l : form->findChildren<QLabel*>())
        labels << l->text();
    for (const char* text : {"Malt barley", "Feed barley", "Worst possible price",
                             "Best possible price", "Most likely price", "% chance of  malt :"})
        EXPECT_TRUE(labels.contains(text)) << text;
    // Inputs 1..3 are lime and 4..6 aqua; the percentage, tag 7, is not checked here.
    for (int tag = 1; tag <= 6; ++tag)
        EXPECT_EQ(form->Input(tag)->palette().color(QPalette::Base),
                  tag <= 3 ? LimeColour() : AquaColour())
            << tag;
    // Each price input sits under its heading, in its row, as its name says.
    EXPECT_EQ(form->DBEditMBW->accessibleName(), "Malt barley, Worst possible price");
    EXPECT_EQ(form->DBEditFBM->accessibleName(), "Feed barley, Most likely price");
    EXPECT_LT(form->DBEditMBW->x(), form->DBEditFBW->x());
    EXPECT_LT(form->DBEditMBW->y(), form->DBEditMBB->y());
    EXPECT_EQ(form->BMSpinEdit1->x(), form->DBEditMBW->x());
    EXPECT_EQ(form->BitBtnClose->text(), "&Close");
    // The Close button is left out of the Tab order.
    EXPECT_FALSE(form->BitBtnClose->focusPolicy() & Qt::TabFocus);
    // Focus starts on the malt worst price, in bold blue while there.
    EXPECT_EQ(FocusTag(), 1);
    EXPECT_TRUE(form->DBEditMBW->font().bold());
    EXPECT_EQ(form->DBEditMBW->palette().color(QPalette::Text), QColor(Qt::blue));
    form->DBEditFBB->setFocus();
    EXPECT_FALSE(form->DBEditMBW->font().bold());
    EXPECT_EQ(form->DBEditMBW->palette().color(QPalette::Text), QColor(Qt::black));
}

// A value written before opening shows in the form, 4.5 as "4.50"; a typed 6.25 confirmed with
// Return lands in PriceLow and shows in column 1's input 7 too, since both edit the same record.
TEST_F(MaltBarleyFormTest, PricesGoIntoTheColumnsRecordAsTyped) {
    WriteRecordField(Record(1), Record(1).FieldIndex("PriceHigh2"), 4.5);
    OpenForm();
    EXPECT_EQ(form->DBEditFBB->text(), "4.50");
    QTest::keyClicks(form->DBEditMBW, "6.25");
    QTest::keyClick(form->DBEditMBW, Qt::Key_Return);
    EXPECT_EQ(Record(1).AsFloat("PriceLow"), 6.25);
    EXPECT_EQ(Column(1).DBEdit(7)->text(), "6.25");
    // Text still being typed goes in when the dialog closes.
    form->DBEditFBM->setFocus();
    QTest::keyClicks(form->DBEditFBM, "3");
    form->close();
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(Record(1).AsFloat("PriceMost2"), 3.0);
    // Refused text keeps the dialog open to be corrected.
    OpenForm();
    QTest::keyClicks(form->DBEditMBB, "x");
    form->BitBtnClose->click();
    EXPECT_TRUE(form->isVisible());
    ASSERT_EQ(dialogs.requests.size(), 1u);
    EXPECT_EQ(dialogs.requests[0].title, "Error");
    // An emptied input is accepted, so the second Close click succeeds.
    form->DBEditMBB->clear();
    form->BitBtnClose->click();
    EXPECT_FALSE(form->isVisible());
}

TEST_F(MaltBarleyFormTest, PercentageStartsAtHundredAndClosesWithinItsBounds) {
    // A new malt barley field: 100, stored as it is when closed unchanged.
    ASSERT_TRUE(Record(1).IsNull("MaltBarley"));
    OpenForm();
    EXPECT_EQ(form->BMSpinEdit1->value(), 100);
    form->BitBtnClose->click();
    EXPECT_EQ(Record(1).AsFloat("MaltBarley"), 100.0);

    struct Case {
        const char* typed;
        bool byCloseBox;
        double stored;
    };
    // Each case types, then closes by button or by close box: 150 is cut to the maximum 100 and -5
    // raised to 0 either way, while 35 is kept.
    for (const Case& c : {Case{"150", false, 100}, Case{"150", true, 100}, Case{"-5", false, 0},
                          Case{"35", true, 35}}) {
        SCOPED_TRACE(std::string(c.typed) + (c.byCloseBox ? " (close box)" : " (button)"));
        OpenForm();
        TypePercentage(c.typed);
        EXPECT_EQ(form->BMSpinEdit1->text(), c.typed); // as typed until it is left
        if (c.byCloseBox)
            form->close();
        else
            QTest::mouseClick(form->BitBtnClose, Qt::LeftButton);
        EXPECT_FALSE(form->isVisible());
        EXPECT_EQ(Record(1).AsFloat("MaltBarley"), c.stored);
        // Column 1's input 13 shows the stored percentage as QString::number writes it, for
        // example "35" or "0".
        EXPECT_EQ(Column(1).DBEdit(13)->text(), QString::number(c.stored));
    }
    // A stored percentage is where the input starts; leaving it settles a typed one.
    OpenForm();
    EXPECT_EQ(form->BMSpinEdit1->value(), 35);
    // 101 is over the bound; moving the focus to another input settles it to 100 before any close.
    TypePercentage("101");
    form->DBEditMBW->setFocus();
    EXPECT_EQ(form->BMSpinEdit1->value(), 100);
    form->close();
}

TEST_F(MaltBarleyFormTest, ArrowButtonsStepThePercentageWithinItsBounds) {
    OpenForm();
    TValueBarSpinEdit* spin = form->BMSpinEdit1;
    // At the bounds the arrows stop: up from 100 stays 100, down from 0 stays 0, and the last
    // value, 1, is what the close stores.
    spin->stepUp();
    EXPECT_EQ(spin->value(), 100);
    spin->stepDown();
    EXPECT_EQ(spin->value(), 99);
    spin->setValue(0);
    spin->stepDown();
    EXPECT_EQ(spin->value(), 0);
    spin->stepUp();
    EXPECT_EQ(spin->value(), 1);
    form->close();
    EXPECT_EQ(Record(1).AsFloat("MaltBarley"), 1.0);
}

TEST_F(MaltBarleyFormTest, KeysMoveByTheDialogsTableAndNeverStepOrMoveTheCaret) {
    OpenForm();
    struct Move {
        int from;
        Qt::Key key;
        int to;
    };
    // Return and Enter act as Down; the malt inputs cycle 1, 2, 3, 7 and the feed inputs 4, 5, 6,
    // each wrapping both ways, while Left and Right swap n and n+3 for 1..6 and leave 7 where it
    // is.
    const Move moves[] = {
        {1, Qt::Key_Return, 2}, {1, Qt::Key_Down, 2},   {1, Qt::Key_Up, 7},
        {1, Qt::Key_Left, 4},   {2, Qt::Key_Enter, 3},  {2, Qt::Key_Up, 1},
        {2, Qt::Key_Right, 5},  {3, Qt::Key_Down, 7},   {3, Qt::Key_Up, 2},
        {3, Qt::Key_Left, 6},   {4, Qt::Key_Return, 5}, {4, Qt::Key_Up, 6},
        {4, Qt::Key_Right, 1},  {5, Qt::Key_Down, 6},   {5, Qt::Key_Up, 4},
        {5, Qt::Key_Left, 2},   {6, Qt::Key_Return, 4}, {6, Qt::Key_Up, 5},
        {6, Qt::Key_Right, 3},  {7, Qt::Key_Return, 1}, {7, Qt::Key_Down, 1},
        {7, Qt::Key_Up, 3},     {7, Qt::Key_Left, 7},   {7, Qt::Key_Right, 7},
    };
    for (const Move& m : moves) {
        SCOPED_TRACE(std::to_string(m.from) + " key " + std::to_string(m.key));
        form->Input(m.from)->setFocus();
        ASSERT_EQ(FocusTag(), m.from);
        QTest::keyClick(QApplication::focusWidget(), m.key);
        EXPECT_EQ(FocusTag(), m.to);
    }
    // No key above stepped the percentage, which is still its starting 100.
    EXPECT_EQ(form->BMSpinEdit1->value(), 100);
    // Left and Right on the percentage keep the focus and the caret where they are.
    auto* percentText = form->BMSpinEdit1->findChild<QLineEdit*>();
    percentText->setCursorPosition(2);
    for (Qt::Key key : {Qt::Key_Left, Qt::Key_Right}) {
        QTest::keyClick(QApplication::focusWidget(), key);
        EXPECT_EQ(FocusTag(), 7);
        EXPECT_EQ(percentText->cursorPosition(), 2);
    }
    form->close();
}

} // namespace
} // namespace tillwise::testing
