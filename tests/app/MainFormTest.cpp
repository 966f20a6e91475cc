// The main window's shell: command panel, title bar, row labels, header bar, scroll re-sync,
// popup menu and the commands that open other windows, driven through real widgets.

#include "app/MainForm.h"
#include "analysis/ChartForm.h"
#include "analysis/WindowPlacement.h"
#include "app/StatusBar.h"
#include "fields/CropFrame.h"
#include "fields/Crops.h"
#include "testsupport/ScriptedDialogs.h"

#include <QAbstractItemView>
#include <QAction>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>

namespace tillwise {
namespace {

// Builds a path under the system temp folder that these tests never create, so a form rooted there
// finds no user guide and any save into it fails.
std::filesystem::path NoSuchFolder() {
    return std::filesystem::temp_directory_path() / "tillwise-no-such-folder";
}

// Each test gets one main form wired to scripted dialogs; the form is shown but kept off screen,
// so geometry and visibility checks see laid-out widgets without a window appearing.
class MainFormTest : public ::testing::Test {
protected:
    // Members are built in declaration order, so dialogs exists before the form's constructor
    // receives it; the program path sits inside the missing folder, so nothing on disk is found.
    MainFormTest() : form(dialogs, ProgramPaths(NoSuchFolder() / "tillwise")) {
        // With this attribute, show() still runs layout and sets visibility, but no window appears
        // on the display.
        form.setAttribute(Qt::WA_DontShowOnScreen);
        form.show();
        // Flushes the pending show and layout events so that widget sizes are final before a test
        // reads them.
        QCoreApplication::processEvents();
    }
    // The texts of a menu's entries in order, "-" for a separator.
    static QStringList Entries(const QMenu* menu) {
        QStringList texts;
        for (const QAction* a : menu->actions())
            texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
        return texts;
    }
    // Looks up a popup menu entry by its exact text and returns null when none matches, so a
    // caller that dereferences the result relies on the entry being there.
    QAction* MenuItem(const QString& text) const {
        for (QAction* a : form.PopupMenu()->actions())
            if (a->text() == text)
                return a;
        return nullptr;
    }

    // Declared before form because the form's constructor takes it; moving it below form would
    // hand the form an object not yet constructed.
    ScriptedDialogs dialogs;
    TMainForm form;
};

TEST_F(MainFormTest, CaptionIsTheVersionLineThenTheOwnershipNotice) {
    // The version line is followed by 28 spaces of padding; the notice after it must be non-blank
    // and must not begin with a space, which pins the padding at exactly 28.
    const QString head =
        QStringLiteral("Tillwise$ (Version 5.20 - March 12, 2020)") + QString(28, ' ');
    EXPECT_EQ(form.windowTitle(), TMainForm::StartupCaption());
    ASSERT_TRUE(form.windowTitle().startsWith(head));
    const QString notice = form.windowTitle().mid(head.size());
    EXPECT_FALSE(notice.trimmed().isEmpty());
    EXPECT_FALSE(notice.startsWith(' '));
}

// Worked numbers: a 1920x1080 screen and a 900x680 frame give x = (1920 - 900) / 2 = 510 and y =
// (1080 - 680) / 2 = 200; an 800x600 screen is smaller than the frame, so the window goes
// top-left.
TEST(WindowPlacement, TopLeftOnSmallScreensCentredOtherwise) {
    const QSize frame(900, 680);
    EXPECT_EQ(WindowPlacement(QRect(0, 0, 800, 600), frame), QPoint(0, 0));
    EXPECT_EQ(WindowPlacement(QRect(0, 0, 1920, 1080), frame), QPoint(510, 200));
    // The offset is added to the screen's own origin: (1920 + 0, 30 + (1000 - 600) / 2) = (1920,
    // 230). A screen exactly as wide as the frame still counts as large enough to centre on.
    EXPECT_EQ(WindowPlacement(QRect(1920, 30, 801, 1000), QSize(801, 600)), QPoint(1920, 230));
}

TEST_F(MainFormTest, CommandPanelCaptionsHintsAndOrder) {
    struct Expected {
        const char* shown;
        const char* accessible;
        const char* hint;
    };
    const Expected expected[] = {
        {"Run\nSimulation", "Run Simulation", "Simulate the current scenario"},
        {"Scenario\nAnalysis", "Scenario Analysis", "Go to Scenarios Comparison Form"},
        {"Input Data\nPreview", "Input Data Preview",
         "Print Input Summary Report for current scenario"},
        {"Welcome\nScreen", "Welcome Screen", "Show Welcome Sscreen."},
        {"User Guide", "User Guide", "Help for the Tillwise$"},
    };
    // Buttons are matched to the expected rows by index, so the panel's order must be the listed
    // order.
    const auto buttons = form.CommandButtons();
    // Starting from the iteration group's bottom edge, each button must lie below the group and
    // below the button before it, so the panel reads top to bottom.
    int previousTop = form.IterationGroup()->geometry().bottom();
    for (size_t i = 0; i < buttons.size(); ++i) {
        SCOPED_TRACE(expected[i].accessible);
        // The shown caption breaks onto two lines, while the accessible name joins the same words
        // with a space.
        EXPECT_EQ(buttons[i]->text(), QString::fromLatin1(expected[i].shown));
        EXPECT_EQ(buttons[i]->accessibleName(), QString::fromLatin1(expected[i].accessible));
        EXPECT_EQ(buttons[i]->toolTip(), QString::fromLatin1(expected[i].hint));
        EXPECT_GT(buttons[i]->y(), previousTop);
        previousTop = buttons[i]->y();
        // No button is a tab stop, and every caption fits.
        EXPECT_FALSE(buttons[i]->focusPolicy() & Qt::TabFocus);
        // Both the height the button asks for and the caption's measured width must fit inside the
        // button's actual size, so no caption is cut off.
        EXPECT_LE(buttons[i]->sizeHint().height(), buttons[i]->height());
        EXPECT_LE(buttons[i]->fontMetrics().boundingRect(QRect(), 0, buttons[i]->text()).width(),
                  buttons[i]->width());
    }
}

TEST_F(MainFormTest, IterationGroupOffersThreeCountsWithTenThousandChosen) {
    EXPECT_EQ(form.IterationGroup()->title(), QStringLiteral("Iterations"));
    EXPECT_EQ(form.IterationGroup()->toolTip(),
              QStringLiteral("Set the number of simulation iteration"));
    const char* counts[] = {"1000", "5000", "10000"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(form.IterationButton(i)->text(), QString::fromLatin1(counts[i]));
        EXPECT_FALSE(form.IterationButton(i)->accessibleName().isEmpty());
    }
    // The third radio button, 10000, is the one chosen at start.
    EXPECT_TRUE(form.IterationButton(2)->isChecked());
    EXPECT_EQ(form.Iterations(), 10000);
    // Clearing the requests means only dialogs raised by the click below are counted.
    dialogs.requests.clear();
    QTest::mouseClick(form.IterationButton(1), Qt::LeftButton);
    EXPECT_EQ(form.Iterations(), 5000);
    // Choosing an iteration count runs the scenario: its two blank fields are refused.
    ASSERT_EQ(dialogs.requests.size(), 1u);
    EXPECT_EQ(dialogs.requests[0].text, "Blank value: Most Likely Price in Field # 1");
}

TEST_F(MainFormTest, ScenarioButtonAndPopupItemShowTheComparisonWindow) {
    QTest::mouseClick(form.CommandButtons()[1], Qt::LeftButton);
    // Index 1 in the command panel is the Scenario Analysis button.
    EXPECT_TRUE(form.ComparisonWindow().isVisible());
    form.ComparisonWindow().close();
    MenuItem(QStringLiteral("Scenario Analysis"))->trigger();
    EXPECT_TRUE(form.ComparisonWindow().isVisible());
    // Its "Main Input Form" button brings the main window back.
    QTest::mouseClick(form.ComparisonWindow().BitBtnMain, Qt::LeftButton);
    EXPECT_TRUE(form.isVisible());
    // Neither the button, nor the popup item, nor the return button raises any dialog.
    EXPECT_TRUE(dialogs.requests.empty());
}

TEST_F(MainFormTest, UserGuideMissingIsAWarningWithTheContact) {
    std::vector<QString> opened;
    // Swapping in a recorder for the document opener means no real viewer is started, and the test
    // can see whether an open was attempted.
    form.SetDocumentOpener([&](const QString& path) { opened.push_back(path); });
    // Index 4 is the User Guide button; because the form's folder is missing, no guide is found.
    QTest::mouseClick(form.CommandButtons()[4], Qt::LeftButton);
    EXPECT_TRUE(opened.empty());
    ASSERT_EQ(dialogs.requests.size(), 1u);
    EXPECT_EQ(dialogs.requests[0].title, "Warning!");
    EXPECT_EQ(dialogs.requests[0].kind, MessageKind::Warning);
    const std::string start =
        "The User Guide can not be found. For more information, please contact ";
    EXPECT_EQ(dialogs.requests[0].text.substr(0, start.size()), start);
    // The fixed opening must be followed by more than ten characters of contact detail.
    EXPECT_GT(dialogs.requests[0].text.size(), start.size() + 10);
}

TEST(MainFormUserGuide, APresentGuideOpensInTheViewerWithoutAQuestion) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::filesystem::path dir = folder.path().toStdString();
    // Only a PDF header line is written, since the test checks the path handed to the opener and
    // not the file's content.
    std::ofstream(dir / "UserGuide.pdf") << "%PDF-1.4\n";
    ScriptedDialogs dialogs;
    // The program path is dir/tillwise, and the guide is looked up as UserGuide.pdf beside it in
    // dir.
    TMainForm form(dialogs, ProgramPaths(dir / "tillwise"));
    std::vector<QString> opened;
    form.SetDocumentOpener([&](const QString& path) { opened.push_back(path); });
    QTest::mouseClick(form.CommandButtons()[4], Qt::LeftButton);
    // A guide that is present opens at once, with no dialog.
    EXPECT_TRUE(dialogs.requests.empty());
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], QString::fromStdString((dir / "UserGuide.pdf").string()));
}

TEST(MainFormClose, AsksToSaveAndCancelKeepsTheWindowOpen) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string saved =
        (std::filesystem::path(folder.path().toStdString()) / "plan").string();
    // A file in the missing folder cannot be written, which drives the failed-save case.
    const std::string unwritable = (NoSuchFolder() / "plan.crs").string();
    struct Case {
        Answer answer;
        std::optional<std::string> saveAs; // the save dialog's answer after Yes
        bool stillOpen;
        std::vector<std::string> asked; // what the dialogs were asked, in order
    };
    const Case cases[] = {
        {Answer::Cancel, {}, true, {"confirm"}},
        {Answer::No, {}, false, {"confirm"}},
        // Yes saves first and then closes, also when the save dialog is cancelled.
        {Answer::Yes, saved, false, {"confirm", "save"}},
        {Answer::Yes, std::nullopt, false, {"confirm", "save"}},
        // A save that fails says why and keeps the plan on screen.
        {Answer::Yes, unwritable, true, {"confirm", "save", "message"}},
    };
    // Each case builds a fresh form and a fresh set of dialogs, so queued answers and recorded
    // requests never carry from one case to the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.answer));
        ScriptedDialogs dialogs;
        TMainForm form(dialogs, ProgramPaths(NoSuchFolder() / "tillwise"));
        form.setAttribute(Qt::WA_DontShowOnScreen);
        form.show();
        // The first queued answer goes to the save question; only a Yes goes on to the save
        // dialog, whose file name is queued next, and a nullopt answer there acts as a cancel.
        dialogs.answers.push_back(c.answer);
        if (c.answer == Answer::Yes)
            dialogs.fileNames.push_back(c.saveAs);
        // close() goes through the form's close handling, which asks the question before the
        // window is allowed to go.
        form.close();
        EXPECT_EQ(form.isVisible(), c.stillOpen);
        std::vector<std::string> asked;
        for (const auto& r : dialogs.requests)
            asked.push_back(r.what);
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(dialogs.requests.at(0).text, "Do you want to save the input data?");
        // Only the successful case matches saved; the saved file gains the .crs extension because
        // the name was given without one.
        if (c.saveAs == saved)
            EXPECT_TRUE(std::filesystem::is_regular_file(saved + ".crs"));
        if (c.stillOpen) {
            // The second close raises the save question again, and this No lets the window close
            // before the form is destroyed.
            dialogs.answers.push_back(Answer::No); // let the window go
            form.close();
        }
    }
}

TEST_F(MainFormTest, TitleBarHasOpenAndSaveAndCentresItsLabels) {
    EXPECT_EQ(form.OpenButton()->text(), QStringLiteral("Open"));
    EXPECT_EQ(form.OpenButton()->toolTip(), QStringLiteral("Open input data from a file."));
    EXPECT_EQ(form.SaveButton()->text(), QStringLiteral("Save"));
    EXPECT_EQ(form.SaveButton()->toolTip(), QStringLiteral("Save the input data to a file."));
    const auto labels = form.TitleLabels();
    EXPECT_EQ(labels[0]->text(), QStringLiteral("Tillwise$"));
    EXPECT_TRUE(labels[1]->text().startsWith(QStringLiteral(" - ")));
    EXPECT_EQ(labels[2]->text(), QStringLiteral("2020"));
    EXPECT_EQ(labels[0]->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    EXPECT_EQ(labels[0]->font().pixelSize(), 20);
    EXPECT_EQ(labels[1]->font().pixelSize(), 11);
    EXPECT_EQ(labels[2]->font().pixelSize(), 19);
    EXPECT_EQ(labels[0]->palette().color(QPalette::WindowText), QColor(0, 0, 0x80));
    EXPECT_EQ(labels[1]->palette().color(QPalette::WindowText), QColor(0, 0x80, 0x80));
    // The widths cover the starting width, a wider form and a narrower one, so the centring is
    // checked both ways.
    for (int width : {892, 1300, 700}) {
        form.resize(width, 636);
        QCoreApplication::processEvents();
        const int bar = form.TitleBar()->width();
        SCOPED_TRACE(bar);
        // For a bar 892 pixels wide, the first label is (892 - 295) / 2 + 110 = 298 + 110 = 408
        // pixels wide, using integer division, which centres the title group.
        EXPECT_EQ(labels[0]->width(), (bar - 295) / 2 + 110);
        // The subtitle starts on the pixel right after the name label, and the year label follows
        // the subtitle.
        EXPECT_EQ(labels[1]->x(), labels[0]->geometry().right() + 1);
        EXPECT_GT(labels[2]->x(), labels[1]->geometry().right());
    }
}

TEST_F(MainFormTest, RowLabelsCaptionsPlacesAndHelpMarkers) {
    struct Row {
        int row;
        const char* caption;
    };
    const Row rows[] = {{1, "Field Description"},
                        {2, "Acres"},
                        {3, "Crops"},
                        {4, "Stubble, Fallow or Irrigated"},
                        {5, "Unit"},
                        {6, "Worst Possible Yield/Acre"},
                        {16, "Seed"},
                        {30, "Total Variable Costs"},
                        {31, "Cash Rent "},
                        {32, "or Share Crop - Land Owner %"},
                        {38, "Fixed Cash Costs"}};
    for (const Row& r : rows)
        EXPECT_EQ(form.RowLabel(r.row)->text(), QString::fromLatin1(r.caption)) << r.row;
    const int panelWidth = form.RowLabelPanel()->width();
    // The panel starts 4 pixels down, the same offset the scroll test subtracts from.
    EXPECT_EQ(form.RowLabelPanel()->y(), 4);
    const std::set<int> helpRows = {3, 6, 9, 12, 15, 16, 31};
    for (int row = 1; row <= TMainForm::kRowCount; ++row) {
        SCOPED_TRACE(row);
        QLabel* label = form.RowLabel(row);
        // Rows are spaced 21 pixels apart from y = 21 * 1 - 17 = 4 for row 1, so row 2 sits at 25
        // and row 38 at 781.
        EXPECT_EQ(label->geometry().topLeft(), QPoint(0, 21 * row - 17));
        // Each label is 10 pixels narrower than the panel, leaving room for the marker at
        // panelWidth - 8.
        EXPECT_EQ(label->width(), panelWidth - 10);
        EXPECT_LE(label->sizeHint().width(), label->width()) << "clipped";
        EXPECT_EQ(label->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
        QLabel* marker = form.HelpMarker(row);
        // A marker exists exactly for the rows in helpRows and for no other row.
        EXPECT_EQ(marker != nullptr, helpRows.count(row) == 1);
        if (marker) {
            EXPECT_EQ(marker->text(), QStringLiteral("*"));
            EXPECT_EQ(marker->x(), panelWidth - 8);
            EXPECT_EQ(marker->y(), label->y());
            EXPECT_EQ(marker->palette().color(QPalette::WindowText), QColor(Qt::red));
        }
    }
}

TEST_F(MainFormTest, HelpLabelsTurnBlueAndBoldUnderTheMouse) {
    QLabel* help = form.RowLabel(6);
    QEvent enter(QEvent::Enter);
    // Enter and Leave events are sent straight to the label instead of moving the mouse, so hover
    // styling is tested without a pointer.
    QCoreApplication::sendEvent(help, &enter);
    EXPECT_TRUE(help->font().bold());
    EXPECT_EQ(help->palette().color(QPalette::WindowText), QColor(Qt::blue));
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(help, &leave);
    EXPECT_FALSE(help->font().bold());
    EXPECT_EQ(help->palette().color(QPalette::WindowText), QColor(Qt::black));
    // A plain label does not react.
    QLabel* plain = form.RowLabel(7);
    QCoreApplication::sendEvent(plain, &enter);
    EXPECT_FALSE(plain->font().bold());
}

TEST_F(MainFormTest, HeaderHasOneSectionPerFieldAndTheFrameLineAfterTheLast) {
    QHeaderView* header = form.HeaderControl();
    EXPECT_EQ(header->count(), TMainForm::kFieldCount);
    EXPECT_EQ(header->toolTip(), QStringLiteral("Click to add or delete fields."));
    EXPECT_EQ(header->sectionSize(0), 110);
    EXPECT_EQ(form.SectionText(0), QStringLiteral("Field # 1"));
    // Section index 2 does not name a field but offers to add field 3, while section 0 names field
    // 1.
    EXPECT_EQ(form.SectionText(2), QStringLiteral("Add field #3"));
    // The frame line sits at the header's total length, which is just past the last section.
    EXPECT_EQ(form.FrameLine()->x(), header->length());
    EXPECT_EQ(form.FrameLine()->height(), TMainForm::kColumnHeight);
    // Widening a section widens its column with its inputs, moves the columns to its right and
    // the frame line along.
    header->resizeSection(0, 150);
    EXPECT_EQ(form.FrameLine()->x(), header->length());
    // 31 sections keep the default 110 pixels and the widened one has 150, which also shows there
    // are 32 sections.
    EXPECT_EQ(header->length(), 31 * 110 + 150);
    const TCropFrame& first = *form.Crops().Crop(0);
    const TCropFrame& second = *form.Crops().Crop(1);
    EXPECT_EQ(first.x(), 0);
    EXPECT_EQ(first.width(), 150);
    // An input is 8 pixels narrower than its column, so it follows the column's new width.
    EXPECT_EQ(first.DBEdit(1)->width(), 150 - 8);
    EXPECT_EQ(second.x(), 150);
    EXPECT_EQ(second.width(), 110);
    // Column 31 starts after the widened first column and 30 default ones: 150 + 3300 = 3450.
    EXPECT_EQ(form.Crops().Crop(31)->x(), 150 + 30 * 110);
}

TEST_F(MainFormTest, ScrollingMovesTheHeaderAndTheRowLabels) {
    QScrollBar* horizontal = form.ScrollBox()->horizontalScrollBar();
    QScrollBar* vertical = form.ScrollBox()->verticalScrollBar();
    // The scroll ranges must exceed the chosen values, or setValue would clamp them and the
    // offsets below would differ.
    ASSERT_GT(horizontal->maximum(), 150);
    ASSERT_GT(vertical->maximum(), 40);
    horizontal->setValue(150);
    // The header moves left by exactly the horizontal scroll value.
    EXPECT_EQ(form.HeaderControl()->x(), -150);
    vertical->setValue(40);
    EXPECT_EQ(form.RowLabelPanel()->y(), 4 - 40);
    // The one-shot timer the field columns start re-aligns both.
    form.HeaderControl()->move(0, 0);
    form.RowLabelPanel()->move(0, 4);
    form.ScrollTimer()->start();
    EXPECT_TRUE(form.ScrollTimer()->isSingleShot());
    EXPECT_EQ(form.ScrollTimer()->interval(), 10);
    // QTRY_COMPARE keeps the event loop running until the 10 ms timer has fired and the header is
    // re-aligned.
    QTRY_COMPARE(form.HeaderControl()->x(), -150);
    // The panel's start of 4 minus the scroll of 40 gives -36.
    EXPECT_EQ(form.RowLabelPanel()->y(), -36);
}

TEST_F(MainFormTest, PopupMenuOrderAndCopyFromOfTheCurrentScenarioDisabled) {
    const QStringList expected = {"Run Simulation",    "Clear Current Scenario",
                                  "Copy From",         "-",
                                  "Add a New Field",   "-",
                                  "Scenario Analysis", "-",
                                  "Print Input Data",  "-",
                                  "About Tillwise$"};
    EXPECT_EQ(Entries(form.PopupMenu()), expected);
    QMenu* copyFrom = MenuItem(QStringLiteral("Copy From"))->menu();
    ASSERT_NE(copyFrom, nullptr);
    QStringList scenarios;
    for (int s = 1; s <= 8; ++s)
        scenarios << QStringLiteral("Scenario #%1").arg(s);
    EXPECT_EQ(Entries(copyFrom), scenarios);
    // Emitting aboutToShow runs the menu's enabling logic without opening it; scenario 1 is
    // current, so only its own Copy From entry is disabled.
    emit form.PopupMenu()->aboutToShow();
    for (int s = 0; s < 8; ++s)
        EXPECT_EQ(copyFrom->actions()[s]->isEnabled(), s != 0) << s + 1;
    EXPECT_EQ(form.ScrollBox()->contextMenuPolicy(), Qt::CustomContextMenu);
}

TEST_F(MainFormTest, EveryButtonAndInputHasAnAccessibleName) {
    for (QAbstractButton* b : form.findChildren<QAbstractButton*>()) {
        // The corner button of a choice list's table is a part of Qt's view, not a control.
        if (qobject_cast<QAbstractItemView*>(b->parentWidget()))
            continue;
        EXPECT_FALSE(b->accessibleName().isEmpty())
            << b->metaObject()->className() << " " << b->objectName().toStdString() << " "
            << b->text().toStdString();
    }
}

TEST_F(MainFormTest, StatusBarStartsFullWithTheClockRunning) {
    // The progress bar starts full at 100.
    EXPECT_EQ(form.StatusBar()->ProgressValue(), 100);
    // QTRY_VERIFY waits for the clock to write its first text into its panel, which begins with a
    // space.
    QTRY_VERIFY(!form.StatusBar()->PanelText(TStatusBar::kClockPanel).isEmpty());
    EXPECT_TRUE(form.StatusBar()->PanelText(TStatusBar::kClockPanel).startsWith(' '));
}

} // namespace
} // namespace tillwise
