/*
 * A window for one scenario that shows its enterprise summary grid, margin probability chart,
 * chance sentences, driver chart and description. The constructor lays out three panels from left
 * to right: the buttons, the summary grid and the charts. The buttons forward to callbacks that
 * the host sets, except Print and Close. ComboBoxScenarioChange is the one refresh path; it runs
 * on combo changes, from SelectScenario and on every show. It reads summaries_ for the chosen
 * scenario, together with the per-scenario field labels and descriptions set from outside through
 * SetFieldLabels and SetDescription.
 */
#include "analysis/ScenarioForm.h"

#include "analysis/EnterpriseSummary.h"
#include "analysis/GridSizer.h"
#include "analysis/LogoArt.h"
#include "analysis/WindowPlacement.h"
#include "data/NumberFormat.h"
#include "engine/RiskSimulation.h"
#include "engine/RunDriver.h"

#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tillwise {

namespace {

const QColor kSilver(0xC0, 0xC0, 0xC0);

// The image is rendered at the screen's device pixel ratio and tagged with it. At ratio 2, an 85 x
// 26 logo becomes a 170 x 52 image shown at 85 x 26, so it stays sharp.
QLabel* LogoLabel(QWidget* parent, TLogoKind kind, int width, int height, const char* name) {
    auto* label = new QLabel(parent);
    const qreal ratio = parent->devicePixelRatioF();
    QImage image =
        LogoImage(kind, int(std::lround(width * ratio)), int(std::lround(height * ratio)));
    image.setDevicePixelRatio(ratio);
    label->setPixmap(QPixmap::fromImage(image));
    label->setAccessibleName(QString::fromUtf8(name));
    return label;
}

} // namespace

// Column 0 holds no text: its tags, item numbers and labels are drawn at three indentations,
// 1, 18 and 35 pixels (results at 18), each moved right as far as the grid's face needs so a
// bold tag never runs into its number nor "14." into its label. Columns 1 and 2: a bordered
// rectangle and the text right-aligned 5 pixels from the right edge.
class TScenarioForm::LabelPainter final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The delegate paints each cell completely, white fill included, and draws nothing through the
    // default item style.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const QRect cell = option.rect;
        const int row = index.row();
        painter->save();
        painter->fillRect(cell, Qt::white);
        painter->setPen(Qt::black);
        QFont font = option.font;
        if (index.column() > 0) {
            painter->setPen(QColor(0x80, 0x80, 0x80));
            // Shrinking the rectangle by 1 keeps the right and bottom lines inside the cell, so
            // neighbouring cells do not paint over them.
            painter->drawRect(cell.adjusted(0, 0, -1, -1));
            painter->setPen(Qt::black);
            painter->setFont(font);
            painter->drawText(cell.adjusted(0, 0, -5, 0), Qt::AlignRight | Qt::AlignVCenter,
                              index.data().toString());
            painter->restore();
            return;
        }
        QFont boldFont = font;
        boldFont.setBold(true);
        // If bold "(B)" measures 20 pixels, numberX is max(18, 24) = 24. If "14." measures 15
        // pixels, labelX is max(35, 24 + 15 + 4) = 43.
        const int numberX =
            std::max(18, 1 + QFontMetrics(boldFont).horizontalAdvance(QStringLiteral("(B)")) + 3);
        const int labelX =
            std::max(35, numberX + QFontMetrics(font).horizontalAdvance(QStringLiteral("14.")) + 4);
        auto at = [&](int x, const QString& text, bool bold) {
            font.setBold(bold);
            painter->setFont(font);
            painter->drawText(cell.adjusted(x, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, text);
        };
        // Grid row 0 is the heading row, whose value columns hold "Total $" and "$/Acre". Grid
        // rows 1..27 are summary rows 1..27.
        if (row == 0) {
            at(1, QStringLiteral("Enterprise Summary of Expected Costs & Returns"), true);
        } else {
            const TSummaryRow& r = SummaryRow(row);
            if (*r.tag)
                at(1, QString::fromLatin1(r.tag), true);
            if (*r.number)
                at(numberX, QString::fromLatin1(r.number), false);
            // Result rows have no number, so their labels start at numberX, less indented than the
            // cost labels.
            at(row < kFirstResultSummaryRow ? labelX : numberX, QString::fromLatin1(r.label),
               false);
        }
        painter->restore();
    }
};

// chart_ is given the addresses of the engine's CM, GM, GMMean and GMStd, and summaries_ is a
// reference, so both must outlive the form.
TScenarioForm::TScenarioForm(IDialogs& dialogs, const TRiskSimulation& engine,
                             const ScenarioSummaries& summaries, QWidget* parent)
    : QWidget(parent, Qt::Window), dialogs_(dialogs), summaries_(summaries),
      chart_(
          TChartData{&engine.CM, &engine.GM, &engine.GMMean, &engine.GMStd, kChartScenarioCount}) {
    setWindowTitle(Caption());
    setObjectName(QStringLiteral("ScenarioForm"));
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(4);
    // The summary panel has a fixed width and stretch 0, so the chart panel, with stretch 1, takes
    // all extra width.
    outer->addWidget(buildButtonPanel());
    outer->addWidget(buildSummaryPanel(), 0);
    outer->addWidget(buildChartPanel(), 1);
    resize(1100, 640);
    PlaceOnScreen(*this);
}

TScenarioForm::~TScenarioForm() = default;

QString TScenarioForm::Caption() {
    return QStringLiteral("Tillwise$ (Version 5.20 - March 12, 2020)  - Current Scenario Analysis");
}

QWidget* TScenarioForm::buildButtonPanel() {
    auto* panel = new QWidget(this);
    panel->setFixedWidth(97);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(4, 6, 4, 6);
    layout->setSpacing(6);
    layout->addWidget(LogoLabel(panel, TLogoKind::Name, 85, 26, "Tillwise$ name logo"), 0,
                      Qt::AlignHCenter);
    layout->addSpacing(8);
    // Each button's accessible name joins its two caption lines with a space, and its event filter
    // lets eventFilter focus the button on hover.
    auto button = [&](const char* name, const char* caption, const char* hint) {
        auto* b = new QPushButton(QString::fromUtf8(caption), panel);
        b->setObjectName(QString::fromLatin1(name));
        b->setToolTip(QString::fromUtf8(hint));
        b->setAccessibleName(
            QString::fromUtf8(caption).replace(QLatin1Char('\n'), QLatin1Char(' ')));
        b->setMinimumHeight(42);
        b->installEventFilter(this);
        layout->addWidget(b);
        return b;
    };
    BitBtnMain = button("BitBtnMain", "Main\nInput Form", "Return to Mainform");
    BitBtnScenario =
        button("BitBtnScenario", "Scenarios\nComparison", "Go to Scenarios Comparison form");
    BitBtnPrint = button("BitBtnPrint", "Print", "Print current scenario");
    BitBtnHelp = button("BitBtnHelp", "Help", "Help for the Tillwise$");
    BitBtn1 = button("BitBtn1", "Close", "Close the current form");
    layout->addStretch(1);
    layout->addWidget(LogoLabel(panel, TLogoKind::Field, 64, 64, "Tillwise$ logo"), 0,
                      Qt::AlignHCenter);
    // A callback the host has not set is skipped, so that button does nothing.
    auto call = [](const std::function<void()>& f) {
        if (f)
            f();
    };
    connect(BitBtnMain, &QPushButton::clicked, this, [this, call] { call(OnShowMainForm); });
    connect(BitBtnScenario, &QPushButton::clicked, this, [this, call] { call(OnShowComparison); });
    connect(BitBtnPrint, &QPushButton::clicked, this, &TScenarioForm::BitBtnPrintClick);
    connect(BitBtnHelp, &QPushButton::clicked, this, [this, call] { call(OnHelp); });
    connect(BitBtn1, &QPushButton::clicked, this, &QWidget::close);
    return panel;
}

QWidget* TScenarioForm::buildSummaryPanel() {
    Panel2 = new QWidget(this);
    Panel2->setFixedWidth(560);
    // The grid holds a heading row plus one row per summary row, and three columns: the drawn
    // labels, the total and the value per acre.
    StringGrid1 = new QTableWidget(kGridRows, 3, Panel2);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    StringGrid1->setAccessibleName(QStringLiteral("Enterprise summary"));
    StringGrid1->horizontalHeader()->hide();
    StringGrid1->verticalHeader()->hide();
    StringGrid1->setShowGrid(false);
    QFont font = StringGrid1->font();
    font.setPixelSize(11); // small enough for the tags and numbers before the labels
    StringGrid1->setFont(font);
    StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid1->setSelectionMode(QAbstractItemView::NoSelection);
    StringGrid1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    StringGrid1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    StringGrid1->setItemDelegate(new LabelPainter(StringGrid1));
    // The sizer is parented to the grid, which owns it.
    new TGridSizer(*StringGrid1); // the user sizes columns and rows by their borders
    // A minimum section size of 1 lets Panel2Resize set row heights below the header's usual
    // minimum.
    StringGrid1->verticalHeader()->setMinimumSectionSize(1);
    StringGrid1->setColumnWidth(0, 340);
    StringGrid1->setColumnWidth(1, 105);
    StringGrid1->setColumnWidth(2, 105);
    // Every cell gets an item up front, so the later item(row, column)->setText calls always find
    // one.
    for (int row = 0; row < kGridRows; ++row)
        for (int column = 0; column < 3; ++column)
            StringGrid1->setItem(row, column, new QTableWidgetItem);
    StringGrid1->item(0, 1)->setText(QStringLiteral("Total $"));
    StringGrid1->item(0, 2)->setText(QStringLiteral("$/Acre"));
    auto* layout = new QVBoxLayout(Panel2);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(StringGrid1);
    // Panel2's resize events reach eventFilter, which divides the new height among the rows.
    Panel2->installEventFilter(this);
    return Panel2;
}

QWidget* TScenarioForm::buildChartPanel() {
    auto* panel = new QWidget(this);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 4, 4, 4);
    auto* top = new QHBoxLayout;
    auto* labelScenario = new QLabel(QStringLiteral("Scenario:"), panel);
    ComboBoxScenario = new QComboBox(panel);
    ComboBoxScenario->setObjectName(QStringLiteral("ComboBoxScenario"));
    ComboBoxScenario->setAccessibleName(QStringLiteral("Scenario"));
    // Combo indices 0..7 are scenarios 1..8; Scenario() adds the 1 back.
    for (int s = 1; s <= 8; ++s)
        ComboBoxScenario->addItem(QString::number(s));
    labelScenario->setBuddy(ComboBoxScenario);
    auto* labelDescription = new QLabel(QStringLiteral("Description:"), panel);
    Memo1 = new QPlainTextEdit(panel);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setAccessibleName(QStringLiteral("Description"));
    Memo1->setReadOnly(true);
    Memo1->setFixedHeight(44);
    QPalette palette = Memo1->palette();
    palette.setColor(QPalette::Base, kSilver);
    Memo1->setPalette(palette);
    auto* fields = new QVBoxLayout;
    auto* scenarioRow = new QHBoxLayout;
    scenarioRow->addWidget(labelScenario);
    scenarioRow->addWidget(ComboBoxScenario);
    scenarioRow->addStretch(1);
    fields->addLayout(scenarioRow);
    fields->addWidget(labelDescription);
    fields->addWidget(Memo1);
    top->addLayout(fields, 1);
    top->addWidget(LogoLabel(panel, TLogoKind::Margin, 190, 64, "Tillwise$ slogan logo"), 0,
                   Qt::AlignTop);
    layout->addLayout(top);
    ImageChart1 = new TChartImage(chart_, 1, panel);
    ImageChart1->setAccessibleName(QStringLiteral("Probability of Margin Levels"));
    layout->addWidget(ImageChart1, 3);
    LabelChances = new QLabel(panel);
    LabelChances->setObjectName(QStringLiteral("LabelChances"));
    LabelChances->setAccessibleName(QStringLiteral("Chances in plain words"));
    LabelChances->setWordWrap(true);
    QFont chancesFont = LabelChances->font();
    chancesFont.setPixelSize(11); // the grid's size: each sentence on one line beside the grid
    LabelChances->setFont(chancesFont);
    LabelChances->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(LabelChances);
    // The driver chart paints from bars_, which ComboBoxScenarioChange fills only while the window
    // is visible.
    ImageDrivers =
        new TChartImage([this](QImage& picture) { PrintDriverImage(picture, bars_); }, panel);
    ImageDrivers->setAccessibleName(QString::fromLatin1(kDriverChartTitle));
    layout->addWidget(ImageDrivers, 2);
    // The signal's index is ignored; the refresh reads the current index itself through
    // Scenario().
    connect(ComboBoxScenario, &QComboBox::currentIndexChanged, this,
            [this] { ComboBoxScenarioChange(); });
    return panel;
}

int TScenarioForm::Scenario() const {
    return ComboBoxScenario->currentIndex() + 1;
}

// Blocking the signal runs the refresh exactly once, even when the index does not change and the
// combo would emit nothing.
void TScenarioForm::SelectScenario(int scenario) {
    const QSignalBlocker block(ComboBoxScenario);
    ComboBoxScenario->setCurrentIndex(scenario - 1);
    ComboBoxScenarioChange();
}

void TScenarioForm::ComboBoxScenarioChange() {
    const int s = Scenario();
    // ScenarioSummary is indexed by scenario number, 1..8, through .at, and its 27 rows fill grid
    // rows 1..27.
    const SummaryItems& items = summaries_.ScenarioSummary.at(std::size_t(s));
    for (int row = 1; row <= kSummaryRowCount; ++row) {
        const TSummaryCells cells = SummaryCells(items, row);
        StringGrid1->item(row, 1)->setText(QString::fromStdString(cells.total));
        StringGrid1->item(row, 2)->setText(QString::fromStdString(cells.perAcre));
    }
    ImageChart1->SetScenario(s);
    ImageChart1->Redraw();
    LabelChances->setText(ChanceSentences(summaries_, chart_.Data(), s).join(QLatin1Char('\n')));
    // Ranking the drivers costs a moment: only for a window the user sees.
    if (isVisible()) {
        bars_ = DriverBars(summaries_.Risk.at(std::size_t(s)), fieldLabels_.at(std::size_t(s)));
        ImageDrivers->Redraw();
    }
    Memo1->setPlainText(Description(s));
}

// A print gathers all eight descriptions but only the current scenario's run stamp, and only when
// RunStampOf is set. Its drivers are ranked here whether or not the window has shown them.
void TScenarioForm::BitBtnPrintClick() {
    const int s = Scenario();
    TAnalysisReportData data;
    data.summaries = &summaries_;
    for (int i = 1; i <= 8; ++i)
        data.descriptions[std::size_t(i - 1)] = Description(i);
    data.charts = chart_.Data();
    if (RunStampOf)
        data.stamps.at(std::size_t(s)) = RunStampOf(s);
    data.referenceEdition = ReferenceDataEdition();
    data.today = QString::fromStdString(FormatToday("MMM D, YYYY"));
    data.drivers = DriverBars(summaries_.Risk.at(std::size_t(s)), fieldLabels_.at(std::size_t(s)));
    PreviewReport(
        dialogs_, this, windowTitle(),
        [&](TReportPrinter& p, std::string*) {
            ComposeScenarioPrint(p, data, s);
            return true;
        },
        PreviewPresenter);
}

// fieldLabels_ is indexed by the scenario number itself, while descriptions_ below is indexed by
// scenario - 1.
void TScenarioForm::SetFieldLabels(int scenario, const QStringList& labels) {
    fieldLabels_.at(std::size_t(scenario)) = labels;
}

void TScenarioForm::SetDescription(int scenario, const QString& text) {
    descriptions_.at(std::size_t(scenario - 1)) = text;
    // The memo changes at once only when the described scenario is the one being shown; otherwise
    // it picks up the text on the next refresh.
    if (scenario == Scenario())
        Memo1->setPlainText(text);
}

// The 28 rows share the panel's height. The grid draws no lines between rows (each cell draws
// its own border), so a row takes its whole share, the line included.
void TScenarioForm::Panel2Resize() {
    // A panel 640 pixels high with a 1-pixel frame gives (640 - 2) / 28 = 22 pixels per row. The
    // leftover pixels stay below the last row.
    const int height = (Panel2->height() - 2 * StringGrid1->frameWidth()) / kGridRows;
    for (int row = 0; row < kGridRows; ++row)
        StringGrid1->setRowHeight(row, std::max(1, height));
}

bool TScenarioForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Panel2 && event->type() == QEvent::Resize)
        Panel2Resize();
    // Hovering over any watched push button gives it keyboard focus.
    if (event->type() == QEvent::Enter)
        if (auto* button = qobject_cast<QPushButton*>(watched))
            button->setFocus();
    return QWidget::eventFilter(watched, event);
}

// Refreshing on every show fills in the driver chart, which is skipped while the window is hidden,
// and brings the grid up to date with summaries that may have changed.
void TScenarioForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    ComboBoxScenarioChange();
}

} // namespace tillwise
