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
#include <memory>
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
