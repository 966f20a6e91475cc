#include "app/MainForm.h"

#include "analysis/ChartForm.h"
#include "analysis/InputSummaryReport.h"
#include "analysis/ScenarioForm.h"
#include "analysis/WindowPlacement.h"
#include "app/AppSettings.h"
#include "app/Logo.h"
#include "app/RunPlan.h"
#include "app/ScenarioBar.h"
#include "app/StatusBar.h"
#include "app/core/InstalledTables.h"
#include "data/DataPacket.h"
#include "data/DmRisk.h"
#include "data/NumberFormat.h"
#include "data/RiskTables.h"
#include "data/refdata/EmbeddedTables.h"
#include "engine/RunContext.h"
#include "fields/CropFrame.h"
#include "fields/Crops.h"
#include "fields/MaltBarleyForm.h"
#include "help/HTTPForm.h"
#include "help/WelcomeForm.h"
#include "report/ReportPrinter.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>
#include <functional>

namespace tillwise {

namespace {

constexpr int kClientWidth = 892;
constexpr int kClientHeight = 636;
constexpr int kCommandPanelWidth = 97;
constexpr int kMinRowLabelPanelWidth = 200;
constexpr int kRowLabelPanelHeight = 900;
constexpr int kRowLabelPanelTop = 4;
constexpr int kHeaderHeight = 21;
constexpr int kTitleBarHeight = 34;
constexpr int kScrollResyncMs = 10;
// The columns stand a little below the top of their area, so each input sits level with its
// row label (labels start 4 pixels down the label panel and centre their text).
constexpr int kColumnTop = 6;

const QColor kNavy(0x00, 0x00, 0x80);
const QColor kTeal(0x00, 0x80, 0x80);
// Text of the field columns while the farm's location disables them.
const QColor kDisabledColumnText(0x5a, 0x5a, 0x5a);

// Button captions: "\r" breaks the line.
constexpr const char* kRunCaption = "Run\rSimulation";
constexpr const char* kScenarioCaption = "Scenario\rAnalysis";
constexpr const char* kPrintCaption = "Input Data\rPreview";
constexpr const char* kWelcomeCaption = "Welcome\rScreen";
constexpr const char* kHelpCaption = "User Guide";

struct HelpRow {
    int row;
    const char* topic;
};
constexpr std::array<HelpRow, 7> kHelpRows = {{{3, "InputOverview"},
                                               {6, "InputPossibleYield"},
                                               {9, "InputPossiblePrice"},
                                               {12, "InputCropInsurance"},
                                               {15, "InputIndividualBaseCoverage"},
                                               {16, "InputCost"},
                                               {31, "InputCashRent"}}};

// The named faces first, then their metric-compatible free faces, so widths stay as designed.
QFont PixelFont(const QString& family, int pixels, bool bold = false) {
    QFont font;
    font.setFamilies({family, family == QStringLiteral("Times New Roman")
                                  ? QStringLiteral("Liberation Serif")
                                  : QStringLiteral("Liberation Sans")});
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

QString ShownCaption(const char* caption) {
    return QString::fromLatin1(caption).replace(QLatin1Char('\r'), QLatin1Char('\n'));
}

QString SpokenCaption(const char* caption) {
    return QString::fromLatin1(caption).replace(QLatin1Char('\r'), QLatin1Char(' '));
}

// The header section pictures: a field in use (a green square), one to add (a green plus), one
// just removed (a grey plus) and the field with the focus (a blue square).
QIcon SectionPicture(int image) {
    static const std::array<QIcon, 4> pictures = [] {
        auto paint = [](const QColor& colour, bool plus) {
            QPixmap pixmap(24, 24);
            pixmap.fill(Qt::transparent);
            QPainter painter(&pixmap);
            painter.setRenderHint(QPainter::Antialiasing);
            if (plus) {
                painter.setPen(QPen(colour, 5, Qt::SolidLine, Qt::RoundCap));
                painter.drawLine(12, 4, 12, 20);
                painter.drawLine(4, 12, 20, 12);
            } else {
                painter.setPen(QPen(colour.darker(140), 2));
                painter.setBrush(colour);
                painter.drawRoundedRect(QRectF(4, 4, 16, 16), 3, 3);
            }
            return QIcon(pixmap);
        };
        return std::array<QIcon, 4>{
            paint(QColor(0x3c, 0x9a, 0x3c), false), paint(QColor(0x3c, 0x9a, 0x3c), true),
            paint(QColor(0x90, 0x90, 0x90), true), paint(QColor(0x20, 0x60, 0xd0), false)};
    }();
    switch (image) {
    case kImageUsed:
        return pictures[0];
    case kImageUnused:
        return pictures[1];
    case kImageRemoved:
        return pictures[2];
    case kImageFocused:
        return pictures[3];
    default:
        return {};
    }
}

// Runs the work of one event; whatever it throws shows the standard "Error" box and abandons
// the action, so no input and no run can end the program.
void AtEventBoundary(IDialogs& dialogs, const std::function<void()>& action) {
    try {
        action();
    } catch (const std::exception& e) {
        dialogs.Message(MessageKind::Error, "Error", e.what());
    } catch (...) {
        dialogs.Message(MessageKind::Error, "Error", "An unexpected error abandoned the action.");
    }
}

// The wait cursor for the length of a scope, also when the scope ends by an exception.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

} // namespace

TMainForm::TMainForm(IDialogs& dialogs, ProgramPaths paths, QWidget* parent)
    : QMainWindow(parent), dialogs_(dialogs), paths_(std::move(paths)),
      openDocument_(
          [](const QString& path) { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); }) {
    setObjectName(QStringLiteral("MainForm"));
    setFont(PixelFont(QStringLiteral("MS Sans Serif"), 11));
    setWindowTitle(StartupCaption());
    setAcceptDrops(true);
    riskData_.FileName = paths_.DefaultScenarioFile();
    settings_ = std::make_unique<TAppSettings>(paths_);
    // The data module with the reference tables in use; its crop and land use lists follow the
    // farm's risk area (or, while a file is read, the risk area the file names).
    LoadReferenceTables();
    // The insurance rate table is read on a helper thread while the window is built; a premium
    // asked for before it is ready waits for it.
    dm_->LoadRatesInBackground();
    dm_->SetRiskAreaIndexSource(
        [this] { return unitRiskAreaIndex_.value_or(farm_.riskAreaIndex[0]); });
    // The label panel is as wide as its longest label needs (plus the room of the help marker),
    // so no label is clipped whatever font the system resolves.
    int longest = 0;
    for (int row = 1; row <= kRowCount; ++row)
        longest = std::max(longest, fontMetrics().horizontalAdvance(RowLabelCaption(row)));
    rowLabelPanelWidth_ = std::max(kMinRowLabelPanelWidth, longest + 16);

    auto* central = new QWidget(this);
    auto* outer = new QVBoxLayout(central);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* body = new QHBoxLayout;
    body->setSpacing(0);
    body->addWidget(buildCommandPanel());
    auto* right = new QVBoxLayout;
    right->setSpacing(0);
    right->addWidget(buildTitleBar());
    scenarioBar_ = new TScenarioBar(*dm_, farm_, dialogs_);
    right->addWidget(scenarioBar_);
    right->addWidget(buildInputArea(), 1);
    body->addLayout(right, 1);
    outer->addLayout(body, 1);
    statusBar1_ = new TStatusBar(central);
    outer->addWidget(statusBar1_);
    setCentralWidget(central);

    buildPopupMenu();
    timerScrollBox_ = new QTimer(this);
    timerScrollBox_->setObjectName(QStringLiteral("TimerScrollBox"));
    timerScrollBox_->setSingleShot(true);
    timerScrollBox_->setInterval(kScrollResyncMs);
    connect(timerScrollBox_, &QTimer::timeout, this, [this] {
        SyncHeader();
        SyncRowLabels();
    });

    resize(kClientWidth, kClientHeight);
    PlaceOnScreen(*this);

    // One run context over the data module's tables that reports progress to the status bar.
    runContext_ = std::make_unique<TRunContext>(*dm_, clock_, random_, statusBar1_);
    crops_ = std::make_unique<TCrops>(*dm_, dialogs_);
    crops_->LocationChosen = [this] {
        return farm_.soilTypeIndex[0] >= 0 && farm_.riskAreaIndex[0] >= 0;
    };
    crops_->SoilTypeIndex = [this] { return farm_.soilTypeIndex[0]; };
    crops_->FarmTRW = [this] { return farm_.TRW; };
    // Until the columns exist at the first showing, a scenario change has nothing to move.
    scenarioBar_->SetWindowSide(
        {.save = [this] { return crops_->Count() == 0 || crops_->SaveDataSet(); },
         .load =
             [this](int scenario) {
                 if (crops_->Count() > 0)
                     crops_->LoadDataSet(scenario);
             },
         .enable = [this](bool enabled) { EnableColumns(enabled); },
         .riskAreaChanged = [this] { crops_->RiskAreaChanged(); },
         .scenarioSwitched =
             [this](int scenario) {
                 if (scenarioForm_)
                     scenarioForm_->SelectScenario(scenario);
             },
         .descriptionStored = [this](int scenario,
                                     const std::string&) { ShowDescriptionElsewhere(scenario); },
         .scenarioReplaced =
             [this](int scenario) {
                 if (chartForm_)
                     chartForm_->ForgetScenario(scenario);
                 ShowDescriptionElsewhere(scenario);
             }});
    crops_->OnMaltBarleyPrices = [this](TCropFrame& column) {
        MaltBarleyForm().ShowModal(column.ClientDataSet1);
    };
    crops_->OnSectionChanged = [this](int index) {
        const TCropFrame& column = *crops_->Crop(index);
        SetSectionText(index, column.SectionText);
        headerModel_->setHeaderData(index, Qt::Horizontal, SectionPicture(column.SectionImageIndex),
                                    Qt::DecorationRole);
    };
    crops_->OnActiveRowChanged = [this](int oldRow, int newRow) {
        ActiveRowChanged(oldRow, newRow);
    };
}

// The imported tables where there are, else the built-in ones. Imported tables that cannot be
// used give way to the built-in ones, and the user hears why once the event loop runs, also of a
// damaged rate table found on the helper thread that reads it.
void TMainForm::LoadReferenceTables() {
    const auto builtIn = [](std::string_view name) { return BuiltInTablePacket(name); };
    const auto tell = [this](const std::string& problem) {
        QMetaObject::invokeMethod(
            this,
            [this, problem] {
                dialogs_.Message(MessageKind::Warning, "Reference tables", problem);
            },
            Qt::QueuedConnection);
    };
    referenceTables_ = std::make_unique<TReferenceTables>(InstalledTablesFolder(), builtIn);
    for (const std::string& problem : referenceTables_->Problems())
        tell(problem);
    referenceTables_->SetProblemHandler(tell);
    try {
        dm_ = std::make_unique<TdmRisk>(referenceTables_->Source());
    } catch (const DataPacketError& e) {
        tell("The imported reference tables cannot be read (" + std::string(e.what()) +
             "); the built-in tables are used instead.");
        referenceTables_ = std::make_unique<TReferenceTables>(std::filesystem::path(), builtIn);
        dm_ = std::make_unique<TdmRisk>(referenceTables_->Source());
    }
    // The run stamp and the about page name the edition of these tables, whatever is imported
    // while the program runs.
    TReferenceTables::NoteInUse(referenceTables_.get());
}

// The columns refer to the field collection and the data module: they go first.
TMainForm::~TMainForm() {
    if (TReferenceTables::InUse() == referenceTables_.get())
        TReferenceTables::NoteInUse(nullptr);
    delete keyPreview_;
    crops_.reset();
}

TMaltBarleyForm& TMainForm::MaltBarleyForm() {
    if (!maltBarleyForm_)
        maltBarleyForm_ = new TMaltBarleyForm(dialogs_, this);
    return *maltBarleyForm_;
}

void TMainForm::SetLocation(int soilTypeIndex, int riskAreaIndex) {
    scenarioBar_->SetSoilAndRiskArea(soilTypeIndex, riskAreaIndex);
}

int TMainForm::CurrentScenario() const {
    return scenarioBar_->CurrentScenario();
}

// Every column, shown or not, so a field opened later cannot take input the location forbids.
// While the location keeps them disabled, the figures stay readable on their coloured inputs:
// the style's pale disabled text would all but vanish on aqua and green.
void TMainForm::EnableColumns(bool enabled) {
    const QPalette& area = columnArea_->palette();
    for (int i = 0; i < crops_->Count(); ++i) {
        TCropFrame* column = crops_->Crop(i);
        QPalette p = column->palette();
        for (const QPalette::ColorRole role :
             {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
            p.setColor(QPalette::Disabled, role,
                       enabled ? area.color(QPalette::Disabled, role) : kDisabledColumnText);
        column->setPalette(p);
        column->setEnabled(enabled);
    }
}

// The 32 columns under their header sections, scenario 1 loaded with at least its first two
// fields open, and the keys previewed for the columns.
void TMainForm::createColumns() {
    while (crops_->Count() < kFieldCount) {
        TCropFrame* column = crops_->AddCrop(columnArea_);
        column->move(column->x(), kColumnTop);
    }
    layOutColumnArea();
    crops_->LoadDataSet(CurrentScenario());
    crops_->OpenAtLeast(2);
    keyPreview_ = new TColumnKeyPreview(*crops_);
    qApp->installEventFilter(keyPreview_);
    RememberPlanAsSaved();
}

// The active row's label is drawn bold; the header and labels follow the scroll box.
void TMainForm::ActiveRowChanged(int oldRow, int newRow) {
    auto setBold = [this](int row, bool bold) {
        if (row < 1 || row > kRowCount)
            return;
        QFont f = rowLabels_[row - 1]->font();
        f.setBold(bold);
        rowLabels_[row - 1]->setFont(f);
    };
    setBold(oldRow, false);
    setBold(newRow, true);
    timerScrollBox_->start();
}

QString TMainForm::StartupCaption() {
    return QStringLiteral("Tillwise$ (Version 5.20 - March 12, 2020)") +
           QString(28, QLatin1Char(' ')) + QStringLiteral("\u00a9 The Tillwise$ developers");
}

QString TMainForm::RowLabelCaption(int row) {
    return QString::fromStdString(FrameRowLabel(row));
}

bool TMainForm::IsHelpRow(int row) {
    return !HelpTopic(row).isEmpty();
}

int TMainForm::Iterations() const {
    static constexpr std::array<int, 3> kIterations = {1000, 5000, 10000};
    const int checked = iterationGroup_->checkedId();
    return checked >= 0 ? kIterations.at(checked) : kIterations.back();
}

std::array<QPushButton*, 5> TMainForm::CommandButtons() const {
    return {bitBtnRun_, bitBtnScenario2_, bitBtnPrint_, bitBtnWelcome_, bitBtnHelp_};
}

std::array<QLabel*, 3> TMainForm::TitleLabels() const {
    return {labelTitleLeft_, labelTitleCenter_, labelTitleRight_};
}

QWidget* TMainForm::buildCommandPanel() {
    auto* panel = new QFrame;
    panel->setObjectName(QStringLiteral("PanelCommands"));
    panel->setFixedWidth(kCommandPanelWidth);
    panel->setFrameShape(QFrame::StyledPanel);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(4, 6, 4, 6);
    layout->setSpacing(6);
    layout->addWidget(new TLogo(TLogo::Kind::Field), 0, Qt::AlignHCenter);

    radioGroupIteration_ = new QGroupBox(QStringLiteral("Iterations"));
    radioGroupIteration_->setObjectName(QStringLiteral("RadioGroupIteration"));
    radioGroupIteration_->setToolTip(QStringLiteral("Set the number of simulation iteration"));
    auto* radios = new QVBoxLayout(radioGroupIteration_);
    radios->setContentsMargins(6, 4, 4, 4);
    radios->setSpacing(2);
    iterationGroup_ = new QButtonGroup(this);
    const std::array<const char*, 3> counts = {"1000", "5000", "10000"};
    for (int i = 0; i < 3; ++i) {
        auto* radio = new QRadioButton(QString::fromLatin1(counts[i]));
        radio->setAccessibleName(QString::fromLatin1(counts[i]) + QStringLiteral(" iterations"));
        iterationGroup_->addButton(radio, i);
        radios->addWidget(radio);
        iterationButtons_[i] = radio;
    }
    iterationButtons_[2]->setChecked(true);
    // A click on an iteration choice runs the scenario with that many iterations.
    connect(iterationGroup_, &QButtonGroup::idClicked, this, [this](int) { BitBtn1Click(); });
    layout->addWidget(radioGroupIteration_);

    auto makeButton = [&](const char* name, const char* caption, const char* hint,
                          void (TMainForm::*handler)()) {
        auto* button = new QPushButton(ShownCaption(caption));
        button->setObjectName(QString::fromLatin1(name));
        button->setToolTip(QString::fromLatin1(hint));
        button->setAccessibleName(SpokenCaption(caption));
        // Two-line captions need two text lines and a margin at every display scale.
        button->setMinimumHeight(2 * button->fontMetrics().height() + 12);
        button->setFocusPolicy(Qt::ClickFocus);
        button->installEventFilter(this);
        connect(button, &QPushButton::clicked, this, handler);
        layout->addWidget(button);
        return button;
    };
    bitBtnRun_ = makeButton("BitBtnRun", kRunCaption, "Simulate the current scenario",
                            &TMainForm::BitBtn1Click);
    bitBtnScenario2_ =
        makeButton("BitBtnScenario2", kScenarioCaption, "Go to Scenarios Comparison Form",
                   &TMainForm::BitBtnScenario2Click);
    bitBtnPrint_ =
        makeButton("BitBtnPrint", kPrintCaption, "Print Input Summary Report for current scenario",
                   &TMainForm::BitBtnPrintClick);
    bitBtnWelcome_ = makeButton("BitBtnWelcome", kWelcomeCaption, "Show Welcome Sscreen.",
                                &TMainForm::BitBtnWelcomeClick);
    bitBtnHelp_ = makeButton("BitBtnHelp", kHelpCaption, "Help for the Tillwise$",
                             &TMainForm::BitBtnHelpClick);
    layout->addStretch(1);
    layout->addWidget(new TLogo(TLogo::Kind::Margin), 0, Qt::AlignHCenter);
    return panel;
}

QWidget* TMainForm::buildTitleBar() {
    panelTitle_ = new QWidget;
    panelTitle_->setObjectName(QStringLiteral("PanelTitle"));
    panelTitle_->setFixedHeight(kTitleBarHeight);
    panelTitle_->installEventFilter(this);

    labelTitleLeft_ = new QLabel(QStringLiteral("Tillwise$"), panelTitle_);
    labelTitleLeft_->setObjectName(QStringLiteral("LabelTitleLeft"));
    labelTitleLeft_->setFont(PixelFont(QStringLiteral("Times New Roman"), 20, true));
    labelTitleLeft_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    labelTitleCenter_ = new QLabel(QStringLiteral(" - Crop Planning Under Risk"), panelTitle_);
    labelTitleCenter_->setObjectName(QStringLiteral("LabelTitleCenter"));
    labelTitleCenter_->setFont(PixelFont(QStringLiteral("Arial"), 11));
    labelTitleRight_ = new QLabel(QStringLiteral("2020"), panelTitle_);
    labelTitleRight_->setObjectName(QStringLiteral("LabelTitleRight"));
    labelTitleRight_->setFont(PixelFont(QStringLiteral("Times New Roman"), 19, true));
    for (QLabel* label : TitleLabels()) {
        QPalette pal = label->palette();
        pal.setColor(QPalette::WindowText, label == labelTitleCenter_ ? kTeal : kNavy);
        label->setPalette(pal);
    }

    auto makeButton = [&](const char* name, const char* caption, const char* hint,
                          void (TMainForm::*handler)()) {
        auto* button = new QPushButton(QString::fromLatin1(caption), panelTitle_);
        button->setObjectName(QString::fromLatin1(name));
        button->setToolTip(QString::fromLatin1(hint));
        button->setAccessibleName(QString::fromLatin1(caption));
        button->setFocusPolicy(Qt::ClickFocus);
        button->installEventFilter(this);
        connect(button, &QPushButton::clicked, this, handler);
        return button;
    };
    bitBtnOpen_ = makeButton("BitBtnOpen", "Open", "Open input data from a file.",
                             &TMainForm::BitBtnOpenClick);
    bitBtnSave_ = makeButton("BitBtnSave", "Save", "Save the input data to a file.",
                             &TMainForm::BitBtnSaveClick);
    recentFilesButton_ = new QToolButton(panelTitle_);
    recentFilesButton_->setObjectName(QStringLiteral("RecentFiles"));
    recentFilesButton_->setArrowType(Qt::DownArrow);
    recentFilesButton_->setToolTip(QStringLiteral("Open a file used recently."));
    recentFilesButton_->setAccessibleName(QStringLiteral("Recent files"));
    recentFilesButton_->setFocusPolicy(Qt::ClickFocus);
    recentFilesButton_->setPopupMode(QToolButton::InstantPopup);
    // The arrow itself says that a list drops down; the style's extra indicator would repeat it.
    recentFilesButton_->setStyleSheet(
        QStringLiteral("QToolButton::menu-indicator { image: none; }"));
    recentFilesMenu_ = new QMenu(recentFilesButton_);
    recentFilesMenu_->setObjectName(QStringLiteral("RecentFilesMenu"));
    recentFilesButton_->setMenu(recentFilesMenu_);
    connect(recentFilesMenu_, &QMenu::aboutToShow, this, &TMainForm::FillRecentFilesMenu);
    return panelTitle_;
}

// The three title labels sit centred: the left one, right-aligned, takes half of what the other
// two and its own text leave, plus its text's room. Open and Save stand at the right end.
void TMainForm::layOutTitle() {
    const int w = panelTitle_->width();
    const int h = panelTitle_->height();
    const int leftWidth = (w - 295) / 2 + 110;
    labelTitleLeft_->setGeometry(0, 0, std::max(0, leftWidth), h);
    const int centerWidth = labelTitleCenter_->sizeHint().width();
    labelTitleCenter_->setGeometry(leftWidth, 0, centerWidth, h);
    labelTitleRight_->setGeometry(leftWidth + centerWidth + 4, 0,
                                  labelTitleRight_->sizeHint().width(), h);
    const QSize button(std::max(60, bitBtnOpen_->sizeHint().width()), h - 8);
    const int arrow = std::max(16, button.height() / 2);
    bitBtnSave_->setGeometry(w - button.width() - 6, 4, button.width(), button.height());
    recentFilesButton_->setGeometry(bitBtnSave_->x() - 4 - arrow, 4, arrow, button.height());
    bitBtnOpen_->setGeometry(recentFilesButton_->x() - button.width(), 4, button.width(),
                             button.height());
}

QWidget* TMainForm::buildInputArea() {
    auto* area = new QWidget;
    area->setObjectName(QStringLiteral("InputArea"));
    auto* grid = new QGridLayout(area);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);

    panelFileName_ = new QLabel;
    panelFileName_->setObjectName(QStringLiteral("PanelFileName"));
    panelFileName_->setAccessibleName(QStringLiteral("Scenario file"));
    panelFileName_->setFrameShape(QFrame::Panel);
    panelFileName_->setFrameShadow(QFrame::Sunken);
    panelFileName_->setAlignment(Qt::AlignCenter);
    panelFileName_->setFixedSize(rowLabelPanelWidth_, kHeaderHeight);
    grid->addWidget(panelFileName_, 0, 0);

    // The row labels stand on a tall panel inside a clipping frame, so the vertical scroll of
    // the columns can move them along.
    rowLabelClip_ = new QWidget;
    rowLabelClip_->setFixedWidth(rowLabelPanelWidth_);
    rowLabelClip_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(rowLabelClip_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { showPopup(rowLabelClip_, pos); });
    panelRowLabels_ = new QWidget(rowLabelClip_);
    panelRowLabels_->setObjectName(QStringLiteral("PanelRowLabels"));
    panelRowLabels_->setAccessibleName(QStringLiteral("Row labels"));
    panelRowLabels_->setGeometry(0, kRowLabelPanelTop, rowLabelPanelWidth_, kRowLabelPanelHeight);
    buildRowLabels();
    grid->addWidget(rowLabelClip_, 1, 0);

    headerClip_ = new QWidget;
    headerClip_->setFixedHeight(kHeaderHeight);
    headerModel_ = new QStandardItemModel(0, kFieldCount, this);
    headerControl1_ = new QHeaderView(Qt::Horizontal, headerClip_);
    headerControl1_->setObjectName(QStringLiteral("HeaderControl1"));
    headerControl1_->setAccessibleName(QStringLiteral("Field headers"));
    headerControl1_->setToolTip(QStringLiteral("Click to add or delete fields."));
    headerControl1_->setModel(headerModel_);
    headerControl1_->setSectionsClickable(true);
    headerControl1_->setHighlightSections(false);
    headerControl1_->setSectionResizeMode(QHeaderView::Interactive);
    headerControl1_->setMinimumSectionSize(50);
    headerControl1_->setDefaultSectionSize(kSectionWidth);
    headerControl1_->setDefaultAlignment(Qt::AlignCenter);
    headerControl1_->setStretchLastSection(false);
    // Until the field columns load a scenario, the sections read as they do at start: two open
    // fields and the others offered for adding.
    for (int i = 0; i < kFieldCount; ++i)
        SetSectionText(i, i < 2 ? QStringLiteral("Field # %1").arg(i + 1)
                                : QStringLiteral("Add field #%1").arg(i + 1));
    connect(headerControl1_, &QHeaderView::sectionClicked, this,
            &TMainForm::HeaderControl1SectionClick);
    connect(headerControl1_, &QHeaderView::sectionResized, this, [this] {
        const int scroll = scrollBox_->horizontalScrollBar()->value();
        layOutColumnArea();
        scrollBox_->horizontalScrollBar()->setValue(scroll);
    });
    grid->addWidget(headerClip_, 0, 1);

    scrollBox_ = new QScrollArea;
    scrollBox_->setObjectName(QStringLiteral("ScrollBox"));
    scrollBox_->setAccessibleName(QStringLiteral("Field columns"));
    scrollBox_->setFrameShape(QFrame::NoFrame);
    scrollBox_->setWidgetResizable(false);
    // The field columns are parented to this area, side by side under their header sections.
    columnArea_ = new QWidget;
    columnArea_->setObjectName(QStringLiteral("ColumnArea"));
    frameLine_ = new QFrame(columnArea_);
    frameLine_->setObjectName(QStringLiteral("FrameLine"));
    frameLine_->setFrameShape(QFrame::VLine);
    frameLine_->setFrameShadow(QFrame::Sunken);
    scrollBox_->setWidget(columnArea_);
    scrollBox_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(scrollBox_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { showPopup(scrollBox_, pos); });
    connect(scrollBox_->horizontalScrollBar(), &QScrollBar::valueChanged, this,
            &TMainForm::SyncHeader);
    connect(scrollBox_->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &TMainForm::SyncRowLabels);
    layOutColumnArea();
    grid->addWidget(scrollBox_, 1, 1);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(1, 1);
    return area;
}

void TMainForm::buildRowLabels() {
    const int width = rowLabelPanelWidth_;
    QFont markerFont = font();
    markerFont.setPointSize(12);
    for (int row = 1; row <= kRowCount; ++row) {
        auto* label = new QLabel(RowLabelCaption(row), panelRowLabels_);
        label->setObjectName(QStringLiteral("RowLabel%1").arg(row));
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label->setGeometry(0, kRowPitch * row - 17, width - 10, kRowPitch - 4);
        label->setProperty("tag", row);
        rowLabels_[row - 1] = label;
        if (!IsHelpRow(row))
            continue;
        label->setCursor(Qt::PointingHandCursor);
        label->installEventFilter(this);
        auto* marker = new QLabel(QStringLiteral("*"), panelRowLabels_);
        marker->setFont(markerFont);
        QPalette pal = marker->palette();
        pal.setColor(QPalette::WindowText, Qt::red);
        marker->setPalette(pal);
        marker->setGeometry(width - 8, kRowPitch * row - 17, 8, kRowPitch);
        marker->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        helpMarkers_[row - 1] = marker;
    }
}

// The header bar is as long as its sections; the area that holds the columns is as wide as
// the sections plus the frame line and as high as a column.
void TMainForm::layOutColumnArea() {
    const int length = headerControl1_->length();
    headerControl1_->resize(length + 2, kHeaderHeight);
    frameLine_->setGeometry(length, kColumnTop, 2, kColumnHeight);
    columnArea_->resize(length + 2, kColumnTop + kColumnHeight);
    if (crops_)
        for (int i = 0; i < crops_->Count(); ++i)
            crops_->Crop(i)->UpdateSection(headerControl1_->sectionPosition(i),
                                           headerControl1_->sectionSize(i));
    SyncHeader();
}

void TMainForm::SetSectionText(int index, const QString& text) {
    headerModel_->setHeaderData(index, Qt::Horizontal, text);
}

QString TMainForm::SectionText(int index) const {
    return headerModel_->headerData(index, Qt::Horizontal).toString();
}

void TMainForm::SyncHeader() {
    const int left = -scrollBox_->horizontalScrollBar()->value();
    if (headerControl1_->x() != left)
        headerControl1_->move(left, 0);
}

void TMainForm::SyncRowLabels() {
    const int top = kRowLabelPanelTop - scrollBox_->verticalScrollBar()->value();
    if (panelRowLabels_->y() != top)
        panelRowLabels_->move(0, top);
}

void TMainForm::buildPopupMenu() {
    popupMenu1_ = new QMenu(this);
    popupMenu1_->setObjectName(QStringLiteral("PopupMenu1"));
    popupMenu1_->addAction(QStringLiteral("Run Simulation"), this, &TMainForm::BitBtn1Click);
    popupMenu1_->addAction(QStringLiteral("Clear Current Scenario"), this,
                           [this] { scenarioBar_->ClearCurrentScenario(); });
    QMenu* copyFrom = popupMenu1_->addMenu(QStringLiteral("Copy From"));
    for (int s = 1; s <= 8; ++s)
        copyFromItems_[s - 1] = copyFrom->addAction(QStringLiteral("Scenario #%1").arg(s), this,
                                                    [this, s] { scenarioBar_->CopyFrom(s); });
    popupMenu1_->addSeparator();
    popupMenu1_->addAction(QStringLiteral("Add a New Field"), this,
                           [this] { HeaderControl1SectionClick(-1); });
    popupMenu1_->addSeparator();
    popupMenu1_->addAction(QStringLiteral("Scenario Analysis"), this,
                           &TMainForm::BitBtnScenario2Click);
    popupMenu1_->addSeparator();
    popupMenu1_->addAction(QStringLiteral("Print Input Data"), this, &TMainForm::BitBtnPrintClick);
    popupMenu1_->addSeparator();
    popupMenu1_->addAction(QStringLiteral("About Tillwise$"), this, &TMainForm::AboutClick);
    connect(popupMenu1_, &QMenu::aboutToShow, this, &TMainForm::PopupMenu1Popup);
}

// Copying the current scenario onto itself is offered nowhere.
void TMainForm::PopupMenu1Popup() {
    for (int s = 1; s <= 8; ++s)
        copyFromItems_[s - 1]->setEnabled(s != CurrentScenario());
}

void TMainForm::showPopup(QWidget* source, const QPoint& pos) {
    popupMenu1_->popup(source->mapToGlobal(pos));
}

void TMainForm::BitBtn1Click() {
    AtEventBoundary(dialogs_, [this] { RunCurrentScenario(); });
}

// Gathers the columns in use, runs the current scenario through the run context, and shows
// the refusal or puts the results into the columns and the status bar.
void TMainForm::RunCurrentScenario() {
    if (!crops_ || crops_->Count() == 0)
        return;
    const std::vector<TCropFrame*> columns = ColumnsInRun(*crops_);
    RunInputs inputs;
    inputs.fields = RunFieldsOf(columns);
    inputs.scenario = CurrentScenario();
    inputs.riskArea = RiskAreaIndex() >= 0 ? RiskAreaIndex() + 1 : 0;
    inputs.iterations = Iterations();
    // The seed the program would reseed from, kept so a printout can name its run.
    inputs.seed = runSeed_ ? *runSeed_ : clock_.TickCount();
    inputs.targets = ComparisonWindow().Targets();
    RunOutcome outcome;
    {
        const WaitCursor wait;
        outcome = runContext_->Run(inputs);
    }
    if (outcome.Refused()) {
        dialogs_.Message(MessageKind::Warning, "Warning",
                         RefusalText(*outcome.refusal, columns).toStdString());
        return;
    }
    WriteFieldResults(columns, outcome.results.fields);
    const QString note = CorrelationAdjustmentNote(outcome.results.correlationAdjustment);
    if (!note.isEmpty())
        statusBar1_->SetPanelText(
            TStatusBar::kProgressPanel,
            (QString::fromStdString(outcome.results.time) + QStringLiteral("   ") + note)
                .toStdString());
    statusBar1_->SetPanelText(
        TStatusBar::kCounterPanel,
        NextRunCount(statusBar1_->PanelText(TStatusBar::kCounterPanel)).toStdString());
    ShowRunResults(inputs, outcome.results);
}

// The one place where a run's results leave the main window: the scenario comparison window
// takes its grid column and charts, the analysis window shows the scenario.
void TMainForm::ShowRunResults(const RunInputs& inputs, const RunResults& results) {
    ComparisonWindow().ShowRun(inputs.scenario, results,
                               TRunStamp{inputs.iterations, inputs.seed.value_or(0)});
    QStringList labels;
    if (crops_)
        for (TCropFrame* column : ColumnsInRun(*crops_))
            labels << column->SectionText + QLatin1Char(' ') +
                          QString::fromStdString(column->getCropName());
    AnalysisWindow().SetFieldLabels(inputs.scenario, labels);
    AnalysisWindow().SelectScenario(inputs.scenario);
}

// The analysis and comparison windows show a scenario's description as the main window keeps it.
void TMainForm::ShowDescriptionElsewhere(int scenario) {
    const QString text = QString::fromStdString(farm_.descriptions.at(std::size_t(scenario - 1)));
    if (chartForm_)
        chartForm_->SetDescription(scenario, text);
    if (scenarioForm_)
        scenarioForm_->SetDescription(scenario, text);
}

TScenarioForm& TMainForm::AnalysisWindow() {
    if (!scenarioForm_) {
        scenarioForm_ = std::make_unique<TScenarioForm>(dialogs_, runContext_->MainEngine(),
                                                        runContext_->Summaries());
        scenarioForm_->RunStampOf = [this](int scenario) {
            return ComparisonWindow().RunStamp(scenario);
        };
        scenarioForm_->OnShowMainForm = [this] {
            show();
            raise();
            activateWindow();
        };
        scenarioForm_->OnShowComparison = [this] { BitBtnScenario2Click(); };
        scenarioForm_->OnHelp = [this] { BitBtnHelpClick(); };
        for (int s = 1; s <= kScenarioCount; ++s)
            scenarioForm_->SetDescription(s, QString::fromStdString(farm_.descriptions[s - 1]));
    }
    return *scenarioForm_;
}

TChartForm& TMainForm::ComparisonWindow() {
    if (!chartForm_) {
        chartForm_ = std::make_unique<TChartForm>(dialogs_, runContext_->MainEngine(),
                                                  runContext_->Summaries());
        chartForm_->OnShowMainForm = [this] {
            show();
            raise();
            activateWindow();
        };
        chartForm_->OnHelp = [this] { BitBtnHelpClick(); };
        chartForm_->SetNetWorth(settings_->NetWorth());
        chartForm_->OnNetWorthChanged = [this](double netWorth) {
            if (!settings_->SetNetWorth(netWorth))
                dialogs_.Message(MessageKind::Warning, "Warning",
                                 "The net worth could not be saved in " +
                                     settings_->FileName().toStdString() + ".");
        };
        chartForm_->OnCleared = [this] {
            if (scenarioForm_)
                scenarioForm_->ComboBoxScenarioChange();
        };
        chartForm_->OnShowAnalysis = [this](int scenario) {
            AnalysisWindow().SelectScenario(scenario);
            AnalysisWindow().show();
            AnalysisWindow().raise();
        };
        for (int s = 1; s <= kScenarioCount; ++s)
            chartForm_->SetDescription(s, QString::fromStdString(farm_.descriptions[s - 1]));
    }
    return *chartForm_;
}

void TMainForm::BitBtnScenario2Click() {
    ComparisonWindow().show();
    ComparisonWindow().raise();
}
// The input summary of the current scenario, from the columns as they are on screen.
void TMainForm::BitBtnPrintClick() {
    AtEventBoundary(dialogs_, [this] {
        if (!crops_)
            createColumns();
        crops_->CommitInputs();
        TInputSummaryLists lists{dm_->cdsCrops, dm_->cdsSFI, dm_->cdsCLevel};
        std::vector<TInputSummaryColumn> columns;
        int position = 0;
        for (TCropFrame* column : ColumnsInRun(*crops_))
            columns.push_back(InputSummaryColumn(column->ClientDataSet1, ++position, lists));
        TInputSummaryHeader header;
        header.scenario = CurrentScenario();
        header.description =
            QString::fromStdString(farm_.descriptions.at(std::size_t(header.scenario - 1)));
        header.township = scenarioBar_->DBEdit1()->text();
        header.range = scenarioBar_->DBEdit2()->text();
        header.meridian = scenarioBar_->DBEdit3()->text();
        const int soilTypeIndex = farm_.soilTypeIndex[0];
        if (soilTypeIndex >= 0)
            header.soilType = QString::fromLatin1(kSoilTypes.at(std::size_t(soilTypeIndex)).data());
        header.today = QString::fromStdString(FormatToday("MMM D, YYYY"));
        header.stamp = ComparisonWindow().RunStamp(CurrentScenario());
        header.referenceEdition = ReferenceDataEdition();
        PreviewReport(
            dialogs_, this, windowTitle(),
            [&](TReportPrinter& printer, std::string*) {
                ComposeInputSummary(printer, header, columns);
                return true;
            },
            ReportPresenter);
    });
}
// The welcome screen on demand.
void TMainForm::BitBtnWelcomeClick() {
    ShowWelcomeScreen();
}

// The check box "Don't show this screen again" shows the settings file's choice and writes it back
// when the screen closes.
void TMainForm::ShowWelcomeScreen() {
    TWelcomeForm& welcome = WelcomeScreen();
    welcome.SetDontShowAgain(settings_->NotShowWelcomeForm());
    dialogs_.ShowModalWindow("Welcome", [&welcome] { welcome.exec(); });
    // Neither beside the program nor in the user's folder: the user hears that the choice is not
    // kept rather than finding the screen back at the next start.
    if (!settings_->SetNotShowWelcomeForm(welcome.DontShowAgain()))
        dialogs_.Message(MessageKind::Warning, "Warning",
                         "The settings file \"" + settings_->FileName().toStdString() +
                             "\" cannot be written, so the choice \"Don't show this screen "
                             "again\" is not kept for the next start.");
}

void TMainForm::AboutClick() {
    AtEventBoundary(dialogs_, [this] { HelpViewer().LoadRes(HelpViewer().ResAbout); });
}

THTTPForm& TMainForm::HelpViewer() {
    if (!httpForm_) {
        httpForm_ = new THTTPForm(dialogs_, this);
        httpForm_->setWindowFlag(Qt::Window);
        httpForm_->Title = QStringLiteral("Tillwise$ (Version 5.20 - March 12, 2020) ");
        httpForm_->ResHelp = QStringLiteral("res:///HelpUserGuide.htm");
        httpForm_->ResAbout = QStringLiteral("res:///About1.htm");
    }
    return *httpForm_;
}

TWelcomeForm& TMainForm::WelcomeScreen() {
    if (!welcomeForm_) {
        welcomeForm_ = new TWelcomeForm(
            dialogs_, [this] { BitBtnHelpClick(); }, this);
        welcomeForm_->setWindowTitle(windowTitle());
    }
    return *welcomeForm_;
}
// The user guide is a document beside the program, opened in the system's viewer.
void TMainForm::BitBtnHelpClick() {
    const std::filesystem::path guide = paths_.UserGuide();
    std::error_code error;
    if (std::filesystem::is_regular_file(guide, error)) {
        openDocument_(QString::fromStdString(guide.string()));
        return;
    }
    dialogs_.Message(MessageKind::Warning, "Warning!",
                     "The User Guide can not be found. For more information, please contact"
                     " the Tillwise$ information centre, telephone 1-800-555-0199.");
}

namespace {

const std::vector<FileFilter> kScenarioFileFilter = {{"Tillwise$ data file", "*.crs"}};

// The name the user chose, with the extension a scenario file has. An extension that is the
// scenario file's in other letters ("PLAN.CRS") is kept: on a system that tells them apart, it
// names another file than "PLAN.crs".
std::filesystem::path WithScenarioExtension(const std::string& chosen) {
    std::filesystem::path file(chosen);
    if (QString::fromStdString(file.extension().string())
            .compare(QStringLiteral(".crs"), Qt::CaseInsensitive) != 0)
        file.replace_extension(".crs");
    return file;
}

} // namespace

void TMainForm::BitBtnOpenClick() {
    const auto chosen =
        dialogs_.OpenFileName("Open", riskData_.FileName.string(), kScenarioFileFilter);
    if (chosen)
        OpenFile(QString::fromStdString(*chosen));
}

// The file is read in full before anything on screen changes, so a refused file leaves the
// scenario, the columns, the farm values and the caption as they were.
bool TMainForm::OpenFile(const QString& fileName) {
    bool mayReplace = false;
    AtEventBoundary(dialogs_, [this, &mayReplace] { mayReplace = MayReplacePlan(); });
    if (!mayReplace)
        return false;
    TRiskData file;
    file.FileName = WithScenarioExtension(fileName.toStdString());
    const TRiskData::CropUnitLookup unitOf = [this](int cropCode, int riskAreaIndex) {
        unitRiskAreaIndex_ = riskAreaIndex;
        dm_->Refilter();
        const std::string unit = dm_->FindCrop(cropCode) ? dm_->cdsCrops.AsString("Unit") : "";
        unitRiskAreaIndex_.reset();
        dm_->Refilter();
        return unit;
    };
    std::optional<OpenedScenarioFile> opened;
    try {
        opened = file.Open(dm_->cdsRisk, farm_, unitOf);
    } catch (const ScenarioFileError& e) {
        unitRiskAreaIndex_.reset();
        dm_->Refilter();
        dialogs_.Message(MessageKind::Error, ScenarioFileError::Title(), e.what());
        return false;
    }
    if (!opened) {
        dialogs_.Message(MessageKind::Error, ScenarioFileError::Title(),
                         "Cannot open file \"" + file.FileName.string() +
                             "\". No such file or directory");
        settings_->RemoveRecentFile(QString::fromStdString(file.FileName.string()));
        return false;
    }
    riskData_.FileName = file.FileName;
    AtEventBoundary(dialogs_, [this, &opened] {
        // Results of the plan on screen before mean nothing for the file's plan.
        if (chartForm_)
            chartForm_->BitBtnClearClick();
        scenarioBar_->ShowOpenedFarm(opened->hasLocation);
        for (int s = 1; s <= kScenarioCount; ++s)
            ShowDescriptionElsewhere(s);
        if (crops_->Count() > 0)
            crops_->LoadDataSet(1);
        RememberPlanAsSaved();
    });
    ShowFileName();
    RememberFile();
    return true;
}

std::optional<TMainForm::PlanSnapshot> TMainForm::PlanAsSaved() {
    struct Taken {}; // undoes the columns' writes once the packet is taken
    std::optional<PlanSnapshot> plan;
    try {
        dm_->cdsRisk.AllOrNothing([this, &plan] {
            if (crops_->Count() == 0 || crops_->SaveDataSet()) {
                // A run's margins are no change of the plan: a user runs, then opens another.
                TTable& store = dm_->cdsRisk;
                for (store.First(); !store.Eof(); store.Next()) {
                    store.Edit();
                    for (const char* result : {"CM", "CMSD", "GM", "GMSD"})
                        store.FieldByName(result).Clear();
                    store.Post();
                }
                plan = PlanSnapshot{WriteDataPacket(store), farm_};
            }
            throw Taken{};
        });
    } catch (const Taken&) {
    }
    return plan;
}

void TMainForm::RememberPlanAsSaved() {
    savedPlan_ = PlanAsSaved();
}

bool TMainForm::MayReplacePlan() {
    const std::optional<PlanSnapshot> now = PlanAsSaved();
    if (!now)
        return false;                       // refused typed text: the user puts it right first
    if (!savedPlan_ || *now == *savedPlan_) // nothing shown yet, or nothing changed
        return true;
    switch (dialogs_.Confirm("Confirm", "Do you want to save the input data?", true)) {
    case Answer::Yes:
        return SaveWithDialog() == true;
    case Answer::No:
        return true;
    case Answer::Cancel:
        break;
    }
    return false;
}

void TMainForm::BitBtnSaveClick() {
    SaveWithDialog();
}

// Nothing when the user cancelled the dialog; otherwise whether the file was written. The dialog
// asks before it replaces the file it was given; a name with another extension becomes a scenario
// file's name, so when a file of that name exists the user is asked here, and No returns to the
// dialog.
std::optional<bool> TMainForm::SaveWithDialog() {
    std::string start = riskData_.FileName.string();
    for (;;) {
        const auto chosen = dialogs_.SaveFileName("Save", start, kScenarioFileFilter);
        if (!chosen)
            return std::nullopt;
        const std::filesystem::path target = WithScenarioExtension(*chosen);
        std::error_code error;
        if (target != std::filesystem::path(*chosen) && std::filesystem::exists(target, error) &&
            dialogs_.Confirm("Confirm Save As",
                             target.filename().string() +
                                 " already exists.\nDo you want to replace it?",
                             false) != Answer::Yes) {
            start = target.string();
            continue;
        }
        return SaveFile(QString::fromStdString(*chosen));
    }
}

// A file that cannot be written is reported; the previous file stays intact, the plan stays on
// screen and the file in use stays the one it was.
bool TMainForm::SaveFile(const QString& fileName) {
    if (crops_->Count() > 0 && !crops_->SaveDataSet())
        return false;
    TRiskData file;
    file.FileName = WithScenarioExtension(fileName.toStdString());
    try {
        file.Save(dm_->cdsRisk, farm_);
    } catch (const ScenarioFileError& e) {
        dialogs_.Message(MessageKind::Error, ScenarioFileError::Title(), e.what());
        return false;
    }
    riskData_.FileName = file.FileName;
    RememberPlanAsSaved();
    ShowFileName();
    RememberFile();
    return true;
}

void TMainForm::ShowFileName() {
    setWindowTitle(QString::fromStdString(riskData_.Caption()));
    panelFileName_->setText(QString::fromStdString(riskData_.FileNamePanelText()));
}

void TMainForm::RememberFile() {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(riskData_.FileName, error);
    settings_->AddRecentFile(
        QString::fromStdString((error ? riskData_.FileName : absolute).string()));
}

void TMainForm::FillRecentFilesMenu() {
    recentFilesMenu_->clear();
    const QStringList files = settings_->RecentFiles();
    if (files.isEmpty())
        recentFilesMenu_->addAction(QStringLiteral("(no files used yet)"))->setEnabled(false);
    for (const QString& file : files)
        recentFilesMenu_->addAction(file, this, [this, file] { OpenFile(file); });
}

// A scenario file dragged over the window can be dropped to open it.
void TMainForm::dragEnterEvent(QDragEnterEvent* event) {
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.size() == 1 && urls.front().isLocalFile() &&
        urls.front().toLocalFile().endsWith(QStringLiteral(".crs"), Qt::CaseInsensitive))
        event->acceptProposedAction();
}

void TMainForm::dropEvent(QDropEvent* event) {
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.size() != 1 || !urls.front().isLocalFile())
        return;
    event->acceptProposedAction();
    OpenFile(urls.front().toLocalFile());
}

// A click on a hidden field's section opens it and the hidden fields to its left; on an open
// one, once confirmed, closes it and the fields to its right. -1 stands for "the first hidden
// field", which "Add a New Field" opens; with every field open it does nothing.
void TMainForm::HeaderControl1SectionClick(int index) {
    AtEventBoundary(dialogs_, [this, index] {
        int section = index;
        if (section < 0)
            for (int i = 0; i < crops_->Count() && section < 0; ++i)
                if (!crops_->Crop(i)->Used())
                    section = i;
        if (section < 0)
            return;
        crops_->SectionClick(section);
        crops_->CountCrops();
    });
}

QString TMainForm::HelpTopic(int row) {
    for (const HelpRow& h : kHelpRows)
        if (h.row == row)
            return QString::fromLatin1(h.topic);
    return {};
}

// The input help with the label's topic on the right, whatever it showed before; a missing
// topic leaves the overview there and shows the error.
void TMainForm::HelpLabelClick(int row) {
    AtEventBoundary(dialogs_, [this, row] {
        HelpViewer().LoadRes(QStringLiteral("res:///HelpInput.htm"));
        HelpViewer().LoadHelp(HelpTopic(row));
    });
}

void TMainForm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (shownOnce_)
        return;
    shownOnce_ = true;
    layOutTitle();
    AtEventBoundary(dialogs_, [this] { createColumns(); });
    if (!settings_->NotShowWelcomeForm())
        ShowWelcomeScreen();
    // Once the program has started, the welcome screen's button resumes work.
    WelcomeScreen().StartButton()->setText(QStringLiteral("Resume"));
}

// Closing offers to save first; Cancel keeps the window open, and a cancelled save still closes.
void TMainForm::closeEvent(QCloseEvent* event) {
    switch (dialogs_.Confirm("Confirm", "Do you want to save the input data?", true)) {
    case Answer::Cancel:
        event->ignore();
        return;
    case Answer::Yes:
        // A cancelled save dialog still closes; a file that could not be written keeps the
        // window open, so the plan is not lost.
        if (SaveWithDialog() == false) {
            event->ignore();
            return;
        }
        break;
    case Answer::No:
        break;
    }
    event->accept();
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == panelTitle_ && event->type() == QEvent::Resize) {
        layOutTitle();
        return false;
    }
    auto* widget = qobject_cast<QWidget*>(watched);
    if (auto* button = qobject_cast<QPushButton*>(watched)) {
        // Buttons take the focus as the mouse passes over them.
        if (event->type() == QEvent::Enter)
            button->setFocus(Qt::MouseFocusReason);
        return false;
    }
    auto* label = qobject_cast<QLabel*>(widget);
    if (!label || !IsHelpRow(label->property("tag").toInt()))
        return false;
    switch (event->type()) {
    case QEvent::Enter:
    case QEvent::Leave: {
        const bool hover = event->type() == QEvent::Enter;
        QFont f = label->font();
        f.setBold(hover);
        label->setFont(f);
        QPalette pal = label->palette();
        pal.setColor(QPalette::WindowText, hover ? Qt::blue : Qt::black);
        label->setPalette(pal);
        return false;
    }
    case QEvent::MouseButtonRelease:
        HelpLabelClick(label->property("tag").toInt());
        return true;
    default:
        return false;
    }
}

} // namespace tillwise
