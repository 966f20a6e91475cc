/*
 * Builds and drives one field column of the main window. Its inputs sit on a panel and are bound
 * through binding objects to a one-record table, and they are placed by row. Value changes run the
 * column's rules: cost totals, rent exclusions, land-use cost profiles and crop insurance
 * premiums. A typed or picked value reaches ClientDataSet1 through its binding; field
 * subscriptions then call the handlers, whose own writes can trigger further subscriptions. Writes
 * made inside a TFlagScope on crops_.DataLoading make the handlers return at once, which is how
 * values are carried to same-crop columns without starting their rules again. Most layout and
 * insurance methods return early until EnsureControls has built the inputs.
 */
#include "fields/CropFrame.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QFontInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QStandardItemModel>
#include <QTableView>

#include <algorithm>

#include "app/core/Dialogs.h"
#include "data/Conversions.h"
#include "data/DmRisk.h"
#include "data/RiskTables.h"
#include "fields/ColumnRules.h"
#include "fields/Crops.h"

namespace tillwise {

namespace {

// Number formats for the inputs. MakeEdit right-aligns any input whose format has a display
// pattern, so Description and Unit, built with an empty format, stay left-aligned.
const FieldFormats kAcresFormat{"#,###", "#"};
const FieldFormats kYieldFormat{"#,##0.0", "#.#"};
const FieldFormats kMoneyFormat{"0.00", "#.##"};
const FieldFormats kPercentFormat{"0", "#"};

// Tags of the malt barley inputs, right of rows 9..13: row + 100.
constexpr int kSecondPriceTag = 100;

// Field positions copied from a same-crop column: YieldLow .. C, and the malt barley values.
constexpr int kFirstCopied = 7; // YieldLow
constexpr int kLastCopied = 39; // C
// Copied only when the column's new crop is malt barley; both bounds are included, so four fields.
constexpr int kFirstMalt = 48;  // MaltBarley .. PriceMost2
constexpr int kLastMalt = 51;

// Background of a cost input, looked up through ColourOf when the input is built.
enum class RowColour { Window, Aqua, Lime, Yellow, ButtonFace };

// Window leaves the switch and shares the final return with the palette's base colour.
QColor ColourOf(RowColour c) {
    switch (c) {
    case RowColour::Aqua:
        return AquaColour();
    case RowColour::Lime:
        return LimeColour();
    case RowColour::Yellow:
        return YellowColour();
    case RowColour::ButtonFace:
        return ButtonFaceColour();
    case RowColour::Window:
        break;
    }
    return WindowColour();
}

// The number rows from Seed down: B1..B14, the total B, C1..C7 and the total C.
struct CostRow {
    int row;
    const char* field;
    RowColour colour;
};
// Rows 16..38 in order. EnsureControls makes the two totals read-only and files each input by the
// number after its letter: "B12" goes to costB_[12], and a total goes to index 0.
constexpr CostRow kCostRows[] = {
    {16, "B1", RowColour::Aqua},       {17, "B2", RowColour::Aqua},  {18, "B3", RowColour::Aqua},
    {19, "B4", RowColour::ButtonFace}, {20, "B5", RowColour::Aqua},  {21, "B6", RowColour::Aqua},
    {22, "B7", RowColour::Aqua},       {23, "B8", RowColour::Aqua},  {24, "B9", RowColour::Aqua},
    {25, "B10", RowColour::Aqua},      {26, "B11", RowColour::Aqua}, {27, "B12", RowColour::Aqua},
    {28, "B13", RowColour::Aqua},      {29, "B14", RowColour::Aqua}, {30, "B", RowColour::Yellow},
    {31, "C1", RowColour::Window},     {32, "C2", RowColour::Lime},  {33, "C3", RowColour::Lime},
    {34, "C4", RowColour::Lime},       {35, "C5", RowColour::Lime},  {36, "C6", RowColour::Window},
    {37, "C7", RowColour::Window},     {38, "C", RowColour::Yellow},
};

// Gives, for example, "Acres, field 3" for row 2 of column 3.
QString AccessibleName(const std::string& label, int fieldId) {
    return QString::fromStdString(label) + QStringLiteral(", field %1").arg(fieldId);
}

} // namespace

std::string FrameRowLabel(int row) {
    // Rows 1, 2 and 5 have their own captions; the others show the input row labels, which list
    // crop and land use first and skip "Acres" in their third place.
    if (row == 1)
        return "Field Description";
    if (row == 2)
        return "Acres";
    if (row == 5)
        return "Unit";
    // Row 3 reads entry 0 of kInputRowLabels, and row 6 reads entry 3.
    if (row >= 3 && row <= kFrameRows)
        return std::string(kInputRowLabels.at(row - 3));
    // Any row outside 1..38 gets an empty label.
    return {};
}

QColor AquaColour() {
    return {0, 255, 255};
}
QColor LimeColour() {
    return {0, 255, 0};
}
QColor YellowColour() {
    return {255, 255, 0};
}
// Taken from the application palette each time, so it follows the current style.
QColor WindowColour() {
    return QApplication::palette().color(QPalette::Base);
}
QColor ButtonFaceColour() {
    return QApplication::palette().color(QPalette::Button);
}

// Both roles are set because line edits paint with Base and boxes paint with Button. The palette
// is copied from the control, so its other roles stay.
void SetInputColour(QWidget* control, const QColor& colour) {
    QPalette p = control->palette();
    p.setColor(QPalette::Base, colour);
    p.setColor(QPalette::Button, colour);
    control->setPalette(p);
}

TCropFrame::TCropFrame(TCrops& crops, int fieldId, QWidget* parent)
    : QFrame(parent), FieldID(fieldId), crops_(crops) {
    // Defines the record's fields before any binding looks a field up by name in MakeEdit.
    ClientDataSet1.Define(FieldRecordFields());
    Panel1 = new QFrame(this);
    Panel1->setFrameShape(QFrame::NoFrame);
    resize(SectionWidth, 803);
    Panel1->setGeometry(0, 0, SectionWidth, 803);
    // Only a bare, hidden panel exists until EnsureControls runs.
    hide();
}

TCropFrame::~TCropFrame() = default;

// Creates one line edit bound to `field`. A text field's input is capped at the record's field
// size. Rows above kFrameRows (the tagged second-price and malt inputs) are left out of
// FrameFields and can only be reached through edits_.
QLineEdit* TCropFrame::MakeEdit(int row, std::string_view field, const FieldFormats& formats,
                                bool readOnly) {
    auto* edit = new QLineEdit(Panel1);
    edit->setReadOnly(readOnly);
    const FieldDef& def = ClientDataSet1.Def(ClientDataSet1.FieldIndex(field));
    if (def.type == FieldType::Text && def.size > 0)
        edit->setMaxLength(def.size);
    if (!formats.display.empty())
        edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    bindings_.push_back(
        std::make_unique<TEditBinding>(edit, ClientDataSet1, field, formats, crops_.Dialogs()));
    if (row <= kFrameRows)
        FrameFields[row] = edit;
    return edit;
}

void TCropFrame::Place(QWidget* control, int row, int left, int width) {
    // Example: row 1 sits at y 0 and row 9 at y 168. Each input is 20 pixels high, one less than
    // the pitch, which leaves a one-pixel gap between rows.
    control->setGeometry(left, (row % kSecondPriceTag) * kRowPitch - kRowPitch, width,
                         kRowPitch - 1);
}

void TCropFrame::EnsureControls() {
    // A column's controls are built once; HasControls is true as soon as the first binding exists.
    if (HasControls())
        return;
    // Leaves a margin of 4 on each side of the inputs.
    const int width = Panel1->width() - 8;
    edits_[1] = MakeEdit(1, "Description", {});
    edits_[2] = MakeEdit(2, "Acres", kAcresFormat);
    DBLookupComboBoxCrop = new QComboBox(Panel1);
    DBLookupComboBoxCrop->setMaxVisibleItems(28);
    // The dropped list shows each crop's name and its unit side by side.
    auto* cropView = new QTableView(DBLookupComboBoxCrop);
    cropView->horizontalHeader()->hide();
    cropView->verticalHeader()->hide();
    cropView->setShowGrid(false);
    cropView->setSelectionBehavior(QAbstractItemView::SelectRows);
    cropView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    DBLookupComboBoxCrop->setView(cropView);
    DBLookupComboBoxSFI = new QComboBox(Panel1);
    // The two choices are built by hand rather than through MakeEdit, so their rows are filed
    // here.
    FrameFields[3] = DBLookupComboBoxCrop;
    FrameFields[4] = DBLookupComboBoxSFI;
    FillChoices();
    bindings_.push_back(std::make_unique<TChoiceBinding>(DBLookupComboBoxCrop, ClientDataSet1,
                                                         "Crop", crops_.Dialogs()));
    bindings_.push_back(std::make_unique<TChoiceBinding>(DBLookupComboBoxSFI, ClientDataSet1, "SFI",
                                                         crops_.Dialogs()));
    // The handler runs after the binding wrote the chosen crop into the record.
    connect(DBLookupComboBoxCrop, &QComboBox::activated, this,
            [this] { RunUserAction(crops_.Dialogs(), [this] { DBLookupComboBoxCropClick(); }); });
    // Unit is read-only; DBLookupComboBoxCropClick writes it from the crop table.
    edits_[3] = MakeEdit(5, "Unit", {}, true);
    const char* yields[] = {"YieldLow", "YieldHigh", "YieldMost"};
    const char* prices[] = {"PriceLow", "PriceHigh", "PriceMost"};
    const char* secondPrices[] = {"PriceLow2", "PriceHigh2", "PriceMost2"};
    // Yields fill rows 6..8 (edits_[4..6]) and prices fill rows 9..11 (edits_[7..9]).
    for (int i = 0; i < 3; ++i) {
        edits_[4 + i] = MakeEdit(6 + i, yields[i], kYieldFormat);
        edits_[7 + i] = MakeEdit(9 + i, prices[i], kMoneyFormat);
    }
    for (int i = 0; i < 3; ++i)
        edits_[10 + i] = MakeEdit(kSecondPriceTag + 9 + i, secondPrices[i], kMoneyFormat);
    DBCheckBoxCI = new QCheckBox(QStringLiteral("CI"), Panel1);
    LabelMalt = new QLabel(QStringLiteral("% chance of malt"), Panel1);
    DBCheckBoxSPE = new QCheckBox(QStringLiteral("SPE"), Panel1);
    // Tag 113 places the malt percentage on row 13, next to the SPE box.
    edits_[13] = MakeEdit(kSecondPriceTag + 13, "MaltBarley", kPercentFormat);
    FrameFields[12] = DBCheckBoxCI;
    FrameFields[13] = DBCheckBoxSPE;
    bindings_.push_back(std::make_unique<TCheckBinding>(DBCheckBoxCI, ClientDataSet1, "Insurance",
                                                        crops_.Dialogs()));
    bindings_.push_back(
        std::make_unique<TCheckBinding>(DBCheckBoxSPE, ClientDataSet1, "SPE", crops_.Dialogs()));
    DBLookupComboBoxCI = new QComboBox(Panel1);
    FrameFields[14] = DBLookupComboBoxCI;
    TTable& levels = crops_.Data().cdsCLevel;
    // Each coverage level item carries its Code as item data, next to its description.
    for (levels.First(); !levels.Eof(); levels.Next())
        DBLookupComboBoxCI->addItem(QString::fromStdString(levels.AsString("Description")),
                                    levels.AsInteger("Code"));
    bindings_.push_back(std::make_unique<TChoiceBinding>(DBLookupComboBoxCI, ClientDataSet1,
                                                         "CoverageLevel", crops_.Dialogs()));
    DBEditCI = MakeEdit(15, "CoverageAdjustment", kMoneyFormat);
    for (const CostRow& c : kCostRows) {
        const std::string_view field = c.field;
        // The totals B and C are read-only; their value comes from RecomputeTotal.
        const bool total = field == "B" || field == "C";
        QLineEdit* edit = MakeEdit(c.row, field, kMoneyFormat, total);
        SetInputColour(edit, ColourOf(c.colour));
        // "B12" gives 12; a total uses index 0.
        const int n = total ? 0 : std::stoi(std::string(field.substr(1)));
        (field[0] == 'B' ? costB_[n] : costC_[n]) = edit;
    }

    // Places, colours, names, and the tab order down the column.
    QWidget* tabOrder[kFrameRows + 4] = {};
    int tabs = 0;
    for (int row = 1; row <= kFrameRows; ++row) {
        QWidget* control = FrameFields[row];
        // Every row is first placed at full width; UpdateBarleyLayout then narrows rows 9..13 when
        // the crop is malt barley.
        Place(control, row, 4, width);
        control->setAccessibleName(AccessibleName(FrameRowLabel(row), FieldID));
        // The second prices and the malt percentage are put in the tab order after row 11 and
        // before the CI box. Hidden ones are skipped by NextInput, not removed.
        if (row == 12)
            for (int i = 10; i <= 13; ++i)
                tabOrder[tabs++] = edits_[i];
        tabOrder[tabs++] = control;
    }
    for (int i = 0; i < 3; ++i)
        edits_[10 + i]->setAccessibleName(
            AccessibleName(FrameRowLabel(9 + i) + ", second price", FieldID));
    edits_[13]->setAccessibleName(AccessibleName("% chance of malt", FieldID));
    for (int i = 1; i < tabs; ++i)
        QWidget::setTabOrder(tabOrder[i - 1], tabOrder[i]);
    tabOrder_.assign(tabOrder, tabOrder + tabs);
    // Every input in the tab order reports its focus changes to eventFilter.
    for (QWidget* control : tabOrder_)
        control->installEventFilter(this);
    // Acres and Unit (edits_[2] and edits_[3]) start aqua.
    SetInputColour(edits_[2], AquaColour());
    SetInputColour(edits_[3], AquaColour());
    for (int i = 10; i <= 12; ++i)
        SetInputColour(edits_[i], AquaColour());
    SetInputColour(edits_[13], LimeColour());
    ColourPriceInputs();
    ApplyInsuranceState();
    UpdateBarleyLayout();
    // The rules are connected last, once every input they use exists.
    ConnectRules();
}

void TCropFrame::ConnectRules() {
    // B4 has its own handler because it also carries the premium to the same-crop columns. The
    // other B inputs only recompute the total B.
    for (int n = 1; n <= 14; ++n) {
        QLineEdit* edit = costB_[n];
        if (n == 4)
            OnValueChange(edit, "B4", [this] { DBEditB4Change(); });
        else
            OnValueChange(edit, FieldOf(edit), [this, edit] { DBEditB1Change(edit); });
    }
    OnValueChange(costC_[1], "C1", [this] { DBEditC1Change(); });
    // C2 and C5 only clear the fields that rent excludes. C6 and C7 below only recompute the total
    // C.
    for (QLineEdit* edit : {costC_[2], costC_[5]})
        OnValueChange(edit, FieldOf(edit), [this, edit] { DBEditC2Change(edit); });
    OnValueChange(costC_[3], "C3", [this] { DBEditC3Change(); });
    OnValueChange(costC_[4], "C4", [this] { DBEditC4Change(); });
    for (QLineEdit* edit : {costC_[6], costC_[7]})
        OnValueChange(edit, FieldOf(edit), [this, edit] { DBEditC7Change(edit); });
    OnValueChange(DBEditCI, "CoverageAdjustment", [this] { DBEditCIChange(); });
    OnFieldChange("Insurance", [this] { DBCheckBoxCIClick(); });
    OnFieldChange("SPE", [this] { DBCheckBoxSPEClick(); });
    // The choices' own bindings have written the picked value by the time these run.
    connect(DBLookupComboBoxSFI, &QComboBox::activated, this,
            [this] { RunUserAction(crops_.Dialogs(), [this] { DBLookupComboBoxSFIClick(); }); });
    connect(DBLookupComboBoxCI, &QComboBox::activated, this,
            [this] { RunUserAction(crops_.Dialogs(), [this] { DBLookupComboBoxCIClick(true); }); });
}

void TCropFrame::OnValueChange(QLineEdit* edit, std::string_view field,
                               std::function<void()> handler) {
    // textEdited fires only for typing, not for setText. The record is put into editing before the
    // handler runs, so RecomputeTotal's Editing() check passes for typed values.
    connect(edit, &QLineEdit::textEdited, this, [this, handler] {
        RunUserAction(crops_.Dialogs(), [this, &handler] {
            if (Used() && !crops_.DataLoading)
                EditRecord();
            handler();
        });
    });
    // `handler` is copied into the connection above before it is moved here; swapping the two
    // steps would leave the connection holding an empty function.
    OnFieldChange(field, std::move(handler));
}

void TCropFrame::OnFieldChange(std::string_view field, std::function<void()> handler) {
    // Subscribed after the input's binding, so the input already shows the new value.
    ClientDataSet1.Subscribe(field, [handler = std::move(handler)](TField) { handler(); });
}

void TCropFrame::RefreshControls() {
    for (auto& b : bindings_)
        b->Refresh();
}

bool TCropFrame::CommitInputs() {
    // Only the line edits hold text still being typed. The loop stops at the first refusal, so
    // later inputs are not committed.
    for (auto& b : bindings_)
        if (auto* edit = dynamic_cast<TEditBinding*>(b.get()); edit && !edit->Commit())
            return false;
    return true;
}

void TCropFrame::FillChoices() {
    // Nothing to fill before EnsureControls has built the choices.
    if (!DBLookupComboBoxCrop)
        return;
    TTable& crops = crops_.Data().cdsCrops;
    TTable& landUses = crops_.Data().cdsSFI;
    // Signals are blocked during the refill; RefreshControls at the end then sets every input from
    // the record.
    const QSignalBlocker blockCrop(DBLookupComboBoxCrop);
    const QSignalBlocker blockSfi(DBLookupComboBoxSFI);
    DBLookupComboBoxCrop->clear();
    auto* cropModel = static_cast<QStandardItemModel*>(DBLookupComboBoxCrop->model());
    cropModel->setColumnCount(2);
    for (crops.First(); !crops.Eof(); crops.Next()) {
        auto* name = new QStandardItem(QString::fromStdString(crops.AsString("CropName")));
        // Column 0 holds the crop name with its Code as item data; column 1 shows the unit.
        name->setData(crops.AsInteger("Code"), Qt::UserRole);
        cropModel->appendRow(
            {name, new QStandardItem(QString::fromStdString(crops.AsString("Unit")))});
    }
    auto* cropView = static_cast<QTableView*>(DBLookupComboBoxCrop->view());
    cropView->resizeColumnsToContents();
    // The list is as wide as both columns together plus 4, so the unit is not cut off.
    cropView->setMinimumWidth(cropView->horizontalHeader()->length() + 4);
    DBLookupComboBoxSFI->clear();
    for (landUses.First(); !landUses.Eof(); landUses.Next())
        DBLookupComboBoxSFI->addItem(QString::fromStdString(landUses.AsString("Description")),
                                     landUses.AsInteger("Code"));
    RefreshControls();
}

void TCropFrame::SetSection(const QString& text, int image) {
    SectionText = text;
    SectionImageIndex = image;
}

void TCropFrame::UpdateSection(int left, int width) {
    SectionLeft = left;
    SectionWidth = width;
    move(left, y());
    resize(width, height());
    Panel1->resize(width, Panel1->height());
    if (!HasControls())
        return;
    // Rows 9..11 are left to UpdateBarleyLayout, which sets their width from the crop.
    for (int row = 1; row <= kFrameRows; ++row)
        if (row < 9 || row > 11)
            Place(FrameFields[row], row, 4, width - 8);
    UpdateBarleyLayout();
}

int TCropFrame::Crop() const {
    // An unused column has no record and reports crop 0.
    return Used() ? ClientDataSet1.AsInteger("Crop") : 0;
}

void TCropFrame::UpdateBarleyLayout() {
    if (!HasControls())
        return;
    const bool malt = Crop() == kMaltBarleyCrop;
    // Malt barley shares rows 9..13 between two inputs of half the panel, kept inside the
    // column's margins of 4 with 2 between them.
    const int width = Panel1->width();
    // Example with width 110: half is 52 and secondLeft is 56. The first input covers 4..54 and
    // the second covers 56..106, which leaves 2 between them and 4 at the right edge.
    const int half = width / 2 - 3;
    const int secondLeft = half + 4;
    for (int i = 0; i < 3; ++i) {
        Place(edits_[7 + i], 9 + i, 4, malt ? half - 2 : width - 8);
        Place(edits_[10 + i], 9 + i, secondLeft, half - 2);
        edits_[10 + i]->setVisible(malt);
    }
    // For malt barley the check boxes shrink to the left half, making room for the caption on row
    // 12 and the malt input on row 13.
    Place(DBCheckBoxCI, 12, 4, malt ? half - 2 : width - 8);
    Place(DBCheckBoxSPE, 13, 4, malt ? half - 2 : width - 8);
    // The caption may start right after the CI box's own caption, so it stays readable.
    const int labelLeft = std::min(secondLeft, 4 + DBCheckBoxCI->sizeHint().width() + 2);
    Place(LabelMalt, 12, labelLeft, width - 4 - labelLeft);
    LabelMalt->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Place(edits_[13], 13, secondLeft, half - 2);
    FitLabelText(LabelMalt);
    LabelMalt->setVisible(malt);
    edits_[13]->setVisible(malt);
}

void TCropFrame::FitLabelText(QLabel* label) {
    // A narrow column shrinks the caption, on two lines if need be, rather than cut it; the tip
    // gives it in full.
    QFont font = Panel1->font();
    // The actual point size is written back into the font, so the loop starts from the size in use
    // and not from an unset value.
    font.setPointSizeF(QFontInfo(font).pointSizeF());
    const QRect box(0, 0, label->width(), label->height());
    const auto fits = [&](int flags) {
        const QRect need = QFontMetrics(font).boundingRect(box, flags, label->text());
        return need.width() <= box.width() && need.height() <= box.height();
    };
    bool wrap = false;
    // Each pass first tries one line and then wrapped text; the comma expressions leave `wrap` set
    // to the try that fitted. The size drops 0.5 points at a time down to 5. When the loop stops
    // on size, `wrap` stays true from the last failed pass.
    while (font.pointSizeF() > 5 && !(wrap = false, fits(0)) &&
           !(wrap = true, fits(Qt::TextWordWrap)))
        font.setPointSizeF(font.pointSizeF() - 0.5);
    label->setWordWrap(wrap);
    label->setFont(font);
    label->setToolTip(label->text());
}

void TCropFrame::SetEnabledColoured(QWidget* control, bool enabled) {
    control->setEnabled(enabled);
    // A disabled input takes the button face colour, so it reads as not editable.
    SetInputColour(control, enabled ? WindowColour() : ButtonFaceColour());
}

void TCropFrame::ApplyInsuranceState() {
    // An unused column has no record to read.
    if (!HasControls() || !Used())
        return;
    const bool insured = ClientDataSet1.AsBoolean("Insurance");
    SetEnabledColoured(DBLookupComboBoxCI, insured);
    SetEnabledColoured(DBEditCI, insured);
    SetEnabledColoured(costB_[4], insured);
    // With 50 % coverage the spring price endorsement cannot be taken; it keeps its mark.
    DBCheckBoxSPE->setEnabled(insured && ClientDataSet1.AsInteger("CoverageLevel") != 1);
}

void TCropFrame::ColourPriceInputs() {
    if (!HasControls())
        return;
    // Only the three price inputs (edits_[7..9]) change colour with the crop.
    const QColor colour = Crop() == kMaltBarleyCrop ? LimeColour() : AquaColour();
    for (int i = 7; i <= 9; ++i)
        SetInputColour(edits_[i], colour);
}

std::string TCropFrame::getCropName() {
    // An unused column or a column with no crop shows "n/a", and so does a code that is missing
    // from the crop table.
    if (!Used() || ClientDataSet1.IsNull("Crop"))
        return "n/a";
    TdmRisk& dm = crops_.Data();
    // The name is read from cdsCrops after FindCrop has found the crop code.
    return dm.FindCrop(Crop()) ? dm.cdsCrops.AsString("CropName") : "n/a";
}

void TCropFrame::DBLookupComboBoxCropClick() {
    if (!Used())
        return;
    TTable& t = ClientDataSet1;
    const int crop = t.FieldIndex("Crop");
    // Without a chosen location the pick is undone by clearing the crop field.
    if (!crops_.LocationChosen()) {
        crops_.Dialogs().Message(MessageKind::Warning, "Warning",
                                 "Warning:\rPlease select Soil Type and Risk Area first.");
        WriteRecordField(t, crop, std::monostate{});
        return;
    }
    // The insurance of the crop given up ends here, quietly: run as an unticking, it would
    // untick the columns of the crop just chosen before their settings are taken.
    {
        // The flag makes the subscribed handlers return at once, so the false written to Insurance
        // does not run DBCheckBoxCIClick.
        const TFlagScope loading(crops_.DataLoading);
        WriteRecordField(t, t.FieldIndex("Insurance"), false);
        ClearInsurance();
        ApplyInsuranceState();
    }
    TdmRisk& dm = crops_.Data();
    if (dm.FindCrop(Crop()))
        WriteRecordField(t, t.FieldIndex("Unit"), dm.cdsCrops.AsString("Unit"));
    if (Crop() == kChickpeaCrop)
        crops_.Dialogs().Message(
            MessageKind::Warning, "Warning!",
            "Information about this crop is scarce, and estimates have been used. Scenarios "
            "that include large acreages may not be reliable. See User Guide for more "
            "information.");
    // A column that already has this crop provides yields, prices, costs, land use and insurance.
    // Without one, the yields and prices are cleared and the land use rule fills the costs.
    if (TCropFrame* same = crops_.SameCropColumn(*this)) {
        CopySameCrop(*same);
    } else {
        for (int f = t.FieldIndex("YieldLow"); f <= t.FieldIndex("PriceMost"); ++f)
            WriteRecordField(t, f, std::monostate{});
        DBLookupComboBoxCI->setEnabled(false);
        DBCheckBoxSPE->setEnabled(false);
        DBCheckBoxCI->setEnabled(Crop() > 0);
        DBLookupComboBoxSFI->setEnabled(Crop() > 0);
        // Stubble is set as the land use only when none is set yet.
        if (t.IsNull("SFI"))
            WriteRecordField(t, t.FieldIndex("SFI"), kStubble);
        SetEnabledColoured(costB_[4], false);
        DBLookupComboBoxSFIClick();
    }
    // From now on DBCheckBoxCIClick stops ignoring this column.
    NoCropField = false;
    UpdateBarleyLayout();
    // Recolours the prices and, for malt barley, opens the malt prices dialog.
    PriceInputEnter();
}

void TCropFrame::PriceInputEnter() {
    ColourPriceInputs();
    // showingMaltPrices_ makes any nested call made while the dialog callback runs return at once.
    if (Crop() != kMaltBarleyCrop || !crops_.OnMaltBarleyPrices || showingMaltPrices_)
        return;
    // Malt barley prices are entered in their own dialog; the column moves on to insurance.
    showingMaltPrices_ = true;
    crops_.OnMaltBarleyPrices(*this);
    showingMaltPrices_ = false;
    DBCheckBoxCI->setFocus(Qt::OtherFocusReason);
}

bool TCropFrame::IsPriceInput(const QWidget* control) const {
    // Covers the three prices, the three second prices and the malt percentage.
    for (int i = 7; i <= 13; ++i)
        if (edits_[i] == control)
            return true;
    return false;
}

int TCropFrame::RowOf(const QWidget* control) const {
    for (int row = 1; row <= kFrameRows; ++row)
        if (FrameFields[row] == control)
            return row;
    // The malt barley inputs: second prices in rows 9..11, the malt percentage in row 13.
    for (int i = 10; i <= 12; ++i)
        if (edits_[i] == control)
            return i - 1;
    return edits_[13] == control ? 13 : 0;
}

bool TCropFrame::Contains(const QWidget* widget) const {
    // Counts any widget inside the panel, including the inputs' own children.
    return widget && Panel1->isAncestorOf(widget);
}

QWidget* TCropFrame::NextInput(QWidget* from, bool forward) const {
    const auto at = std::find(tabOrder_.begin(), tabOrder_.end(), from);
    if (at == tabOrder_.end())
        return nullptr;
    const int n = static_cast<int>(tabOrder_.size());
    int i = static_cast<int>(at - tabOrder_.begin());
    for (int step = 1; step < n; ++step) {
        // Going back, n - step keeps the index from going negative: with 42 inputs and i = 0, one
        // step back gives (0 + 41) % 42 = 41, the last input.
        QWidget* candidate = tabOrder_[(i + (forward ? step : n - step)) % n];
        // Skips the malt inputs hidden for other crops and any disabled input.
        if (candidate->isVisible() && candidate->isEnabled() &&
            candidate->focusPolicy() != Qt::NoFocus)
            return candidate;
    }
    return nullptr;
}

bool TCropFrame::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::FocusIn && event->type() != QEvent::FocusOut)
        return false;
    auto* control = static_cast<QWidget*>(watched);
    const auto reason = static_cast<QFocusEvent*>(event)->reason();
    // Opening a combo box list or switching windows leaves the column's state as it is.
    if (reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason)
        return false;
    const bool entering = event->type() == QEvent::FocusIn;
    if (auto* edit = qobject_cast<QLineEdit*>(control))
        ShowTyping(edit, entering);
    if (entering) {
        crops_.ActiveCrop = FieldID;
        crops_.SetSectionImage(FieldID - 1, kImageFocused);
        crops_.SetActiveRow(RowOf(control));
        if (IsPriceInput(control))
            RunUserAction(crops_.Dialogs(), [this] { PriceInputEnter(); });
    } else if (!Contains(QApplication::focusWidget()) && Used()) {
        crops_.SetSectionImage(FieldID - 1, kImageUsed);
    }
    // Always false, so every input still receives its own focus events.
    return false;
}

void TCropFrame::CopySameCrop(TCropFrame& source) {
    TTable& t = ClientDataSet1;
    const TTable& s = source.ClientDataSet1;
    // All writes here happen under the loading flag, so no rule runs. The totals B and C are
    // copied along with their inputs, which are part of the copied range.
    const TFlagScope loading(crops_.DataLoading);
    {
        for (int f = kFirstCopied; f <= kLastCopied; ++f)
            WriteRecordField(t, f, s.Get(f));
        WriteRecordField(t, t.FieldIndex("SFI"), s.Get(s.FieldIndex("SFI")));
        if (Crop() == kMaltBarleyCrop)
            for (int f = kFirstMalt; f <= kLastMalt; ++f)
                WriteRecordField(t, f, s.Get(f));
        const bool insured =
            source.HasControls() ? source.DBCheckBoxCI->isChecked() : s.AsBoolean("Insurance");
        for (QWidget* c : {static_cast<QWidget*>(DBLookupComboBoxCI),
                           static_cast<QWidget*>(DBEditCI), static_cast<QWidget*>(costB_[4])})
            SetEnabledColoured(c, insured);
        DBCheckBoxSPE->setEnabled(insured);
        // An uninsured source leaves no coverage level, base coverage or SPE mark in this column.
        if (!insured)
            ClearInsurance();
    }
}

void TCropFrame::ClearInsurance() {
    TTable& t = ClientDataSet1;
    WriteRecordField(t, t.FieldIndex("CoverageLevel"), std::monostate{});
    WriteRecordField(t, t.FieldIndex("CoverageAdjustment"), std::monostate{});
    WriteRecordField(t, t.FieldIndex("SPE"), false);
}

void TCropFrame::EditRecord() {
    // Only a record in Browse is opened; one already in Insert or Edit stays as it is.
    if (Used() && ClientDataSet1.GetState() == TTable::State::Browse)
        ClientDataSet1.Edit();
}

bool TCropFrame::Editing() const {
    return Used() && ClientDataSet1.GetState() != TTable::State::Browse;
}

int TCropFrame::RecordInteger(std::string_view field) const {
    // A null field reads as 0.
    return ClientDataSet1.IsNull(field) ? 0 : ClientDataSet1.AsInteger(field);
}

// Linear search over the cost rows. The returned view points into kCostRows' literals, so it stays
// valid. Totals and other inputs give an empty view.
std::string_view TCropFrame::FieldOf(const QLineEdit* costInput) const {
    for (const CostRow& c : kCostRows) {
        const std::string_view field = c.field;
        if (field == "B" || field == "C")
            continue;
        const int n = std::stoi(std::string(field.substr(1)));
        if ((field[0] == 'B' ? costB_[n] : costC_[n]) == costInput)
            return field;
    }
    return {};
}

// --- Cost roll-ups ------------------------------------------------------------------------------

void TCropFrame::RecomputeTotal(QLineEdit* sender, std::span<const std::string_view> fields,
                                std::string_view total) {
    if (crops_.DataLoading || !Editing())
        return;
    TTable& t = ClientDataSet1;
    // The sender's text counts in place of its stored value, so with B1 stored at 10 while 12 is
    // typed, the total uses 12.
    const double sum = CostTotal(t, fields, FieldOf(sender), sender->text().toStdString());
    WriteRecordField(t, t.FieldIndex(total), sum);
}

void TCropFrame::DBEditB1Change(QLineEdit* sender) {
    RecomputeTotal(sender, kVariableCostFields, "B");
}

void TCropFrame::DBEditC7Change(QLineEdit* sender) {
    RecomputeTotal(sender, kFixedCashCostFields, "C");
}

void TCropFrame::DBEditB4Change() {
    if (crops_.DataLoading || !Editing())
        return;
    DBEditB1Change(costB_[4]);
    const QString text = costB_[4]->text();
    // Text that does not parse leaves B4 null in the other columns.
    const std::optional<double> premium = FieldNumberFromText(text.toStdString(), "B4");
    for (TCropFrame* other : crops_.SameCropColumns(*this)) {
        {
            // The loading flag ends before the other column's total is recomputed; inside it,
            // RecomputeTotal would return at once.
            const TFlagScope loading(crops_.DataLoading);
            TTable& o = other->ClientDataSet1;
            WriteRecordField(o, o.FieldIndex("B4"),
                             premium ? TValue{*premium} : TValue{std::monostate{}});
            other->costB_[4]->setText(text);
        }
        other->DBEditB1Change(other->costB_[4]);
    }
}

void TCropFrame::ApplyRentExclusions(std::string_view field, const QLineEdit* input) {
    // An emptied rent input excludes nothing.
    if (crops_.DataLoading || !Editing() || input->text().isEmpty())
        return;
    TTable& t = ClientDataSet1;
    for (std::string_view excluded : RentExclusions(field))
        if (!t.IsNull(excluded))
            WriteRecordField(t, t.FieldIndex(excluded), std::monostate{});
}

void TCropFrame::DBEditC1Change() {
    ApplyRentExclusions("C1", costC_[1]);
    DBEditC7Change(costC_[1]);
}

void TCropFrame::DBEditC2Change(QLineEdit* sender) {
    ApplyRentExclusions(FieldOf(sender), sender);
}

void TCropFrame::DBEditC3Change() {
    ApplyRentExclusions("C3", costC_[3]);
}

void TCropFrame::DBEditC4Change() {
    ApplyRentExclusions("C4", costC_[4]);
}

void TCropFrame::DBLookupComboBoxSFIClick() {
    if (crops_.DataLoading || !Used())
        return;
    EditRecord();
    TTable& t = ClientDataSet1;
    TdmRisk& dm = crops_.Data();
    // A null land use reads as 0.
    const int sfi = RecordInteger("SFI");
    // The profile is read whole before the first write: each write runs the rules.
    std::vector<std::pair<int, TValue>> costs;
    if (dm.FindVCost(Crop(), ProfileSoilCode(sfi, crops_.SoilTypeIndex()), sfi)) {
        for (const ProfileColumn& p : kProfileColumns)
            costs.emplace_back(t.FieldIndex(p.field),
                               dm.cdsVCost.Get(dm.cdsVCost.FieldIndex(p.column)));
    } else {
        for (std::string_view field : kDefaultedCostFields)
            costs.emplace_back(t.FieldIndex(field), std::monostate{});
    }
    for (const auto& [field, value] : costs)
        WriteRecordField(t, field, value);
    // fromUser false applies the coverage level rules to this column only.
    DBLookupComboBoxCIClick(false);
}

// --- Crop insurance -----------------------------------------------------------------------------

void TCropFrame::CalcPremium() {
    if (!Used() || !HasControls())
        return;
    EditRecord();
    TTable& t = ClientDataSet1;
    const int b4 = t.FieldIndex("B4");
    // Empty or unreadable base coverage counts as 0.
    const double baseCoverage = NumberFromText(DBEditCI->text().toStdString()).value_or(0.0);
    if (!DBCheckBoxCI->isChecked()) {
        // With the box unticked, B4 is cleared along with its hint.
        costB_[4]->setToolTip({});
        WriteRecordField(t, b4, std::monostate{});
        return;
    }
    const PremiumQuote quote =
        QuotePremium(crops_.Data(), Crop(), RecordInteger("SFI"), RecordInteger("CoverageLevel"),
                     DBCheckBoxSPE->isChecked(), baseCoverage, crops_.TRW());
    // The hint on B4 gives the quote's reason for a premium of 0.
    costB_[4]->setToolTip(QString::fromStdString(quote.missing));
    WriteRecordField(t, b4, quote.premium);
}

void TCropFrame::DBCheckBoxCIClick() {
    TTable& t = ClientDataSet1;
    // Does nothing for a new record, for a column whose crop was never picked, or for a record
    // whose Insurance is null.
    if (crops_.DataLoading || !Used() || t.GetState() == TTable::State::Insert || NoCropField ||
        t.IsNull("Insurance"))
        return;
    const bool checked = DBCheckBoxCI->isChecked();
    EditRecord();
    ApplyInsuranceState();
    const std::optional<double> normalYield =
        NormalYield(crops_.Data(), Crop(), RecordInteger("SFI"), crops_.TRW());
    const int level = t.FieldIndex("CoverageLevel");
    const int adjustment = t.FieldIndex("CoverageAdjustment");
    const TValue adjustmentBefore = t.Get(adjustment);
    if (checked) {
        WriteRecordField(t, level, kDefaultCoverageLevel);
        ApplyInsuranceState();
        // Base coverage defaults to the normal yield only when the input is empty and a normal
        // yield exists.
        if (DBEditCI->text().isEmpty() && normalYield)
            WriteRecordField(t, adjustment, *normalYield);
    } else {
        ClearInsurance();
    }
    // A new base coverage brought the premium with it; otherwise it is computed here.
    if (t.Get(adjustment) == adjustmentBefore)
        CalcPremium();
    for (TCropFrame* other : crops_.SameCropColumns(*this)) {
        {
            const TFlagScope loading(crops_.DataLoading);
            // This table's field indices serve the others too, because every column defines its
            // table from FieldRecordFields(). Here the normal yield is written whatever base
            // coverage the other column had.
            TTable& o = other->ClientDataSet1;
            WriteRecordField(o, o.FieldIndex("Insurance"), checked);
            if (checked) {
                WriteRecordField(o, level, kDefaultCoverageLevel);
                if (normalYield)
                    WriteRecordField(o, adjustment, *normalYield);
            } else {
                other->ClearInsurance();
            }
            other->ApplyInsuranceState();
        }
        // The premium is computed outside the loading flag, which would otherwise not matter to
        // CalcPremium but keeps its writes running the rules.
        other->CalcPremium();
    }
}

void TCropFrame::DBCheckBoxSPEClick() {
    if (crops_.DataLoading || !Used())
        return;
    CalcPremium();
    const bool spe = DBCheckBoxSPE->isChecked();
    for (TCropFrame* other : crops_.SameCropColumns(*this)) {
        {
            const TFlagScope loading(crops_.DataLoading);
            // Only the mark is copied; each column prices its own premium afterwards.
            WriteRecordField(other->ClientDataSet1, ClientDataSet1.FieldIndex("SPE"), spe);
        }
        other->CalcPremium();
    }
}

void TCropFrame::ApplySpeAvailability() {
    // Example: a level equal to kLowestCoverageLevel disables SPE and unticks it.
    const bool available = ClientDataSet1.AsBoolean("Insurance") &&
                           RecordInteger("CoverageLevel") > kLowestCoverageLevel;
    DBCheckBoxSPE->setEnabled(available);
    if (!available && ClientDataSet1.AsBoolean("SPE"))
        WriteRecordField(ClientDataSet1, ClientDataSet1.FieldIndex("SPE"), false);
}

void TCropFrame::DBLookupComboBoxCIClick(bool fromUser) {
    if (crops_.DataLoading || !Used())
        return;
    EditRecord();
    ApplySpeAvailability();
    CalcPremium();
    // A rule-driven run stops here; only a user's pick reaches the same-crop columns.
    if (!fromUser)
        return;
    const int level = ClientDataSet1.FieldIndex("CoverageLevel");
    const TValue chosen = ClientDataSet1.Get(level);
    for (TCropFrame* other : crops_.SameCropColumns(*this)) {
        {
            const TFlagScope loading(crops_.DataLoading);
            WriteRecordField(other->ClientDataSet1, level, chosen);
            other->ApplySpeAvailability();
        }
        other->CalcPremium();
    }
}

void TCropFrame::DBEditCIChange() {
    if (crops_.DataLoading || !Used())
        return;
    CalcPremium();
    const QString text = DBEditCI->text();
    const double baseCoverage = NumberFromText(text.toStdString()).value_or(0.0);
    for (TCropFrame* other : crops_.SameCropColumns(*this)) {
        {
            const TFlagScope loading(crops_.DataLoading);
            TTable& o = other->ClientDataSet1;
            WriteRecordField(o, o.FieldIndex("CoverageAdjustment"), baseCoverage);
            // Post then Edit stores the base coverage and leaves the other record in editing.
            // setText then shows the same text there.
            o.Post();
            o.Edit();
            other->DBEditCI->setText(text);
        }
        other->CalcPremium();
    }
}

} // namespace tillwise
