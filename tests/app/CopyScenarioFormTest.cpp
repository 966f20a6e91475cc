// The blank-scenario prompt itself: its caption and texts, the preset choice, Yes with the scenario
// chosen and No, and a size that never cuts its texts.

#include "app/CopyScenarioForm.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace tillwise {
namespace {

// Prepare(5, 4) names scenario 5 as the blank one and presets the choice to 4, so ChosenScenario
// reads 4 before any click.
TEST(CopyScenarioForm, AsksAboutTheBlankScenarioWithTheChoicePreset) {
    TCopyScenarioForm form;
    form.Prepare(5, 4);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Warning: Blank Scenario"));
    EXPECT_TRUE(form.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(form.Label1()->text(), QStringLiteral("Scenario 5 is a blank scenario"));
    EXPECT_TRUE(form.Label1()->font().bold());
    QStringList texts;
    // Besides Label1, the form's labels are the two halves of the question around the combo box,
    // in the order findChildren returns them.
    for (const QLabel* label : form.findChildren<QLabel*>())
        if (label != form.Label1())
            texts << label->text();
    EXPECT_EQ(texts, (QStringList{"Do you want to copy from Scenario ", "?"}));
    QComboBox* choice = form.ComboBox1();
    ASSERT_EQ(choice->count(), 8);
    for (int s = 1; s <= 8; ++s)
        EXPECT_EQ(choice->itemText(s - 1), QString::number(s));
    EXPECT_EQ(choice->currentText(), QStringLiteral("4"));
    EXPECT_EQ(form.ChosenScenario(), 4);
}

TEST(CopyScenarioForm, YesTakesTheScenarioChosenAndNoLeavesItBlank) {
    struct Case {
        int choose; // 0: keep the preset
        bool yes;
        int chosen;
        QDialog::DialogCode result;
    };
    // With Prepare(2, 1), keeping the preset and clicking Yes gives scenario 1; No still reports
    // the scenario picked (6) but a Rejected result, so callers must check the result.
    const Case cases[] = {{0, true, 1, QDialog::Accepted},
                          {6, true, 6, QDialog::Accepted},
                          {6, false, 6, QDialog::Rejected}};
    for (const Case& c : cases) {
        // The trace reads choose * 10 + yes; for example, 61 is "pick 6, Yes".
        SCOPED_TRACE(c.choose * 10 + c.yes);
        TCopyScenarioForm form;
        form.Prepare(2, 1);
        // open() shows the dialog without a blocking loop, so the click below runs and hides it.
        form.open();
        if (c.choose)
            form.ComboBox1()->setCurrentIndex(c.choose - 1);
        QTest::mouseClick(c.yes ? form.YesButton() : form.NoButton(), Qt::LeftButton);
        EXPECT_FALSE(form.isVisible());
        EXPECT_EQ(form.result(), c.result);
        EXPECT_EQ(form.ChosenScenario(), c.chosen);
    }
}

// At least 275 x 148, and never so small that a text is cut, even when asked to shrink.
TEST(CopyScenarioForm, KeepsItsSizeAndEveryTextWhole) {
    TCopyScenarioForm form;
    form.Prepare(8, 7);
    form.show();
    // Asks for 120 x 60, below kWidth x kHeight; processEvents lets the resize and layout settle
    // before the sizes are read.
    form.resize(120, 60);
    QCoreApplication::processEvents();
    EXPECT_GE(form.width(), TCopyScenarioForm::kWidth);
    EXPECT_GE(form.height(), TCopyScenarioForm::kHeight);
    // A label narrower than its size hint would cut its text.
    for (const QLabel* label : form.findChildren<QLabel*>())
        EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString();
    for (const QWidget* w :
         {static_cast<QWidget*>(form.ComboBox1()), static_cast<QWidget*>(form.YesButton()),
          static_cast<QWidget*>(form.NoButton())})
        EXPECT_GE(w->width(), w->minimumSizeHint().width()) << w->objectName().toStdString();
}

} // namespace
} // namespace tillwise
