#pragma once
// The binding of one input control to one field of a table: the control shows the field's value
// and every change the user makes goes into the record at once. Written once for every field
// column and dialog.
//
// A number input shows its display format while it does not have focus ("#,##0.0") and its edit
// format while the user types ("#.#"). Typed text is written when the input loses focus: text
// that the table refuses (no number, a value outside the field's range) brings the table's own
// message through the dialog seam, the record keeps its previous value and the focus stays in
// the input so the user can correct it. Changes the table announces, typed or written by code,
// are shown at once.

#include <QObject>

#include <functional>
#include <string>

#include "data/Table.h"

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace tillwise {

class IDialogs;

// Writes a value into the current record of `table`, putting the record into editing first.
// Nothing happens when the table holds no record.
void WriteRecordField(TTable& table, int field, const TValue& value);

// Runs the work of one user action. A failure (a value the table refuses, a conversion, an
// arithmetic or file error) shows the standard "Error" box and abandons the action; it never
// leaves the event loop. False when it failed.
bool RunUserAction(IDialogs& dialogs, const std::function<void()>& action);

// Shows whether the user is typing in a text input: bold blue while it has the focus, regular
// black after.
void ShowTyping(QLineEdit* edit, bool typing);

// The display and edit patterns of a number input; both empty for a text input.
struct FieldFormats {
    std::string display;
    std::string edit;
};

// Common part: the subscription to the field's changes.
class TBinding : public QObject {
public:
    TBinding(QObject* control, TTable& table, std::string_view fieldName);
    ~TBinding() override;
    TBinding(const TBinding&) = delete;
    TBinding& operator=(const TBinding&) = delete;

    // Shows the field's current value (after a record was loaded or emptied without notice).
    virtual void Refresh() = 0;
    TTable& Table() const { return *table_; }
    int Field() const { return field_; }

protected:
    bool HasRecord() const { return !table_->IsEmpty(); }

private:
    TTable* table_;
    int field_;
    int subscription_;
};

class TEditBinding final : public TBinding {
public:
    TEditBinding(QLineEdit* edit, TTable& table, std::string_view fieldName, FieldFormats formats,
                 IDialogs& dialogs);

    void Refresh() override;
    // Writes the typed text into the record; false when the table refused it (the user has
    // been told and the record is unchanged). Text the user did not change is not written,
    // so a value is never rounded to its edit format just by passing through the input.
    bool Commit();
    // The text the field's value has in the given mode.
    QString TextFor(bool editing) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* edit_;
    FieldFormats formats_;
    IDialogs* dialogs_;
    bool committing_ = false;
};

class TCheckBinding final : public TBinding {
public:
    TCheckBinding(QCheckBox* box, TTable& table, std::string_view fieldName, IDialogs& dialogs);
    void Refresh() override;

private:
    QCheckBox* box_;
};

// A choice whose items carry the integer code stored in the field (item data).
class TChoiceBinding final : public TBinding {
public:
    TChoiceBinding(QComboBox* box, TTable& table, std::string_view fieldName, IDialogs& dialogs);
    void Refresh() override;

private:
    QComboBox* box_;
};

} // namespace tillwise
