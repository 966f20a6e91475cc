#pragma once
// TCropFrame: one field column of the main window. It holds the inputs of one field, bound to
// its own one-record table with the 52 fields of the scenario store, and its header section's
// caption and picture.
//
// The window holds 32 columns of 38 rows; most of them stay unused. A column therefore creates
// its inputs only when it is first opened (EnsureControls), and stays a bare panel until then.

#include <QFrame>
#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "data/RiskTables.h"
#include "data/Table.h"
#include "fields/FieldBinder.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

namespace tillwise {

class TCrops;
class TdmRisk;
class IDialogs;

inline constexpr int kFrameRows = 38;
inline constexpr int kRowPitch = 21;
inline constexpr int kChickpeaCrop = 11;

// Pictures of a column's header section, by their place in the window's image list.
enum SectionImage { kImageUsed = 8, kImageUnused = 9, kImageRemoved = 10, kImageFocused = 13 };

// The label of row 1..38 as the row label panel shows it.
std::string FrameRowLabel(int row);

class TCropFrame : public QFrame {
public:
    TCropFrame(TCrops& crops, int fieldId, QWidget* parent = nullptr);
    ~TCropFrame() override;

    TTable ClientDataSet1{"ClientDataSet1"};
    bool NoCropField = true;
    int FieldID = 0;
    QFrame* Panel1 = nullptr;
    // The input of each row, [1] .. [38]; null until the column's controls exist.
    std::array<QWidget*, kFrameRows + 1> FrameFields{};

    // The column's header section: caption and picture, and its place (the column follows it).
    QString SectionText;
    int SectionImageIndex = kImageUnused;
    int SectionLeft = 0;
    int SectionWidth = 110;

    // Creates and binds the inputs when they do not exist yet.
    void EnsureControls();
    bool HasControls() const { return !bindings_.empty(); }
    // Shows the record's values in every input (after the record was replaced wholesale).
    void RefreshControls();
    // Writes text still being typed into the record, as leaving its input would; false when the
    // table refused it (the user has been told, the record keeps its value).
    bool CommitInputs();
    // Refills the crop and land use choices after the risk area changed.
    void FillChoices();

    void SetSection(const QString& text, int image);
    // Places the column under its header section: left and width follow the section.
    void UpdateSection(int left, int width);
    void UpdateBarleyLayout();
    // Enables and colours the insurance inputs from the record (`Insurance`, `CoverageLevel`).
    void ApplyInsuranceState();
    // Colours the three price inputs: lime for malt barley, aqua otherwise.
    void ColourPriceInputs();
    std::string getCropName();
    int Crop() const;
    bool Used() const { return !ClientDataSet1.IsEmpty(); }

    // Handlers.
    void DBLookupComboBoxCropClick();

    // Cost roll-ups. Each runs on every change of its input's value, typed or written by code,
    // and does nothing while the columns are loading. `sender` is the input that changed: its
    // text counts in place of its stored value, so totals follow each keystroke.
    void DBEditB1Change(QLineEdit* sender); // B1..B3, B5..B14: the total B
    void DBEditB4Change();                  // the total B, then B4 to every same-crop column
    void DBEditC1Change();                  // cash rent clears the share-crop inputs; total C
    void DBEditC2Change(QLineEdit* sender); // C2 and C5 clear cash rent
    void DBEditC3Change();                  // clears cash rent and C4
    void DBEditC4Change();                  // clears cash rent and C3
    void DBEditC7Change(QLineEdit* sender); // C1, C6, C7: the total C
    // The land use was picked (also by the crop choice): the default cost profile of crop, soil
    // zone and land use fills the costs, then the coverage level rules run for this column.
    void DBLookupComboBoxSFIClick();

    // Crop insurance. Every choice is carried to the same-crop columns.
    void DBCheckBoxCIClick();
    void DBCheckBoxSPEClick();
    // `fromUser`: picked by the user (carried to the same-crop columns), or run by the land use
    // rule (this column only).
    void DBLookupComboBoxCIClick(bool fromUser);
    void DBEditCIChange();
    // The premium of this column into B4; the column's hint on B4 says why it is 0 when the
    // insurance tables have nothing for the field.
    void CalcPremium();
    // Entering a price input: the prices take the crop's colour; for malt barley the window's
    // malt barley prices dialog opens for this column, and the focus then goes to the CI box.
    void PriceInputEnter();

    // Keyboard movement inside the column: the input after (or before) `from` in tab order that
    // can take focus, round from the last row to the first; null when there is none.
    QWidget* NextInput(QWidget* from, bool forward) const;
    // The row (1..38) an input of this column stands in; 0 for anything else.
    int RowOf(const QWidget* control) const;
    bool Contains(const QWidget* widget) const;

    // The inputs, by the names the rest of the program uses.
    QLineEdit* DBEdit(int n) const { return edits_.at(n); }  // DBEdit1 .. DBEdit13
    QLineEdit* DBEditB(int n) const { return costB_.at(n); } // 0: the total B; 1..14
    QLineEdit* DBEditC(int n) const { return costC_.at(n); } // 0: the total C; 1..7
    QLineEdit* DBEditCI = nullptr;
    QComboBox* DBLookupComboBoxCrop = nullptr;
    QComboBox* DBLookupComboBoxSFI = nullptr;
    QComboBox* DBLookupComboBoxCI = nullptr;
    QCheckBox* DBCheckBoxCI = nullptr;
    QCheckBox* DBCheckBoxSPE = nullptr;
    QLabel* LabelMalt = nullptr;

protected:
    // Focus: the active row and column, the section picture, bold blue text while typing.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* MakeEdit(int row, std::string_view field, const FieldFormats& formats,
                        bool readOnly = false);
    void Place(QWidget* control, int row, int left, int width);
    void SetEnabledColoured(QWidget* control, bool enabled);
    void CopySameCrop(TCropFrame& source);
    void ConnectRules();
    void ClearInsurance();
    void EditRecord();
    bool Editing() const;
    int RecordInteger(std::string_view field) const;
    // Runs `handler` on every change of `edit`'s value: typed (the record goes into editing
    // as a typing user puts it) and written into `field` of the record.
    void OnValueChange(QLineEdit* edit, std::string_view field, std::function<void()> handler);
    void OnFieldChange(std::string_view field, std::function<void()> handler);
    // Clears the fields that a value in the rent input `field` excludes, when it has a value.
    void ApplyRentExclusions(std::string_view field, const QLineEdit* input);
    // Enables SPE exactly while insured above the lowest coverage level, clearing it when not.
    void ApplySpeAvailability();
    void RecomputeTotal(QLineEdit* sender, std::span<const std::string_view> fields,
                        std::string_view total);
    std::string_view FieldOf(const QLineEdit* costInput) const;
    bool IsPriceInput(const QWidget* control) const;
    void FitLabelText(QLabel* label);

    TCrops& crops_;
    std::array<QLineEdit*, 14> edits_{};
    std::array<QLineEdit*, 15> costB_{};
    std::array<QLineEdit*, 8> costC_{};
    std::vector<std::unique_ptr<TBinding>> bindings_;
    std::vector<QWidget*> tabOrder_; // the inputs down the column
    bool showingMaltPrices_ = false;
};

// Input colours.
QColor AquaColour();
QColor LimeColour();
QColor YellowColour();
void SetInputColour(QWidget* control, const QColor& colour);
// The window colour (white) or the button face, as the palette gives them.
QColor WindowColour();
QColor ButtonFaceColour();

} // namespace tillwise
