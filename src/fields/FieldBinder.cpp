/*
 * Ties input controls to table fields. TBinding subscribes to one field and calls the subclass
 * Refresh on each announced change. Each subclass writes user input through WriteRecordField
 * inside RunUserAction, so a refused value shows an error and the control is refreshed from the
 * record. The edit binding also swaps between display and edit formats on focus and commits typed
 * text when focus leaves.
 */
#include "fields/FieldBinder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QTimer>

#include <exception>

#include "app/core/Dialogs.h"
#include "data/NumberFormat.h"

namespace tillwise {

void WriteRecordField(TTable& table, int field, const TValue& value) {
    // With no record there is nothing to write into; a browsing record is put into edit first.
    if (table.IsEmpty())
        return;
    if (table.GetState() == TTable::State::Browse)
        table.Edit();
    table.Fields(field).SetValue(value);
}

bool RunUserAction(IDialogs& dialogs, const std::function<void()>& action) {
    // Exceptions derived from std::exception become an "Error" message with their what() text.
    try {
        action();
        return true;
    } catch (const std::exception& e) {
        dialogs.Message(MessageKind::Error, "Error", e.what());
    }
    return false;
}

// The control is the QObject parent, so the binding goes when the control does. A field name the
// table lacks throws before any subscription is made.
TBinding::TBinding(QObject* control, TTable& table, std::string_view fieldName)
    : QObject(control), table_(&table), field_(table.FieldIndex(fieldName)) {
    if (field_ < 0)
        throw TableError("Table " + table.Name() + ": field '" + std::string(fieldName) +
                         "' not found");
    subscription_ = table.Subscribe(fieldName, [this](TField) { Refresh(); });
}

TBinding::~TBinding() {
    // Unsubscribing keeps the table from calling Refresh on a destroyed binding.
    table_->Unsubscribe(subscription_);
}

void ShowTyping(QLineEdit* edit, bool typing) {
    QFont font = edit->font();
    font.setBold(typing);
    edit->setFont(font);
    QPalette p = edit->palette();
    p.setColor(QPalette::Text, typing ? QColor(Qt::blue) : QColor(Qt::black));
    edit->setPalette(p);
}

// --- Text and number inputs ---------------------------------------------------------------------

TEditBinding::TEditBinding(QLineEdit* edit, TTable& table, std::string_view fieldName,
                           FieldFormats formats, IDialogs& dialogs)
    : TBinding(edit, table, fieldName), edit_(edit), formats_(std::move(formats)),
      dialogs_(&dialogs) {
    edit_->installEventFilter(this);
    Refresh();
}

QString TEditBinding::TextFor(bool editing) const {
    if (!HasRecord())
        return {};
    // A null value shows as empty text. A double with a non-empty pattern is formatted with it,
    // and anything else uses the table's own string form.
    const TValue value = Table().Get(Field());
    if (std::holds_alternative<std::monostate>(value))
        return {};
    if (auto number = std::get_if<double>(&value)) {
        const std::string& pattern = editing ? formats_.edit : formats_.display;
        if (!pattern.empty())
            return QString::fromStdString(FormatFloat(pattern, *number));
    }
    return QString::fromStdString(Table().AsString(Table().Def(Field()).name));
}

void TEditBinding::Refresh() {
    edit_->setText(TextFor(edit_->hasFocus()));
    // Clearing the modified flag keeps reloaded text from being taken as typing and committed.
    edit_->setModified(false);
}

bool TEditBinding::Commit() {
    if (!edit_->isModified() || !HasRecord())
        return true;
    // While committing_ is true, eventFilter ignores every event from the input.
    committing_ = true;
    const bool written = RunUserAction(
        *dialogs_, [this] { WriteRecordField(Table(), Field(), edit_->text().toStdString()); });
    committing_ = false;
    // On success the text is redrawn from the record, clearing the modified flag.
    if (written)
        Refresh();
    return written;
}

bool TEditBinding::eventFilter(QObject* watched, QEvent* event) {
    if (watched != edit_ || committing_)
        return false;
    if (event->type() == QEvent::FocusIn) {
        // Show the edit format, unless the user is still correcting refused text.
        if (!edit_->isModified()) {
            edit_->setText(TextFor(true));
            edit_->setModified(false);
        }
    } else if (event->type() == QEvent::FocusOut) {
        // Another window taking the focus (a message box, a popup) is no end of typing.
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // These reasons return early, so nothing is committed.
        if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
            return false;
        if (!Commit()) {
            // The refocus is queued by singleShot(0) so it runs after the current focus change
            // completes. The text stays modified, so the next FocusIn does not overwrite it.
            QLineEdit* edit = edit_;
            QTimer::singleShot(0, edit, [edit] { edit->setFocus(Qt::OtherFocusReason); });
        } else {
            edit_->setText(TextFor(false));
            edit_->setModified(false);
        }
    }
    // Always false, so the line edit still handles its own focus events.
    return false;
}

// --- Check boxes --------------------------------------------------------------------------------

TCheckBinding::TCheckBinding(QCheckBox* box, TTable& table, std::string_view fieldName,
                             IDialogs& dialogs)
    : TBinding(box, table, fieldName), box_(box) {
    // clicked comes only from the user. On failure, Refresh puts the box back to the record's
    // value.
    connect(box_, &QCheckBox::clicked, this, [this, &dialogs](bool checked) {
        if (!RunUserAction(dialogs, [&] { WriteRecordField(Table(), Field(), checked); }))
            Refresh();
    });
    Refresh();
}

void TCheckBinding::Refresh() {
    // Signals are blocked while the state is set from the record.
    const QSignalBlocker block(box_);
    box_->setChecked(HasRecord() && Table().AsBoolean(Table().Def(Field()).name));
}

// --- Choices ------------------------------------------------------------------------------------

TChoiceBinding::TChoiceBinding(QComboBox* box, TTable& table, std::string_view fieldName,
                               IDialogs& dialogs)
    : TBinding(box, table, fieldName), box_(box) {
    connect(box_, &QComboBox::activated, this, [this, &dialogs](int index) {
        // An item without data writes a null value rather than a code.
        const QVariant code = box_->itemData(index);
        if (!RunUserAction(dialogs, [&] {
                WriteRecordField(Table(), Field(),
                                 code.isValid() ? TValue{code.toInt()} : TValue{std::monostate{}});
            }))
            Refresh();
    });
    Refresh();
}

void TChoiceBinding::Refresh() {
    const QSignalBlocker block(box_);
    const std::string& name = Table().Def(Field()).name;
    // No record or a null field clears the selection; findData gives -1 too when the code is not
    // among the items.
    if (!HasRecord() || Table().IsNull(name))
        box_->setCurrentIndex(-1);
    else
        box_->setCurrentIndex(box_->findData(Table().AsInteger(name)));
}

} // namespace tillwise
