/*
 * Builds the bar above the field columns: the scenario selector, the description edit, three
 * location edits bound to the single location record, the soil type selector and a hidden risk
 * area selector. Changes reach the main window through the optional window_ callbacks, and each
 * one is skipped when it is unset. The quiet_ flag, raised by Quiet around changes the code makes
 * itself, keeps those changes from re-entering the change handlers. The farm values are shared
 * with the window by reference, so whatever the bar stores is seen there at once.
 */
#include "app/ScenarioBar.h"

#include "app/core/Dialogs.h"
#include "app/core/FarmLocation.h"
#include "app/core/Scenarios.h"
#include "data/DmRisk.h"
#include "data/RiskTables.h"
#include "fields/CropFrame.h"
#include "fields/FieldBinder.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>

#include <algorithm>

namespace tillwise {

namespace {

constexpr int kSoilTypeChoices = 5;
constexpr const char* kLocationNotFound =
    "\rPlease check the land location(TRM) ,\rit is not in Plenvar crop coverage area.";

// Sets a flag for the length of a scope.
class Quiet {
public:
    // The previous value is saved and restored rather than cleared. A Quiet nested inside another
    // therefore leaves the flag raised until the outer one ends.
    explicit Quiet(bool& flag) : flag_(flag), old_(flag) { flag_ = true; }
    ~Quiet() { flag_ = old_; }
    Quiet(const Quiet&) = delete;
    Quiet& operator=(const Quiet&) = delete;

private:
    bool& flag_;
    bool old_;
};

QLabel* BarLabel(const char* name, const char* caption, QWidget* buddy) {
    auto* label = new QLabel(QString::fromLatin1(caption));
    label->setObjectName(QString::fromLatin1(name));
    label->setBuddy(buddy);
    return label;
}

// The selectors are lists to pick from, without typing, and are no tab stops.
QComboBox* Selector(const char* name, const char* hint, const QString& spokenName) {
    auto* box = new QComboBox;
    box->setObjectName(QString::fromLatin1(name));
    box->setEditable(false);
    // The selector takes focus only when clicked. eventFilter relies on this to tell a deliberate
    // wheel turn from scrolling past.
    box->setFocusPolicy(Qt::ClickFocus);
    if (hint)
        box->setToolTip(QString::fromLatin1(hint));
    box->setAccessibleName(spokenName);
    return box;
}

std::string Text(const QLineEdit* edit) {
    return edit->text().trimmed().toStdString();
}

} // namespace

TScenarioBar::TScenarioBar(TdmRisk& dm, FarmValues& farm, IDialogs& dialogs, QWidget* parent)
    : QWidget(parent), dm_(dm), farm_(farm), dialogs_(dialogs) {
    setObjectName(QStringLiteral("ScenarioBar"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 3, 6, 3);
    layout->setSpacing(5);

    comboBoxScenario_ =
        Selector("ComboBoxScenario", "Set the current scenario", QStringLiteral("Scenario #"));
    for (int s = 1; s <= kScenarioCount; ++s)
        comboBoxScenario_->addItem(QString::number(s));
    layout->addWidget(BarLabel("Label4", "Scenario #:", comboBoxScenario_));
    layout->addWidget(comboBoxScenario_);

    editScenarioDescription_ = new QLineEdit;
    editScenarioDescription_->setObjectName(QStringLiteral("EditScenarioDescription"));
    editScenarioDescription_->setToolTip(QStringLiteral("Enter the scenario description here."));
    editScenarioDescription_->setAccessibleName(QStringLiteral("Scenario description"));
    editScenarioDescription_->setMaxLength(kDescriptionLength);
    editScenarioDescription_->setMinimumWidth(80);
    layout->addWidget(editScenarioDescription_, 1);

    // The location edits edit the one record of the location table, whose bounds refuse a
    // value outside township 1..126, range 1..30 and meridian 4..6 when the edit is left.
    if (dm_.cdsLocation.IsEmpty()) {
        // The location edits bind to the current record, so an empty table first gets one blank
        // record to edit.
        dm_.cdsLocation.Append();
        dm_.cdsLocation.Post();
    }
    dbEdit1_ = makeLocationEdit("DBEdit1", "Township", "Township");
    dbEdit2_ = makeLocationEdit("DBEdit2", "Range", "Range");
    dbEdit3_ = makeLocationEdit("DBEdit3", "Meridian", "Meridian");
    layout->addWidget(BarLabel("Label1", "Township:", dbEdit1_));
    layout->addWidget(dbEdit1_);
    layout->addWidget(BarLabel("Label3", "Range:", dbEdit2_));
    layout->addWidget(dbEdit2_);
    layout->addWidget(BarLabel("Label6", "Meridian:", dbEdit3_));
    layout->addWidget(dbEdit3_);

    comboBoxSoilType_ = Selector("ComboBoxSoilType", "Soil Types determine crop cost profiles.",
                                 QStringLiteral("Soil Type"));
    for (int i = 0; i < kSoilTypeChoices; ++i)
        comboBoxSoilType_->addItem(
            QString::fromLatin1(kSoilTypes[i].data(), static_cast<int>(kSoilTypes[i].size())));
    // Index -1 shows no soil type until a location or a file supplies one.
    comboBoxSoilType_->setCurrentIndex(-1);
    comboBoxSoilType_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    layout->addWidget(BarLabel("Label5", "Soil Type:", comboBoxSoilType_));
    layout->addWidget(comboBoxSoilType_);

    // The risk area is never shown: the selector holds the farm's current risk area.
    comboBoxRiskArea_ = Selector("ComboBoxRiskArea",
                                 "Crop Insurance Risk Area are used in crop insurance "
                                 "calculations and crop correlations.",
                                 QStringLiteral("Risk Area"));
    for (int r = 1; r <= kRiskAreaCount; ++r)
        comboBoxRiskArea_->addItem(QString::number(r));
    comboBoxRiskArea_->setMaxVisibleItems(kRiskAreaCount);
    comboBoxRiskArea_->setCurrentIndex(-1);
    label2_ = BarLabel("Label2", "Risk Area:", comboBoxRiskArea_);
    layout->addWidget(label2_);
    layout->addWidget(comboBoxRiskArea_);
    // Although hidden, the selector still holds the current index, which RiskAreaChange and
    // SoilTypeChange read.
    label2_->hide();
    comboBoxRiskArea_->hide();

    for (QWidget* control :
         {static_cast<QWidget*>(comboBoxScenario_), static_cast<QWidget*>(editScenarioDescription_),
          static_cast<QWidget*>(dbEdit1_), static_cast<QWidget*>(dbEdit2_),
          static_cast<QWidget*>(dbEdit3_), static_cast<QWidget*>(comboBoxSoilType_)})
        control->installEventFilter(this);

    connect(comboBoxScenario_, &QComboBox::currentIndexChanged, this,
            &TScenarioBar::ComboBoxScenarioChange);
    connect(editScenarioDescription_, &QLineEdit::textChanged, this,
            &TScenarioBar::EditScenarioDescriptionChange);
    for (QLineEdit* edit : {dbEdit1_, dbEdit2_, dbEdit3_})
        connect(edit, &QLineEdit::textChanged, this, &TScenarioBar::LocationChange);
    // activated fires only on a user pick, not on setCurrentIndex. Code that sets the soil type
    // therefore calls SoilTypeChange itself.
    connect(comboBoxSoilType_, &QComboBox::activated, this, &TScenarioBar::SoilTypeChange);

    // Start: scenario 1, no soil type and no risk area, scenario 1's (empty) description.
    SetFarmSoilAndRiskArea(farm_, -1, -1);
    ShowDescription();
    SetSoilTypeEnabled(true);
}

TScenarioBar::~TScenarioBar() = default;

QLineEdit* TScenarioBar::makeLocationEdit(const char* name, const char* field,
                                          const char* spokenName) {
    auto* edit = new QLineEdit;
    edit->setObjectName(QString::fromLatin1(name));
    edit->setAccessibleName(QString::fromLatin1(spokenName));
    // Digits only; three are enough for the largest township and keep the code a number.
    edit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,3}")), edit));
    edit->setMaxLength(3);
    // The edit is sized for four zeros plus 12 pixels for the frame and padding.
    edit->setFixedWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("0000")) + 12);
    edit->setAlignment(Qt::AlignRight);
    // The binding ties the edit to the named field of the location record. It is kept in bindings_
    // so that ShowOpenedFarm can refresh every edit from the record.
    bindings_.push_back(new TEditBinding(edit, dm_.cdsLocation, field, {}, dialogs_));
    return edit;
}

int TScenarioBar::CurrentScenario() const {
    // Selector indexes 0..7 map to scenarios 1..8.
    return comboBoxScenario_->currentIndex() + 1;
}

// Enter, Up and Down do nothing in the bar: they neither move a choice nor leave the control. A
// wheel turned over a selector the user has not clicked is scrolling past it and picks nothing, so
// no scenario switch or soil type change happens by the way.
bool TScenarioBar::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Wheel) {
        const auto* box = qobject_cast<QComboBox*>(watched);
        if (box && !box->hasFocus()) {
            // Ignoring the event lets it pass to the parent, which scrolls. Returning true keeps
            // the selector from changing.
            event->ignore();
            return true;
        }
    }
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) {
        switch (static_cast<QKeyEvent*>(event)->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Up:
        case Qt::Key_Down:
            event->accept();
            // An accepted ShortcutOverride stops shortcuts from taking these keys, and returning
            // false lets the key arrive as a KeyPress. That KeyPress is then swallowed by
            // returning true.
            return event->type() == QEvent::KeyPress;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TScenarioBar::ComboBoxScenarioChange() {
    // quiet_ is raised when the index is reset below or set in ShowOpenedFarm, and no switch
    // should run then.
    if (quiet_)
        return;
    const int n = CurrentScenario();
    // The columns go back into the scenario they showed; refused typed text keeps that scenario.
    if (window_.save && !window_.save()) {
        const Quiet quiet(quiet_);
        // shownScenario_ is the scenario the columns still show. For example, the user is on 2 and
        // picks 5, the save refuses, and the selector quietly returns to 2.
        comboBoxScenario_->setCurrentIndex(shownScenario_ - 1);
        return;
    }
    shownScenario_ = n;
    if (dm_.ScenarioIsBlank(n)) {
        // The user is offered a source scenario to copy into the blank one. The copy runs only if
        // one is chosen, and only a successful copy reports the scenario as replaced.
        if (const auto from = dialogs_.CopyScenarioPrompt(n, BlankScenarioPreset(n));
            from && RunUserAction(dialogs_, [&] { CopyScenario(dm_, farm_, *from, n); }))
            ScenarioReplaced(n);
    }
    if (window_.scenarioSwitched)
        window_.scenarioSwitched(n);
    ShowDescription();
    // The switch enables soil type and risk area only for scenario 1.
    SetSoilTypeEnabled(n == 1);
    comboBoxRiskArea_->setEnabled(n == 1);
    // The columns load last, after the window has been told of the switch and the description is
    // shown.
    LoadColumns();
}

void TScenarioBar::LoadColumns() {
    if (window_.load)
        window_.load(CurrentScenario());
}

void TScenarioBar::ShowDescription() {
    // The edit shows the stored text, which is then stored again unchanged; a text longer than the
    // edit shows its beginning.
    editScenarioDescription_->setText(
        QString::fromStdString(farm_.descriptions[CurrentScenario() - 1]));
    // Setting the cursor to 0 keeps a long description scrolled to its start.
    editScenarioDescription_->setCursorPosition(0);
}

void TScenarioBar::EditScenarioDescriptionChange() {
    const int scenario = CurrentScenario();
    const std::string& stored =
        StoreDescription(farm_, scenario, editScenarioDescription_->text().toStdString());
    // A character the single-byte code page lacks is kept as "?": the edit shows it so at once,
    // rather than the user finding it changed after a save or in the other windows.
    const QString shown = QString::fromStdString(stored);
    if (shown != editScenarioDescription_->text()) {
        const int cursor = editScenarioDescription_->cursorPosition();
        editScenarioDescription_->setText(shown);
        // The cursor is clamped to the new length, so a stored text shorter than the typed one
        // leaves no invalid position.
        editScenarioDescription_->setCursorPosition(std::min(cursor, int(shown.size())));
    }
    if (window_.descriptionStored)
        window_.descriptionStored(scenario, stored);
}

void TScenarioBar::SetSoilTypeEnabled(bool enabled) {
    comboBoxSoilType_->setEnabled(enabled);
}

void TScenarioBar::LocationChange() {
    if (quiet_)
        return;
    // When EnterLocation yields nothing, the selectors and farm values stay as they were. The
    // window is still told whether soil type is enabled.
    const auto entry = EnterLocation(dm_, Text(dbEdit1_), Text(dbEdit2_), Text(dbEdit3_));
    if (entry) {
        farm_.TRW = entry->TRW;
        {
            const Quiet quiet(quiet_);
            comboBoxSoilType_->setCurrentIndex(-1);
            comboBoxRiskArea_->setCurrentIndex(entry->riskAreaIndex);
            comboBoxSoilType_->setCurrentIndex(entry->soilTypeIndex);
        }
        // A found location marks the derived soil type in aqua. One that is not found leaves the
        // soil type white and disabled and warns the user.
        SetInputColour(comboBoxSoilType_, entry->Found() ? AquaColour() : QColor(Qt::white));
        SetSoilTypeEnabled(entry->Found());
        if (!entry->Found())
            dialogs_.Message(MessageKind::Warning, "Warning", kLocationNotFound);
        // The selectors were set quietly and activated does not fire for code changes, so the farm
        // is updated here explicitly, risk area first.
        RiskAreaChange();
        SoilTypeChange();
    }
    if (window_.enable)
        window_.enable(comboBoxSoilType_->isEnabled());
}

void TScenarioBar::RiskAreaChange() {
    const int riskAreaIndex = comboBoxRiskArea_->currentIndex();
    // Every entry of the farm's risk area array takes the same index.
    farm_.riskAreaIndex.fill(riskAreaIndex);
    if (window_.riskAreaChanged)
        window_.riskAreaChanged();
}

void TScenarioBar::SoilTypeChange() {
    SetFarmSoilAndRiskArea(farm_, comboBoxSoilType_->currentIndex(),
                           comboBoxRiskArea_->currentIndex());
}

void TScenarioBar::SetSoilAndRiskArea(int soilTypeIndex, int riskAreaIndex) {
    {
        const Quiet quiet(quiet_);
        // The risk area is set before the soil type, the same order LocationChange uses.
        comboBoxRiskArea_->setCurrentIndex(riskAreaIndex);
        comboBoxSoilType_->setCurrentIndex(soilTypeIndex);
    }
    RiskAreaChange();
    SoilTypeChange();
}

void TScenarioBar::ShowOpenedFarm(bool fileHasLocation) {
    // What the file says about soil type and risk area wins over what its location derives.
    const int soilTypeIndex = farm_.soilTypeIndex[0];
    const int riskAreaIndex = farm_.riskAreaIndex[0];
    const std::int32_t TRW = farm_.TRW;
    {
        const Quiet quiet(quiet_);
        comboBoxScenario_->setCurrentIndex(0);
        shownScenario_ = 1;
        SetSoilTypeEnabled(true);
        comboBoxRiskArea_->setEnabled(true);
        // A file without a location, or with a TRW that does not decode, leaves all three location
        // fields blank.
        const auto location = fileHasLocation ? DecodeTRW(TRW) : std::nullopt;
        const bool filled = location.has_value();
        const TValue none;
        RunUserAction(dialogs_, [&] {
            TTable& t = dm_.cdsLocation;
            WriteRecordField(t, t.FieldIndex("Township"),
                             filled ? TValue(location->township) : none);
            WriteRecordField(t, t.FieldIndex("Range"), filled ? TValue(location->range) : none);
            WriteRecordField(t, t.FieldIndex("Meridian"),
                             filled ? TValue(location->meridian) : none);
        });
        // Text typed but not yet stored gives way to the file's location too.
        for (TEditBinding* binding : bindings_)
            binding->Refresh();
    }
    // When a location is present it derives the selectors and calls the enable callback. Otherwise
    // the window is told the columns are enabled.
    if (fileHasLocation && DecodeTRW(TRW))
        LocationChange();
    else if (window_.enable)
        window_.enable(true);
    // The TRW is restored after LocationChange, and then the file's own soil type and risk area
    // override the derived ones.
    farm_.TRW = TRW;
    SetSoilAndRiskArea(soilTypeIndex, riskAreaIndex);
    ShowDescription();
}

void TScenarioBar::CopyFrom(int scenario) {
    const int current = CurrentScenario();
    // The copy goes into the current scenario, and a failed copy leaves the columns and
    // description untouched.
    if (!RunUserAction(dialogs_, [&] { CopyScenario(dm_, farm_, scenario, current); }))
        return;
    ScenarioReplaced(current);
    LoadColumns();
    ShowDescription();
}

void TScenarioBar::ClearCurrentScenario() {
    // Only a successful clear reloads the columns and the description.
    if (!RunUserAction(dialogs_, [&] { ClearScenario(dm_, farm_, CurrentScenario()); }))
        return;
    ScenarioReplaced(CurrentScenario());
    LoadColumns();
    ShowDescription();
}

void TScenarioBar::ScenarioReplaced(int scenario) {
    if (window_.scenarioReplaced)
        window_.scenarioReplaced(scenario);
}

} // namespace tillwise
