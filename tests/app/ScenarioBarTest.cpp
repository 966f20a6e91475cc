// The scenario bar on a shown main window: its controls, the location edits typed key by key,
// the scenario switch with the blank-scenario prompt, Copy From, Clear Current Scenario and the
// description, driven through the real widgets.

#include "app/ScenarioBar.h"
#include "FormDriving.h"
#include "app/MainForm.h"
#include "data/DmRisk.h"
#include "fields/CropFrame.h"
#include "fields/Crops.h"
#include "fields/FieldBinder.h"
#include "testsupport/ScriptedDialogs.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace tillwise {
namespace {

// Positions in the soil type list: Brown 0, Dark Brown 1, Grey Wooded 3; Black at 2 is the one
// picked by hand further on.
constexpr int kBrown = 0;
constexpr int kDarkBrown = 1;
constexpr int kGreyWooded = 3;
// Township 100, range 1, meridian 4 is a land location, but not one the risk areas cover.
constexpr const char* kOffTable[] = {"100", "1", "4"};
// Carriage returns break the message into lines, and the text is compared character for character.
constexpr const char* kNotFoundText =
    "\rPlease check the land location(TRM) ,\rit is not in Plenvar crop coverage area.";

// The contrast ratio of two colours by their relative luminance: 1 for equal colours, 21 for
// black on white; text wants at least 4.5.
double Contrast(const QColor& a, const QColor& b) {
    const auto luminance = [](const QColor& c) {
        const auto linear = [](double v) {
            // Converts a 0..1 channel to linear light, dividing by 12.92 at or below the 0.03928
            // threshold and using the 2.4 power curve above it.
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    // Adding 0.05 to both luminances keeps black from dividing by zero, and taking max over min
    // makes the order of the two colours irrelevant.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Each test gets a shown, active main form inside a fresh temp folder with scripted dialogs, plus
// a reference to the form's scenario bar.
class ScenarioBarTest : public ::testing::Test {
protected:
    // Relies on declaration order: folder and dialogs are built before form, and bar is bound
    // after form exists because it refers into it.
    ScenarioBarTest()
        : form(dialogs,
               ProgramPaths(std::filesystem::path(folder.path().toStdString()) / "tillwise")),
          bar(*form.ScenarioBar()) {
        form.show();
        form.activateWindow();
        // The window must be active for setFocus and the simulated key clicks to reach the edits.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
    }

    // Field ids count from 1 while the columns count from 0, so field 1 is column 0.
    TCropFrame& Column(int fieldId) { return *form.Crops().Crop(fieldId - 1); }
    // Visibility is judged relative to the column area, so a column the form has hidden counts as
    // not shown.
    bool Shown(int fieldId) { return Column(fieldId).isVisibleTo(form.ColumnArea()); }
    std::vector<int> ShownFields() {
        std::vector<int> ids;
        for (int id = 1; id <= TMainForm::kFieldCount; ++id)
            if (Shown(id))
                ids.push_back(id);
        return ids;
    }
    // Writes the acres straight into the column's record, bypassing the edit, so a test can set
    // figures without typing them.
    void SetAcres(int fieldId, double acres) {
        TTable& t = Column(fieldId).ClientDataSet1;
        WriteRecordField(t, t.FieldIndex("Acres"), acres);
    }
    double Acres(int fieldId) { return Column(fieldId).ClientDataSet1.AsFloat("Acres"); }

    // Types into an edit as the user does: focus, select all, keys.
    static void Type(QLineEdit* edit, const QString& text) {
        edit->setFocus(Qt::MouseFocusReason);
        QCoreApplication::processEvents();
        edit->selectAll();
        // keyClicks with empty text would send nothing, so a Delete on the selected text is what
        // blanks the edit.
        if (text.isEmpty())
            QTest::keyClick(edit, Qt::Key_Delete);
        else
            QTest::keyClicks(edit, text);
    }
    // The three edits are typed in turn, so focus moves from one to the next as it does for a
    // user.
    void TypeLocation(const char* township, const char* range, const char* meridian) {
        Type(bar.DBEdit1(), QString::fromLatin1(township));
        Type(bar.DBEdit2(), QString::fromLatin1(range));
        Type(bar.DBEdit3(), QString::fromLatin1(meridian));
    }
    // The user picks scenario n in the selector.
    void SwitchTo(int scenario) { bar.ComboBoxScenario()->setCurrentIndex(scenario - 1); }
    QAction* CopyFromItem(int scenario) {
        return testing::CopyFromItem(form.PopupMenu(), scenario);
    }
    void Trigger(const QString& text) { testing::MenuItem(form.PopupMenu(), text)->trigger(); }
    // The kinds of dialog requested so far, in order, for comparing against whole sequences.
    std::vector<std::string> Asked() const {
        std::vector<std::string> what;
        for (const auto& r : dialogs.requests)
            what.push_back(r.what);
        return what;
    }

    QTemporaryDir folder;
    ScriptedDialogs dialogs;
    TMainForm form;
    TScenarioBar& bar;
};

TEST_F(ScenarioBarTest, ControlsCaptionsAndHints) {
    QComboBox* scenario = bar.ComboBoxScenario();
    ASSERT_EQ(scenario->count(), 8);
    EXPECT_EQ(scenario->itemText(0), QStringLiteral("1"));
    EXPECT_EQ(scenario->itemText(7), QStringLiteral("8"));
    EXPECT_EQ(scenario->currentText(), QStringLiteral("1"));
    EXPECT_EQ(scenario->toolTip(), QStringLiteral("Set the current scenario"));
    EXPECT_FALSE(scenario->isEditable());
    EXPECT_EQ(bar.EditScenarioDescription()->toolTip(),
              QStringLiteral("Enter the scenario description here."));
    EXPECT_EQ(bar.EditScenarioDescription()->text(), QString());

    QComboBox* soil = bar.ComboBoxSoilType();
    const QStringList soils = {"Brown", "Dark Brown", "Black", "Grey Wooded",
                               "Peace River - Greywooded"};
    ASSERT_EQ(soil->count(), soils.size());
    for (int i = 0; i < soil->count(); ++i)
        EXPECT_EQ(soil->itemText(i), soils[i]);
    // No soil type is chosen until a location is typed, and the farm's indices stay at -1 as well.
    EXPECT_EQ(soil->currentIndex(), -1);
    EXPECT_EQ(soil->toolTip(), QStringLiteral("Soil Types determine crop cost profiles."));

    QComboBox* risk = bar.ComboBoxRiskArea();
    EXPECT_EQ(risk->count(), 22);
    EXPECT_EQ(risk->currentIndex(), -1);
    EXPECT_FALSE(risk->isVisible());
    // The visible item count matches all 22 risk areas, so the list opens without scrolling.
    EXPECT_EQ(risk->maxVisibleItems(), 22);

    for (QComboBox* box : {scenario, soil, risk})
        EXPECT_FALSE(box->focusPolicy() & Qt::TabFocus) << box->objectName().toStdString();
    const std::pair<const char*, const char*> labels[] = {
        {"Label4", "Scenario #:"}, {"Label1", "Township:"},  {"Label3", "Range:"},
        {"Label6", "Meridian:"},   {"Label5", "Soil Type:"}, {"Label2", "Risk Area:"}};
    for (auto [name, caption] : labels) {
        auto* label = bar.findChild<QLabel*>(QString::fromLatin1(name));
        ASSERT_NE(label, nullptr) << name;
        EXPECT_EQ(label->text(), QString::fromLatin1(caption));
        // Label2 is hidden together with the risk area selector, and every other label is shown.
        EXPECT_EQ(label->isVisible(), std::string(name) != "Label2") << name;
    }
    EXPECT_EQ(form.Farm().soilTypeIndex[0], -1);
    EXPECT_EQ(form.Farm().riskAreaIndex[7], -1);
}

TEST_F(ScenarioBarTest, TypedLocationGivesRiskAreaSoilTypeAndTheLandUsesOffered) {
    struct Case {
        const char *township, *range, *meridian;
        int TRW, riskArea, soilType;
        bool irrigation;
    };
    // The location code is meridian * 100000 + range * 1000 + township, so 1, 1, 4 gives 401001
    // and 50, 3, 5 gives 503050.
    const Case cases[] = {
        {"1", "1", "4", 401001, 4, kBrown, true},
        {"23", "1", "4", 401023, 9, kDarkBrown, false},
        {"50", "3", "5", 503050, 10, kGreyWooded, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.TRW);
        TypeLocation(c.township, c.range, c.meridian);
        EXPECT_EQ(Asked(), std::vector<std::string>{});
        EXPECT_EQ(form.Farm().TRW, c.TRW);
        // The selector shows the risk area's number, while the farm stores the index, which is
        // that number minus 1.
        EXPECT_EQ(bar.ComboBoxRiskArea()->currentText(), QString::number(c.riskArea));
        EXPECT_EQ(bar.ComboBoxSoilType()->currentIndex(), c.soilType);
        EXPECT_TRUE(bar.ComboBoxSoilType()->isEnabled());
        // A typed location sets the same risk area and soil type in all eight scenarios.
        for (int s = 0; s < 8; ++s) {
            EXPECT_EQ(form.Farm().riskAreaIndex[s], c.riskArea - 1);
            EXPECT_EQ(form.Farm().soilTypeIndex[s], c.soilType);
        }
        QComboBox* landUse = Column(1).DBLookupComboBoxSFI;
        // Among these locations, only the first offers irrigated land.
        EXPECT_EQ(landUse->findText(QStringLiteral("Irrigated")) >= 0, c.irrigation);
        EXPECT_GT(Column(1).DBLookupComboBoxCrop->count(), 1);
        EXPECT_TRUE(Column(1).isEnabled());
    }
}

// The premium is keyed by the location the user typed, not by one the columns were told once.
TEST_F(ScenarioBarTest, TypedLocationKeysTheInsurancePremium) {
    constexpr int kCanolaArg = 9;
    constexpr int kStubble = 1;
    TypeLocation("1", "1", "4");
    TCropFrame& column = Column(1);
    testing::ChooseItem(column.DBLookupComboBoxCrop, kCanolaArg);
    testing::ChooseItem(column.DBLookupComboBoxSFI, kStubble);
    QTest::mouseClick(column.DBCheckBoxCI, Qt::LeftButton, {}, QPoint(6, 10));
    ASSERT_TRUE(column.DBCheckBoxCI->isChecked());
    // At location 401001, canola on stubble with insurance gives a premium of 15.82, and its hint
    // is empty.
    EXPECT_EQ(column.DBEditB(4)->text(), QStringLiteral("15.82"));
    EXPECT_TRUE(column.DBEditB(4)->toolTip().isEmpty());
    EXPECT_EQ(Asked(), std::vector<std::string>{});
}

TEST_F(ScenarioBarTest, LocationOffTheTableWarnsAndDisablesTheColumnsUntilFixed) {
    TypeLocation("1", "1", "4");
    SetAcres(1, 160);
    TypeLocation(kOffTable[0], kOffTable[1], kOffTable[2]);
    ASSERT_FALSE(dialogs.requests.empty());
    const auto& warning = dialogs.requests.back();
    EXPECT_EQ(warning.title, "Warning");
    EXPECT_EQ(warning.text, kNotFoundText);
    // The code is still composed from the typed parts, 4 * 100000 + 1000 + 100, even though no
    // risk area matches it.
    EXPECT_EQ(form.Farm().TRW, 401100);
    EXPECT_EQ(form.Farm().riskAreaIndex[0], -1);
    EXPECT_EQ(form.Farm().soilTypeIndex[0], -1);
    EXPECT_FALSE(bar.ComboBoxSoilType()->isEnabled());
    EXPECT_EQ(bar.ComboBoxSoilType()->palette().color(QPalette::Button), QColor(Qt::white));
    EXPECT_FALSE(Column(1).isEnabled());
    EXPECT_FALSE(Column(2).isEnabled());
    // A crop with data 2 is no longer offered, while the acres already entered are kept.
    EXPECT_EQ(Column(1).DBLookupComboBoxCrop->findData(2), -1); // no crop offered
    EXPECT_EQ(Acres(1), 160);                                   // nothing lost
    // The figures kept stay readable on their coloured inputs.
    const auto inputs = Column(1).findChildren<QLineEdit*>();
    ASSERT_FALSE(inputs.empty());
    for (const QLineEdit* input : inputs) {
        const QPalette& p = input->palette();
        // Disabled text must keep a contrast of at least 4.5 against its disabled background in
        // every input.
        EXPECT_GE(Contrast(p.color(QPalette::Disabled, QPalette::Text),
                           p.color(QPalette::Disabled, QPalette::Base)),
                  4.5)
            << input->accessibleName().toStdString();
    }

    dialogs.requests.clear();
    // Range and meridian are kept, so retyping only the township brings the location back to
    // 401001.
    Type(bar.DBEdit1(), QStringLiteral("1"));
    EXPECT_TRUE(dialogs.requests.empty());
    EXPECT_TRUE(bar.ComboBoxSoilType()->isEnabled());
    EXPECT_TRUE(Column(1).isEnabled());
    // Index 3 is risk area 4, the area found for this location earlier.
    EXPECT_EQ(form.Farm().riskAreaIndex[0], 3);
    EXPECT_EQ(Acres(1), 160);
    // Inputs a column disables by its own rules look as the style draws them again.
    EXPECT_EQ(inputs.front()->palette().color(QPalette::Disabled, QPalette::Text),
              form.ColumnArea()->palette().color(QPalette::Disabled, QPalette::Text));
}

TEST_F(ScenarioBarTest, LocationEditsTakeDigitsAndTheTableRefusesValuesOutOfRange) {
    Type(bar.DBEdit1(), QStringLiteral("a-1x2"));
    // Only digits are accepted, so the letters and the minus sign are dropped and 12 remains.
    EXPECT_EQ(bar.DBEdit1()->text(), QStringLiteral("12"));

    struct Case {
        QLineEdit* edit;
        const char* text;
        const char* range;
    };
    const Case cases[] = {{bar.DBEdit1(), "127", "1 to 126"},
                          {bar.DBEdit2(), "31", "1 to 30"},
                          {bar.DBEdit3(), "7", "4 to 6"},
                          {bar.DBEdit3(), "0", "4 to 6"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        dialogs.requests.clear();
        Type(c.edit, QString::fromLatin1(c.text));
        // Moving focus to the description leaves the edit, and that is when the range check runs.
        bar.EditScenarioDescription()->setFocus(Qt::TabFocusReason); // leave the edit
        QCoreApplication::processEvents();
        ASSERT_FALSE(dialogs.requests.empty());
        const auto& refusal = dialogs.requests.back();
        EXPECT_EQ(refusal.title, "Error");
        EXPECT_NE(refusal.text.find(c.range), std::string::npos) << refusal.text;
        // A refused value keeps focus in its edit.
        EXPECT_TRUE(c.edit->hasFocus());
        Type(c.edit, QString()); // blank again, so the next case starts clean
    }
}

TEST_F(ScenarioBarTest, SwitchingToABlankScenarioOffersToCopyFromAPresetScenario) {
    TypeLocation("1", "1", "4");
    SetAcres(1, 160);
    SetAcres(2, 80);
    bar.EditScenarioDescription()->setText(QStringLiteral("Base plan"));

    // No: scenario 2 stays blank and shows no field.
    dialogs.copyAnswers.push_back({false});
    SwitchTo(2);
    ASSERT_EQ(Asked(), std::vector<std::string>{"copy"});
    EXPECT_EQ(dialogs.requests[0].text, "Scenario 2 is a blank scenario");
    EXPECT_EQ(dialogs.requests[0].title, "Warning: Blank Scenario");
    // The scenario offered as a preset is the one before it; scenario 5 offers 4 further on.
    EXPECT_EQ(dialogs.requests[0].preset, 1);
    EXPECT_EQ(ShownFields(), std::vector<int>{});
    EXPECT_EQ(bar.EditScenarioDescription()->text(), QString());
    EXPECT_FALSE(bar.ComboBoxSoilType()->isEnabled());
    // After a No, the scenario still counts as blank.
    EXPECT_TRUE(form.Data().ScenarioIsBlank(2));

    // Scenario 5 offers scenario 4; Yes with scenario 1 chosen copies its fields and description.
    dialogs.requests.clear();
    // A Yes naming scenario 1 overrides the offered preset of 4.
    dialogs.copyAnswers.push_back({true, 1});
    SwitchTo(5);
    ASSERT_EQ(Asked(), std::vector<std::string>{"copy"});
    EXPECT_EQ(dialogs.requests[0].preset, 4);
    EXPECT_EQ(ShownFields(), (std::vector<int>{1, 2}));
    EXPECT_EQ(Acres(1), 160);
    EXPECT_EQ(Acres(2), 80);
    EXPECT_EQ(bar.EditScenarioDescription()->text(), QStringLiteral("Base plan"));
    // Descriptions are stored from index 0, so index 4 belongs to scenario 5.
    EXPECT_EQ(form.Farm().descriptions[4], "Base plan");

    // Back to scenario 1, which is not blank: no prompt, and its soil type can be chosen again.
    dialogs.requests.clear();
    SwitchTo(1);
    EXPECT_TRUE(dialogs.requests.empty());
    EXPECT_TRUE(bar.ComboBoxSoilType()->isEnabled());
    EXPECT_EQ(bar.EditScenarioDescription()->text(), QStringLiteral("Base plan"));
}

TEST_F(ScenarioBarTest, ABlankFirstScenarioPresetsItselfAndYesCopiesNothing) {
    // Clears scenario 1 first, so that coming back to it finds a blank scenario.
    Trigger(QStringLiteral("Clear Current Scenario"));
    EXPECT_EQ(ShownFields(), std::vector<int>{});
    dialogs.copyAnswers.push_back({false});
    SwitchTo(2);
    dialogs.requests.clear();
    // A Yes that names no scenario falls back to the preset, scenario 1 itself, which is blank, so
    // nothing is copied.
    dialogs.copyAnswers.push_back({true});
    SwitchTo(1);
    ASSERT_EQ(Asked(), std::vector<std::string>{"copy"});
    EXPECT_EQ(dialogs.requests[0].text, "Scenario 1 is a blank scenario");
    EXPECT_EQ(dialogs.requests[0].preset, 1);
    EXPECT_TRUE(form.Data().ScenarioIsBlank(1));
    EXPECT_EQ(ShownFields(), std::vector<int>{});
}

TEST_F(ScenarioBarTest, CopyFromReplacesTheCurrentScenarioAndClearEmptiesIt) {
    TypeLocation("1", "1", "4");
    // Scenario 3: three fields and a description.
    dialogs.copyAnswers.push_back({false});
    SwitchTo(3);
    // Clicking header section 2 in a blank scenario gives it fields 1 to 3, as the shown-field
    // check below confirms.
    emit form.HeaderControl()->sectionClicked(2);
    for (int id = 1; id <= 3; ++id)
        SetAcres(id, 300 + id);
    bar.EditScenarioDescription()->setText(QStringLiteral("More canola"));
    // Scenario 6: one field of its own, typed but not yet saved.
    dialogs.copyAnswers.push_back({false});
    SwitchTo(6);
    emit form.HeaderControl()->sectionClicked(0);
    // Scenario 6's own acres, which the copy below must overwrite.
    SetAcres(1, 999);

    // Opening the menu runs its enabling step: the current scenario's Copy From entry is off and
    // the others are on.
    form.PopupMenu()->popup(QPoint(0, 0));
    EXPECT_FALSE(CopyFromItem(6)->isEnabled());
    EXPECT_TRUE(CopyFromItem(3)->isEnabled());
    form.PopupMenu()->hide();
    dialogs.requests.clear();
    // Copying replaces the current scenario's fields and description without any confirmation.
    CopyFromItem(3)->trigger();
    EXPECT_TRUE(dialogs.requests.empty()); // no confirmation
    EXPECT_EQ(ShownFields(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(Acres(1), 301);
    EXPECT_EQ(Acres(3), 303);
    EXPECT_EQ(bar.EditScenarioDescription()->text(), QStringLiteral("More canola"));
    // Index 5 holds scenario 6's description, which now matches scenario 3's.
    EXPECT_EQ(form.Farm().descriptions[5], "More canola");

    Trigger(QStringLiteral("Clear Current Scenario"));
    EXPECT_TRUE(dialogs.requests.empty());
    EXPECT_EQ(ShownFields(), std::vector<int>{});
    EXPECT_EQ(bar.EditScenarioDescription()->text(), QString());
    EXPECT_EQ(form.Farm().descriptions[5], "");
    EXPECT_TRUE(form.Data().ScenarioIsBlank(6));
    // Clearing affects only the current scenario; scenario 3 keeps its data.
    EXPECT_FALSE(form.Data().ScenarioIsBlank(3));
    // Away and back: blank again, so the prompt comes.
    SwitchTo(3);
    dialogs.copyAnswers.push_back({false});
    SwitchTo(6);
    EXPECT_EQ(Asked(), std::vector<std::string>{"copy"});
}

TEST_F(ScenarioBarTest, InScenarioTwoTheSoilTypeWaitsForATypedLocation) {
    dialogs.copyAnswers.push_back({false});
    SwitchTo(2);
    EXPECT_FALSE(bar.ComboBoxSoilType()->isEnabled());
    TypeLocation("23", "1", "4");
    EXPECT_TRUE(bar.ComboBoxSoilType()->isEnabled());
    // Location 23, 1, 4 selects Dark Brown, as in the location cases.
    EXPECT_EQ(bar.ComboBoxSoilType()->currentIndex(), kDarkBrown);
}

TEST_F(ScenarioBarTest, PickedSoilTypeHoldsForEveryScenario) {
    TypeLocation("1", "1", "4");
    QComboBox* soil = bar.ComboBoxSoilType();
    soil->setCurrentIndex(2);
    // setCurrentIndex alone does not emit activated, and activated is the user's pick the bar acts
    // on, so it is emitted by hand.
    emit soil->activated(2);
    for (int s = 0; s < 8; ++s) {
        EXPECT_EQ(form.Farm().soilTypeIndex[s], 2);
        // Picking a soil type leaves the risk area alone, still index 3.
        EXPECT_EQ(form.Farm().riskAreaIndex[s], 3);
    }
}

TEST_F(ScenarioBarTest, DescriptionIsStoredAsTypedCutToFiftyCharacters) {
    const QString sixty = QStringLiteral("Canola on the home quarter, barley on the rented land!");
    ASSERT_GT(sixty.size(), 50);
    Type(bar.EditScenarioDescription(), sixty);
    // The farm keeps only the first 50 characters of the typed text.
    EXPECT_EQ(form.Farm().descriptions[0], sixty.left(50).toStdString());
    // Each scenario keeps its own.
    dialogs.copyAnswers.push_back({false});
    SwitchTo(2);
    Type(bar.EditScenarioDescription(), QStringLiteral("Cash rent"));
    SwitchTo(1);
    EXPECT_EQ(bar.EditScenarioDescription()->text(), sixty.left(50));
    // After switching back, the cursor sits at 0 so the start of a long description is in view.
    EXPECT_EQ(bar.EditScenarioDescription()->cursorPosition(), 0); // its beginning in sight
    EXPECT_EQ(form.Farm().descriptions[1], "Cash rent");

    // A character the single-byte code page lacks shows as the "?" kept for it, as it is typed;
    // one it has stays, and typing goes on where it was.
    QLineEdit* edit = bar.EditScenarioDescription();
    Type(edit, QString());
    for (const QChar c : QStringLiteral("Caf\u00e9 \u03a9 plan")) { // typed key by key
        // Each character is sent as a key press carrying its text, with no key code, so characters
        // with no key of their own still arrive.
        QKeyEvent key(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(edit, &key);
    }
    // The omega is replaced with "?" as it is typed, while the e with an accent is kept.
    EXPECT_EQ(edit->text(), QStringLiteral("Caf\u00e9 ? plan"));
    EXPECT_EQ(form.Farm().descriptions[0], "Café ? plan");
}

// A wheel turned over a selector the user has not clicked (scrolling past it) picks nothing: no
// scenario switch and no blank-scenario prompt, no other soil type.
TEST_F(ScenarioBarTest, WheelOverAnUnclickedSelectorPicksNothing) {
    TypeLocation("1", "1", "4");
    // Putting focus on the description leaves both selectors unfocused and unclicked.
    bar.EditScenarioDescription()->setFocus(Qt::MouseFocusReason);
    QCoreApplication::processEvents();
    dialogs.requests.clear();
    for (QComboBox* box : {bar.ComboBoxScenario(), bar.ComboBoxSoilType()}) {
        SCOPED_TRACE(box->objectName().toStdString());
        const int before = box->currentIndex();
        const QPointF at(box->width() / 2.0, box->height() / 2.0);
        // A wheel delta of -120 is one notch downward.
        QWheelEvent wheel(at, box->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(box, &wheel);
        EXPECT_EQ(box->currentIndex(), before);
    }
    EXPECT_TRUE(dialogs.requests.empty());
    EXPECT_EQ(bar.CurrentScenario(), 1);
    // Scenario 1 keeps Brown, the soil type chosen by location 1, 1, 4.
    EXPECT_EQ(form.Farm().soilTypeIndex[0], kBrown);
}

TEST_F(ScenarioBarTest, EnterUpAndDownDoNothingInTheBar) {
    // Starting at scenario 2 means Up or Down would reach a neighbour on either side if the keys
    // were acted on.
    dialogs.copyAnswers.push_back({false});
    SwitchTo(2);
    dialogs.requests.clear();
    QComboBox* scenario = bar.ComboBoxScenario();
    scenario->setFocus(Qt::MouseFocusReason);
    for (int key : {Qt::Key_Down, Qt::Key_Up, Qt::Key_Return, Qt::Key_Enter})
        QTest::keyClick(scenario, static_cast<Qt::Key>(key));
    EXPECT_EQ(bar.CurrentScenario(), 2);
    EXPECT_TRUE(dialogs.requests.empty());

    Type(bar.DBEdit1(), QStringLiteral("12"));
    for (int key : {Qt::Key_Down, Qt::Key_Up, Qt::Key_Return})
        QTest::keyClick(bar.DBEdit1(), static_cast<Qt::Key>(key));
    // None of the keys moves focus out of the edit or changes its text.
    EXPECT_TRUE(bar.DBEdit1()->hasFocus());
    EXPECT_EQ(bar.DBEdit1()->text(), QStringLiteral("12"));
}

} // namespace
} // namespace tillwise
