// The welcome screen: its texts, its two links, "Start" and the check box the main window keeps.

#include "help/WelcomeForm.h"
#include "testsupport/ScriptedDialogs.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace tillwise {
namespace {

class WelcomeFormTest : public ::testing::Test {
protected:
    // Members are built in declaration order, so the scripted dialogs and the counter exist before
    // the form that is handed them. The callback counts guide openings, so each link's effect can
    // be seen without real windows.
    WelcomeFormTest() : form(dialogs, [this] { ++guidesOpened; }) {
        // The form can be shown and clicked without appearing on screen.
        form.setAttribute(Qt::WA_DontShowOnScreen);
    }
    ScriptedDialogs dialogs;
    int guidesOpened = 0;
    TWelcomeForm form;
};

TEST_F(WelcomeFormTest, HasNoCloseBoxAndItsFixedTexts) {
    // With no close box, Start is the only way out.
    EXPECT_FALSE(form.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_EQ(form.StartButton()->text(), "&Start");
    EXPECT_EQ(form.DontShowCheckBox()->text(), "Don't show this screen again");
    EXPECT_EQ(TWelcomeForm::VersionNote(),
              "Tillwise$ version 5.20 2020 Plenvar Crop Insurance\r\nPremiums & Payouts");
    const QStringList lines = TWelcomeForm::IntroductionLines();
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[1], "measure and manage risk. For more information, ");
    EXPECT_EQ(lines[2], "follow the links below. To go directly to ");
    EXPECT_EQ(lines[3], "Tillwise$, click the Start button.");
    EXPECT_EQ(form.UserGuideLink()->text(), "The User Guide");
    EXPECT_EQ(form.ContactLink()->text(), "Contact Us");
}

TEST_F(WelcomeFormTest, LinksOpenTheGuideAndTheContactLine) {
    form.show();
    QTest::mouseClick(form.UserGuideLink(), Qt::LeftButton);
    EXPECT_EQ(guidesOpened, 1);
    // The guide link goes only through the callback and raises no dialog.
    EXPECT_TRUE(dialogs.requests.empty());
    QTest::mouseClick(form.ContactLink(), Qt::LeftButton);
    ASSERT_EQ(dialogs.requests.size(), 1u);
    EXPECT_EQ(dialogs.requests[0].title, "Contact Information!");
    // rfind with position 0 is a starts-with test, so only the opening words of the contact text
    // are pinned.
    EXPECT_EQ(dialogs.requests[0].text.rfind(
                  "For information about the most recent version of Tillwise$, contact ", 0),
              0u);
    EXPECT_EQ(guidesOpened, 1);
}

TEST_F(WelcomeFormTest, LinksTurnBlueAndBoldUnderTheMouse) {
    QLabel* link = form.ContactLink();
    EXPECT_EQ(link->palette().color(QPalette::WindowText), QColor(0, 0, 0x80));
    EXPECT_TRUE(link->font().underline());
    QEvent enter(QEvent::Enter);
    // Enter and Leave are sent straight to the label, so the hover styling is checked without
    // moving a mouse. At rest the link is dark blue (0, 0, 0x80) and underlined. Under the mouse
    // it is blue, bold and still underlined, with a pointing hand. Leaving restores the rest look.
    QCoreApplication::sendEvent(link, &enter);
    EXPECT_EQ(link->palette().color(QPalette::WindowText), QColor(Qt::blue));
    EXPECT_TRUE(link->font().bold());
    EXPECT_TRUE(link->font().underline());
    EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(link, &leave);
    EXPECT_FALSE(link->font().bold());
    EXPECT_EQ(link->palette().color(QPalette::WindowText), QColor(0, 0, 0x80));
}

TEST_F(WelcomeFormTest, StartClosesWithYesAndKeepsTheCheckBox) {
    form.show();
    // The box is ticked before Start, because DontShowAgain must still read it after the form
    // closes.
    QTest::mouseClick(form.DontShowCheckBox(), Qt::LeftButton);
    form.StartButton()->click();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_TRUE(form.DontShowAgain());
    // SetDontShowAgain writes back to the check box, so the main window can restore its kept
    // setting.
    form.SetDontShowAgain(false);
    EXPECT_FALSE(form.DontShowCheckBox()->isChecked());
}

} // namespace
} // namespace tillwise
