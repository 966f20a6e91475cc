/*
 * Builds the blank-scenario prompt: a bold line naming the blank scenario, a combo box of
 * scenarios 1 to 8, and Yes and No buttons that accept or reject the dialog. Prepare fills the
 * bold line, presets the choice and fixes the size from the size hint of the filled texts, so it
 * belongs before the dialog shows. ChosenScenario reads the combo's index back as a scenario
 * number.
 */
#include "app/CopyScenarioForm.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace tillwise {

TCopyScenarioForm::TCopyScenarioForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("CopyScenarioForm"));
    setWindowTitle(QStringLiteral("Warning: Blank Scenario"));
    setWindowFlag(Qt::WindowStaysOnTopHint);

    auto* layout = new QVBoxLayout(this);
    label1_ = new QLabel;
    label1_->setObjectName(QStringLiteral("Label1"));
    label1_->setAlignment(Qt::AlignCenter);
    QFont bold = label1_->font();
    bold.setBold(true);
    label1_->setFont(bold);
    layout->addWidget(label1_);

    auto* question = new QHBoxLayout;
    question->addStretch(1);
    question->addWidget(new QLabel(QStringLiteral("Do you want to copy from Scenario ")));
    comboBox1_ = new QComboBox;
    comboBox1_->setObjectName(QStringLiteral("ComboBox1"));
    comboBox1_->setAccessibleName(QStringLiteral("Scenario to copy from"));
    // Item index i holds scenario i + 1, the mapping that Prepare and ChosenScenario rely on.
    for (int s = 1; s <= 8; ++s)
        comboBox1_->addItem(QString::number(s));
    question->addWidget(comboBox1_);
    question->addWidget(new QLabel(QStringLiteral("?")));
    question->addStretch(1);
    layout->addLayout(question);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    yes_ = new QPushButton(QStringLiteral("&Yes"));
    // Yes is the default button, so Enter accepts the copy.
    yes_->setDefault(true);
    no_ = new QPushButton(QStringLiteral("&No"));
    buttons->addWidget(yes_);
    buttons->addWidget(no_);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    connect(yes_, &QPushButton::clicked, this, &QDialog::accept);
    connect(no_, &QPushButton::clicked, this, &QDialog::reject);
}

void TCopyScenarioForm::Prepare(int blankScenario, int preset) {
    label1_->setText(QStringLiteral("Scenario %1 is a blank scenario").arg(blankScenario));
    // A preset of 3 selects item index 2, which shows "3".
    comboBox1_->setCurrentIndex(preset - 1);
    // A fixed size of 275 x 148, or more where the texts need it (a larger font, a small screen
    // at a high display scale), so no text is ever cut.
    setFixedSize(QSize(kWidth, kHeight).expandedTo(sizeHint()));
}

void TCopyScenarioForm::CentreOnScreen() {
    // The offset uses the dialog's current size, as fixed by Prepare; with no screen the dialog
    // stays where it is.
    if (const QScreen* s = screen())
        move(s->availableGeometry().center() - rect().center());
}

int TCopyScenarioForm::ChosenScenario() const {
    return comboBox1_->currentIndex() + 1;
}

} // namespace tillwise
