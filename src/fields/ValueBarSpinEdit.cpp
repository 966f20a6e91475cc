#include "fields/ValueBarSpinEdit.h"

#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QStyleOptionSpinBox>

#include <algorithm>

namespace tillwise {

namespace {
// How far beyond the bounds typing may go before the input is left: four digits and a sign.
constexpr int kTypingReach = 9999;
} // namespace

TValueBarSpinEdit::TValueBarSpinEdit(QWidget* parent) : QSpinBox(parent) {
    setRange(-kTypingReach, kTypingReach);
    setSingleStep(1);
    setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The bar is painted behind the number: the text field itself stays clear.
    QPalette clear = lineEdit()->palette();
    clear.setColor(QPalette::Base, Qt::transparent);
    lineEdit()->setPalette(clear);
    lineEdit()->setAutoFillBackground(false);
    SetBounds(0, 100);
}

void TValueBarSpinEdit::SetBounds(int minimum, int maximum) {
    minimum_ = minimum;
    maximum_ = std::max(minimum, maximum);
    setValue(BoundedValue());
}

int TValueBarSpinEdit::BoundedValue() const {
    return std::clamp(value(), minimum_, maximum_);
}

void TValueBarSpinEdit::Settle() {
    interpretText();
    if (value() != BoundedValue())
        setValue(BoundedValue());
}

void TValueBarSpinEdit::SetBarColours(const QColor& low, const QColor& high) {
    low_ = low;
    high_ = high;
    update();
}

void TValueBarSpinEdit::stepBy(int steps) {
    setValue(std::clamp(BoundedValue() + steps * singleStep(), minimum_, maximum_));
    selectAll();
}

QAbstractSpinBox::StepEnabled TValueBarSpinEdit::stepEnabled() const {
    StepEnabled enabled = StepNone;
    if (isReadOnly())
        return enabled;
    if (BoundedValue() < maximum_)
        enabled |= StepUpEnabled;
    if (BoundedValue() > minimum_)
        enabled |= StepDownEnabled;
    return enabled;
}

void TValueBarSpinEdit::focusOutEvent(QFocusEvent* event) {
    QSpinBox::focusOutEvent(event);
    Settle();
}

void TValueBarSpinEdit::paintEvent(QPaintEvent* event) {
    QSpinBox::paintEvent(event);
    QStyleOptionSpinBox option;
    initStyleOption(&option);
    const QRect field =
        style()->subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxEditField, this);
    const double share =
        maximum_ > minimum_ ? double(BoundedValue() - minimum_) / (maximum_ - minimum_) : 1.0;
    if (share <= 0)
        return;
    QPainter painter(this);
    // The shade runs across the whole field, so a bar's end colour tells its value.
    QLinearGradient shade(field.topLeft(), field.topRight());
    shade.setColorAt(0, low_);
    shade.setColorAt(1, high_);
    QRect bar = field;
    bar.setWidth(qRound(field.width() * share));
    painter.fillRect(bar, shade);
}

} // namespace tillwise
