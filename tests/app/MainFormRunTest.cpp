// The main window with its field columns: the start, adding and removing fields through the
// header, and the run command, driven through real widgets on a shown window.

#include "FormDriving.h"
#include "analysis/ChartForm.h"
#include "analysis/ScenarioForm.h"
#include "app/MainForm.h"
#include "app/RunPlan.h"
#include "app/ScenarioBar.h"
#include "app/StatusBar.h"
#include "data/DmRisk.h"
#include "data/NumberFormat.h"
#include "data/refdata/EmbeddedTables.h"
#include "engine/Breakeven.h"
#include "engine/RunContext.h"
#include "fields/CropFrame.h"
#include "fields/Crops.h"
#include "fields/FieldBinder.h"
#include "fields/MaltBarleyForm.h"
#include "fields/ValueBarSpinEdit.h"
#include "report/ReportPrinter.h"
#include "testsupport/ScriptedDialogs.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QIcon>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

namespace tillwise {
namespace {

constexpr int kSeed = 20260;

struct Triangle {
    double low, most, high;
};

struct PlannedField {
    double acres;
    Triangle yield;
    Triangle price;
};

class MainFormRunTest : public ::testing::Test {
protected:
    MainFormRunTest()
        : form(dialogs,
               ProgramPaths(std::filesystem::temp_directory_path() / "tillwise-run" / "tillwise")) {
        form.show();
        form.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
        // A farm whose risk area offers crops, so the crop lists are not empty.
        form.SetLocation(0, 0);
        form.IterationButton(0)->setChecked(true); // 1000 iterations keep the tests quick
    }

    TCropFrame& Column(int fieldId) { return *form.Crops().Crop(fieldId - 1); }
    TTable& Record(int fieldId) { return Column(fieldId).ClientDataSet1; }
    bool Shown(int fieldId) { return Column(fieldId).isVisibleTo(form.ColumnArea()); }
    void ClickSection(int fieldId) { emit form.HeaderControl()->sectionClicked(fieldId - 1); }
    void Run() { QTest::mouseClick(form.CommandButtons()[0], Qt::LeftButton); }

    // Crop codes the risk area offers, other than malt barley and chickpeas (which bring
    // dialogs and second prices of their own).
    std::vector<int> PlainCrops() {
        std::vector<int> codes;
        QComboBox* box = Column(1).DBLookupComboBoxCrop;
        for (int i = 0; i < box->count(); ++i) {
            bool ok = false;
            const int code = box->itemData(i).toInt(&ok);
            if (ok && code > 0 && code != kMaltBarleyCrop && code != kChickpeaCrop)
                codes.push_back(code);
        }
        return codes;
    }

    void Write(int fieldId, const char* field, const TValue& value) {
        TTable& t = Record(fieldId);
        WriteRecordField(t, t.FieldIndex(field), value);
        Column(fieldId).RefreshControls();
    }
    void Plan(int fieldId, int crop, const PlannedField& f) {
        Write(fieldId, "Crop", crop);
        Write(fieldId, "Acres", f.acres);
        Write(fieldId, "YieldLow", f.yield.low);
        Write(fieldId, "YieldMost", f.yield.most);
        Write(fieldId, "YieldHigh", f.yield.high);
        Write(fieldId, "PriceLow", f.price.low);
        Write(fieldId, "PriceMost", f.price.most);
        Write(fieldId, "PriceHigh", f.price.high);
    }

    // The user types into an input and leaves it with Enter, as the column's keys allow.
    static void Type(QWidget* input, const QString& text) { testing::TypeAndEnter(input, text); }
    static void Choose(QComboBox* box, int code) { testing::ChooseItem(box, code); }

    ScriptedDialogs dialogs;
    TMainForm form;
};

TEST_F(MainFormRunTest, StartShowsTwoOpenFieldsAmongThirtyTwoColumns) {
    ASSERT_EQ(form.Crops().Count(), TMainForm::kFieldCount);
    EXPECT_EQ(form.Crops().CropCount, 2);
    EXPECT_TRUE(Shown(1));
    EXPECT_TRUE(Shown(2));
    EXPECT_FALSE(Shown(3));
    EXPECT_EQ(form.SectionText(0), QStringLiteral("Field # 1"));
    EXPECT_EQ(form.SectionText(1), QStringLiteral("Field # 2"));
    EXPECT_EQ(form.SectionText(2), QStringLiteral("Add field #3"));
    // Open fields and fields to add carry different section pictures.
    const auto picture = [&](int section) {
        return form.HeaderControl()
            ->model()
            ->headerData(section, Qt::Horizontal, Qt::DecorationRole)
            .value<QIcon>();
    };
    EXPECT_FALSE(picture(0).isNull());
    EXPECT_EQ(picture(0).cacheKey(), picture(1).cacheKey());
    EXPECT_NE(picture(0).cacheKey(), picture(2).cacheKey());
    // Each column stands under its own header section.
    EXPECT_EQ(Column(2).x(), form.HeaderControl()->sectionPosition(1));
    EXPECT_TRUE(dialogs.requests.empty());
}

TEST_F(MainFormRunTest, HeaderClicksAddAndRemoveFields) {
    ClickSection(5);
    for (int id = 3; id <= 5; ++id)
        EXPECT_TRUE(Shown(id)) << id;
    EXPECT_FALSE(Shown(6));
    EXPECT_EQ(form.SectionText(4), QStringLiteral("Field # 5"));
    EXPECT_TRUE(dialogs.requests.empty());

    // Of five open fields, removing field 2 asks once and closes 2 to 5.
    dialogs.answers.push_back(Answer::Yes);
    ClickSection(2);
    ASSERT_EQ(dialogs.requests.size(), 1u);
    EXPECT_EQ(dialogs.requests[0].text,
              "Are you sure you want to delete this field and the fields to right?");
    EXPECT_TRUE(Shown(1));
    for (int id = 2; id <= 5; ++id)
        EXPECT_FALSE(Shown(id)) << id;
    EXPECT_EQ(form.Crops().CropCount, 1);

    // "No" keeps the field; "Add a New Field" opens the first hidden one.
    dialogs.answers.push_back(Answer::No);
    ClickSection(1);
    EXPECT_TRUE(Shown(1));
    for (QAction* a : form.PopupMenu()->actions())
        if (a->text() == QStringLiteral("Add a New Field"))
            a->trigger();
    EXPECT_TRUE(Shown(2));
    EXPECT_FALSE(Shown(3));
}

TEST_F(MainFormRunTest, RefusedRunNamesTheFieldByItsCaptionAndChangesNothing) {
    const std::vector<int> crops = PlainCrops();
    ASSERT_GE(crops.size(), 2u);
    const PlannedField good{100, {40, 50, 60}, {3, 4, 5}};
    struct Case {
        const char* name;
        std::function<void()> spoil;
        std::string warning;
    };
    const std::vector<Case> cases = {
        {"one field",
         [&] {
             dialogs.answers.push_back(Answer::Yes);
             ClickSection(2);
         },
         "Select at least 2 crops"},
        {"blanks, the later one named",
         [&] {
             Write(2, "Acres", std::monostate{});
             Write(2, "YieldHigh", std::monostate{});
         },
         "Blank value: Best Possible Yield in Field # 2"},
        {"out of order", [&] { Write(2, "YieldLow", 55.0); },
         "Invalid data: Worst Possible Yield is greater than Most Likely Yield. in Field # 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        form.Crops().OpenAtLeast(2);
        Plan(1, crops[0], good);
        Plan(2, crops[1], good);
        c.spoil();
        dialogs.requests.clear();
        Run();
        ASSERT_FALSE(dialogs.requests.empty());
        const auto& r = dialogs.requests.back();
        EXPECT_EQ(r.title, "Warning");
        EXPECT_EQ(r.kind, MessageKind::Warning);
        EXPECT_EQ(r.text, c.warning);
        EXPECT_TRUE(Record(1).IsNull("CM"));
        EXPECT_EQ(form.StatusBar()->PanelText(TStatusBar::kCounterPanel), QString());
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
}

// Fixed yields and prices make the margins exact: CM = yield x price, no spread.
TEST_F(MainFormRunTest, RunWritesEachFieldsMarginsAndCountsTheRuns) {
    const std::vector<int> crops = PlainCrops();
    ASSERT_GE(crops.size(), 2u);
    Plan(1, crops[0], {100, {50, 50, 50}, {4, 4, 4}});
    Plan(2, crops[1], {80, {30, 30, 30}, {5, 5, 5}});
    Run();
    EXPECT_TRUE(dialogs.requests.empty());
    const double margins[] = {200, 150};
    for (int id = 1; id <= 2; ++id) {
        SCOPED_TRACE(id);
        EXPECT_NEAR(Record(id).AsFloat("CM"), margins[id - 1], 1e-9);
        EXPECT_NEAR(Record(id).AsFloat("GM"), margins[id - 1], 1e-9);
        EXPECT_NEAR(Record(id).AsFloat("CMSD"), 0, 1e-9);
        EXPECT_NEAR(Record(id).AsFloat("GMSD"), 0, 1e-9);
    }
    const TStatusBar& bar = *form.StatusBar();
    EXPECT_EQ(bar.PanelText(TStatusBar::kCounterPanel), QStringLiteral("1"));
    EXPECT_TRUE(bar.PanelText(TStatusBar::kProgressPanel).startsWith(QStringLiteral("Time")))
        << bar.PanelText(TStatusBar::kProgressPanel).toStdString();
    EXPECT_EQ(bar.ProgressValue(), 100);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // The popup's item and an iteration choice run as well.
    for (QAction* a : form.PopupMenu()->actions())
        if (a->text() == QStringLiteral("Run Simulation"))
            a->trigger();
    QTest::mouseClick(form.IterationButton(0), Qt::LeftButton);
    EXPECT_TRUE(dialogs.requests.empty());
    EXPECT_EQ(bar.PanelText(TStatusBar::kCounterPanel), QStringLiteral("3"));
}

// A newcomer adds a third field, picks crops and land uses, types yields and prices and runs
// with a fixed seed: the margins are those the run driver gives for the same plan and seed over
// its own reference tables, as the command line runs it. Picking the land use has given each
// field the cost profile of its crop on the farm's soil zone (Brown, soil code 1).
TEST_F(MainFormRunTest, NewcomersPlanRunsLikeTheCommandLine) {
    const std::vector<int> crops = PlainCrops();
    ASSERT_GE(crops.size(), 3u);
    const PlannedField plan[] = {{160, {35, 45, 55}, {3.5, 4.25, 5}},
                                 {80, {50, 62.5, 70}, {8, 10, 12.5}},
                                 {240, {20, 30, 40}, {5.5, 6, 7.25}}};
    ClickSection(3);
    ASSERT_TRUE(Shown(3));
    for (int id = 1; id <= 3; ++id) {
        TCropFrame& c = Column(id);
        const PlannedField& f = plan[id - 1];
        Choose(c.DBLookupComboBoxCrop, crops[static_cast<std::size_t>(id - 1)]);
        Choose(c.DBLookupComboBoxSFI, c.DBLookupComboBoxSFI->itemData(0).toInt());
        Type(c.FrameFields[2], QString::number(f.acres));
        const double values[] = {f.yield.low, f.yield.high, f.yield.most,
                                 f.price.low, f.price.high, f.price.most};
        for (int row = 6; row <= 11; ++row)
            Type(c.FrameFields[row], QString::number(values[row - 6]));
    }
    ASSERT_TRUE(dialogs.requests.empty()) << dialogs.requests[0].text;
    form.SetRunSeed(kSeed);
    Run();
    ASSERT_TRUE(dialogs.requests.empty()) << dialogs.requests[0].text;

    SteadyClock clock;
    TRandom random;
    TRunContext context(clock, random);
    context.LoadReferenceTables(BuiltInTablePacket);
    TdmRisk profiles(BuiltInTablePacket);
    RunInputs inputs;
    inputs.iterations = 1000;
    inputs.riskArea = 1;
    inputs.seed = kSeed;
    for (int id = 1; id <= 3; ++id) {
        const PlannedField& f = plan[id - 1];
        RunField field;
        field.FieldID = id;
        field.Crop = crops[static_cast<std::size_t>(id - 1)];
        field.SFI = Column(id).DBLookupComboBoxSFI->itemData(0).toInt();
        field.Acres = f.acres;
        field.YieldLow = f.yield.low;
        field.YieldMost = f.yield.most;
        field.YieldHigh = f.yield.high;
        field.PriceLow = f.price.low;
        field.PriceMost = f.price.most;
        field.PriceHigh = f.price.high;
        if (profiles.FindVCost(field.Crop, 1, field.SFI)) {
            const TTable& v = profiles.cdsVCost;
            for (int k = 1; k <= 14; ++k)
                if (k != 4)
                    field.B += field.Bk[static_cast<std::size_t>(k - 1)] =
                        v.AsFloat("V" + std::to_string(k));
            field.C6 = v.AsFloat("V15");
            field.C7 = v.AsFloat("V16");
            field.C = field.C6 + field.C7;
        }
        inputs.fields.push_back(field);
    }
    const RunOutcome expected = context.Run(inputs);
    ASSERT_FALSE(expected.Refused());
    for (int id = 1; id <= 3; ++id) {
        SCOPED_TRACE(id);
        const FieldResult& r = expected.results.fields[static_cast<std::size_t>(id - 1)];
        EXPECT_DOUBLE_EQ(Record(id).AsFloat("CM"), r.CM);
        EXPECT_DOUBLE_EQ(Record(id).AsFloat("CMSD"), r.CMSD);
        EXPECT_DOUBLE_EQ(Record(id).AsFloat("GM"), r.GM);
        EXPECT_DOUBLE_EQ(Record(id).AsFloat("GMSD"), r.GMSD);
        EXPECT_GT(r.CMSD, 0);
    }
    // The run's column reaches the comparison window, which shows itself with the run's stamp.
    TChartForm& comparison = form.ComparisonWindow();
    EXPECT_TRUE(comparison.isVisible());
    for (int row = 3; row <= 12; ++row)
        EXPECT_EQ(comparison.sgScenario->item(row, 1)->text().toStdString(),
                  expected.results.GridRow(row).value_or(""))
            << row;
    EXPECT_EQ(comparison.RunStamp(1).seed, std::uint64_t(kSeed));
    EXPECT_EQ(comparison.RunStamp(1).iterations, 1000);
    EXPECT_FALSE(comparison.Grid().HasResults(2));
    // The analysis window, opened from the run's column, shows the run's summary.
    comparison.OnShowAnalysis(1);
    TScenarioForm& analysis = form.AnalysisWindow();
    EXPECT_TRUE(analysis.isVisible());
    EXPECT_EQ(analysis.Scenario(), 1);
    const auto& items = form.RunContext().Summaries().ScenarioSummary[1];
    EXPECT_EQ(items[31], 480);
    EXPECT_EQ(analysis.StringGrid1->item(23, 1)->text().toStdString(),
              FormatFloat("#,##0", items[24]));
    // Clear in the comparison window empties the analysis window too.
    QTest::mouseClick(comparison.BitBtnClear, Qt::LeftButton);
    EXPECT_EQ(analysis.StringGrid1->item(23, 1)->text(), QString());
}

// "Print" previews the input summary of the fields on screen, with the results of their run,
// under the scenario's description and the farm's location and soil type.
TEST_F(MainFormRunTest, PrintShowsTheInputSummaryOfTheFieldsOnScreen) {
    TScenarioBar& bar = *form.ScenarioBar();
    Type(bar.DBEdit1(), QStringLiteral("1"));
    Type(bar.DBEdit2(), QStringLiteral("2"));
    Type(bar.DBEdit3(), QStringLiteral("4"));
    Type(bar.EditScenarioDescription(), QStringLiteral("Wheat after peas"));
    ASSERT_TRUE(dialogs.requests.empty()) << dialogs.requests[0].text;
    const QString soilType = bar.ComboBoxSoilType()->currentText();
    ASSERT_FALSE(soilType.isEmpty());
    const std::vector<int> crops = PlainCrops();
    ASSERT_GE(crops.size(), 2u);
    Plan(1, crops[0], {100, {50, 50, 50}, {4, 4, 4}});
    Plan(2, crops[1], {80, {30, 30, 30}, {5, 5, 5}});
    Run();
    std::vector<TReportPage> pages;
    form.ReportPresenter = [&](TReportPrinter& printer) { pages = printer.Pages(); };
    QTest::mouseClick(form.CommandButtons()[2], Qt::LeftButton);
    ASSERT_TRUE(dialogs.requests.empty()) << dialogs.requests[0].text;
    ASSERT_EQ(pages.size(), 1u);
    QStringList texts;
    for (const TDrawOp& op : pages[0].ops)
        if (op.kind == TDrawOp::Kind::Text)
            texts << op.text;
    EXPECT_TRUE(texts.contains("Summary of Input Data"));
    for (const QString& heading :
         {QStringLiteral("Scenario # 1: Wheat after peas"), QStringLiteral("Township: 1"),
          QStringLiteral("Range: 2"), QStringLiteral("Meridian: 4"),
          QStringLiteral("Soil Type: ") + soilType})
        EXPECT_TRUE(texts.contains(heading)) << heading.toStdString();
    EXPECT_TRUE(texts.contains("Field #2 "));
    EXPECT_FALSE(texts.contains("Field #3 "));
    EXPECT_TRUE(texts.contains("200.00 ")); // field 1's contribution margin per acre
    EXPECT_TRUE(texts.contains("150.00 "));
}

// Targets typed in the comparison window are the ones the next run computes its column with.
TEST_F(MainFormRunTest, ARunUsesTheTargetsOfTheComparisonWindow) {
    const std::vector<int> crops = PlainCrops();
    ASSERT_GE(crops.size(), 2u);
    Plan(1, crops[0], {100, {40, 50, 60}, {4, 4, 4}});
    Plan(2, crops[1], {80, {20, 30, 40}, {5, 5, 5}});
    QTableWidget* grid = form.ComparisonWindow().sgScenario;
    grid->item(10, 0)->setText(QStringLiteral("35000")); // as the editor commits it
    grid->item(12, 0)->setText(QStringLiteral("50"));
    form.SetRunSeed(kSeed);
    Run();
    ASSERT_TRUE(dialogs.requests.empty());
    TChartForm& comparison = form.ComparisonWindow();
    const std::vector<double>& gm = form.RunContext().MainEngine().GM[1];
    EXPECT_EQ(comparison.sgScenario->item(10, 1)->text().toStdString(),
              FormatFloat("0.00%", ChanceBelow(gm, 35000)));
    EXPECT_EQ(comparison.sgScenario->item(12, 1)->text().toStdString(),
              FormatFloat("$#,##0", LevelAtChance(gm, 50)));
    EXPECT_EQ(comparison.sgScenario->item(11, 1)->text().toStdString(),
              FormatFloat("0.00%", ChanceBelow(gm, 10000)));
}

} // namespace
} // namespace tillwise

namespace tillwise {
namespace {

TEST(RunStatusTexts, CorrelationNoteAndRunCounter) {
    struct Case {
        CorrelationAdjustment adjustment;
        const char* note;
    };
    const Case cases[] = {
        {{0, 0}, ""},
        {{0.0712, 0.02}, "Correlations adjusted by up to 0.07"},
        {{0.01, 0.3149}, "Correlations adjusted by up to 0.31"},
        {{0, 0.003}, "Correlations adjusted by up to 0.003"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CorrelationAdjustmentNote(c.adjustment), QString::fromLatin1(c.note))
            << c.adjustment.Yield << " " << c.adjustment.Price;
    EXPECT_EQ(NextRunCount(QString()), QStringLiteral("1"));
    EXPECT_EQ(NextRunCount(QStringLiteral("41")), QStringLiteral("42"));
    EXPECT_EQ(NextRunCount(QStringLiteral("Time")), QStringLiteral("1"));
}

// Choosing malt barley, and entering one of its prices later, opens the malt barley prices
// dialog for that column; what is typed there is the column's, and the column goes on to CI.
TEST_F(MainFormRunTest, MaltBarleyOpensItsPricesDialogForTheColumn) {
    int shown = 0;
    form.MaltBarleyForm().RunModal = [&](TMaltBarleyForm& dialog) {
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        ++shown;
        QTest::keyClicks(dialog.DBEditMBW, "5.5");
        dialog.BMSpinEdit1->setFocus();
        dialog.BMSpinEdit1->selectAll();
        QTest::keyClicks(QApplication::focusWidget(), "150");
        dialog.close();
    };
    Choose(Column(2).DBLookupComboBoxCrop, kMaltBarleyCrop);
    ASSERT_EQ(shown, 1);
    EXPECT_FALSE(form.MaltBarleyForm().isVisible());
    EXPECT_EQ(Record(2).AsFloat("PriceLow"), 5.5);
    EXPECT_EQ(Record(2).AsFloat("MaltBarley"), 100.0);
    EXPECT_EQ(Column(2).DBEdit(7)->text(), "5.50");
    EXPECT_TRUE(Column(2).DBCheckBoxCI->hasFocus());
    Column(2).DBEdit(11)->setFocus();
    EXPECT_EQ(shown, 2);
    EXPECT_TRUE(dialogs.requests.empty());
}

} // namespace
} // namespace tillwise
