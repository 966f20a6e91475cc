#pragma once
// The program's main window: the command panel on the left, the title bar, the input area (row
// labels, the field header bar and the scroll box that holds the field columns) and the status
// bar. The window only lays out and wires controls; commands whose windows are not built yet say
// so through the dialog seam.

#include "app/core/Dialogs.h"
#include "app/core/FarmState.h"
#include "app/core/ProgramPaths.h"
#include "app/core/RiskData.h"
#include "engine/Clock.h"
#include "engine/Random.h"
#include "fields/CropFrame.h"
#include "fields/Crops.h"

#include <cstdint>
#include <memory>
#include <optional>

#include <QMainWindow>
#include <QString>

#include <array>
#include <functional>

class QAbstractButton;
class QButtonGroup;
class QFrame;
class QGroupBox;
class QHeaderView;
class QLabel;
class QMenu;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QStandardItemModel;
class QTimer;
class QToolButton;

namespace tillwise {

class TChartForm;
class TScenarioForm;
class TAppSettings;
class TColumnKeyPreview;
class TdmRisk;
class TMaltBarleyForm;
class THTTPForm;
class TWelcomeForm;
class TRunContext;
class TReferenceTables;
class TScenarioBar;
class TStatusBar;
struct RunInputs;
struct RunResults;

class TMainForm final : public QMainWindow {
    Q_OBJECT
public:
    // The window's rows and fields are the columns' own.
    static constexpr int kRowCount = kFrameRows;
    static constexpr int kFieldCount = kMaxFields;
    static constexpr int kRowPitch = tillwise::kRowPitch;
    static constexpr int kSectionWidth = 110;
    static constexpr int kColumnHeight = 803;

    // The program's paths name the files beside it (the user guide).
    TMainForm(IDialogs& dialogs, ProgramPaths paths, QWidget* parent = nullptr);
    ~TMainForm() override;

    // The start-up caption: the version line, 28 blanks and the ownership notice.
    static QString StartupCaption();
    // The caption of row label k (1..38).
    static QString RowLabelCaption(int row);
    static bool IsHelpRow(int row);
    // The help topic a help label opens; empty for other rows.
    static QString HelpTopic(int row);

    // Controls, for the field columns, the scenario tools and the tests.
    QGroupBox* IterationGroup() const { return radioGroupIteration_; }
    QRadioButton* IterationButton(int index) const { return iterationButtons_.at(index); }
    int Iterations() const;
    // The command panel's buttons from top to bottom.
    std::array<QPushButton*, 5> CommandButtons() const;
    QPushButton* OpenButton() const { return bitBtnOpen_; }
    QPushButton* SaveButton() const { return bitBtnSave_; }
    // The arrow beside Open that lists the files used last.
    QToolButton* RecentFilesButton() const { return recentFilesButton_; }
    QMenu* RecentFilesMenu() const { return recentFilesMenu_; }
    TScenarioBar* ScenarioBar() const { return scenarioBar_; }
    QWidget* TitleBar() const { return panelTitle_; }
    std::array<QLabel*, 3> TitleLabels() const;
    QLabel* FileNamePanel() const { return panelFileName_; }
    QWidget* RowLabelPanel() const { return panelRowLabels_; }
    QLabel* RowLabel(int row) const { return rowLabels_.at(row - 1); }
    QLabel* HelpMarker(int row) const { return helpMarkers_.at(row - 1); }
    QHeaderView* HeaderControl() const { return headerControl1_; }
    QScrollArea* ScrollBox() const { return scrollBox_; }
    // The widget inside the scroll box that parents the field columns.
    QWidget* ColumnArea() const { return columnArea_; }
    QFrame* FrameLine() const { return frameLine_; }
    QMenu* PopupMenu() const { return popupMenu1_; }
    TStatusBar* StatusBar() const { return statusBar1_; }
    QTimer* ScrollTimer() const { return timerScrollBox_; }

    // How a document is handed to the system's viewer; tests record it instead.
    using DocumentOpener = std::function<void(const QString& path)>;
    void SetDocumentOpener(DocumentOpener opener) { openDocument_ = std::move(opener); }

    // Header section texts; the field columns name their sections.
    void SetSectionText(int index, const QString& text);
    QString SectionText(int index) const;

    // The data module, the field columns (created at the first showing) and the run context.
    TdmRisk& Data() const { return *dm_; }
    TCrops& Crops() const { return *crops_; }
    TRunContext& RunContext() const { return *runContext_; }
    // The farm's soil type and risk area (indexes, -1 for none), as if picked in the scenario
    // bar's selectors; the crop and land use lists of the columns follow the risk area.
    void SetLocation(int soilTypeIndex, int riskAreaIndex);
    int RiskAreaIndex() const { return farm_.riskAreaIndex[0]; }
    // The descriptions, soil type, risk area, location and legacy values saved beside the store.
    const FarmValues& Farm() const { return farm_; }
    // The current scenario, 1..8.
    int CurrentScenario() const;
    // The scenario file in use: the one last opened or saved, at start the program's own path
    // with extension ".crs".
    const TRiskData& ScenarioFile() const { return riskData_; }
    TAppSettings& Settings() const { return *settings_; }

    // Opens a scenario file as the Open command does after its dialog (the command line, a file
    // dropped on the window, the recent files). False when the file was refused; the user has
    // been told and everything on screen stays as it was.
    bool OpenFile(const QString& fileName);
    // Saves into the file as the Save command does after its dialog; false when it failed.
    bool SaveFile(const QString& fileName);
    // The malt barley prices dialog, created when first needed; a column opens it for its record.
    TMaltBarleyForm& MaltBarleyForm();
    // The help viewer, with the program's title and its help and about pages, and the welcome
    // screen with the window's caption; both made when first needed, then kept hidden.
    THTTPForm& HelpViewer();
    TWelcomeForm& WelcomeScreen();
    // Runs reseed from the clock; a fixed seed makes every following run reproducible.
    void SetRunSeed(std::optional<std::uint64_t> seed) { runSeed_ = seed; }

    // Runs the current scenario (the run button, an iteration choice, the popup's item).
    void BitBtn1Click();
    // Shows a finished report; unset, the print preview. Tests record the pages instead.
    std::function<void(class TReportPrinter&)> ReportPresenter;
    // The scenario comparison window, created when first needed.
    TChartForm& ComparisonWindow();
    // The current scenario analysis window, created when first needed.
    TScenarioForm& AnalysisWindow();

    // Re-align the header bar and the row labels with the scroll box's position.
    void SyncHeader();
    void SyncRowLabels();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildCommandPanel();
    QWidget* buildTitleBar();
    QWidget* buildInputArea();
    void buildRowLabels();
    void buildPopupMenu();
    void layOutTitle();
    void layOutColumnArea();
    void showPopup(QWidget* source, const QPoint& pos);

    void createColumns();
    void RunCurrentScenario();
    void ShowRunResults(const RunInputs& inputs, const RunResults& results);
    void ActiveRowChanged(int oldRow, int newRow);
    void BitBtnScenario2Click();
    void BitBtnPrintClick();
    void BitBtnWelcomeClick();
    void ShowWelcomeScreen();
    void AboutClick();
    void BitBtnHelpClick();
    void BitBtnOpenClick();
    void BitBtnSaveClick();
    std::optional<bool> SaveWithDialog();
    // The plan as a save would write it: the store with the columns' records in it, and the
    // farm values. Taken without changing the store; nothing when typed text is refused.
    struct PlanSnapshot {
        std::vector<std::uint8_t> store;
        FarmValues farm;
        bool operator==(const PlanSnapshot&) const = default;
    };
    std::optional<PlanSnapshot> PlanAsSaved();
    void RememberPlanAsSaved();
    // Before another file replaces the plan on screen: a plan changed since it was opened, saved
    // or started is offered for saving (Yes / No / Cancel); false keeps the plan on screen.
    bool MayReplacePlan();
    void ShowFileName();
    void RememberFile();
    void FillRecentFilesMenu();
    void EnableColumns(bool enabled);
    void ShowDescriptionElsewhere(int scenario);
    void HeaderControl1SectionClick(int index);
    void HelpLabelClick(int row);
    void PopupMenu1Popup();
    void LoadReferenceTables();

    IDialogs& dialogs_;
    ProgramPaths paths_;
    SteadyClock clock_;
    TRandom random_;
    std::optional<std::uint64_t> runSeed_;
    FarmValues farm_;
    std::optional<PlanSnapshot> savedPlan_;
    TRiskData riskData_;
    std::unique_ptr<TAppSettings> settings_;
    // While a file is read, the risk area whose crop list gives the units of old files' fields.
    std::optional<int> unitRiskAreaIndex_;
    // The reference tables in use (imported or built in); outlives the data module, whose rate
    // table may still be read from it on a helper thread.
    std::unique_ptr<TReferenceTables> referenceTables_;
    std::unique_ptr<TdmRisk> dm_;
    std::unique_ptr<TRunContext> runContext_;
    std::unique_ptr<TCrops> crops_;
    std::unique_ptr<TChartForm> chartForm_;
    std::unique_ptr<TScenarioForm> scenarioForm_;
    TColumnKeyPreview* keyPreview_ = nullptr;
    TMaltBarleyForm* maltBarleyForm_ = nullptr;
    THTTPForm* httpForm_ = nullptr;
    TWelcomeForm* welcomeForm_ = nullptr;
    DocumentOpener openDocument_;
    bool shownOnce_ = false;
    int rowLabelPanelWidth_ = 0;

    QGroupBox* radioGroupIteration_ = nullptr;
    QButtonGroup* iterationGroup_ = nullptr;
    std::array<QRadioButton*, 3> iterationButtons_{};
    QPushButton* bitBtnRun_ = nullptr;
    QPushButton* bitBtnScenario2_ = nullptr;
    QPushButton* bitBtnPrint_ = nullptr;
    QPushButton* bitBtnWelcome_ = nullptr;
    QPushButton* bitBtnHelp_ = nullptr;
    QPushButton* bitBtnOpen_ = nullptr;
    QPushButton* bitBtnSave_ = nullptr;
    QToolButton* recentFilesButton_ = nullptr;
    QMenu* recentFilesMenu_ = nullptr;
    TScenarioBar* scenarioBar_ = nullptr;
    QWidget* panelTitle_ = nullptr;
    QLabel* labelTitleLeft_ = nullptr;
    QLabel* labelTitleCenter_ = nullptr;
    QLabel* labelTitleRight_ = nullptr;
    QLabel* panelFileName_ = nullptr;
    QWidget* rowLabelClip_ = nullptr;
    QWidget* panelRowLabels_ = nullptr;
    std::array<QLabel*, kRowCount> rowLabels_{};
    std::array<QLabel*, kRowCount> helpMarkers_{};
    QWidget* headerClip_ = nullptr;
    QStandardItemModel* headerModel_ = nullptr;
    QHeaderView* headerControl1_ = nullptr;
    QScrollArea* scrollBox_ = nullptr;
    QWidget* columnArea_ = nullptr;
    QFrame* frameLine_ = nullptr;
    QMenu* popupMenu1_ = nullptr;
    std::array<QAction*, 8> copyFromItems_{};
    TStatusBar* statusBar1_ = nullptr;
    QTimer* timerScrollBox_ = nullptr;
};

} // namespace tillwise
