// The binder between one input and one table field, driven through real widgets.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

#include "fields/FieldBinder.h"
#include "testsupport/ScriptedDialogs.h"

namespace tillwise {
namespace {

// Size stays 0 unless given; only Description gets one (5), which later cuts "North 40" to
// "North".
FieldDef Def(const char* name, FieldType type, int size = 0) {
    FieldDef d;
    d.name = name;
    d.type = type;
    d.size = size;
    return d;
}

// A window with one bound input and a second input to move the focus to, over a one-record
// table whose "Level" is bounded 1..4.
class BinderFixture : public ::testing::Test {
protected:
    // Each test starts from one posted record holding Acres 1234.4 and Level 2; Level's bounds
    // 1..4 are the range quoted in the refusal messages.
    void SetUp() override {
        FieldDef level = Def("Level", FieldType::Int32);
        level.minValue = 1;
        level.maxValue = 4;
        table.Define({Def("Acres", FieldType::Float64), Def("Price", FieldType::Float64), level,
                      Def("Description", FieldType::Text, 5), Def("Insurance", FieldType::Bool)});
        table.Append();
        table.FieldByName("Acres").SetFloat(1234.4);
        table.FieldByName("Level").SetInteger(2);
        table.Post();
        // The layout reparents both inputs into window, which then deletes them; the window must
        // be active, since Qt gives a widget the focus only once its window is active, and the
        // tests commit input by moving the focus.
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(input);
        layout->addWidget(other);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    // Types `text` over the input's content and leaves it.
    void TypeAndLeave(const QString& text) {
        input->setFocus();
        // Select all then Backspace empties the input, so the typed text replaces the old content
        // instead of joining it.
        input->selectAll();
        QTest::keyClick(input, Qt::Key_Backspace);
        QTest::keyClicks(input, text);
        // Moving the focus away is the leave that makes the binding take the text; processEvents
        // delivers the queued events before the caller checks the record.
        other->setFocus();
        QApplication::processEvents();
    }

    TTable table{"column"};
    ScriptedDialogs dialogs;
    QWidget window;
    QLineEdit* input = new QLineEdit;
    QLineEdit* other = new QLineEdit;
};

TEST_F(BinderFixture, ShowsDisplayFormatAndEditFormatWhileFocused) {
    struct Case {
        const char* display;
        const char* edit;
        double value;
        const char* shown;
        const char* editing;
    };
    for (const Case& c :
         {Case{"#,###", "#", 1234.4, "1,234", "1234"},
          Case{"#,##0.0", "#.#", 1234.56, "1,234.6", "1234.6"},
          Case{"0.00", "#.##", 2.5, "2.50", "2.5"}, Case{"0.00", "#.##", 0.0, "0.00", ""}}) {
        SCOPED_TRACE(c.display);
        // The binding is built on an unfocused input, so it starts in the display format.
        other->setFocus();
        table.Edit();
        table.FieldByName("Price").SetFloat(c.value);
        table.Post();
        // Built once per loop pass, so each case's binding is the only one on the input; the
        // formats are given as display, then edit.
        TEditBinding binding(input, table, "Price", {c.display, c.edit}, dialogs);
        EXPECT_EQ(input->text(), c.shown);
        input->setFocus();
        EXPECT_EQ(input->text(), c.editing);
        other->setFocus();
        EXPECT_EQ(input->text(), c.shown);
        // Passing through the input without typing never rounds the stored value.
        EXPECT_EQ(table.AsFloat("Price"), c.value);
    }
}

TEST_F(BinderFixture, TypedNumberGoesIntoTheRecord) {
    TEditBinding binding(input, table, "Acres", {"#,###", "#"}, dialogs);
    TypeAndLeave("2,500");
    EXPECT_EQ(table.AsFloat("Acres"), 2500.0);
    EXPECT_EQ(input->text(), "2,500");
    TypeAndLeave("");
    EXPECT_TRUE(table.IsNull("Acres")); // a blank input makes the field blank
    EXPECT_TRUE(dialogs.requests.empty());
}

TEST_F(BinderFixture, RefusedTextKeepsTheRecordAndTheFocus) {
    struct Case {
        const char* field;
        const char* typed;
        const char* message;
    };
    // "12a" is no number for the Float64 Acres, and 7 lies above Level's maximum of 4.
    for (const Case& c : {Case{"Acres", "12a", "'12a' is not a valid number for field 'Acres'"},
                          Case{"Level", "7",
                               "7 is not a valid value for field 'Level'. The "
                               "allowed range is 1 to 4"}}) {
        SCOPED_TRACE(c.field);
        dialogs.requests.clear();
        const TValue before = table.Get(table.FieldIndex(c.field));
        TEditBinding binding(input, table, c.field, {}, dialogs);
        TypeAndLeave(c.typed);
        ASSERT_EQ(dialogs.requests.size(), 1u);
        EXPECT_EQ(dialogs.requests[0].title, "Error");
        EXPECT_EQ(dialogs.requests[0].kind, MessageKind::Error);
        EXPECT_NE(dialogs.requests[0].text.find(c.message), std::string::npos)
            << dialogs.requests[0].text;
        EXPECT_EQ(table.Get(table.FieldIndex(c.field)), before);
        EXPECT_TRUE(input->hasFocus());
        EXPECT_EQ(input->text(), c.typed); // left for the user to correct
        // Correcting it is accepted.
        input->selectAll();
        QTest::keyClicks(input, "3");
        other->setFocus();
        QApplication::processEvents();
        EXPECT_EQ(table.AsFloat(c.field), 3.0);
        table.Post();
    }
}

TEST_F(BinderFixture, CodeWritingTheFieldUpdatesEveryBoundControl) {
    auto* box = new QCheckBox("CI");
    auto* choice = new QComboBox;
    window.layout()->addWidget(box);
    window.layout()->addWidget(choice);
    QApplication::processEvents();
    // Items carry the codes 1..4 as their data, so Level 2 selects "level 2" and Level 4 selects
    // index 3.
    for (int code = 1; code <= 4; ++code)
        choice->addItem(QString("level %1").arg(code), code);
    TEditBinding text(input, table, "Description", {}, dialogs);
    TCheckBinding check(box, table, "Insurance", dialogs);
    TChoiceBinding level(choice, table, "Level", dialogs);
    EXPECT_EQ(choice->currentText(), "level 2");
    EXPECT_FALSE(box->isChecked());

    // Three writes go around the widgets straight to the record, one for each kind of control
    // bound: text, check box and choice.
    WriteRecordField(table, table.FieldIndex("Description"), std::string("North 40"));
    WriteRecordField(table, table.FieldIndex("Insurance"), true);
    WriteRecordField(table, table.FieldIndex("Level"), 4);
    EXPECT_EQ(input->text(), "North"); // the field keeps 5 characters
    EXPECT_TRUE(box->isChecked());
    EXPECT_EQ(choice->currentIndex(), 3);

    // The user's changes go into the record.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
    EXPECT_FALSE(table.AsBoolean("Insurance"));
    // setCurrentIndex emits no activated signal, so the test emits it as a user's choice would.
    choice->setCurrentIndex(0);
    emit choice->activated(0);
    EXPECT_EQ(table.AsInteger("Level"), 1);
    // A choice the table refuses: the range message, and the choice shows the record again.
    choice->addItem("level 7", 7);
    choice->setCurrentIndex(4);
    emit choice->activated(4);
    ASSERT_EQ(dialogs.requests.size(), 1u);
    EXPECT_EQ(dialogs.requests[0].text,
              "7 is not a valid value for field 'Level'. The allowed range is 1 to 4");
    EXPECT_EQ(table.AsInteger("Level"), 1);
    EXPECT_EQ(choice->currentIndex(), 0);

    // An emptied table shows nothing and takes nothing.
    table.Cancel();
    table.EmptyDataSet();
    // Refresh is called on each binding through the common TBinding base after the table is
    // emptied; an empty choice reads index -1.
    for (TBinding* b : std::initializer_list<TBinding*>{&text, &check, &level})
        b->Refresh();
    EXPECT_EQ(input->text(), "");
    EXPECT_FALSE(box->isChecked());
    EXPECT_EQ(choice->currentIndex(), -1);
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
    EXPECT_TRUE(table.IsEmpty());
}

} // namespace
} // namespace tillwise
