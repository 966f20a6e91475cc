/*
 * The scenario comparison window's behaviour: a button column on the left and, on the right, the
 * grid, the splitter with its two charts, the scrolling chance lines and the certainty-equivalent
 * panel, stacked in that order. Every grid text lives in grid_ and reaches the table only through
 * RefreshCells, while keystrokes in target cells flow back into grid_ through the event filter and
 * TargetKeyUp. A run arrives through ShowRun, and clearing goes through ResultsDropped; both
 * refresh cells, certainty curves and chance lines before sizing and redrawing the charts. The
 * form shares engine_ and summaries_ with the run context, and keeps netWorth_, certainty_ and
 * stamps_ as its own state.
 */
#include "analysis/ChartForm.h"

#include "analysis/LogoArt.h"
#include "analysis/WindowPlacement.h"
#include "data/NumberFormat.h"
#include "engine/RiskSimulation.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cmath>

namespace tillwise {

namespace {

using Grid = TComparisonGrid;

// Aqua fills a selected cell, purple colours label rows 3 to 5, green colours label pieces marked
// Green, and silver is the background of the description boxes.
const QColor kAqua(0x00, 0xFF, 0xFF);
const QColor kPurple(0x80, 0x00, 0x80);
const QColor kGreen(0x00, 0x80, 0x00);
const QColor kSilver(0xC0, 0xC0, 0xC0);

// The text colour of a label in column 0, chosen by row: purple for rows 3 to 5, blue for rows 6
// to 8, red for the breakeven row, black otherwise. Scenario columns use ScenarioColor instead.
QColor RowTextColor(int row) {
    if (row >= 3 && row <= 5)
        return kPurple;
    if (row >= 6 && row <= 8)
        return Qt::blue;
    if (row == Grid::kBreakevenRow)
        return Qt::red;
    return Qt::black;
}

// Any piece colour other than black, red or green falls back to `normal`, the colour the cell
// would use for plain text.
QColor PieceColor(TLabelPiece::Color color, const QColor& normal) {
    switch (color) {
    case TLabelPiece::Color::Black:
        return Qt::black;
    case TLabelPiece::Color::Red:
        return Qt::red;
    case TLabelPiece::Color::Green:
        return kGreen;
    default:
        return normal;
    }
}

// The grids' small sans-serif face, 11 pixels high, so the labels fit their 205-pixel column.
QFont GridFont(QFont font) {
    font.setPixelSize(11);
    return font;
}

// Renders at device pixels and then sets the ratio, so the pixmap lays out at width by height
// logical pixels. For example, 85 by 26 at a ratio of 1.5 gives a 128 by 39 image, since
// lround(127.5) is 128.
QPixmap LogoPixmap(TLogoKind kind, int width, int height, qreal ratio) {
    QImage image =
        LogoImage(kind, int(std::lround(width * ratio)), int(std::lround(height * ratio)));
    image.setDevicePixelRatio(ratio);
    return QPixmap::fromImage(image);
}

} // namespace

// Draws every cell as the window wants it: a bordered rectangle, aqua when selected, the button
// face on the caption row and the "Description" label; texts right-aligned 5 pixels from the
// right edge in the row's or the scenario's colour; and the composed labels of the chance rows,
// piece by piece from the right.
class TChartForm::CellPainter final : public QStyledItemDelegate {
public:
    // Parented to the form, so Qt deletes it with the form; the form must outlive it because it is
    // kept by reference.
    CellPainter(TChartForm& form) : QStyledItemDelegate(&form), form_(form) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const int row = index.row(), column = index.column();
        const QRect cell = option.rect;
        QColor background = Qt::white;
        if (option.state & QStyle::State_Selected)
            background = kAqua;
        else if (row == 0 || (column == 0 && row == Grid::kDescriptionRow))
            background = option.palette.color(QPalette::Button);
        // save and restore keep this cell's pen and font changes from reaching the next cell
        // painted.
        painter->save();
        painter->fillRect(cell, background);
        painter->setPen(QColor(0x80, 0x80, 0x80));
        // The border is shifted one pixel up and pulled in one pixel on the right and bottom, so
        // its lines land on the row above and inside this cell.
        painter->drawRect(cell.adjusted(0, -1, -1, -1));
        painter->setFont(option.font);
        const QColor normal = column > 0 ? ScenarioColor(column) : RowTextColor(row);
        const QString text = index.data().toString();
        QRect textArea = cell.adjusted(0, 0, -5, 0);
        // Composed labels start at the breakeven row. The pieces are drawn last to first, each
        // right-aligned in the area left over, and then the right edge moves left by that piece's
        // width. With pieces "A" and "B", "B" sits at the right edge and "A" just left of it, so
        // they read in order.
        if (column == 0 && row >= Grid::kBreakevenRow) {
            auto pieces = ChanceLabel(row, text.toStdString());
            for (auto piece = pieces.rbegin(); piece != pieces.rend(); ++piece) {
                const QString part = QString::fromStdString(piece->text);
                painter->setPen(PieceColor(piece->color, normal));
                painter->drawText(textArea, Qt::AlignRight | Qt::AlignVCenter, part);
                textArea.setRight(textArea.right() - option.fontMetrics.horizontalAdvance(part));
            }
        } else {
            painter->setPen(normal);
            painter->drawText(textArea, Qt::AlignRight | Qt::AlignVCenter, text);
        }
        painter->restore();
    }

    // Only target cells carry the editable flag, so editors exist only there. The form filters
    // each editor's keys, and "targetRow" tells eventFilter which grid row the typed text belongs
    // to.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        editor->installEventFilter(&form_);
        editor->setProperty("targetRow", index.row());
        return editor;
    }

private:
    TChartForm& form_;
};

// chart_ is built over pointers into the engine's arrays, so the charts read the engine's current
// results rather than a copy.
TChartForm::TChartForm(IDialogs& dialogs, TRiskSimulation& engine, ScenarioSummaries& summaries,
                       QWidget* parent)
    : QWidget(parent, Qt::Window), dialogs_(dialogs), engine_(engine), summaries_(summaries),
      chart_(
          TChartData{&engine.CM, &engine.GM, &engine.GMMean, &engine.GMStd, kChartScenarioCount}) {
    setWindowTitle(Caption());
    setObjectName(QStringLiteral("ChartForm"));

    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(buildButtonPanel());

    auto* right = new QWidget(this);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->setSpacing(2);
    // PanelOutput must exist before buildGrid, which parents the table to it; the table in turn
    // must exist before its viewport gets the filter below.
    PanelOutput = new QWidget(right);
    buildGrid();
    rightLayout->addWidget(PanelOutput);

    PanelChart = new QWidget(right);
    auto* chartLayout = new QHBoxLayout(PanelChart);
    chartLayout->setContentsMargins(0, 0, 0, 0);
    Splitter1 = new QSplitter(Qt::Horizontal, PanelChart);
    Splitter1->setChildrenCollapsible(false);
    ImageChart3 = new TChartImage(chart_, 3, Splitter1);
    ImageChart3->setAccessibleName(QStringLiteral("Risk-Return Tradeoff Chart"));
    ImageChart2 = new TChartImage(chart_, 2, Splitter1);
    ImageChart2->setAccessibleName(QStringLiteral("Probability of Gross Margin Levels"));
    Splitter1->addWidget(ImageChart3);
    Splitter1->addWidget(ImageChart2);
    chartLayout->addWidget(Splitter1);
    connect(Splitter1, &QSplitter::splitterMoved, this, [this] { Splitter1Moved(); });
    Splitter1->installEventFilter(this);
    sgScenario->viewport()->installEventFilter(this);
    PanelOutput->installEventFilter(this);
    rightLayout->addWidget(PanelChart, 1);
    rightLayout->addWidget(buildChancesPanel());
    preferencePanel_ = buildPreferencePanel();
    rightLayout->addWidget(preferencePanel_);
    // rightColumn_ and preferencePanel_ are set last; FitChances does nothing until both exist.
    rightColumn_ = right;
    right->installEventFilter(this);
    outer->addWidget(right, 1);

    resize(1000, 720);
    PlaceOnScreen(*this);
}

TChartForm::~TChartForm() = default;

QString TChartForm::Caption() {
    return QStringLiteral("Tillwise$ (Version 5.20 - March 12, 2020)  -  Scenario Analysis");
}

QWidget* TChartForm::buildButtonPanel() {
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("Panel5"));
    panel->setFixedWidth(kButtonPanelWidth);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(4, 6, 4, 6);
    layout->setSpacing(6);
    // Both logos are rendered at this ratio so they stay sharp on high-density screens.
    const qreal ratio = devicePixelRatioF();
    auto* department = new QLabel(panel);
    department->setPixmap(LogoPixmap(TLogoKind::Name, 85, 26, ratio));
    department->setAccessibleName(QStringLiteral("Tillwise$ name logo"));
    layout->addWidget(department, 0, Qt::AlignHCenter);
    layout->addSpacing(8);
    // Builds one button. The accessible name is the caption with its line break made a space, so
    // "Main\nInput Form" becomes "Main Input Form".
    auto button = [&](const char* name, const char* caption, const char* hint) {
        auto* b = new QPushButton(QString::fromUtf8(caption), panel);
        b->setObjectName(QString::fromLatin1(name));
        b->setToolTip(QString::fromUtf8(hint));
        b->setAccessibleName(
            QString::fromUtf8(caption).replace(QLatin1Char('\n'), QLatin1Char(' ')));
        b->setMinimumHeight(42);
        b->installEventFilter(this); // the mouse over a button makes it the active control
        layout->addWidget(b);
        return b;
    };
    BitBtnMain = button("BitBtnMain", "Main\nInput Form", "Return to Mainform");
    BitBtnClear = button("BitBtnClear", "Clear\nScenarios", "Clear all scenarios");
    BitBtnPrint = button("BitBtnPrint", "Print\nPreview", "Print current screen");
    BitBtnReport = button("BitBtnReport", "Summary\nReport", "Print Scenarios Comparison Report");
    BitBtn2 = button("BitBtn2", "Help", "Help for the Tillwise$");
    BitBtn1 = button("BitBtn1", "Close", "Close the current form");
    layout->addStretch(1);
    auto* family = new QLabel(panel);
    family->setPixmap(LogoPixmap(TLogoKind::Field, 64, 64, ratio));
    family->setAccessibleName(QStringLiteral("Tillwise$ logo"));
    layout->addWidget(family, 0, Qt::AlignHCenter);

    // Main and Help only call their callbacks, so they do nothing while those are unset; Close
    // closes this window.
    connect(BitBtnMain, &QPushButton::clicked, this, [this] {
        if (OnShowMainForm)
            OnShowMainForm();
    });
    connect(BitBtnClear, &QPushButton::clicked, this, &TChartForm::BitBtnClearClick);
    connect(BitBtnPrint, &QPushButton::clicked, this, &TChartForm::BitBtnPrintClick);
    connect(BitBtnReport, &QPushButton::clicked, this, &TChartForm::BitBtnReportClick);
    connect(BitBtn2, &QPushButton::clicked, this, [this] {
        if (OnHelp)
            OnHelp();
    });
    connect(BitBtn1, &QPushButton::clicked, this, &QWidget::close);
    return panel;
}

void TChartForm::buildGrid() {
    sgScenario = new QTableWidget(Grid::kRows, Grid::kColumns, PanelOutput);
    sgScenario->setObjectName(QStringLiteral("sgScenario"));
    sgScenario->setAccessibleName(QStringLiteral("Scenario comparison"));
    sgScenario->horizontalHeader()->hide();
    sgScenario->verticalHeader()->hide();
    sgScenario->setShowGrid(false);
    sgScenario->setFont(GridFont(sgScenario->font()));
    sgScenario->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sgScenario->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sgScenario->setSelectionMode(QAbstractItemView::SingleSelection);
    sgScenario->setTabKeyNavigation(true);
    sgScenario->setEditTriggers(QAbstractItemView::DoubleClicked |
                                QAbstractItemView::AnyKeyPressed |
                                QAbstractItemView::EditKeyPressed);
    sgScenario->setItemDelegate(new CellPainter(*this));
    // Without a minimum of 1, the one-pixel spacer row 1 would be raised to the header's default
    // minimum height.
    sgScenario->verticalHeader()->setMinimumSectionSize(1);
    for (int row = 0; row < Grid::kRows; ++row) {
        sgScenario->setRowHeight(row, row == 1                       ? 1
                                      : row == Grid::kDescriptionRow ? kDescriptionRowHeight
                                                                     : kDefaultRowHeight);
        for (int column = 0; column < Grid::kColumns; ++column) {
            auto* item = new QTableWidgetItem;
            Qt::ItemFlags flags = Qt::ItemIsEnabled;
            // The captions, the spacer and the descriptions are fixed rows: never selected.
            if (row > Grid::kDescriptionRow)
                flags |= Qt::ItemIsSelectable;
            // Only the three targets are typed into.
            if (Grid::IsTargetCell(column, row))
                flags |= Qt::ItemIsEditable;
            item->setFlags(flags);
            sgScenario->setItem(row, column, item);
        }
    }
    sgScenario->setColumnWidth(0, LabelColumnWidth());
    // Each scenario column gets a read-only box in the description row; box s is stored at index s
    // - 1, and its "Tag" property holds s.
    for (int s = 1; s <= 8; ++s) {
        auto* memo = new QPlainTextEdit(sgScenario);
        memo->setReadOnly(true);
        memo->setFocusPolicy(Qt::NoFocus);
        memo->setProperty("Tag", s);
        memo->setObjectName(QStringLiteral("DescriptionMemo%1").arg(s));
        memo->setAccessibleName(QStringLiteral("Description %1").arg(s));
        memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        memo->setFrameShape(QFrame::NoFrame);
        // The grid's face, so three lines of a description fit the row's 46 pixels.
        memo->setFont(sgScenario->font());
        QPalette palette = memo->palette();
        palette.setColor(QPalette::Base, kSilver);
        memo->setPalette(palette);
        memo->document()->setDocumentMargin(2);
        DescriptionMemo[std::size_t(s - 1)] = memo;
        sgScenario->setCellWidget(Grid::kDescriptionRow, s, memo);
    }
    // Only clicks on selectable rows reach this; the event filter handles clicks on the fixed rows
    // itself. Column 0 opens nothing.
    connect(sgScenario, &QTableWidget::cellDoubleClicked, this, [this](int, int column) {
        if (column > 0 && OnShowAnalysis)
            OnShowAnalysis(column);
    });
    // Only target cells are copied into column 0 of grid_; RefreshCells blocks this signal so that
    // its own writes do not loop back here.
    connect(sgScenario, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (Grid::IsTargetCell(item->column(), item->row()))
            grid_.SetCell(0, item->row(), item->text().toStdString());
    });
    // With both scroll bars off, the height is fixed to the sum of every row plus both frames, so
    // all rows always show.
    int height = 2 * sgScenario->frameWidth();
    for (int row = 0; row < Grid::kRows; ++row)
        height += sgScenario->rowHeight(row);
    sgScenario->setFixedHeight(height);
    auto* layout = new QVBoxLayout(PanelOutput);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(sgScenario);
    // LabelPreferred does not exist yet, so the RefreshPreferred call inside RefreshCells does
    // nothing here; buildPreferencePanel sets that label's text itself.
    RefreshCells();
}

QWidget* TChartForm::buildChancesPanel() {
    PanelChances = new QWidget(this);
    PanelChances->setObjectName(QStringLiteral("PanelChances"));
    auto* layout = new QVBoxLayout(PanelChances);
    layout->setContentsMargins(6, 2, 4, 2);
    layout->setSpacing(1);
    // One label per scenario, hidden until RefreshChances gives it a line; the scroll area stays
    // hidden until at least one line exists.
    for (int s = 1; s <= 8; ++s) {
        auto* label = new QLabel(PanelChances);
        label->setObjectName(QStringLiteral("LabelChances%1").arg(s));
        label->setAccessibleName(QStringLiteral("Chances of scenario %1 in plain words").arg(s));
        label->setFont(GridFont(label->font()));
        label->setWordWrap(true);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, ScenarioColor(s));
        label->setPalette(palette);
        label->hide();
        LabelChances[std::size_t(s - 1)] = label;
        layout->addWidget(label);
    }
    layout->addStretch(1);
    ScrollChances = new QScrollArea(this);
    ScrollChances->setObjectName(QStringLiteral("ScrollChances"));
    ScrollChances->setAccessibleName(QStringLiteral("Chances in plain words"));
    ScrollChances->setWidget(PanelChances);
    ScrollChances->setWidgetResizable(true);
    ScrollChances->setFrameShape(QFrame::NoFrame);
    ScrollChances->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ScrollChances->hide();
    return ScrollChances;
}

// As tall as the lines need, but never taking the charts below kMinimumChartHeight: then as many
// whole lines as fit, and the rest scroll.
void TChartForm::FitChances() {
    // The room is the column height less the grid panel, the preference panel, the three gaps
    // between the four stacked widgets and kMinimumChartHeight.
    if (ScrollChances->isHidden() || !rightColumn_ || !preferencePanel_)
        return;
    const int spacing = rightColumn_->layout()->spacing();
    const int room = rightColumn_->height() - PanelOutput->height() - preferencePanel_->height() -
                     3 * spacing - kMinimumChartHeight;
    const QMargins margins = PanelChances->layout()->contentsMargins();
    const int gap = PanelChances->layout()->spacing();
    // The width the lines wrap at, less a scroll bar's should one be needed.
    const int width = rightColumn_->width() - margins.left() - margins.right() -
                      ScrollChances->verticalScrollBar()->sizeHint().width();
    // The first visible label always counts, even past the room, and later labels count only
    // whole. With margins of 4, labels 28 high, a gap of 1 and room 58: 4 + 28 = 32, then 32 + 29
    // = 61 > 58 stops, giving 32.
    int height = margins.top() + margins.bottom();
    bool first = true;
    for (QLabel* label : LabelChances) {
        if (label->isHidden())
            continue;
        const int line = label->heightForWidth(width) + (first ? 0 : gap);
        if (!first && height + line > room)
            break;
        height += line;
        first = false;
    }
    ScrollChances->setFixedHeight(height);
}

// An empty line means a scenario without a run: its label is hidden, and the scroll area shows
// only when some line is non-empty. The height is refitted to the labels now shown.
void TChartForm::RefreshChances() {
    const std::array<QString, 8> lines = ScenarioChanceLines(summaries_, chart_.Data());
    bool any = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        LabelChances[i]->setText(lines[i]);
        LabelChances[i]->setVisible(!lines[i].isEmpty());
        any = any || !lines[i].isEmpty();
    }
    ScrollChances->setVisible(any);
    FitChances();
}

QWidget* TChartForm::buildPreferencePanel() {
    auto* panel = new QWidget(this);
    auto* layout = new QHBoxLayout(panel);
    layout->setContentsMargins(0, 2, 4, 4);
    auto* netWorthLabel = new QLabel(QStringLiteral("Net worth:"), panel);
    EditNetWorth = new QLineEdit(FormatDollars(netWorth_), panel);
    EditNetWorth->setObjectName(QStringLiteral("EditNetWorth"));
    EditNetWorth->setAccessibleName(QStringLiteral("Net worth"));
    EditNetWorth->setToolTip(
        QStringLiteral("The farm's net worth: risk aversion is taken relative to it"));
    EditNetWorth->setAlignment(Qt::AlignRight);
    // The box is sized to the widest amount expected, measured in its own font, plus 12 pixels.
    EditNetWorth->setFixedWidth(
        EditNetWorth->fontMetrics().horizontalAdvance(QStringLiteral("$000,000,000,000")) + 12);
    netWorthLabel->setBuddy(EditNetWorth);
    auto* attitudeLabel = new QLabel(QStringLiteral("Attitude to risk:"), panel);
    ComboAttitude = new QComboBox(panel);
    ComboAttitude->setObjectName(QStringLiteral("ComboAttitude"));
    ComboAttitude->setAccessibleName(QStringLiteral("Attitude to risk"));
    for (const RiskAttitude& attitude : kRiskAttitudes)
        ComboAttitude->addItem(QString::fromLatin1(attitude.name));
    ComboAttitude->setCurrentIndex(kDefaultAttitude);
    attitudeLabel->setBuddy(ComboAttitude);
    LabelPreferred = new QLabel(panel);
    LabelPreferred->setObjectName(QStringLiteral("LabelPreferred"));
    LabelPreferred->setAccessibleName(QStringLiteral("Preferred plan"));
    LabelPreferred->setTextInteractionFlags(Qt::TextSelectableByMouse);
    LabelPreferred->setWordWrap(true);
    LabelPreferred->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The picture is drawn from certainty_ at every redraw, so updating certainty_ and calling
    // Redraw is enough to show new curves.
    ImageCertainty = new TChartImage(
        [this](QImage& picture) { PrintCertaintyImage(picture, certainty_); }, panel);
    ImageCertainty->setAccessibleName(QString::fromLatin1(kCertaintyChartTitle));
    ImageCertainty->setFixedHeight(170);
    auto* settings = new QGridLayout;
    settings->addWidget(netWorthLabel, 0, 0);
    settings->addWidget(EditNetWorth, 0, 1, Qt::AlignLeft);
    settings->addWidget(attitudeLabel, 1, 0);
    settings->addWidget(ComboAttitude, 1, 1, Qt::AlignLeft);
    settings->addWidget(LabelPreferred, 2, 0, 1, 2);
    settings->setRowStretch(3, 1);
    auto* settingsBox = new QWidget(panel);
    settingsBox->setFixedWidth(300);
    settingsBox->setLayout(settings);
    layout->addWidget(ImageCertainty, 1);
    layout->addWidget(settingsBox);
    connect(EditNetWorth, &QLineEdit::editingFinished, this, [this] { EditNetWorthDone(); });
    // This connection is made after the default attitude is chosen above, so building the panel
    // does not run RefreshPreferred.
    connect(ComboAttitude, &QComboBox::currentIndexChanged, this, [this] { RefreshPreferred(); });
    LabelPreferred->setText(PreferredPlanLine(summaries_, Attitude(), netWorth_));
    return panel;
}

// Redraws every scenario's curve at the new worth. OnNetWorthChanged is not called here;
// EditNetWorthDone calls it itself.
void TChartForm::SetNetWorth(double netWorth) {
    netWorth_ = netWorth;
    EditNetWorth->setText(FormatDollars(netWorth_));
    RefreshPreferred();
    RefreshCertainty();
}

// Scenario 0 recomputes all the curves; any other scenario recomputes only its own. The image
// check covers calls made before the preference panel exists.
void TChartForm::RefreshCertainty(int scenario) {
    if (scenario == 0)
        certainty_ = CertaintyCurves(summaries_, netWorth_);
    else
        UpdateCertaintyCurve(certainty_, summaries_, netWorth_, scenario);
    if (ImageCertainty)
        ImageCertainty->Redraw();
}

// ReadNetWorth gets the current worth too. A non-empty message means rejection: the box shows the
// old amount again, an error appears, and nothing else changes.
void TChartForm::EditNetWorthDone() {
    const NetWorthReading reading = ReadNetWorth(EditNetWorth->text().toStdString(), netWorth_);
    if (!reading.message.empty()) {
        EditNetWorth->setText(FormatDollars(netWorth_));
        dialogs_.Message(MessageKind::Error, "Error", reading.message);
        return;
    }
    // SetNetWorth runs even for the same value, which reformats the box; the callback fires only
    // when the value really changed.
    const bool changed = reading.value != netWorth_;
    SetNetWorth(reading.value);
    if (changed && OnNetWorthChanged)
        OnNetWorthChanged(netWorth_);
}

int TChartForm::Attitude() const {
    return ComboAttitude->currentIndex();
}

void TChartForm::RefreshPreferred() {
    if (LabelPreferred)
        LabelPreferred->setText(PreferredPlanLine(summaries_, Attitude(), netWorth_));
}

// Blocks itemChanged while copying, so writes from grid_ are not sent back into grid_. Only cells
// whose text differs are set, and the viewport is repainted because the delegate's colours may
// change with other state.
void TChartForm::RefreshCells() {
    const QSignalBlocker block(sgScenario);
    for (int row = 0; row < Grid::kRows; ++row)
        for (int column = 0; column < Grid::kColumns; ++column) {
            const QString text = QString::fromStdString(grid_.Cell(column, row));
            QTableWidgetItem* item = sgScenario->item(row, column);
            if (item->text() != text)
                item->setText(text);
        }
    sgScenario->viewport()->update();
    RefreshPreferred();
}

// 205 pixels, or wider when the grid's face needs more for the longest composed label.
int TChartForm::LabelColumnWidth() const {
    const QFontMetrics metrics(sgScenario->font());
    return std::max(
        kLabelColumnWidth,
        metrics.horizontalAdvance(QStringLiteral("The chance of Gross Margin below $0 is:")) + 10);
}

// Column 0 and 16 pixels are set aside, and the rest is split evenly over the eight scenario
// columns, at least 1 each. A 900-pixel panel with a 205-pixel label column gives (900 - 205 - 16)
// / 8 = 84, leaving 7 pixels unused.
void TChartForm::PanelOutputResize() {
    const int width = (PanelOutput->width() - sgScenario->columnWidth(0) - 16) / 8;
    for (int s = 1; s <= 8; ++s)
        sgScenario->setColumnWidth(s, std::max(1, width));
}

// The left chart gets total × ChartSizeRatio rounded, and the right chart gets the rest less the
// handle, at least 1. With a total of 800, a ratio of 0.45 and a 5-pixel handle, that is 360 and
// 435. Signals are blocked so Splitter1Moved does not run meanwhile.
void TChartForm::PanelChartResize() {
    const int total = Splitter1->width();
    const int left = int(std::lround(total * ChartSizeRatio));
    const QSignalBlocker block(Splitter1);
    Splitter1->setSizes({left, std::max(1, total - left - Splitter1->handleWidth())});
}

// Keeps the split as a ratio so later resizes and the printed page reproduce it; a zero width is
// skipped to avoid dividing by zero.
void TChartForm::Splitter1Moved() {
    if (Splitter1->width() > 0)
        ChartSizeRatio = double(ImageChart3->width()) / Splitter1->width();
}

void TChartForm::PanelChartLeftResize() {
    ImageChart2->Redraw();
    ImageChart3->Redraw();
}

// The stamp index must lie in 0..8, or at throws. Cells, this scenario's curve and the chance
// lines are refreshed first, and the splitter is sized before showing; the charts are redrawn
// last, once the window is shown.
void TChartForm::ShowRun(int scenario, const RunResults& results, TRunStamp stamp) {
    grid_.WriteRunColumn(scenario, results);
    stamps_.at(std::size_t(scenario)) = stamp;
    RefreshCells();
    RefreshCertainty(scenario);
    RefreshChances();
    sgScenario->setCurrentCell(Grid::kFirstResultRow, scenario);
    PanelChartResize();
    show();
    raise();
    PanelChartLeftResize();
}

// The grid recomputes this scenario's breakeven cell from the engine's gross margins, then the
// cells are recopied.
void TChartForm::UpdateBreakeven(int scenario, int row, double value) {
    grid_.UpdateBreakeven(scenario, row, value, engine_.GM);
    RefreshCells();
}

void TChartForm::UpdateBreakeven2(int scenario, int row, double chance) {
    grid_.UpdateBreakeven2(scenario, row, chance, engine_.GM);
    RefreshCells();
}

// Empties every result, the engine's slots, the summaries and all stamps, plus the visible
// description boxes. descriptions_ keeps its texts, so the reports still see them.
void TChartForm::BitBtnClearClick() {
    grid_.ClearResults();
    ClearScenarioResults(engine_, summaries_);
    stamps_.fill({});
    for (QPlainTextEdit* memo : DescriptionMemo) {
        memo->clear();
        memo->setToolTip({});
    }
    ResultsDropped(0);
}

void TChartForm::ForgetScenario(int scenario) {
    grid_.ClearResults(scenario);
    ClearScenarioResults(engine_, summaries_, scenario);
    stamps_.at(std::size_t(scenario)) = {};
    ResultsDropped(scenario);
}

// Called with 0 after Clear, or with one scenario after ForgetScenario. OnCleared runs after the
// splitter is sized and before the charts are redrawn.
void TChartForm::ResultsDropped(int scenario) {
    RefreshCells();
    RefreshCertainty(scenario);
    RefreshChances();
    PanelChartResize();
    if (OnCleared)
        OnCleared();
    PanelChartLeftResize();
}

// Scenario must be 1..8, or at throws. The stored text and the visible box are set together, but
// Clear empties only the box.
void TChartForm::SetDescription(int scenario, const QString& text) {
    descriptions_.at(std::size_t(scenario - 1)) = text;
    QPlainTextEdit* memo = DescriptionMemo.at(std::size_t(scenario - 1));
    memo->setPlainText(text);
    // A narrow column shows three lines of it; the whole text stands in the box's tip.
    memo->setToolTip(text);
}

// data keeps pointers to summaries_ and grid_, so it is valid only while this form lives. The
// other fields are copies, shownDescriptions are read from the boxes, and descriptions_ holds the
// stored texts.
TAnalysisReportData TChartForm::ReportData() const {
    TAnalysisReportData data;
    data.summaries = &summaries_;
    data.descriptions = descriptions_;
    for (int s = 1; s <= 8; ++s)
        data.shownDescriptions[std::size_t(s - 1)] = Description(s);
    data.grid = &grid_;
    data.chartSizeRatio = ChartSizeRatio;
    data.charts = chart_.Data();
    data.stamps = stamps_;
    data.referenceEdition = ReferenceDataEdition();
    data.today = QString::fromStdString(FormatToday("MMM D, YYYY"));
    data.netWorth = netWorth_;
    data.attitude = Attitude();
    data.certainty = certainty_;
    return data;
}

void TChartForm::BitBtnPrintClick() {
    const TAnalysisReportData data = ReportData();
    PreviewReport(
        dialogs_, this, windowTitle(),
        [&](TReportPrinter& p, std::string* error) {
            return ComposeComparisonPrint(p, data, error);
        },
        PreviewPresenter);
}

void TChartForm::BitBtnReportClick() {
    const TAnalysisReportData data = ReportData();
    PreviewReport(
        dialogs_, this, windowTitle(),
        [&](TReportPrinter& p, std::string*) {
            ComposeSummaryReport(p, data);
            return true;
        },
        PreviewPresenter);
}

// Reads the box, not descriptions_, so after Clear this is empty even when a stored text remains.
QString TChartForm::Description(int scenario) const {
    return DescriptionMemo.at(std::size_t(scenario - 1))->toPlainText();
}

// Every key release copies the editor's whole text into column 0 before the grid acts on it. For a
// NotANumber outcome, an error message is shown and the cells are not refreshed.
void TChartForm::TargetKeyUp(int row, const QString& text) {
    grid_.SetCell(0, row, text.toStdString());
    if (grid_.TargetKeyReleased(row, engine_.GM) == Grid::TargetOutcome::NotANumber) {
        dialogs_.Message(MessageKind::Error, "Error", Grid::ConversionMessage(text.toStdString()));
        return;
    }
    RefreshCells();
}

bool TChartForm::eventFilter(QObject* watched, QEvent* event) {
    // A click on a fixed row (captions, spacer, descriptions) leaves the selection as it was;
    // a double click there opens the analysis window on that column's scenario.
    if (watched == sgScenario->viewport()) {
        const QEvent::Type type = event->type();
        if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
            type == QEvent::MouseButtonDblClick) {
            const QModelIndex index =
                sgScenario->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
            if (index.isValid() && index.row() <= Grid::kDescriptionRow) {
                if (type == QEvent::MouseButtonDblClick && index.column() > 0 && OnShowAnalysis)
                    OnShowAnalysis(index.column());
                return true;
            }
        }
    }
    // Each resize of a watched panel re-lays out its own part: the chance lines, the chart split
    // or the grid's columns.
    if (event->type() == QEvent::Resize) {
        if (watched == rightColumn_)
            FitChances();
        else if (watched == Splitter1)
            PanelChartResize();
        else if (watched == PanelOutput)
            PanelOutputResize();
    }
    // Hovering over any of the six buttons gives it keyboard focus.
    if (event->type() == QEvent::Enter)
        if (auto* button = qobject_cast<QPushButton*>(watched))
            button->setFocus();
    auto* editor = qobject_cast<QLineEdit*>(watched);
    // Only editors built by CellPainter carry "targetRow". Keys that are not printable, such as
    // arrows, pass through; a release runs TargetKeyUp even after its key was discarded.
    if (editor && editor->property("targetRow").isValid()) {
        const int row = editor->property("targetRow").toInt();
        if (event->type() == QEvent::KeyPress) {
            const QString text = static_cast<QKeyEvent*>(event)->text();
            // Characters other than digits, "-", ".", Backspace and Enter are discarded.
            if (!text.isEmpty() && (text.at(0).isPrint() || text.at(0) == QLatin1Char('\b')) &&
                !Grid::AcceptsTargetKey(text.at(0).unicode()))
                return true;
        } else if (event->type() == QEvent::KeyRelease) {
            TargetKeyUp(row, editor->text());
        }
    }
    return QWidget::eventFilter(watched, event);
}

// The grid columns and the chart split depend on the widths the window has once shown, so they are
// set again here and the charts redrawn.
void TChartForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    PanelOutputResize();
    PanelChartResize();
    PanelChartLeftResize();
}

} // namespace tillwise
