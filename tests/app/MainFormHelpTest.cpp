// The main window's ways into help: the help row labels, "About Tillwise$" and the welcome
// screen, driven through the real widgets.

#include "analysis/ChartForm.h"
#include "analysis/ScenarioForm.h"
#include "app/MainForm.h"
#include "help/FrameView.h"
#include "help/HTTPForm.h"
#include "help/HelpPages.h"
#include "help/WelcomeForm.h"
#include "testsupport/ScriptedDialogs.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

namespace tillwise {
namespace {

// Fixture with one main window whose program paths lie under a temp-directory subfolder that the
// fixture never creates. ScriptedDialogs records each message request instead of showing it.
class MainFormHelpTest : public ::testing::Test {
protected:
    MainFormHelpTest()
        : form(dialogs, ProgramPaths(std::filesystem::temp_directory_path() /
                                     "tillwise-no-such-folder" / "tillwise")) {
        // WA_DontShowOnScreen lets the window count as shown for isVisible checks without
        // appearing, and processEvents lets the show settle before any click.
        form.setAttribute(Qt::WA_DontShowOnScreen);
        form.show();
        QCoreApplication::processEvents();
        // The help viewer gets the same attribute, so opening help from a test also stays off
        // screen.
        form.HelpViewer().setAttribute(Qt::WA_DontShowOnScreen);
    }
    // Returns the resource name of the page in the named frame of the help viewer. A missing frame
    // gives "(no frame)", which fails the comparison with a readable value instead of
    // dereferencing null.
    std::string Shown(const char* frame) {
        TPageBrowser* f = form.HelpViewer().View()->Frame(QString::fromLatin1(frame));
        return f ? ResourceName(f->source().path()).toStdString() : "(no frame)";
    }

    // Declared before form because members are built in declaration order and form's constructor
    // takes dialogs.
    ScriptedDialogs dialogs;
    TMainForm form;
};

TEST_F(MainFormHelpTest, EachHelpLabelOpensItsTopicBesideTheInputMenu) {
    // Each pair is a row whose label is clicked and the topic expected in the right frame. The
    // left frame is expected to show the input column page for every row.
    const std::vector<std::pair<int, const char*>> rows = {
        {3, "INPUTOVERVIEW"},       {6, "INPUTPOSSIBLEYIELD"},           {9, "INPUTPOSSIBLEPRICE"},
        {12, "INPUTCROPINSURANCE"}, {15, "INPUTINDIVIDUALBASECOVERAGE"}, {16, "INPUTCOST"},
        {31, "INPUTCASHRENT"}};
    for (const auto& [row, topic] : rows) {
        SCOPED_TRACE(row);
        QTest::mouseClick(form.RowLabel(row), Qt::LeftButton);
        EXPECT_TRUE(form.HelpViewer().isVisible());
        EXPECT_EQ(form.HelpViewer().CurrentAddress(), "res:///HelpInput");
        EXPECT_EQ(Shown("LeftWin"), "INPUTCOL");
        EXPECT_EQ(Shown("RightWin"), topic);
    }
    // None of the seven clicks may raise a message.
    EXPECT_TRUE(dialogs.requests.empty());
}

// Whatever the viewer showed, even another page set, row 16 brings the cost topic.
TEST_F(MainFormHelpTest, RowSixteenShowsTheCostTopicWhateverWasThere) {
    // Row 31 first opens the input help, then LoadRes switches to the user guide. Row 16 must
    // therefore reload the input page set, not just its right frame.
    QTest::mouseClick(form.RowLabel(31), Qt::LeftButton);
    form.HelpViewer().LoadRes(QStringLiteral("res:///HelpUserGuide.htm"));
    QTest::mouseClick(form.RowLabel(16), Qt::LeftButton);
    EXPECT_EQ(Shown("RightWin"), "INPUTCOST");
    EXPECT_EQ(form.HelpViewer().windowTitle(),
              "Tillwise$ Input - Tillwise$ (Version 5.20 - March 12, 2020) ");
}

TEST_F(MainFormHelpTest, AboutItemShowsTheAboutPage) {
    // The item is found by its text. If no action matches, nothing triggers and the visibility
    // check below fails.
    for (QAction* item : form.PopupMenu()->actions())
        if (item->text() == QStringLiteral("About Tillwise$"))
            item->trigger();
    EXPECT_TRUE(form.HelpViewer().isVisible());
    EXPECT_EQ(form.HelpViewer().CurrentAddress(), "res:///About1");
    EXPECT_EQ(form.HelpViewer().windowTitle(),
              "About Tillwise$ - Tillwise$ (Version 5.20 - March 12, 2020) ");
    // The viewer's own "Help" goes to the user guide.
    form.HelpViewer().ContextMenuFor(form.HelpViewer().ActiveFrame())->actions()[6]->trigger();
    EXPECT_EQ(form.HelpViewer().CurrentAddress(), "res:///HelpUserGuide");
}

TEST_F(MainFormHelpTest, WelcomeButtonShowsTheWelcomeScreenWithTheWindowCaption) {
    // Cleared so only the modal window opened by this click is counted.
    dialogs.modalWindows.clear();
    bool wasCaptioned = false;
    // Runs while the welcome screen is modal, so the caption is compared at that moment rather
    // than after it closes.
    dialogs.modalResponder = [&](const std::string&) {
        wasCaptioned = form.WelcomeScreen().windowTitle() == form.windowTitle();
    };
    QTest::mouseClick(form.CommandButtons()[3], Qt::LeftButton);
    EXPECT_EQ(dialogs.modalWindows, std::vector<std::string>{"Welcome"});
    EXPECT_TRUE(wasCaptioned);
    EXPECT_EQ(form.WelcomeScreen().StartButton()->text(), "Resume");
    // Its user guide link is the main window's: here the guide is missing.
    QTest::mouseClick(form.WelcomeScreen().UserGuideLink(), Qt::LeftButton);
    // The program folder was never created, so the guide is absent and the link raises exactly one
    // warning.
    ASSERT_EQ(dialogs.requests.size(), 1u);
    EXPECT_EQ(dialogs.requests[0].title, "Warning!");
}

// Every "Help" and "The User Guide" hands the document beside the program to the system's
// viewer; without it each says so with the contact.
TEST(MainFormUserGuideButtons, EveryWayToTheGuideOpensTheDocumentBesideTheProgram) {
    // Pairs a trace name with a getter, so each freshly built form's own widget is fetched for
    // clicking.
    struct Way {
        const char* name;
        std::function<QWidget*(TMainForm&)> control;
    };
    const std::vector<Way> ways = {
        {"User Guide", [](TMainForm& f) -> QWidget* { return f.CommandButtons()[4]; }},
        {"welcome screen",
         [](TMainForm& f) -> QWidget* { return f.WelcomeScreen().UserGuideLink(); }},
        {"analysis window", [](TMainForm& f) -> QWidget* { return f.AnalysisWindow().BitBtnHelp; }},
        {"comparison window",
         [](TMainForm& f) -> QWidget* { return f.ComparisonWindow().BitBtn2; }},
    };
    // Each pass builds a new folder and form. When present is true, a small UserGuide.pdf sits
    // beside the program path dir/"tillwise", and that exact path must reach the opener.
    for (bool present : {true, false}) {
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        const std::filesystem::path dir = folder.path().toStdString();
        if (present)
            std::ofstream(dir / "UserGuide.pdf") << "%PDF-1.4\n";
        ScriptedDialogs dialogs;
        TMainForm form(dialogs, ProgramPaths(dir / "tillwise"));
        std::vector<QString> opened;
        // The recorder replaces the system viewer, so the test sees each path handed over and
        // nothing is opened.
        form.SetDocumentOpener([&](const QString& path) { opened.push_back(path); });
        for (const Way& way : ways) {
            SCOPED_TRACE(std::string(way.name) + (present ? ", guide present" : ", guide missing"));
            // Both records are cleared per way, so each control's outcome is checked on its own.
            opened.clear();
            dialogs.requests.clear();
            QTest::mouseClick(way.control(form), Qt::LeftButton);
            if (present) {
                EXPECT_TRUE(dialogs.requests.empty());
                EXPECT_EQ(opened, std::vector<QString>{
                                      QString::fromStdString((dir / "UserGuide.pdf").string())});
            } else {
                EXPECT_TRUE(opened.empty());
                ASSERT_EQ(dialogs.requests.size(), 1u);
                EXPECT_EQ(dialogs.requests[0].title, "Warning!");
            }
        }
    }
}

} // namespace
} // namespace tillwise
