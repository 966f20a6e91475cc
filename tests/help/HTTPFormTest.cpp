// The help viewer driven through its real frames: page sets, topics, links into frames,
// "_blank" and mail links, history, find, print, the context menu and element titles.

#include "help/HTTPForm.h"
#include "app/core/InstalledTables.h"
#include "data/RiskTables.h"
#include "data/refdata/EmbeddedTables.h"
#include "help/FindForm.h"
#include "help/FrameSet.h"
#include "help/FrameView.h"
#include "help/HelpPages.h"
#include "help/PagePrinter.h"
#include "report/PdfPages.h"
#include "testsupport/ScriptedDialogs.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPdfWriter>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <gtest/gtest.h>

#include <stdexcept>

// Readable QStrings in failure messages.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace tillwise {
namespace {

const QString kTitle = QStringLiteral("Tillwise$ (Version 5.20 - March 12, 2020) ");

class HTTPFormTest : public ::testing::Test {
protected:
    HTTPFormTest() : form(dialogs) {
        form.setAttribute(Qt::WA_DontShowOnScreen);
        form.Title = kTitle;
        form.ResHelp = QStringLiteral("res:///HelpUserGuide.htm");
        form.ResAbout = QStringLiteral("res:///About1.htm");
        form.SetLinkOpener([this](const QUrl& url) { opened.push_back(url.toString()); });
    }

    TPageBrowser* Frame(const char* name) const {
        return form.View()->Frame(QString::fromLatin1(name));
    }
    // The page a frame shows, by its resource name ("INPUTCOST").
    QString Shown(const char* frame) const {
        TPageBrowser* f = Frame(frame);
        return f ? ResourceName(f->source().path()) : QStringLiteral("(no frame)");
    }
    // Clicks the first link whose text is `text` in a frame, as the user does.
    void ClickLink(TPageBrowser* frame, const QString& text) {
        ASSERT_TRUE(frame);
        frame->resize(600, 500);
        // The first occurrence of the text that is a link (a named anchor is none).
        QTextCursor middle(frame->document());
        for (QTextCursor found = frame->document()->find(text);;
             found = frame->document()->find(text, found)) {
            ASSERT_FALSE(found.isNull()) << "no link " << text.toStdString();
            middle.setPosition((found.selectionStart() + found.selectionEnd()) / 2);
            if (!middle.charFormat().anchorHref().isEmpty())
                break;
        }
        // Scrolled into sight first, as the user would.
        frame->setTextCursor(middle);
        frame->ensureCursorVisible();
        const QPoint at = frame->cursorRect(middle).center();
        ASSERT_FALSE(frame->anchorAt(at).isEmpty()) << "link out of sight: " << text.toStdString();
        QTest::mouseClick(frame->viewport(), Qt::LeftButton, {}, at);
        QCoreApplication::processEvents();
    }
    // The pages a viewer's frames show, by resource name, from left to right.
    static QStringList FramePages(const THTTPForm& viewer) {
        QStringList pages;
        for (const TPageBrowser* frame : viewer.View()->Frames())
            pages << ResourceName(frame->source().path());
        return pages;
    }
    QStringList MessageTexts() const {
        QStringList texts;
        for (const auto& r : dialogs.requests)
            texts << QString::fromStdString(r.text);
        return texts;
    }

    ScriptedDialogs dialogs;
    THTTPForm form;
    QStringList opened;
};

TEST_F(HTTPFormTest, InputHelpShowsItsMenuBesideTheOverview) {
    form.LoadRes(QStringLiteral("res:///HelpInput.htm"));
    EXPECT_TRUE(form.isVisible());
    ASSERT_EQ(form.View()->Frames().size(), 2u);
    EXPECT_EQ(Frame("LeftWin")->width(), 150);
    EXPECT_EQ(Frame("LeftWin")->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(Shown("LeftWin"), "INPUTCOL");
    EXPECT_EQ(Shown("RightWin"), "INPUTOVERVIEW");
    EXPECT_EQ(form.CurrentAddress(), "res:///HelpInput");
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Tillwise$ Input - ") + kTitle);
    // The style sheet and the menu's text arrived, not just the file.
    EXPECT_TRUE(Frame("LeftWin")->toPlainText().contains("Individual Base Coverage"));
}

// The cost topic replaces whatever topic the right frame showed, and the menu stays.
TEST_F(HTTPFormTest, ATopicLoadsIntoTheRightFrameWhateverWasThere) {
    form.LoadRes(QStringLiteral("res:///HelpInput.htm"));
    for (const char* before : {"InputOverview", "InputCashRent", "InputCost"}) {
        form.LoadHelp(QString::fromLatin1(before));
        form.LoadHelp(QStringLiteral("InputCost"));
        EXPECT_EQ(Shown("RightWin"), "INPUTCOST") << before;
        EXPECT_EQ(Shown("LeftWin"), "INPUTCOL");
    }
    EXPECT_TRUE(Frame("RightWin")->toPlainText().contains("Total Variable Costs"));
}

// A topic that is no page of its own is refused with its name, and the input help stays on its
// overview: no such page, a picture, the style sheet, a frame set, or no right frame to put it in.
TEST_F(HTTPFormTest, ATopicThatCannotBeShownRaisesItsNameAndTheViewStays) {
    struct Case {
        const char* shown; // the page set the viewer shows first
        const char* topic;
        const char* error;
    };
    for (const Case& c : {
             Case{"res:///HelpInput.htm", "InputNoSuchTopic",
                  "Can't find resource: InputNoSuchTopic"},
             Case{"res:///HelpInput.htm", "Field", "Can't find resource: Field"},
             Case{"res:///HelpInput.htm", "Style", "Can't load resource: Style"},
             Case{"res:///HelpInput.htm", "HelpUserGuide", "Can't load resource: HelpUserGuide"},
             Case{"res:///About1.htm", "InputCost", "Can't load resource: InputCost"},
         }) {
        SCOPED_TRACE(c.topic);
        THTTPForm viewer(dialogs);
        viewer.setAttribute(Qt::WA_DontShowOnScreen);
        viewer.LoadRes(QString::fromLatin1(c.shown));
        const QStringList before = FramePages(viewer);
        try {
            viewer.LoadHelp(QString::fromLatin1(c.topic));
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), c.error);
        }
        EXPECT_EQ(FramePages(viewer), before);
        EXPECT_EQ(viewer.HistoryCount(), 1);
    }
}

TEST_F(HTTPFormTest, APageSetThatCannotBeShownLeavesTheViewAsItWas) {
    form.LoadRes(QStringLiteral("res:///HelpInput.htm"));
    for (const char* address : {"res:///NoSuchSet.htm", "res:///Field.jpg", "res:///Style.css"}) {
        SCOPED_TRACE(address);
        EXPECT_THROW(form.LoadRes(QString::fromLatin1(address)), std::runtime_error);
        EXPECT_EQ(FramePages(form), QStringList({"INPUTCOL", "INPUTOVERVIEW"}));
        EXPECT_EQ(form.CurrentAddress(), "res:///HelpInput");
    }
}

// A link to a page that is not built in says so in the error box, whatever its target, and the
// view stays.
TEST_F(HTTPFormTest, ALinkToAMissingPageIsReportedAndTheViewStays) {
    form.LoadRes(QStringLiteral("res:///HelpInput.htm"));
    TPageBrowser* right = Frame("RightWin");
    for (const char* target : {"", "RightWin", "_blank"}) {
        SCOPED_TRACE(target);
        dialogs.requests.clear();
        const QString link = *target ? QStringLiteral(" target=\"%1\"").arg(target) : QString();
        right->setHtml(MarkLinkTargets(
            QStringLiteral("<p><a href=\"NoSuchPage.htm\"%1>broken link</a></p>").arg(link)));
        ClickLink(right, QStringLiteral("broken link"));
        ASSERT_EQ(dialogs.requests.size(), 1u);
        EXPECT_EQ(dialogs.requests[0].kind, MessageKind::Error);
        EXPECT_TRUE(QString::fromStdString(dialogs.requests[0].text)
                        .startsWith(QStringLiteral("Can't find resource: ")));
        EXPECT_TRUE(QString::fromStdString(dialogs.requests[0].text).contains("NoSuchPage"));
        EXPECT_EQ(form.View()->Frames().size(), 2u);
        EXPECT_EQ(Shown("LeftWin"), "INPUTCOL");
        EXPECT_EQ(form.HistoryCount(), 1);
    }
}

TEST_F(HTTPFormTest, MenuLinksLoadIntoTheFrameTheyName) {
    form.LoadRes(QStringLiteral("res:///HelpInput.htm"));
    ClickLink(Frame("LeftWin"), QStringLiteral("Costs"));
    EXPECT_EQ(Shown("RightWin"), "INPUTCOST");
    EXPECT_EQ(Shown("LeftWin"), "INPUTCOL");
    // A link without a target stays in its own frame.
    ClickLink(Frame("RightWin"), QStringLiteral("Crop Insurance"));
    EXPECT_EQ(Shown("RightWin"), "INPUTCROPINSURANCE");
    EXPECT_EQ(Shown("LeftWin"), "INPUTCOL");
}

TEST_F(HTTPFormTest, GuideContentsScrollTheGuideToTheirAnchor) {
    form.LoadRes(QStringLiteral("res:///HelpUserGuide.htm"));
    TPageBrowser* right = Frame("RightWin");
    right->resize(600, 400);
    ClickLink(Frame("LeftWin"), QStringLiteral("6. Files"));
    EXPECT_EQ(Shown("RightWin"), "USERGUIDE");
    EXPECT_EQ(right->source().fragment(), "p600");
    EXPECT_GT(right->verticalScrollBar()->value(), 0);
}

TEST_F(HTTPFormTest, BlankLinksReplaceTheWholeView) {
    form.LoadRes(QStringLiteral("res:///HelpUserGuide.htm"));
    ClickLink(Frame("LeftWin"), QStringLiteral("About Tillwise$"));
    ASSERT_EQ(form.View()->Frames().size(), 1u);
    EXPECT_EQ(ResourceName(form.View()->Frames().front()->source().path()), "ABOUT1");
    EXPECT_EQ(form.CurrentAddress(), "res:///About1");
    EXPECT_EQ(form.windowTitle(), QStringLiteral("About Tillwise$ - ") + kTitle);
    ClickLink(form.View()->Frames().front(), QStringLiteral("Input Help"));
    EXPECT_EQ(form.CurrentAddress(), "res:///HelpInput");
    EXPECT_EQ(Shown("RightWin"), "INPUTOVERVIEW");
}

// The guide's own "input help" link has no target, but a frame holds one page: the input help's
// frame set replaces the whole view, and Back brings the guide again.
TEST_F(HTTPFormTest, ALinkToAFrameSetReplacesTheWholeView) {
    form.LoadRes(QStringLiteral("res:///HelpUserGuide.htm"));
    ClickLink(Frame("RightWin"), QStringLiteral("input help"));
    EXPECT_TRUE(dialogs.requests.empty());
    EXPECT_EQ(form.CurrentAddress(), "res:///HelpInput");
    EXPECT_EQ(FramePages(form), QStringList({"INPUTCOL", "INPUTOVERVIEW"}));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Tillwise$ Input - ") + kTitle);
    form.GoBack();
    EXPECT_EQ(FramePages(form), QStringList({"USERGUIDECOL", "USERGUIDE"}));
}

TEST_F(HTTPFormTest, MailAndWebLinksGoToTheSystem) {
    form.LoadRes(QStringLiteral("res:///About1.htm"));
    ClickLink(form.View()->Frames().front(), QStringLiteral("info@tillwise.example.org"));
    ClickLink(form.View()->Frames().front(), QStringLiteral("www.tillwise.example.org"));
    EXPECT_EQ(opened,
              QStringList({"mailto:info@tillwise.example.org", "http://www.tillwise.example.org"}));
    EXPECT_EQ(form.CurrentAddress(), "res:///About1");
    EXPECT_EQ(form.HistoryCount(), 1);
}

// The about page names the reference tables in use: the built-in edition, or the imported one
// before it when some tables were imported.
TEST_F(HTTPFormTest, AboutPageNamesTheReferenceTablesInUse) {
    const auto aboutText = [&] {
        form.LoadRes(QStringLiteral("res:///About1.htm"));
        return form.View()->Frames().front()->toPlainText();
    };
    const QString builtIn = QString::fromStdString(BuiltInTablesEdition());
    EXPECT_TRUE(aboutText().contains(QStringLiteral("Reference tables in use: ") + builtIn))
        << aboutText().toStdString();

    QTemporaryDir data;
    const QByteArray saved = qgetenv("TILLWISE_DATA_HOME");
    qputenv("TILLWISE_DATA_HOME", data.path().toLocal8Bit());
    ReferenceImport import;
    auto locations = std::make_unique<TTable>("cdsTRWRA");
    locations->Define(BuiltInTableFields("cdsTRWRA"));
    locations->AppendRow({401001, 4});
    import.tables.push_back({"cdsTRWRA", std::move(locations)});
    InstallReferenceTables(InstalledTablesFolder(), import, "2027 <west>", "2026-12-01");
    const QString withImport = aboutText();
    qputenv("TILLWISE_DATA_HOME", saved);
    EXPECT_TRUE(
        withImport.contains(QStringLiteral("Reference tables in use: 2027 <west> + ") + builtIn))
        << withImport.toStdString();
}

TEST_F(HTTPFormTest, BackAndForwardRetraceFramesAndPageSets) {
    form.LoadRes(QStringLiteral("res:///HelpInput.htm"));
    form.LoadHelp(QStringLiteral("InputCost"));
    form.LoadRes(QStringLiteral("res:///About1.htm"));
    EXPECT_FALSE(form.ForwardAction()->isEnabled());
    form.BackAction()->trigger();
    EXPECT_EQ(form.CurrentAddress(), "res:///HelpInput");
    EXPECT_EQ(Shown("RightWin"), "INPUTCOST");
    form.BackAction()->trigger();
    EXPECT_EQ(Shown("RightWin"), "INPUTOVERVIEW");
    EXPECT_FALSE(form.BackAction()->isEnabled());
    form.ForwardAction()->trigger();
    form.ForwardAction()->trigger();
    EXPECT_EQ(form.CurrentAddress(), "res:///About1");
    EXPECT_EQ(form.windowTitle(), QStringLiteral("About Tillwise$ - ") + kTitle);
    // A new page after going back drops the pages ahead.
    form.BackAction()->trigger();
    form.LoadHelp(QStringLiteral("InputCashRent"));
    EXPECT_FALSE(form.CanGoForward());
}

TEST_F(HTTPFormTest, HistoryKeepsTheLastThirtyPages) {
    form.LoadRes(QStringLiteral("res:///HelpInput.htm"));
    const QStringList topics{"InputCost", "InputCashRent", "InputPossibleYield"};
    for (int i = 0; i < 34; ++i)
        form.LoadHelp(topics[i % 3]);
    EXPECT_EQ(form.HistoryCount(), THTTPForm::kHistorySize);
    int steps = 0;
    while (form.CanGoBack()) {
        form.GoBack();
        ++steps;
    }
    EXPECT_EQ(steps, 29);
    // The oldest kept page is the 35th from the end: topic 4 of the loop.
    EXPECT_EQ(Shown("RightWin"), ResourceName(topics[4 % 3]));
}

TEST_F(HTTPFormTest, FindSearchesTheActiveFrameWithOrWithoutCase) {
    form.LoadRes(QStringLiteral("res:///HelpInput.htm"));
    form.LoadHelp(QStringLiteral("InputCost"));
    form.FindAction()->trigger();
    TFindForm* find = form.FindForm();
    ASSERT_TRUE(find);
    EXPECT_TRUE(find->Down()->isChecked());
    QTest::keyClicks(find->TextEdit(), QStringLiteral("UNPAID LABOUR"));
    find->FindNextButton()->click();
    EXPECT_TRUE(dialogs.requests.empty());
    EXPECT_EQ(Frame("RightWin")->textCursor().selectedText(), "Unpaid Labour");

    find->MatchCase()->setChecked(true);
    find->FindNextButton()->click();
    ASSERT_EQ(dialogs.requests.size(), 1u);
    EXPECT_EQ(dialogs.requests[0].kind, MessageKind::Information);
    EXPECT_EQ(dialogs.requests[0].text, "No further occurances of \"UNPAID LABOUR\"");
}

TEST_F(HTTPFormTest, FindingAnAbsentWordSaysSoWithTheWordInQuotes) {
    form.LoadRes(QStringLiteral("res:///HelpUserGuide.htm"));
    EXPECT_FALSE(form.FindNext(QStringLiteral("zucchini"), false, true));
    EXPECT_EQ(MessageTexts(), QStringList{"No further occurances of \"zucchini\""});
    // Upwards from the top finds nothing either; downwards finds what is there.
    EXPECT_FALSE(form.FindNext(QStringLiteral("Scenarios"), false, false));
    EXPECT_TRUE(form.FindNext(QStringLiteral("Scenarios"), false, true));
}

class HelpPrintTest : public HTTPFormTest {
protected:
    // Prints through the viewer into a PDF, with the page range a user would give.
    int PrintToPdf(int from, int to) {
        form.SetPrintSetup([this, from, to](QPrinter& printer) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            if (from > 0)
                printer.setFromTo(from, to);
            return true;
        });
        return form.Print();
    }
    QTemporaryDir dir;
    QString pdf = dir.filePath(QStringLiteral("printed.pdf"));
};

TEST_F(HelpPrintTest, WithoutARangeEveryPageOfTheGuidePrints) {
    form.LoadRes(QStringLiteral("res:///HelpUserGuide.htm"));
    const int printed = PrintToPdf(0, 0);
    EXPECT_GE(printed, 3); // the guide is several pages long
    EXPECT_EQ(test_support::PdfPageCount(pdf), printed);
    EXPECT_EQ(PrintToPdf(2, 3), 2);
    EXPECT_EQ(test_support::PdfPageCount(pdf), 2);
    EXPECT_EQ(PrintToPdf(printed, 9999), 1);
}

TEST_F(HelpPrintTest, OnlyTheRightFrameIsPrinted) {
    form.LoadRes(QStringLiteral("res:///HelpInput.htm"));
    form.LoadHelp(QStringLiteral("InputCost"));
    EXPECT_EQ(PrintToPdf(0, 0), 1); // the menu would be a page of its own
    form.SetPrintSetup([](QPrinter&) { return false; });
    EXPECT_EQ(form.Print(), 0);
}

// A file that cannot be written is no success: Print says where it could not print.
TEST_F(HelpPrintTest, AFileThatCannotBeWrittenIsReported) {
    form.LoadRes(QStringLiteral("res:///HelpInput.htm"));
    pdf = dir.filePath(QStringLiteral("no/such/folder/printed.pdf"));
    form.SetPrintSetup([this](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    });
    form.PrintAction()->trigger();
    ASSERT_EQ(dialogs.requests.size(), 1u);
    EXPECT_EQ(dialogs.requests[0].kind, MessageKind::Error);
    EXPECT_EQ(QString::fromStdString(dialogs.requests[0].text), "Can't print to " + pdf);
}

TEST(HelpPagePrinter, EveryPageCarriesTitleAddressDateAndNumber) {
    QTemporaryDir dir;
    QPdfWriter pdf(dir.filePath(QStringLiteral("guide.pdf")));
    THelpDocument guide;
    guide.setHtml(ReadHtmlResource(QStringLiteral("UserGuide")));
    const PageDecoration decoration{QStringLiteral("Tillwise$ User Guide"),
                                    QStringLiteral("res:///HelpUserGuide.htm"), kTitle,
                                    QDate(2026, 3, 5)};
    const auto pages = PrintDocumentPages(guide, pdf, decoration, 2, 3);
    ASSERT_EQ(pages.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(pages[i].number, i + 2);
        EXPECT_EQ(pages[i].headerLeft, "Tillwise$ User Guide");
        EXPECT_EQ(pages[i].headerRight, "HelpUserGuide");
        EXPECT_EQ(pages[i].footerLeft, kTitle + " Mar 5, 2026");
        EXPECT_EQ(pages[i].footerRight, QStringLiteral("Page %1").arg(i + 2));
    }
}

// The document beside the program is the guide page as printed now: a stale or empty document
// would differ in its page count.
TEST(UserGuideDocument, IsTheGuidePageAsPrintedNow) {
    const int pages = test_support::PdfPageCount(QStringLiteral(TILLWISE_USER_GUIDE_PDF));
    EXPECT_GE(pages, 3);
    QTemporaryDir dir;
    EXPECT_EQ(PrintUserGuide(dir.filePath(QStringLiteral("again.pdf")), QDate::currentDate()),
              pages);
    EXPECT_THROW(PrintUserGuide(dir.filePath(QStringLiteral("no/such/folder.pdf")), {}),
                 std::runtime_error);
}

TEST_F(HTTPFormTest, ContextMenuOffersItsEightCommands) {
    form.LoadRes(QStringLiteral("res:///HelpInput.htm"));
    QMenu* menu = form.ContextMenuFor(Frame("RightWin"));
    QStringList entries;
    for (const QAction* a : menu->actions())
        entries << a->text();
    EXPECT_EQ(entries, QStringList({"Back", "Forward", "Find", "Copy", "Select All", "Print",
                                    "Help", "About"}));
    menu->actions()[4]->trigger();
    EXPECT_FALSE(Frame("RightWin")->textCursor().selectedText().isEmpty());
    menu->actions()[6]->trigger();
    EXPECT_EQ(form.CurrentAddress(), "res:///HelpUserGuide");
    menu = form.ContextMenuFor(Frame("RightWin"));
    menu->actions()[7]->trigger();
    EXPECT_EQ(form.CurrentAddress(), "res:///About1");
    menu->actions()[0]->trigger();
    EXPECT_EQ(form.CurrentAddress(), "res:///HelpUserGuide");
}

// Ticks are driven by hand: the hint shows on the second tick over a titled element and goes
// twenty ticks later, or at once when the mouse leaves the page.
TEST_F(HTTPFormTest, ElementTitlesShowInAHintAfterTwoTicks) {
    form.LoadRes(QStringLiteral("res:///HelpInput.htm"));
    TPageBrowser* menu = Frame("LeftWin");
    menu->resize(150, 400);
    QTextCursor link = menu->document()->find(QStringLiteral("Costs"));
    ASSERT_FALSE(link.isNull());
    QTextCursor inside(menu->document());
    inside.setPosition(link.selectionStart() + 2);
    const QPoint at = menu->cursorRect(inside).center();
    ASSERT_EQ(menu->TitleAt(at), "Variable costs per acre");
    EXPECT_TRUE(menu->TitleAt(QPoint(140, 390)).isEmpty());

    auto moveTo = [menu](const QPoint& pos) {
        QMouseEvent move(QEvent::MouseMove, pos, menu->viewport()->mapToGlobal(pos), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(menu->viewport(), &move);
    };
    moveTo(at);
    form.HintTimerTick();
    EXPECT_FALSE(form.Hint()->isVisible());
    form.HintTimerTick();
    ASSERT_TRUE(form.Hint()->isVisible());
    EXPECT_EQ(form.Hint()->text(), "Variable costs per acre");
    for (int tick = 1; tick < THTTPForm::kHintHideTicks; ++tick)
        form.HintTimerTick();
    EXPECT_TRUE(form.Hint()->isVisible());
    form.HintTimerTick();
    EXPECT_FALSE(form.Hint()->isVisible());

    moveTo(at + QPoint(1, 0));
    form.HintTimerTick();
    form.HintTimerTick();
    EXPECT_TRUE(form.Hint()->isVisible());
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(menu->viewport(), &leave);
    EXPECT_FALSE(form.Hint()->isVisible());
}

} // namespace
} // namespace tillwise
