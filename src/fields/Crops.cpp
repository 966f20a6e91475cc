/*
 * Keeps an owned, ordered list of field columns and moves each column's single record between its
 * own table and the data module per scenario. AddCrop creates columns unused. LoadDataSet fills,
 * shows or hides each column for a scenario, and SaveDataSet writes the columns back into the
 * store. Header clicks reach AddFields or RemoveFields. These open every unused column up to a
 * position, or close every used one from it rightward. Every caption or picture change goes out
 * through SectionChanged, and CountCrops recounts the visible columns after each batch.
 */
#include "fields/Crops.h"

#include <QApplication>
#include <QKeyEvent>

#include "app/core/Dialogs.h"
#include "data/DmRisk.h"
#include "fields/CropFrame.h"

namespace tillwise {

namespace {

// Captions number from one, so index 0 reads "Field # 1".
QString UsedCaption(int index) {
    return QStringLiteral("Field # %1").arg(index + 1);
}
QString UnusedCaption(int index) {
    return QStringLiteral("Add field #%1").arg(index + 1);
}

} // namespace

TCrops::TCrops(TdmRisk& dm, IDialogs& dialogs) : dm_(&dm), dialogs_(&dialogs) {}

// A QPointer whose widget was already destroyed by its parent window yields null here, and
// deleting null does nothing.
TCrops::~TCrops() {
    for (auto& column : list_)
        delete column.data();
}

TCropFrame* TCrops::AddCrop(QWidget* parent) {
    // DataLoading is held true while the column is built and emptied, then restored to whatever it
    // was before.
    const TFlagScope loading(DataLoading);
    auto* frame = new TCropFrame(*this, Count() + 1, parent);
    list_.push_back(frame);
    const int index = Count() - 1;
    frame->SetSection(QStringLiteral("Add crop"), kImageUnused);
    // Sections sit side by side at equal widths: with width 100, the third column (index 2) starts
    // at 200.
    frame->UpdateSection(index * frame->SectionWidth, frame->SectionWidth);
    frame->ClientDataSet1.EmptyDataSet();
    return frame;
}

// at() throws before anything is deleted when the index is out of range; erasing shifts every
// later column one position left.
void TCrops::DeleteCrop(int index) {
    delete list_.at(index);
    list_.erase(list_.begin() + index);
}

TCropFrame* TCrops::Crop(int index) const {
    return list_.at(index);
}

TCropFrame* TCrops::CropByID(int id) const {
    // Unlike Crop, an out-of-range id gives nullptr instead of throwing.
    return id >= 0 && id < Count() ? list_[id] : nullptr;
}

int TCrops::CropIndexByX(int x) const {
    for (int i = 0; i < Count(); ++i) {
        const TCropFrame& f = *list_[i];
        // Both bounds are strict, so an x exactly on a section edge matches nothing: left 100,
        // width 100 matches only 101..199.
        if (f.SectionLeft < x && x < f.SectionLeft + f.SectionWidth)
            return i;
    }
    return Count();
}

TCropFrame* TCrops::CropByX(int x) const {
    const int i = CropIndexByX(x);
    return i < Count() ? list_[i] : nullptr;
}

void TCrops::RiskAreaChanged() {
    // The data module is refiltered before every column refills its choice lists from it.
    dm_->Refilter();
    for (TCropFrame* f : list_)
        f->FillChoices();
}

void TCrops::SetActiveRow(int newRow) {
    // The old row is captured before the overwrite so the optional callback receives both values.
    const int oldRow = ActiveRow;
    ActiveRow = newRow;
    if (OnActiveRowChanged)
        OnActiveRowChanged(oldRow, newRow);
}

void TCrops::CountCrops() {
    CropCount = 0;
    // isVisibleTo(parent) counts columns not hidden themselves, even while the window is not yet
    // shown.
    for (TCropFrame* f : list_)
        CropCount += f->isVisibleTo(f->parentWidget()) ? 1 : 0;
}

void TCrops::SectionChanged(int index) {
    if (OnSectionChanged)
        OnSectionChanged(index);
}

void TCrops::LoadDataSet(int sNo) {
    const TFlagScope loading(DataLoading);
    ScenarioNo = sNo;
    for (int i = 0; i < Count(); ++i) {
        TCropFrame& column = *list_[i];
        TTable& table = column.ClientDataSet1;
        // Any unposted edit from the previous scenario is discarded before the table is emptied.
        if (table.GetState() != TTable::State::Browse)
            table.Cancel();
        table.EmptyDataSet();
        // Field numbers in the store are one-based: column 0 reads field record 1.
        if (dm_->FindFieldRecord(sNo, i + 1)) {
            table.Append();
            dm_->ReadFieldRecord(table);
            table.Post();
            // The loaded record is left in edit state, as OpenColumn leaves a new one.
            table.Edit();
        }
        const bool used = column.Used();
        column.NoCropField = !used;
        if (used) {
            column.EnsureControls();
            column.RefreshControls();
            column.ApplyInsuranceState();
            column.SetSection(UsedCaption(i), kImageUsed);
            column.UpdateBarleyLayout();
            column.ColourPriceInputs();
        } else {
            // An unused column refreshes only controls it already has, so stale values clear
            // without building controls.
            if (column.HasControls())
                column.RefreshControls();
            column.SetSection(UnusedCaption(i), kImageUnused);
        }
        column.setVisible(used);
        SectionChanged(i);
    }
    CountCrops();
}

bool TCrops::CommitInputs() {
    for (TCropFrame* f : list_)
        if (f->Used() && !f->CommitInputs())
            return false;
    return true;
}

bool TCrops::SaveDataSet() {
    // No scenario loaded yet (ScenarioNo starts at 0), so there is nothing to write, and that
    // counts as success.
    if (ScenarioNo <= 0)
        return true;
    // Typed text is committed first, so a refused value stops the save before any store record is
    // touched.
    if (!CommitInputs())
        return false;
    for (int i = 0; i < Count(); ++i) {
        TTable& table = list_[i]->ClientDataSet1;
        // A non-empty column updates or appends its store record; an empty one deletes any record
        // the store still has for that field.
        if (!table.IsEmpty()) {
            if (table.GetState() != TTable::State::Browse)
                table.Post();
            if (!dm_->FindFieldRecord(ScenarioNo, i + 1))
                dm_->AppendFieldRecord(ScenarioNo, i + 1);
            dm_->WriteFieldRecord(table);
        } else if (dm_->FindFieldRecord(ScenarioNo, i + 1)) {
            dm_->DeleteFieldRecord();
        }
    }
    return true;
}

void TCrops::SectionClick(int index) {
    // Positions outside the list are ignored.
    if (index < 0 || index >= Count())
        return;
    if (list_[index]->Used())
        RemoveFields(index);
    else
        AddFields(index);
}

void TCrops::OpenColumn(TCropFrame& column) {
    TTable& table = column.ClientDataSet1;
    // The new record is keyed by scenario and field and starts with Insurance and SPE off. It is
    // posted and put back into edit before the controls are built, so they show it.
    table.Append();
    table.FieldByName("ScenarioID").SetInteger(ScenarioNo);
    table.FieldByName("FieldID").SetInteger(column.FieldID);
    table.FieldByName("Insurance").SetBoolean(false);
    table.FieldByName("SPE").SetBoolean(false);
    table.Post();
    table.Edit();
    column.EnsureControls();
    column.RefreshControls();
    column.ApplyInsuranceState();
    column.UpdateBarleyLayout();
    column.ColourPriceInputs();
    column.show();
}

void TCrops::AddFields(int index) {
    // Opens every unused column up to and including index: with columns 0 and 1 used, index 3
    // opens 2 and 3.
    for (int i = 0; i <= index && i < Count(); ++i) {
        TCropFrame& column = *list_[i];
        if (column.Used())
            continue;
        OpenColumn(column);
        column.SetSection(UsedCaption(i), kImageUsed);
        SectionChanged(i);
    }
    CountCrops();
}

void TCrops::AddNewField() {
    // Only the leftmost unused column is opened, through AddFields.
    for (int i = 0; i < Count(); ++i)
        if (!list_[i]->Used()) {
            AddFields(i);
            return;
        }
}

void TCrops::OpenAtLeast(int count) {
    // Relies on CropCount being current: with none used, OpenAtLeast(2) calls AddFields(1),
    // opening columns 0 and 1.
    if (CropCount < count)
        AddFields(count - 1);
}

void TCrops::RemoveFields(int index) {
    // Any answer other than Yes leaves every column untouched.
    if (dialogs_->Confirm("Confirm",
                          "Are you sure you want to delete this field and the fields to right?",
                          false) != Answer::Yes)
        return;
    // Columns from index rightward are emptied and hidden, and unused ones in that range are
    // skipped. Their caption becomes an unnumbered "Add field" with the removed picture.
    for (int i = index; i < Count(); ++i) {
        TCropFrame& column = *list_[i];
        if (!column.Used())
            continue;
        TTable& table = column.ClientDataSet1;
        if (table.GetState() != TTable::State::Browse)
            table.Cancel();
        table.EmptyDataSet();
        column.RefreshControls();
        column.hide();
        column.SetSection(QStringLiteral("Add field"), kImageRemoved);
        SectionChanged(i);
    }
    CountCrops();
}

void TCrops::SetSectionImage(int index, int image) {
    TCropFrame* column = CropByID(index);
    // No notification is sent for an unknown id or an unchanged picture.
    if (!column || column->SectionImageIndex == image)
        return;
    column->SectionImageIndex = image;
    SectionChanged(index);
}

bool TCrops::PreviewKey(int key) {
    if (key != Qt::Key_Return && key != Qt::Key_Enter && key != Qt::Key_Up && key != Qt::Key_Down &&
        key != Qt::Key_Left && key != Qt::Key_Right)
        return false;
    QWidget* focus = QApplication::focusWidget();
    // ActiveCrop is one-based here, hence the minus one.
    TCropFrame* column = CropByID(ActiveCrop - 1);
    if (!column || !column->Contains(focus))
        return false;
    QWidget* target = nullptr;
    if (key == Qt::Key_Left || key == Qt::Key_Right) {
        // Count() - 1 acts as -1 modulo Count(): with 32 columns, Left from position 0 goes to 31.
        // The walk wraps and stops at the first used column, or ends back at the active one.
        const int step = key == Qt::Key_Right ? 1 : Count() - 1;
        for (int i = (column->FieldID - 1 + step) % Count(); i != column->FieldID - 1;
             i = (i + step) % Count()) {
            if (list_[i]->Used()) {
                // Focus moves sideways only when a row is active (above 0) and that column has
                // built its controls; otherwise the key is still taken.
                if (ActiveRow > 0 && list_[i]->HasControls())
                    target = list_[i]->FrameFields[ActiveRow];
                break;
            }
        }
    } else {
        target = column->NextInput(focus, key != Qt::Key_Up);
    }
    // Focus moves only to a visible, enabled, focusable target, yet the key counts as taken either
    // way.
    if (target && target->isVisible() && target->isEnabled() &&
        target->focusPolicy() != Qt::NoFocus)
        target->setFocus(Qt::OtherFocusReason);
    return true;
}

// Only key presses without Ctrl, Alt or Shift are previewed; a true result consumes the event.
bool TColumnKeyPreview::eventFilter(QObject*, QEvent* event) {
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier))
        return false;
    return crops_.PreviewKey(key->key());
}

// The leftmost match, since SameCropColumns keeps list order.
TCropFrame* TCrops::SameCropColumn(const TCropFrame& column) const {
    const std::vector<TCropFrame*> same = SameCropColumns(column);
    return same.empty() ? nullptr : same.front();
}

// The column itself is excluded both by address and by FieldID, and unused columns never match.
std::vector<TCropFrame*> TCrops::SameCropColumns(const TCropFrame& column) const {
    std::vector<TCropFrame*> same;
    const int crop = column.Crop();
    for (TCropFrame* f : list_)
        if (f != &column && f->Used() && f->FieldID != column.FieldID && f->Crop() == crop)
            same.push_back(f);
    return same;
}

} // namespace tillwise
