// The built-in page set: every page the viewer and the main window ask for is there, the two
// frame sets name their frames and pages, the menus link where they must, and the user guide
// holds every anchor its contents and the main window's help rely on. Also the reading of frame
// sets and link targets those pages depend on.

#include "help/FrameSet.h"
#include "help/HelpPages.h"

#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

// Readable QStrings in failure messages.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace tillwise {
namespace {

// (href, target) of every link of a page, in order.
std::vector<std::pair<QString, QString>> Links(const QString& html) {
    // The anchor pattern matches each whole opening a tag in any letter case, and href and target
    // are then searched inside that tag, so the order of the two attributes does not matter.
    static const QRegularExpression anchor(QStringLiteral("<a\\b[^>]*>"),
                                           QRegularExpression::CaseInsensitiveOption);
    // Unlike the anchor pattern, the href and target patterns are case-sensitive and need double
    // quotes, so an upper-case HREF or a single-quoted value is not picked up here.
    static const QRegularExpression href(QStringLiteral("href=\"([^\"]*)\""));
    static const QRegularExpression target(QStringLiteral("target=\"([^\"]*)\""));
    std::vector<std::pair<QString, QString>> links;
    auto it = anchor.globalMatch(html);
    while (it.hasNext()) {
        const QString tag = it.next().captured();
        // Tags without an href, such as named anchors, are left out. A tag without a target still
        // gives a pair: the failed match's captured(1) is an empty QString, so `<a href="#p100">`
        // becomes ("#p100", "").
        if (href.match(tag).hasMatch())
            links.emplace_back(href.match(tag).captured(1), target.match(tag).captured(1));
    }
    return links;
}

// Each name is the upper-case key that ResourceFile looks up, and an empty result means the page
// is not built in. SCOPED_TRACE puts the failing name in the message, and EXPECT lets the loop go
// on past a missing one.
TEST(HelpPageSet, EveryNamedResourceIsBuiltIn) {
    for (const char* name :
         {"HELPINPUT", "INPUTCOL", "INPUTOVERVIEW", "INPUTPOSSIBLEYIELD", "INPUTPOSSIBLEPRICE",
          "INPUTCROPINSURANCE", "INPUTINDIVIDUALBASECOVERAGE", "INPUTCOST", "INPUTCASHRENT",
          "HELPUSERGUIDE", "USERGUIDECOL", "USERGUIDE", "ABOUT1", "STYLE", "DUMMY"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(ResourceFile(QString::fromLatin1(name)).isEmpty());
    }
}

TEST(HelpPageSet, AddressesNameResourcesWhateverTheirCase) {
    EXPECT_EQ(ResourceName(QStringLiteral("res:///HelpInput.htm")), "HELPINPUT");
    EXPECT_EQ(ResourceName(QStringLiteral("res:///UserGuide.htm#p300")), "USERGUIDE");
    EXPECT_EQ(ResourceName(QStringLiteral("InputCost")), "INPUTCOST");
    EXPECT_EQ(ResourceFile(QStringLiteral("res:///helpinput.HTM")),
              ResourceFile(QStringLiteral("HelpInput")));
    EXPECT_EQ(ResourceUrl(QStringLiteral("res:///UserGuide.htm#p300")).fragment(), "p300");
    EXPECT_EQ(AddressWithoutExtension(QStringLiteral("res:///HelpUserGuide.htm")),
              "res:///HelpUserGuide");
}

// The exception text carries the name as it was asked for, not upper-cased. FAIL() after the call
// catches the case where nothing is thrown.
TEST(HelpPageSet, AMissingPageNamesItself) {
    try {
        ReadHtmlResource(QStringLiteral("InputNoSuchTopic"));
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Can't find resource: InputNoSuchTopic");
    }
}

TEST(HelpPageSet, BothFrameSetsShowAMenuBesideTheirPage) {
    struct Case {
        const char* set;
        const char* title;
        const char* menu;
        const char* page;
    };
    // Both frame sets go through one table so they must agree. Each has LeftWin: 150 wide, not
    // scrolling, showing the menu. Each has RightWin: width 0, scrolling, showing the page.
    for (const Case& c :
         {Case{"HelpInput", "Tillwise$ Input", "InputCol.htm", "InputOverview.htm"},
          Case{"HelpUserGuide", "Tillwise$ User Guide", "UserGuideCol.htm", "UserGuide.htm"}}) {
        SCOPED_TRACE(c.set);
        const auto set = ParseFrameSet(ReadHtmlResource(QString::fromLatin1(c.set)));
        // ASSERT returns from the whole test when parsing fails, since set would be dereferenced
        // next.
        ASSERT_TRUE(set);
        EXPECT_EQ(set->title, c.title);
        // The size check guards the frames[0] and frames[1] lookups below.
        ASSERT_EQ(set->frames.size(), 2u);
        EXPECT_EQ(set->frames[0].name, "LeftWin");
        EXPECT_EQ(set->frames[0].width, 150);
        EXPECT_FALSE(set->frames[0].scrolling);
        EXPECT_EQ(set->frames[0].source, c.menu);
        EXPECT_EQ(set->frames[1].name, "RightWin");
        EXPECT_EQ(set->frames[1].width, 0);
        EXPECT_TRUE(set->frames[1].scrolling);
        EXPECT_EQ(set->frames[1].source, c.page);
    }
    // An ordinary page gives an empty result, which is how a caller tells a page from a frame set.
    EXPECT_FALSE(ParseFrameSet(ReadHtmlResource(QStringLiteral("InputCost"))));
}

TEST(HelpPageSet, InputMenuOpensTheSevenTopicsOnTheRight) {
    const auto links = Links(ReadHtmlResource(QStringLiteral("InputCol")));
    const std::vector<std::pair<QString, QString>> expected = {
        {"InputOverview.htm", "RightWin"},
        {"InputPossibleYield.htm", "RightWin"},
        {"InputPossiblePrice.htm", "RightWin"},
        {"InputCropInsurance.htm", "RightWin"},
        {"InputIndividualBaseCoverage.htm", "RightWin"},
        {"InputCost.htm", "RightWin"},
        {"InputCashRent.htm", "RightWin"}};
    // Comparing the whole vector pins count and order as well as targets. All seven topics open in
    // RightWin, so the menu stays in the left frame.
    EXPECT_EQ(links, expected);
    const QString menu = ReadHtmlResource(QStringLiteral("InputCol"));
    // Each caption is searched with the closing and opening angle brackets around it, so it must
    // be the entire text of an element, not part of a longer one.
    for (const char* caption : {">Overview<", ">Yields<", ">Prices<", ">Crop Insurance<",
                                ">Individual Base Coverage<", ">Costs<", ">Land Rental<"})
        EXPECT_TRUE(menu.contains(QString::fromLatin1(caption))) << caption;
}

TEST(HelpPageSet, GuideContentsLinkIntoTheGuideAndOpenTheOtherSetsWhole) {
    const auto links = Links(ReadHtmlResource(QStringLiteral("UserGuideCol")));
    const std::vector<std::pair<QString, QString>> expected = {{"UserGuide.htm#top", "RightWin"},
                                                               {"UserGuide.htm#p100", "RightWin"},
                                                               {"UserGuide.htm#p200", "RightWin"},
                                                               {"UserGuide.htm#p300", "RightWin"},
                                                               {"UserGuide.htm#p400", "RightWin"},
                                                               {"UserGuide.htm#p500", "RightWin"},
                                                               {"UserGuide.htm#p600", "RightWin"},
                                                               {"HelpInput.htm", "_blank"},
                                                               {"About1.htm", "_blank"}};
    // The seven guide anchors open beside the contents in RightWin. The Input set and the About
    // page open with "_blank", in a window of their own, rather than inside the guide's right
    // frame.
    EXPECT_EQ(links, expected);
}

TEST(HelpPageSet, GuideHoldsEveryAnchorAndEveryInPageLinkLands) {
    const QString guide = ReadHtmlResource(QStringLiteral("UserGuide"));
    // The anchor pattern is case-sensitive and needs name, double-quoted, as the first attribute
    // after "<a ".
    static const QRegularExpression name(QStringLiteral("<a name=\"([^\"]+)\""));
    QSet<QString> anchors;
    for (auto it = name.globalMatch(guide); it.hasNext();)
        anchors.insert(it.next().captured(1));
    QStringList required{"top", "p300", "p400", "p500", "p600"};
    // Sections step by 10 up to part + 40, adding p100, p110 … p140 and p200 … p240. With the five
    // fixed names, that makes fifteen required anchors.
    for (int part : {100, 200})
        for (int section = part; section <= part + 40; section += 10)
            required << QStringLiteral("p%1").arg(section);
    for (const QString& anchor : required)
        EXPECT_TRUE(anchors.contains(anchor)) << anchor.toStdString();
    // Only in-page links starting with '#' are checked here, by dropping the '#'. Links to other
    // files are covered by the reference check below.
    for (const auto& [href, target] : Links(guide))
        if (href.startsWith('#'))
            EXPECT_TRUE(anchors.contains(href.mid(1))) << href.toStdString();
}

// Every page and picture a page refers to is built in, so no page shows a broken link or
// picture.
TEST(HelpPageSet, EveryReferenceOfEveryPageIsBuiltIn) {
    static const QRegularExpression reference(
        QStringLiteral("\\b(?:href|src)=\"([^\"#:]+)(?:#[^\"]*)?\""));
    for (const QString& file : ResourceFileNames()) {
        // Only pages are read and scanned. Pictures and the style sheet are checked only as
        // targets.
        if (!file.endsWith(QLatin1String(".htm")))
            continue;
        const QString html = ReadHtmlResource(file);
        for (auto it = reference.globalMatch(html); it.hasNext();) {
            const QString target = it.next().captured(1);
            EXPECT_FALSE(ResourceFile(target).isEmpty())
                << file.toStdString() << " refers to " << target.toStdString();
        }
    }
}

TEST(FrameSetReading, LinkTargetsSurviveThePageBrowser) {
    struct Case {
        const char* tag;
        const char* href;
        const char* target;
    };
    for (const Case& c :
         {Case{"<a href=\"InputCost.htm\" target=\"RightWin\">", "InputCost.htm", "RightWin"},
          Case{"<A TARGET='_blank' HREF='About1.htm' title=\"x\">", "About1.htm", "_blank"},
          Case{"<a href=\"UserGuide.htm#p200\" target=RightWin>", "UserGuide.htm#p200", "RightWin"},
          Case{"<a href=\"#p100\">", "#p100", ""},
          Case{"<a href=\"mailto:info@example.org\">", "mailto:info@example.org", ""}}) {
        SCOPED_TRACE(c.tag);
        // MarkLinkTargets rewrites the tag so that its href alone carries the target. The href is
        // then read back out, and SplitMarkedLink must recover both the original address and the
        // target. The cases cover upper case, single quotes, reversed attribute order, an unquoted
        // target, no target (giving ""), and an address with a scheme.
        const QString marked = MarkLinkTargets(QString::fromLatin1(c.tag) + "x</a>");
        // Either quote style is accepted, because the rewritten tag's quoting is not fixed here.
        static const QRegularExpression href(QStringLiteral("href=(\"[^\"]*\"|'[^']*')"),
                                             QRegularExpression::CaseInsensitiveOption);
        QString value = href.match(marked).captured(1);
        // Strips the quote character at each end of the captured value.
        value = value.mid(1, value.size() - 2);
        const LinkRequest link = SplitMarkedLink(QUrl(value));
        EXPECT_EQ(link.address.toString(), c.href);
        EXPECT_EQ(link.target, c.target);
    }
}

} // namespace
} // namespace tillwise
