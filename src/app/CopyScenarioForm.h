#pragma once
// TCopyScenarioForm: the blank-scenario prompt. "Scenario n is a blank scenario"; the user may
// copy another scenario into it (Yes) or leave it blank (No).

#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;

namespace tillwise {

class TCopyScenarioForm final : public QDialog {
    Q_OBJECT
public:
    explicit TCopyScenarioForm(QWidget* parent = nullptr);

    static constexpr int kWidth = 275;
    static constexpr int kHeight = 148;

    // Sets the bold line for the blank scenario and presets the choice.
    void Prepare(int blankScenario, int preset);
    // The prompt interrupts a scenario switch: it stands in the middle of the screen.
    void CentreOnScreen();
    // The scenario chosen, 1..8.
    int ChosenScenario() const;

    QLabel* Label1() const { return label1_; }
    QComboBox* ComboBox1() const { return comboBox1_; }
    QPushButton* YesButton() const { return yes_; }
    QPushButton* NoButton() const { return no_; }

private:
    QLabel* label1_;
    QComboBox* comboBox1_;
    QPushButton* yes_;
    QPushButton* no_;
};

} // namespace tillwise
