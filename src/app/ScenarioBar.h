#pragma once
// TScenarioBar: the bar along the top of the input area. It picks which of the eight scenarios
// the field columns show (offering to copy into a blank one), holds each scenario's description,
// and the farm's land location, soil type and risk area. The data rules are the core's
// (Scenarios, FarmLocation); the bar wires its controls to them and tells the window through its
// callbacks what the field columns must do.

#include "app/core/FarmState.h"

#include <QWidget>

#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;

namespace tillwise {

class IDialogs;
class TdmRisk;
class TEditBinding;

class TScenarioBar final : public QWidget {
    Q_OBJECT
public:
    // The window's side of the bar's changes.
    struct WindowSide {
        // Writes the columns back into the store; false when typed text was refused.
        std::function<bool()> save;
        // Shows scenario n in the columns.
        std::function<void(int scenario)> load;
        // Enables or disables the field columns.
        std::function<void(bool enabled)> enable;
        // The crop and land use lists follow the farm's risk area.
        std::function<void()> riskAreaChanged;
        // Scenario n became current (the analysis window follows).
        std::function<void(int scenario)> scenarioSwitched;
        // A scenario's description was stored (the analysis and comparison windows show it).
        std::function<void(int scenario, const std::string& description)> descriptionStored;
        // Scenario n now holds another plan (copied into or cleared): its last run's results
        // no longer describe it.
        std::function<void(int scenario)> scenarioReplaced;
    };

    TScenarioBar(TdmRisk& dm, FarmValues& farm, IDialogs& dialogs, QWidget* parent = nullptr);
    ~TScenarioBar() override;

    void SetWindowSide(WindowSide window) { window_ = std::move(window); }

    // The current scenario, 1..8.
    int CurrentScenario() const;

    // Everything a scenario file brought in, shown: scenario 1 becomes current without the
    // scenario switch; the location edits show the file's location (and derive from it once)
    // or stay empty for a file without one; the selectors show the file's soil type and risk
    // area; the description edit shows scenario 1's description. The columns are not loaded.
    void ShowOpenedFarm(bool fileHasLocation);
    // Sets the farm's soil type and risk area as if picked in the two selectors (-1 for none).
    void SetSoilAndRiskArea(int soilTypeIndex, int riskAreaIndex);
    // The popup's commands on the current scenario.
    void CopyFrom(int scenario);
    void ClearCurrentScenario();

    QComboBox* ComboBoxScenario() const { return comboBoxScenario_; }
    QLineEdit* EditScenarioDescription() const { return editScenarioDescription_; }
    // Township, range and meridian.
    QLineEdit* DBEdit1() const { return dbEdit1_; }
    QLineEdit* DBEdit2() const { return dbEdit2_; }
    QLineEdit* DBEdit3() const { return dbEdit3_; }
    QComboBox* ComboBoxSoilType() const { return comboBoxSoilType_; }
    QComboBox* ComboBoxRiskArea() const { return comboBoxRiskArea_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ComboBoxScenarioChange();
    void EditScenarioDescriptionChange();
    void LocationChange();
    void RiskAreaChange();
    void SoilTypeChange();
    void ShowDescription();
    void ScenarioReplaced(int scenario);
    void SetSoilTypeEnabled(bool enabled);
    void LoadColumns();
    QLineEdit* makeLocationEdit(const char* name, const char* field, const char* spokenName);

    TdmRisk& dm_;
    FarmValues& farm_;
    IDialogs& dialogs_;
    WindowSide window_;
    int shownScenario_ = 1;
    // Set while code changes a control, so its change handler does not run.
    bool quiet_ = false;

    QComboBox* comboBoxScenario_ = nullptr;
    QLineEdit* editScenarioDescription_ = nullptr;
    QLineEdit* dbEdit1_ = nullptr;
    QLineEdit* dbEdit2_ = nullptr;
    QLineEdit* dbEdit3_ = nullptr;
    QComboBox* comboBoxSoilType_ = nullptr;
    QLabel* label2_ = nullptr;
    QComboBox* comboBoxRiskArea_ = nullptr;
    std::vector<TEditBinding*> bindings_;
};

} // namespace tillwise
