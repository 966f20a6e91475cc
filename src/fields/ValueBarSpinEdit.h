#pragma once
// A spin input for whole numbers that shows its value as a bar behind the number, shaded from
// one colour at the lower bound to another at the upper bound.
//
// The bounds hold for the arrows and for the value the input settles on, not for every
// keystroke: a number typed beyond them stays as typed until the input loses focus, and is then
// brought to the nearer bound. So a typed 150 becomes 100 rather than being refused at its
// third digit.

#include <QColor>
#include <QSpinBox>

namespace tillwise {

class TValueBarSpinEdit : public QSpinBox {
public:
    explicit TValueBarSpinEdit(QWidget* parent = nullptr);

    void SetBounds(int minimum, int maximum);
    int Minimum() const { return minimum_; }
    int Maximum() const { return maximum_; }
    // The value brought into the bounds (what the input settles on).
    int BoundedValue() const;
    // Reads the typed text and brings the value into the bounds.
    void Settle();
    void SetBarColours(const QColor& low, const QColor& high);

protected:
    void stepBy(int steps) override;
    StepEnabled stepEnabled() const override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    int minimum_ = 0;
    int maximum_ = 100;
    QColor low_{0, 255, 255};
    QColor high_{0, 255, 0};
};

} // namespace tillwise
