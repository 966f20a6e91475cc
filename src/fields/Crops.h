#pragma once
// TCrops: the ordered collection of the 32 field columns. It creates the columns, opens and
// closes them, moves their records between the columns and the scenario store, and tracks the
// row and column that have focus.
//
// Used columns always form an unbroken run from the left: opening a column opens every unused
// one left of it, and closing one closes every used one right of it.

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <vector>

class QWidget;

namespace tillwise {

class IDialogs;
class TCropFrame;
class TdmRisk;

inline constexpr int kMaxFields = 32;

// Sets a flag for the length of a scope and gives it back its value after, also when the scope
// ends by an exception.
class TFlagScope {
public:
    explicit TFlagScope(bool& flag) : flag_(flag), before_(flag) { flag_ = true; }
    ~TFlagScope() { flag_ = before_; }
    TFlagScope(const TFlagScope&) = delete;
    TFlagScope& operator=(const TFlagScope&) = delete;

private:
    bool& flag_;
    bool before_;
};

class TCrops {
    friend class TCropFrame;

public:
    TCrops(TdmRisk& dm, IDialogs& dialogs);
    ~TCrops();
    TCrops(const TCrops&) = delete;
    TCrops& operator=(const TCrops&) = delete;

    bool DataLoading = false;
    int ScenarioNo = 0;
    int ActiveRow = -1;
    int ActiveCrop = 0;
    int CropCount = 0;

    // Told by the window: whether the farm's soil type and risk area are both chosen.
    std::function<bool()> LocationChosen = [] { return false; };
    // Told by the window: the farm's soil type index (0..4, -1 for none), for the cost profiles.
    std::function<int()> SoilTypeIndex = [] { return -1; };
    // Told to the window: a column's header section changed its caption or picture.
    std::function<void(int index)> OnSectionChanged;
    // Shows the malt barley prices dialog, modally, bound to the column's record.
    std::function<void(TCropFrame& column)> OnMaltBarleyPrices;
    // Told to the window: the active row moved from `oldRow` to `newRow` (labels, scroll sync).
    std::function<void(int oldRow, int newRow)> OnActiveRowChanged;

    // Told by the window: the farm's land location code, which keys the insurance rates (0: none
    // set). Asked when a premium is worked out; premiums already computed stay as they are.
    std::function<int()> FarmTRW = [] { return 0; };
    int TRW() const { return FarmTRW(); }

    TdmRisk& Data() const { return *dm_; }
    IDialogs& Dialogs() const { return *dialogs_; }

    // Appends one unused column, parented to `parent` (the scroll box's area).
    TCropFrame* AddCrop(QWidget* parent);
    void DeleteCrop(int index);
    int Count() const { return static_cast<int>(list_.size()); }
    TCropFrame* Crop(int index) const;
    // The column whose header section has the identifier `id` (its creation position).
    TCropFrame* CropByID(int id) const;
    // The first position whose header section holds x strictly inside; Count() when none does.
    int CropIndexByX(int x) const;
    TCropFrame* CropByX(int x) const;

    // The farm's risk area changed: the crop and land use lists of every column follow it.
    void RiskAreaChanged();

    void SetActiveRow(int newRow);
    void CountCrops();

    void LoadDataSet(int sNo);
    // Writes the columns back into the store. Text still being typed goes into its record first;
    // when the table refuses it the save is abandoned (false) and the store keeps what it had.
    bool SaveDataSet();
    // Text still being typed in any column goes into its record (before a run reads them).
    bool CommitInputs();

    // A click on a column's header section: an unused column opens it and every unused column
    // to its left; a used one, once the user confirms, closes it and every column to its right.
    void SectionClick(int index);
    void AddFields(int index);
    // "Add a New Field": opens the first unused column.
    void AddNewField();
    // Opens the first `count` columns when fewer are used (the start shows two).
    void OpenAtLeast(int count);
    void RemoveFields(int index);
    // Keyboard movement between the inputs of the columns, as the window previews keys: Enter
    // and Down go to the next input of the active column, Up to the previous, round from the
    // last row to the first; Right and Left go to the active row of the next or previous used
    // column, round from the last to the first. True when the key was taken (always for these
    // keys while a column input has focus, so they never move a caret or change a choice).
    bool PreviewKey(int key);
    void SetSectionImage(int index, int image);

    // The first same-crop column of `column`: another used column growing the same crop.
    TCropFrame* SameCropColumn(const TCropFrame& column) const;
    // Every same-crop column of `column`, left to right.
    std::vector<TCropFrame*> SameCropColumns(const TCropFrame& column) const;

private:
    void OpenColumn(TCropFrame& column);
    void SectionChanged(int index);

    TdmRisk* dm_;
    IDialogs* dialogs_;
    // Owned here; guarded, since a window that goes first takes its children with it.
    std::vector<QPointer<TCropFrame>> list_;
};

// Installed by the window (on the application): hands key presses to TCrops::PreviewKey.
class TColumnKeyPreview : public QObject {
public:
    TColumnKeyPreview(TCrops& crops, QObject* parent = nullptr) : QObject(parent), crops_(crops) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TCrops& crops_;
};

} // namespace tillwise
