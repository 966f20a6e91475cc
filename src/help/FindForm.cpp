/*
 * Builds the find dialog's widgets in a grid and turns its buttons into requests. Find Next emits
 * FindRequested with the text, the case choice and whether Down is checked, and Cancel rejects the
 * dialog. The dialog keeps no search state; whoever receives FindRequested does the searching.
 */
#include "help/FindForm.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace tillwise {

TFindForm::TFindForm(QWidget* parent)
    : QDialog(parent), text_(new QLineEdit),
      matchCase_(new QCheckBox(QStringLiteral("Match &case"))),
      up_(new QRadioButton(QStringLiteral("&Up"))),
      down_(new QRadioButton(QStringLiteral("&Down"))),
      findNext_(new QPushButton(QStringLiteral("&Find Next"))) {
    setWindowTitle(QStringLiteral("Find"));
    setObjectName(QStringLiteral("FindDialog"));
    text_->setAccessibleName(QStringLiteral("Find what"));
    // Down is checked first, so a new dialog searches forward.
    down_->setChecked(true);
    // Accessible names without the accelerator marks.
    for (QAbstractButton* button :
         std::initializer_list<QAbstractButton*>{matchCase_, up_, down_, findNext_})
        button->setAccessibleName(button->text().remove(QLatin1Char('&')));
    auto* direction = new QGroupBox(QStringLiteral("Direction"));
    auto* directionLayout = new QHBoxLayout(direction);
    directionLayout->addWidget(up_);
    directionLayout->addWidget(down_);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    cancel->setAccessibleName(cancel->text());
    // As the default button, Find Next is pressed by Enter in the text. It starts disabled because
    // the text starts empty, and the textChanged handler keeps the two matched.
    findNext_->setDefault(true);
    findNext_->setEnabled(false);

    auto* grid = new QGridLayout(this);
    auto* label = new QLabel(QStringLiteral("Fi&nd what:"));
    // The buddy lets the label's Alt+N shortcut put the focus in the text.
    label->setBuddy(text_);
    grid->addWidget(label, 0, 0);
    grid->addWidget(text_, 0, 1);
    grid->addWidget(findNext_, 0, 2);
    grid->addWidget(matchCase_, 1, 0, 1, 1, Qt::AlignBottom);
    grid->addWidget(direction, 1, 1);
    grid->addWidget(cancel, 1, 2, Qt::AlignTop);

    connect(text_, &QLineEdit::textChanged, this,
            [this](const QString& text) { findNext_->setEnabled(!text.isEmpty()); });
    connect(findNext_, &QPushButton::clicked, this, [this] {
        // Up and Down share the group box and are auto-exclusive, so an unchecked Down means
        // upward.
        emit FindRequested(text_->text(), matchCase_->isChecked(), down_->isChecked());
    });
    // Rejecting only hides the dialog, so it can be shown again with its text and choices kept.
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

} // namespace tillwise
