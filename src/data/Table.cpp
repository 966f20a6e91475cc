/*
 * Holds an in-memory table of typed records stored column by column, with a cursor, an edit
 * buffer, an optional sort index, a filter, a hashed integer lookup key and per-field change
 * handlers. A TField is a handle made of a table and a field number. Its reads go through
 * TTable::Get, which returns the edit buffer while editing or inserting and the stored row under
 * the cursor otherwise. Its writes go through Write, which coerces, range-checks and notifies.
 * Append or Edit fill the buffer, Post checks it and hands it to InsertRow or UpdateRow, and the
 * cursor moves post a pending edit first. order_ maps cursor positions to stored rows, and
 * visible_ marks the rows the filter keeps.
 */
#include "data/Table.h"

#include "data/Conversions.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace tillwise {

namespace {

// A monostate alternative is how a TValue carries null throughout the table.
bool isNull(const TValue& v) {
    return std::holds_alternative<std::monostate>(v);
}

// Bool is not counted, so only Int16 and Int32 fields get integer range checks and can serve as
// lookup keys.
bool isInteger(FieldType t) {
    return t == FieldType::Int16 || t == FieldType::Int32;
}

// Number of UTF-8 code points, and the byte length of the first n of them.
std::size_t utf8Length(std::string_view s) {
    // Counts every byte that is not a continuation byte (10xxxxxx), so each ASCII or lead byte
    // starts one code point; a two-byte character counts as 1.
    std::size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80)
            ++n;
    return n;
}

// Cuts s just before the lead byte of code point number chars (counting from 0), so the result
// keeps exactly chars code points and never splits a multi-byte sequence. For example, "aéb" with
// chars 2 stops at the byte of "b" and keeps 3 bytes. A text with no more than chars code points
// comes back whole.
std::string utf8Prefix(std::string_view s, std::size_t chars) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
            if (n == chars)
                return std::string(s.substr(0, i));
            ++n;
        }
    }
    return std::string(s);
}

// Used for range error messages. %g gives at most six significant digits, so -32768 prints exactly
// while 2147483647 prints in exponent form.
std::string formatG(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

// Text read as a number or a boolean goes through the program's one reading of typed text: a
// blank text is no value (null when written, 0 or false when read), any other text that is no
// number or boolean is refused.
std::optional<double> textNumber(std::string_view text, const std::string& field) {
    // ReadNumber's verdict decides the result. NotANumber throws, naming the text and the field.
    // Blank gives an empty optional, so each caller chooses between null and zero. Any other kind
    // yields r.value.
    const NumberReading r = ReadNumber(text);
    if (r.kind == NumberReading::Kind::NotANumber)
        throw TableError("'" + std::string(text) + "' is not a valid number for field '" + field +
                         "'");
    if (r.kind == NumberReading::Kind::Blank)
        return std::nullopt;
    return r.value;
}

// For reads only: a blank text reads as 0.0, while unreadable text still throws.
double parseNumber(std::string_view text, const std::string& field) {
    return textNumber(text, field).value_or(0.0);
}

// Same three outcomes as textNumber: refused text throws, blank text gives no value, and anything
// else gives the boolean ReadBoolean found.
std::optional<bool> textBoolean(std::string_view text, const std::string& field) {
    const BooleanReading r = ReadBoolean(text);
    if (r.kind == BooleanReading::Kind::NotABoolean)
        throw TableError("'" + std::string(text) + "' is not a valid boolean for field '" + field +
                         "'");
    if (r.kind == BooleanReading::Kind::Blank)
        return std::nullopt;
    return r.value;
}

// A value as text: numbers in their shortest exact form, booleans as "True" / "False".
std::string valueText(const TValue& v) {
    if (auto p = std::get_if<std::string>(&v))
        return *p;
    if (auto p = std::get_if<std::int32_t>(&v))
        return std::to_string(*p);
    if (auto p = std::get_if<double>(&v))
        return NumberToText(*p);
    if (auto p = std::get_if<bool>(&v))
        return BooleanToText(*p);
    // Null gives the empty string, so a null field and an empty text look alike once turned into
    // text.
    return {};
}

} // namespace

// ---------------------------------------------------------------------------------- TField

const std::string& TField::Name() const {
    // A TField reads its table's definitions and values afresh on each call, so it is tied to no
    // record. Moving the cursor, or starting an edit, changes what the same handle reads.
    return table_->defs_[index_].name;
}
FieldType TField::Type() const {
    return table_->defs_[index_].type;
}
bool TField::IsNull() const {
    // While the table is editing or inserting, this looks at the buffer, so a field just cleared
    // reads as null before Post.
    return isNull(table_->Get(index_));
}
TValue TField::Value() const {
    return table_->Get(index_);
}

// Doubles are rounded half away from zero by llround and then narrowed to 32 bits, so 2.5 gives 3
// and -2.5 gives -3. Text goes through parseNumber, so blank text reads as 0 and unreadable text
// throws. Null reads as 0.
std::int32_t TField::AsInteger() const {
    const TValue v = table_->Get(index_);
    if (auto p = std::get_if<std::int32_t>(&v))
        return *p;
    if (auto p = std::get_if<double>(&v))
        return static_cast<std::int32_t>(std::llround(*p));
    if (auto p = std::get_if<bool>(&v))
        return *p ? 1 : 0;
    if (auto p = std::get_if<std::string>(&v))
        return static_cast<std::int32_t>(std::llround(parseNumber(*p, Name())));
    return 0;
}

// Takes the cases in the same order as AsInteger but without rounding. Booleans read as 1.0 or
// 0.0, and null reads as 0.0.
double TField::AsFloat() const {
    const TValue v = table_->Get(index_);
    if (auto p = std::get_if<std::int32_t>(&v))
        return *p;
    if (auto p = std::get_if<double>(&v))
        return *p;
    if (auto p = std::get_if<bool>(&v))
        return *p ? 1.0 : 0.0;
    if (auto p = std::get_if<std::string>(&v))
        return parseNumber(*p, Name());
    return 0.0;
}

// Any nonzero number is true. Text must read as a boolean through ReadBoolean, blank text reads as
// false, and null is false.
bool TField::AsBoolean() const {
    const TValue v = table_->Get(index_);
    if (auto p = std::get_if<bool>(&v))
        return *p;
    if (auto p = std::get_if<std::int32_t>(&v))
        return *p != 0;
    if (auto p = std::get_if<double>(&v))
        return *p != 0.0;
    if (auto p = std::get_if<std::string>(&v))
        return textBoolean(*p, Name()).value_or(false);
    return false;
}

std::string TField::AsString() const {
    return valueText(table_->Get(index_));
}

// A value outside int32 is written as a double, so it reaches Coerce without wrapping. For an
// integer field Coerce then throws the range error with the real number, so 3000000000 is reported
// as itself rather than as a wrapped negative.
void TField::SetInteger(std::int64_t v) {
    if (v < std::numeric_limits<std::int32_t>::min() ||
        v > std::numeric_limits<std::int32_t>::max())
        table_->Write(index_, static_cast<double>(v));
    else
        table_->Write(index_, static_cast<std::int32_t>(v));
}
// Every setter goes through Write, so each one throws unless the table is in Edit or Insert state.
void TField::SetFloat(double v) {
    table_->Write(index_, v);
}
void TField::SetBoolean(bool v) {
    table_->Write(index_, v);
}
void TField::SetString(std::string_view v) {
    table_->Write(index_, std::string(v));
}
void TField::SetValue(const TValue& v) {
    table_->Write(index_, v);
}
void TField::Clear() {
    // Writing monostate makes the field null, and Coerce passes null through untouched.
    table_->Write(index_, std::monostate{});
}

// ---------------------------------------------------------------------------------- TTable

TTable::TTable(std::string name, std::vector<FieldDef> fields) : name_(std::move(name)) {
    Define(std::move(fields));
}

// Replaces the field list only while the table holds no records, because columns_ is rebuilt
// empty. The name map is built in a local first, so a duplicate name throws before any member
// changes. Index and lookup fields are dropped because their field numbers referred to the old
// list.
void TTable::Define(std::vector<FieldDef> fields) {
    if (rowCount_ != 0)
        throw TableError("Table " + name_ + ": cannot change the fields of a table with records");
    std::unordered_map<std::string, int> byName;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (!byName.emplace(fields[i].name, static_cast<int>(i)).second)
            throw TableError("Table " + name_ + ": duplicate field '" + fields[i].name + "'");
    }
    defs_ = std::move(fields);
    byName_ = std::move(byName);
    columns_.assign(defs_.size(), Column{});
    indexFields_.clear();
    lookupFields_.clear();
    lookup_.clear();
}

// Returns -1 for an unknown name; Index is the throwing form that the named accessors use.
int TTable::FieldIndex(std::string_view name) const {
    auto it = byName_.find(std::string(name));
    return it == byName_.end() ? -1 : it->second;
}

int TTable::Index(std::string_view name) const {
    const int i = FieldIndex(name);
    if (i < 0)
        throw TableError("Table " + name_ + ": field '" + std::string(name) + "' not found");
    return i;
}

TField TTable::FieldByName(std::string_view name) {
    return TField(*this, Index(name));
}

TField TTable::Fields(int index) {
    if (index < 0 || index >= FieldCount())
        throw TableError("Table " + name_ + ": field index out of range");
    return TField(*this, index);
}

// Resolves every name before touching any state, so an unknown field throws first. Then it posts a
// pending edit and sorts. The index fields and order are assigned only after SortedOrder returns,
// so an index refused for duplicate keys leaves the old index in place. The cursor ends on the
// first visible record.
void TTable::SetIndex(const std::vector<std::string>& fieldNames, bool primaryKey) {
    std::vector<int> fields;
    for (const auto& n : fieldNames)
        fields.push_back(Index(n));
    if (state_ != State::Browse)
        Post();
    // The existing records in the new order; duplicates refuse the index before it is set.
    std::vector<int> sorted = SortedOrder(fields);
    indexFields_ = std::move(fields);
    primaryKey_ = primaryKey;
    order_ = std::move(sorted);
    OrderChanged();
    First();
}

// Starts from storage order 0..rowCount-1 and skips the sort when the rows are already in key
// order. The stable sort keeps storage order among equal keys. With no fields, the storage order
// is returned and nothing is checked for duplicates.
std::vector<int> TTable::SortedOrder(const std::vector<int>& fields) const {
    std::vector<int> sorted(rowCount_);
    for (std::size_t r = 0; r < rowCount_; ++r)
        sorted[r] = static_cast<int>(r);
    if (fields.empty())
        return sorted;
    auto less = [&](int a, int b) { return CompareRows(a, b, fields) < 0; };
    if (!std::is_sorted(sorted.begin(), sorted.end(), less))
        std::stable_sort(sorted.begin(), sorted.end(), less);
    // Each neighbour must be strictly greater, so any two rows with equal keys throw, whatever
    // primaryKey_ says. For example, keys 1, 3, 3 fail at i = 2 because less(3, 3) is false.
    for (std::size_t i = 1; i < sorted.size(); ++i)
        if (!less(sorted[i - 1], sorted[i]))
            throw TableError("Table " + name_ + ": key violation");
    return sorted;
}

// ------------------------------------------------------------------------------- reading

bool TTable::IsNullAt(int row, int field) const {
    // row is a stored row number, not a cursor position; row and field must both be in range for
    // these At readers.
    return columns_[field].nulls[row] != 0;
}

std::int32_t TTable::IntAt(int row, int field) const {
    const Column& c = columns_[field];
    if (c.nulls[row])
        return 0;
    // Reads by the field's declared type. Float64 rounds, and Text parses, with blank reading as 0
    // and unreadable text throwing. Int16, Int32 and Bool all share the ints column.
    switch (defs_[field].type) {
    case FieldType::Float64:
        return static_cast<std::int32_t>(std::llround(c.floats[row]));
    case FieldType::Text:
        return static_cast<std::int32_t>(
            std::llround(parseNumber(c.texts[row], defs_[field].name)));
    default:
        return c.ints[row];
    }
}

double TTable::FloatAt(int row, int field) const {
    const Column& c = columns_[field];
    if (c.nulls[row])
        return 0.0;
    // Same dispatch as IntAt without rounding; a null stored value reads as 0.0.
    switch (defs_[field].type) {
    case FieldType::Float64:
        return c.floats[row];
    case FieldType::Text:
        return parseNumber(c.texts[row], defs_[field].name);
    default:
        return c.ints[row];
    }
}

bool TTable::BoolAt(int row, int field) const {
    const Column& c = columns_[field];
    if (c.nulls[row])
        return false;
    // Numbers are true when nonzero. Text must read as a boolean, and blank text reads as false.
    switch (defs_[field].type) {
    case FieldType::Float64:
        return c.floats[row] != 0.0;
    case FieldType::Text:
        return textBoolean(c.texts[row], defs_[field].name).value_or(false);
    default:
        return c.ints[row] != 0;
    }
}

std::string TTable::TextAt(int row, int field) const {
    // Goes through ValueAt, so Bool columns print as booleans rather than as 0 or 1.
    return valueText(ValueAt(row, field));
}

TValue TTable::ValueAt(int row, int field) const {
    const Column& c = columns_[field];
    if (c.nulls[row])
        return std::monostate{};
    // Rebuilds the variant alternative from the declared type. Bool fields are stored as 0 or 1 in
    // ints and come back as bool, so they compare equal to values that Coerce produced for the
    // same field.
    switch (defs_[field].type) {
    case FieldType::Int16:
    case FieldType::Int32:
        return c.ints[row];
    case FieldType::Bool:
        return c.ints[row] != 0;
    case FieldType::Float64:
        return c.floats[row];
    case FieldType::Text:
        return c.texts[row];
    }
    return std::monostate{};
}

const TValue* TTable::Buffered(int field) const {
    // While editing or inserting, field reads see the buffer rather than the stored row, so
    // uncommitted writes are visible through TField.
    return state_ == State::Browse ? nullptr : &buffer_[field];
}

TValue TTable::Get(int field) const {
    if (const TValue* b = Buffered(field))
        return *b;
    // In Browse state this reads the row under the cursor. With no current record, such as on an
    // empty table, it gives null instead of throwing.
    const int row = Row();
    if (row < 0)
        return std::monostate{};
    return ValueAt(row, field);
}

std::int32_t TTable::AsInteger(std::string_view name) const {
    // The const named readers build a TField over this table. The const_cast is needed because
    // TField takes a non-const table, and the As readers only call Get.
    return TField(const_cast<TTable&>(*this), Index(name)).AsInteger();
}
double TTable::AsFloat(std::string_view name) const {
    return TField(const_cast<TTable&>(*this), Index(name)).AsFloat();
}
bool TTable::AsBoolean(std::string_view name) const {
    return TField(const_cast<TTable&>(*this), Index(name)).AsBoolean();
}
std::string TTable::AsString(std::string_view name) const {
    return TField(const_cast<TTable&>(*this), Index(name)).AsString();
}

// Takes a snapshot of a stored row as typed values. Edit uses it to fill the buffer, and UpdateRow
// uses it to keep the old values for rollback.
std::vector<TValue> TTable::RowValues(int row) const {
    std::vector<TValue> v(defs_.size());
    for (int f = 0; f < FieldCount(); ++f)
        v[f] = ValueAt(row, f);
    return v;
}

// -------------------------------------------------------------------------------- cursor

bool TTable::Visible(int row) const {
    // With filtering off, every row is visible and visible_ is not read, so visible_ may then be
    // shorter than rowCount_ or empty.
    return !filtered_ || visible_[row] != 0;
}

int TTable::VisibleCount() const {
    if (!filtered_)
        return static_cast<int>(rowCount_);
    return static_cast<int>(std::count(visible_.begin(), visible_.end(), std::uint8_t{1}));
}

int TTable::Row() const {
    // -1 means no current record, for example on an empty table or after JumpToEnd found nothing
    // visible.
    if (pos_ < 0 || pos_ >= static_cast<int>(order_.size()))
        return -1;
    return order_[pos_];
}

int TTable::Current() const {
    const int r = Row();
    if (r < 0)
        throw TableError("Table " + name_ + ": no current record");
    return r;
}

// Scans positions from `from` in the direction of step and stops on the first visible row,
// clearing both end flags. If no visible row is found, pos_ is left unchanged and only the flag
// for the direction of travel is set. Step relies on this unchanged position to detect the end.
void TTable::MoveToFirstVisible(int from, int step) {
    for (int p = from; p >= 0 && p < static_cast<int>(order_.size()); p += step) {
        if (Visible(order_[p])) {
            pos_ = p;
            eof_ = bof_ = false;
            return;
        }
    }
    if (step > 0)
        eof_ = true;
    else
        bof_ = true;
}

void TTable::First() {
    JumpToEnd(1);
}

void TTable::Last() {
    JumpToEnd(-1);
}

// Starts with no position and both flags set, so an empty or fully filtered table ends with pos_
// -1 and eof_ and bof_ both true. When a record is found, the flag for the end jumped to is set
// again, so after First bof_ is true and after Last eof_ is true.
void TTable::JumpToEnd(int direction) {
    if (state_ != State::Browse)
        Post();
    pos_ = -1;
    eof_ = bof_ = true;
    MoveToFirstVisible(direction > 0 ? 0 : static_cast<int>(order_.size()) - 1, direction);
    if (pos_ >= 0)
        (direction > 0 ? bof_ : eof_) = true; // standing on the first (last) record
}

void TTable::Next() {
    Step(1);
}

void TTable::Prior() {
    Step(-1);
}

// passedEnd refers to the flag for the direction of travel. The opposite flag is cleared because
// the cursor moves away from that end. Without a position the move only sets passedEnd. Next on
// the last visible record leaves pos_ where it was and sets eof_.
void TTable::Step(int direction) {
    if (state_ != State::Browse)
        Post();
    bool& passedEnd = direction > 0 ? eof_ : bof_;
    (direction > 0 ? bof_ : eof_) = false;
    if (pos_ < 0) {
        passedEnd = true;
        return;
    }
    const int before = pos_;
    MoveToFirstVisible(pos_ + direction, direction);
    if (pos_ == before)
        passedEnd = true;
}

// Each wanted value is first coerced to its field's type so that it compares with ValueAt by
// variant equality. For example, the text "5" sought in an Int32 field becomes int32 5, and blank
// text becomes null, which matches only null fields. Coercion can throw for unreadable text.
// Visible rows are scanned in index order and the first match wins. On no match, the cursor and
// flags stay as they were.
bool TTable::Locate(const std::vector<std::string>& fieldNames, const std::vector<TValue>& values) {
    if (fieldNames.size() != values.size())
        throw TableError("Table " + name_ + ": Locate needs one value per field");
    if (state_ != State::Browse)
        Post();
    std::vector<int> fields;
    std::vector<TValue> wanted;
    for (std::size_t i = 0; i < fieldNames.size(); ++i) {
        fields.push_back(Index(fieldNames[i]));
        wanted.push_back(isNull(values[i]) ? TValue{} : Coerce(fields.back(), values[i]));
    }
    for (int p = 0; p < static_cast<int>(order_.size()); ++p) {
        const int row = order_[p];
        if (!Visible(row))
            continue;
        bool match = true;
        for (std::size_t i = 0; i < fields.size() && match; ++i)
            match = ValueAt(row, fields[i]) == wanted[i];
        if (match) {
            pos_ = p;
            eof_ = bof_ = false;
            return true;
        }
    }
    return false;
}

// ------------------------------------------------------------------------------- changes

void TTable::RequireEdit() const {
    if (state_ == State::Browse)
        throw TableError("Table " + name_ + ": not in edit or insert mode");
}

// Converts a value to the alternative its field stores. The buffer therefore holds int32 for Int16
// or Int32, double for Float64, bool for Bool and string for Text, or null. Blank text becomes
// null in every numeric or boolean field.
TValue TTable::Coerce(int field, const TValue& v) const {
    const FieldDef& d = defs_[field];
    if (isNull(v))
        return v;
    switch (d.type) {
    case FieldType::Int16:
    case FieldType::Int32: {
        // std::round rounds half away from zero, so 2.5 becomes 3 before the range test.
        double x = 0;
        if (auto p = std::get_if<std::int32_t>(&v))
            x = *p;
        else if (auto p = std::get_if<double>(&v))
            x = std::round(*p);
        else if (auto p = std::get_if<bool>(&v))
            x = *p ? 1 : 0;
        else if (auto n = textNumber(std::get<std::string>(v), d.name))
            x = std::round(*n);
        else
            return std::monostate{}; // a blank text makes the field null
        // These are the type's own limits, while the message names the field's minValue or
        // maxValue when set. For example, 40000 in an Int16 field without bounds reports the range
        // -32768 to 32767.
        const double lo = d.type == FieldType::Int16 ? -32768.0 : -2147483648.0;
        const double hi = d.type == FieldType::Int16 ? 32767.0 : 2147483647.0;
        // A value beyond the type is also beyond any bounds of the field: name those bounds,
        // as for any other value outside them.
        if (!(x >= lo && x <= hi))
            throw TableError(formatG(x) + " is not a valid value for field '" + d.name +
                             "'. The allowed range is " + formatG(d.minValue.value_or(lo)) +
                             " to " + formatG(d.maxValue.value_or(hi)));
        return static_cast<std::int32_t>(x);
    }
    case FieldType::Float64:
        if (auto p = std::get_if<std::int32_t>(&v))
            return static_cast<double>(*p);
        if (auto p = std::get_if<double>(&v))
            return *p;
        if (auto p = std::get_if<bool>(&v))
            return *p ? 1.0 : 0.0;
        if (auto n = textNumber(std::get<std::string>(v), d.name))
            return *n;
        return std::monostate{};
    case FieldType::Bool:
        if (auto p = std::get_if<bool>(&v))
            return *p;
        if (auto p = std::get_if<std::int32_t>(&v))
            return *p != 0;
        if (auto p = std::get_if<double>(&v))
            return *p != 0.0;
        if (auto b = textBoolean(std::get<std::string>(v), d.name))
            return *b;
        return std::monostate{};
    // Non-text values are written as text the same way valueText does. The result is then cut to
    // d.size code points when size is positive, and a size of 0 or less means no limit. For
    // example, with size 3, "héllo" becomes "hél".
    case FieldType::Text: {
        std::string s;
        if (auto p = std::get_if<std::string>(&v))
            s = *p;
        else if (auto p = std::get_if<std::int32_t>(&v))
            s = std::to_string(*p);
        else if (auto p = std::get_if<double>(&v))
            s = NumberToText(*p);
        else
            s = BooleanToText(std::get<bool>(v));
        if (d.size > 0 && utf8Length(s) > static_cast<std::size_t>(d.size))
            s = utf8Prefix(s, d.size);
        return s;
    }
    }
    return v;
}

// Applies the field's optional minValue and maxValue to integer fields only; Float64 values are
// never bounds-checked. Coerce or ValueAt has already made v an int32, which std::get relies on. A
// missing bound falls back to the int32 limit, so minValue 1 without maxValue accepts 1 to
// 2147483647.
void TTable::CheckValue(int field, const TValue& v) const {
    const FieldDef& d = defs_[field];
    if (!isInteger(d.type) || isNull(v) || (!d.minValue && !d.maxValue))
        return;
    const double x = std::get<std::int32_t>(v);
    const double lo = d.minValue.value_or(-2147483648.0);
    const double hi = d.maxValue.value_or(2147483647.0);
    if (x < lo || x > hi)
        throw TableError(formatG(x) + " is not a valid value for field '" + d.name +
                         "'. The allowed range is " + formatG(lo) + " to " + formatG(hi));
}

// Coerces and checks first, so a refused value throws before the buffer changes. An equal value
// returns early, so handlers fire only on real changes: setting 5 over 5 notifies nobody. Handlers
// run after the buffer holds the new value and can read it through their TField.
void TTable::Write(int field, TValue v) {
    RequireEdit();
    TValue value = Coerce(field, v);
    CheckValue(field, value);
    if (buffer_[field] == value)
        return;
    buffer_[field] = std::move(value);
    Notify(field);
}

// notify_ switches all handlers off at once. The matching handlers are copied first, so a handler
// that subscribes or unsubscribes while running cannot disturb the loop over subscriptions_.
void TTable::Notify(int field) {
    if (!notify_)
        return;
    std::vector<ChangeFn> handlers;
    for (const auto& s : subscriptions_)
        if (s.field == field)
            handlers.push_back(s.fn);
    for (auto& h : handlers)
        h(TField(*this, field));
}

// Posts any pending edit first, then starts an all-null buffer. No row exists until Post, and
// editRow_ -1 marks that there is none to update.
void TTable::Append() {
    if (state_ != State::Browse)
        Post();
    buffer_.assign(defs_.size(), TValue{});
    editRow_ = -1;
    state_ = State::Insert;
}

// Does nothing when the table is already editing or inserting, so repeated calls keep the buffer.
// In Browse state it needs a current record and copies that record into the buffer.
void TTable::Edit() {
    if (state_ != State::Browse)
        return;
    const int row = Current();
    buffer_ = RowValues(row);
    editRow_ = row;
    state_ = State::Edit;
}

// Drops the buffer without any check. Stored rows are untouched because edits live only in buffer_
// until Post, and the cursor stays where it is.
void TTable::Cancel() {
    state_ = State::Browse;
    buffer_.clear();
    editRow_ = -1;
}

// Compares a full value vector, indexed by field number, against a stored row over the index
// fields. Null sorts before any value. Non-null values compare by std::variant ordering, which for
// one field's coerced values is plain value ordering. This must order rows the same way as
// CompareRows does, since lower_bound searches an order that SortedOrder built with CompareRows.
int TTable::CompareIndex(const std::vector<TValue>& a, int row) const {
    for (int f : indexFields_) {
        const TValue b = ValueAt(row, f);
        if (a[f] == b)
            continue;
        if (isNull(a[f]))
            return -1;
        if (isNull(b))
            return 1;
        return a[f] < b ? -1 : 1;
    }
    return 0;
}

// When both rows are null in a field, that field counts as equal and the next field decides. Bool,
// Int16 and Int32 fields compare through the ints column.
int TTable::CompareRows(int a, int b, const std::vector<int>& fields) const {
    for (int f : fields) {
        const Column& c = columns_[f];
        const bool na = c.nulls[a] != 0, nb = c.nulls[b] != 0;
        if (na || nb) {
            if (na != nb)
                return na ? -1 : 1;
            continue;
        }
        switch (defs_[f].type) {
        case FieldType::Float64:
            if (c.floats[a] != c.floats[b])
                return c.floats[a] < c.floats[b] ? -1 : 1;
            break;
        case FieldType::Text:
            if (c.texts[a] != c.texts[b])
                return c.texts[a] < c.texts[b] ? -1 : 1;
            break;
        default:
            if (c.ints[a] != c.ints[b])
                return c.ints[a] < c.ints[b] ? -1 : 1;
        }
    }
    return 0;
}

// Builds the row-to-position map from order_ once and reuses it while rowPosValid_ stays true.
// Each change of order_ in this file is followed by OrderChanged. A row that is out of range or
// missing from order_ gives -1.
int TTable::FindOrderPosition(int row) const {
    if (!rowPosValid_) {
        rowPos_.assign(rowCount_, -1);
        for (std::size_t p = 0; p < order_.size(); ++p)
            rowPos_[static_cast<std::size_t>(order_[p])] = static_cast<int>(p);
        rowPosValid_ = true;
    }
    return row >= 0 && row < static_cast<int>(rowPos_.size()) ? rowPos_[row] : -1;
}

// Appends a null row to every column, so each column stays as long as rowCount_; Bool shares the
// ints column. Under a filter the new row starts visible, and InsertRow sets its real visibility
// afterwards.
void TTable::AddEmptyRow() {
    for (std::size_t f = 0; f < defs_.size(); ++f) {
        Column& c = columns_[f];
        switch (defs_[f].type) {
        case FieldType::Float64:
            c.floats.push_back(0.0);
            break;
        case FieldType::Text:
            c.texts.emplace_back();
            break;
        default:
            c.ints.push_back(0);
        }
        c.nulls.push_back(1);
    }
    if (filtered_)
        visible_.push_back(1);
    ++rowCount_;
}

// values must already be coerced, so that std::get finds the right alternative for each type. A
// null sets only the null flag and leaves the old stored value underneath.
void TTable::StoreRow(int row, const std::vector<TValue>& values) {
    for (std::size_t f = 0; f < defs_.size(); ++f) {
        Column& c = columns_[f];
        const TValue& v = values[f];
        c.nulls[row] = isNull(v) ? 1 : 0;
        if (isNull(v))
            continue;
        switch (defs_[f].type) {
        case FieldType::Float64:
            c.floats[row] = std::get<double>(v);
            break;
        case FieldType::Text:
            c.texts[row] = std::get<std::string>(v);
            break;
        case FieldType::Bool:
            c.ints[row] = std::get<bool>(v) ? 1 : 0;
            break;
        default:
            c.ints[row] = std::get<std::int32_t>(v);
        }
    }
}

// Runs the filter on a row already stored, because the filter reads through the table by row
// number. If the filter throws, UpdateRow's old values are written back, or InsertRow's new last
// row is dropped, and the exception goes on.
std::uint8_t TTable::FilterStoredRow(int row, const std::vector<TValue>* restore) {
    if (!filtered_ || !filter_)
        return 1;
    try {
        return filter_(*this, row) ? 1 : 0;
    } catch (...) {
        if (restore)
            StoreRow(row, *restore);
        else
            RemoveLastRow();
        throw;
    }
}

void TTable::InsertRow(const std::vector<TValue>& values) {
    // Every check first, so a refused record leaves the table as it was.
    std::size_t at = order_.size();
    // The comparator ignores its value argument, so lower_bound finds the first row whose key is
    // not below the new values. For example, with keys 1, 4, 7 and a new key 5, the new row goes
    // at position 2. An equal key at that position is a key violation. Without an index, the row
    // goes at the end of the order.
    if (!indexFields_.empty()) {
        auto it = std::lower_bound(order_.begin(), order_.end(), 0,
                                   [&](int r, int) { return CompareIndex(values, r) > 0; });
        if (it != order_.end() && CompareIndex(values, *it) == 0)
            throw TableError("Table " + name_ + ": key violation");
        at = static_cast<std::size_t>(it - order_.begin());
    }
    std::uint64_t key = 0;
    if (!lookupFields_.empty()) {
        key = LookupKeyOfValues(values);
        if (lookup_.count(key))
            throw TableError("Table " + name_ + ": key violation");
    }
    const int row = static_cast<int>(rowCount_);
    AddEmptyRow();
    StoreRow(row, values);
    // From here on the row is stored. A throwing filter removes it again inside FilterStoredRow
    // before order_ or lookup_ ever refer to it.
    const std::uint8_t visible = FilterStoredRow(row, nullptr);
    if (filtered_)
        visible_[row] = visible;
    if (!lookupFields_.empty())
        lookup_.emplace(key, row);
    order_.insert(order_.begin() + static_cast<std::ptrdiff_t>(at), row);
    OrderChanged();
    // The cursor lands on the new record's position, whether or not the filter shows it.
    pos_ = static_cast<int>(at);
}

void TTable::UpdateRow(int row, const std::vector<TValue>& values) {
    // Every check first, so a refused record leaves the table as it was.
    const bool keyMoves = !indexFields_.empty() && CompareIndex(values, row) != 0;
    if (keyMoves)
        for (int r : order_)
            if (r != row && CompareIndex(values, r) == 0)
                throw TableError("Table " + name_ + ": key violation");
    std::uint64_t oldKey = 0, newKey = 0;
    if (!lookupFields_.empty()) {
        oldKey = LookupKeyOfRow(row, lookupFields_);
        newKey = LookupKeyOfValues(values);
        if (newKey != oldKey && lookup_.count(newKey))
            throw TableError("Table " + name_ + ": key violation");
    }
    std::vector<TValue> before;
    // The old values are saved only when a filter will run, so FilterStoredRow can write them back
    // if the filter throws.
    if (filtered_ && filter_)
        before = RowValues(row);
    StoreRow(row, values);
    const std::uint8_t visible = FilterStoredRow(row, &before);
    if (filtered_)
        visible_[row] = visible;
    if (newKey != oldKey) {
        lookup_.erase(oldKey);
        lookup_.emplace(newKey, row);
    }
    // The row is taken out of order_ and reinserted at the lower_bound of its new key, and the
    // cursor follows it. With an unchanged key, the order and the cursor stay as they are.
    if (keyMoves) {
        // Move the record to its new place in the order.
        order_.erase(order_.begin() + FindOrderPosition(row));
        auto it = std::lower_bound(order_.begin(), order_.end(), 0,
                                   [&](int r, int) { return CompareIndex(values, r) > 0; });
        pos_ = static_cast<int>(it - order_.begin());
        order_.insert(it, row);
        OrderChanged();
    }
}

// All bounds are checked before either path runs, so a value out of range throws with the state
// still Edit or Insert and the buffer kept for correction. The same holds when InsertRow or
// UpdateRow refuse the record. Only after success does the table return to Browse.
void TTable::Post() {
    if (state_ == State::Browse)
        return;
    for (int f = 0; f < FieldCount(); ++f)
        CheckValue(f, buffer_[f]);
    if (state_ == State::Insert)
        InsertRow(buffer_);
    else
        UpdateRow(editRow_, buffer_);
    state_ = State::Browse;
    buffer_.clear();
    editRow_ = -1;
    eof_ = bof_ = false;
}

// Undoes AddEmptyRow for the last stored row. It leaves order_ and lookup_ alone, which InsertRow
// updates only after the filter has passed.
void TTable::RemoveLastRow() {
    for (std::size_t f = 0; f < defs_.size(); ++f) {
        Column& c = columns_[f];
        switch (defs_[f].type) {
        case FieldType::Float64:
            c.floats.pop_back();
            break;
        case FieldType::Text:
            c.texts.pop_back();
            break;
        default:
            c.ints.pop_back();
        }
        c.nulls.pop_back();
    }
    if (filtered_)
        visible_.pop_back();
    --rowCount_;
}

// Erasing a stored row shifts every later row number down by one, so entries of order_ above row
// are decremented. For example, order 2,0,3,1 after removing row 1 becomes 2,0,3 and then 1,0,2.
// The lookup map holds row numbers as well, so it is rebuilt for the same reason.
void TTable::RemoveRow(int row) {
    for (std::size_t f = 0; f < defs_.size(); ++f) {
        Column& c = columns_[f];
        switch (defs_[f].type) {
        case FieldType::Float64:
            c.floats.erase(c.floats.begin() + row);
            break;
        case FieldType::Text:
            c.texts.erase(c.texts.begin() + row);
            break;
        default:
            c.ints.erase(c.ints.begin() + row);
        }
        c.nulls.erase(c.nulls.begin() + row);
    }
    if (filtered_)
        visible_.erase(visible_.begin() + row);
    --rowCount_;
    order_.erase(std::remove(order_.begin(), order_.end(), row), order_.end());
    for (int& r : order_)
        if (r > row)
            --r;
    OrderChanged();
    if (!lookupFields_.empty())
        RebuildLookup();
}

void TTable::Delete() {
    // In Insert state there is no stored record yet, so deleting only drops the buffer. Otherwise
    // any pending edit is discarded, not posted.
    if (state_ == State::Insert) {
        Cancel();
        return;
    }
    const int row = Current(); // no record: refused before the edit is dropped
    Cancel();
    // After RemoveRow, the record that followed occupies the deleted record's position.
    const int at = pos_;
    RemoveRow(row);
    // The cursor stands on the record that followed; after the last one it stands on the new
    // last record with the end reached, so a walk that deletes as it goes stops there.
    pos_ = -1;
    eof_ = bof_ = false;
    MoveToFirstVisible(at, 1);
    // No visible record follows, so the search runs backward, and bof_ ends true only when no
    // visible record is left. For example, deleting the last of three visible records leaves the
    // cursor on the second with eof_ true.
    if (pos_ < 0) {
        eof_ = false;
        MoveToFirstVisible(at - 1, -1);
        eof_ = true;
        bof_ = pos_ < 0;
    }
}

// Keeps the field definitions, index fields, lookup fields and filter; only the records, order,
// visibility and lookup map go. Resetting each Column keeps one column per field.
void TTable::EmptyDataSet() {
    Cancel();
    for (auto& c : columns_)
        c = Column{};
    rowCount_ = 0;
    order_.clear();
    OrderChanged();
    visible_.clear();
    lookup_.clear();
    pos_ = -1;
    eof_ = bof_ = true;
}

// -------------------------------------------------------------------------------- filter

void TTable::SetFilter(FilterFn filter) {
    if (state_ != State::Browse)
        Post();
    std::swap(filter_, filter);
    try {
        if (filtered_)
            Refilter();
    } catch (...) {
        filter_ = std::move(filter);
        throw;
    }
}

// Refilter builds visibility in a local vector before assigning it, so a throwing filter leaves
// visible_ as it was and only the flag needs restoring.
void TTable::SetFiltered(bool on) {
    if (state_ != State::Browse)
        Post();
    const bool before = filtered_;
    filtered_ = on;
    try {
        Refilter();
    } catch (...) {
        filtered_ = before;
        throw;
    }
}

// Every row is visible when filtering is off or no filter is set. Otherwise the filter is called
// once per stored row, in storage order.
std::vector<std::uint8_t> TTable::EvaluateFilter() const {
    std::vector<std::uint8_t> visible(rowCount_, 1);
    if (filtered_ && filter_)
        for (std::size_t r = 0; r < rowCount_; ++r)
            visible[r] = filter_(*this, static_cast<int>(r)) ? 1 : 0;
    return visible;
}

void TTable::Refilter() {
    if (state_ != State::Browse)
        Post();
    visible_ = EvaluateFilter();
    First();
}

// ------------------------------------------------------------------------- keyed lookup

std::uint64_t TTable::LookupKey(std::int64_t k1, std::int64_t k2) const {
    // Packs the low 32 bits of each key into one 64-bit value, with k1 in the high half and k2 in
    // the low half. For example, k1 1 and k2 2 give 0x0000000100000002. A negative value keeps its
    // two's-complement bits, so k2 -1 fills the low half with ones.
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(k1)) << 32) |
           static_cast<std::uint32_t>(k2);
}

std::uint64_t TTable::LookupKeyOfRow(int row, const std::vector<int>& fields) const {
    // Reads through IntAt, so a null key field counts as 0, as in LookupKeyOfValues. A one-field
    // key uses 0 for the second part.
    const std::int64_t k1 = IntAt(row, fields[0]);
    const std::int64_t k2 = fields.size() > 1 ? IntAt(row, fields[1]) : 0;
    return LookupKey(k1, k2);
}

std::uint64_t TTable::LookupKeyOfValues(const std::vector<TValue>& values) const {
    // values is a full record vector indexed by field number. Coerce has made integer fields int32
    // or null, which std::get relies on.
    auto k = [&](std::size_t i) -> std::int64_t {
        const TValue& v = values[static_cast<std::size_t>(lookupFields_[i])];
        return isNull(v) ? 0 : std::get<std::int32_t>(v);
    };
    return LookupKey(k(0), lookupFields_.size() > 1 ? k(1) : 0);
}

// Only Int16 or Int32 fields are allowed, because keys are packed as 32-bit integers. The map is
// built before any member changes, so duplicate keys among existing records throw and leave the
// old lookup in place.
void TTable::SetLookupKey(const std::vector<std::string>& fieldNames) {
    if (fieldNames.empty() || fieldNames.size() > 2)
        throw TableError("Table " + name_ + ": a lookup key has one or two fields");
    std::vector<int> fields;
    for (const auto& n : fieldNames) {
        const int f = Index(n);
        if (!isInteger(defs_[f].type))
            throw TableError("Table " + name_ + ": lookup field '" + n + "' is not an integer");
        fields.push_back(f);
    }
    std::unordered_map<std::uint64_t, int> lookup = BuildLookup(fields);
    lookupFields_ = std::move(fields);
    lookup_ = std::move(lookup);
}

// Maps each packed key to its stored row, and an empty field list gives an empty map. Two rows
// with equal keys throw. This includes two rows with a null key field, or one null and one 0,
// since both pack to 0.
std::unordered_map<std::uint64_t, int> TTable::BuildLookup(const std::vector<int>& fields) const {
    std::unordered_map<std::uint64_t, int> lookup;
    if (fields.empty())
        return lookup;
    lookup.reserve(rowCount_);
    for (std::size_t r = 0; r < rowCount_; ++r)
        if (!lookup.emplace(LookupKeyOfRow(static_cast<int>(r), fields), static_cast<int>(r))
                 .second)
            throw TableError("Table " + name_ + ": duplicate lookup key");
    return lookup;
}

// key2 is ignored for a one-field key. A key held by a row the filter hides counts as not found,
// and on any failure the cursor does not move.
bool TTable::FindKey(std::int64_t key1, std::int64_t key2) {
    if (lookupFields_.empty())
        throw TableError("Table " + name_ + ": no lookup key");
    if (state_ != State::Browse)
        Post();
    auto it = lookup_.find(LookupKey(key1, lookupFields_.size() > 1 ? key2 : 0));
    if (it == lookup_.end() || !Visible(it->second))
        return false;
    const int p = FindOrderPosition(it->second);
    if (p < 0)
        return false;
    pos_ = p;
    eof_ = bof_ = false;
    return true;
}

// -------------------------------------------------------------------- change notification

int TTable::Subscribe(std::string_view fieldName, ChangeFn handler) {
    // Ids come from a counter that increases with each call. The field name is resolved now and
    // stored by number, so an unknown name throws at once.
    const int id = nextSubscription_++;
    subscriptions_.push_back({id, Index(fieldName), std::move(handler)});
    return id;
}

// An unknown id removes nothing.
void TTable::Unsubscribe(int subscription) {
    std::erase_if(subscriptions_, [&](const Subscription& s) { return s.id == subscription; });
}

// ---------------------------------------------------------------------------- bulk access

void TTable::AppendRow(const std::vector<TValue>& values) {
    if (values.size() != defs_.size())
        throw TableError("Table " + name_ + ": a record needs one value per field");
    if (state_ != State::Browse)
        Post();
    std::vector<TValue> coerced(values.size());
    for (int f = 0; f < FieldCount(); ++f) {
        coerced[f] = Coerce(f, values[f]);
        CheckValue(f, coerced[f]);
    }
    InsertRow(coerced);
}

// Define throws if this table already has records. The index and lookup field numbers are copied
// unchanged, which fits because the field list is the same. No order or lookup map is built here.
void TTable::CopyStructure(const TTable& other) {
    Define(other.defs_);
    indexFields_ = other.indexFields_;
    primaryKey_ = other.primaryKey_;
    lookupFields_ = other.lookupFields_;
}

// Reserves capacity in the column vector each field type uses, and in its null flags; no rows are
// added.
void TTable::BulkReserve(std::size_t rows) {
    for (std::size_t f = 0; f < defs_.size(); ++f) {
        Column& c = columns_[f];
        switch (defs_[f].type) {
        case FieldType::Float64:
            c.floats.reserve(rows);
            break;
        case FieldType::Text:
            c.texts.reserve(rows);
            break;
        default:
            c.ints.reserve(rows);
        }
        c.nulls.reserve(rows);
    }
}

// Rebuilds the order, lookup map and visibility from the stored columns. SortedOrder throws on
// duplicate index keys. Every row is marked visible, whatever the filter.
void TTable::FinishBulk() {
    order_ = SortedOrder(indexFields_);
    OrderChanged();
    RebuildLookup();
    visible_.assign(rowCount_, 1);
}

// Fields must match by count and type only, not by name.
void TTable::TakeRecords(TTable& source) {
    if (source.FieldCount() != FieldCount())
        throw TableError("Table " + name_ + ": the records have other fields");
    for (int f = 0; f < FieldCount(); ++f)
        if (source.defs_[f].type != defs_[f].type)
            throw TableError("Table " + name_ + ": field '" + defs_[f].name + "' has another type");
    if (source.state_ != State::Browse)
        source.Post();
    // Swap the records in, build the order, lookup and visibility of this table over them, and
    // swap them back out when any of these refuses the records.
    columns_.swap(source.columns_);
    std::swap(rowCount_, source.rowCount_);
    std::vector<int> order;
    std::unordered_map<std::uint64_t, int> lookup;
    std::vector<std::uint8_t> visible;
    try {
        // When both tables share the same index fields, the source's order is reused instead of
        // sorting again.
        order = indexFields_ == source.indexFields_ ? source.order_ : SortedOrder(indexFields_);
        lookup = BuildLookup(lookupFields_);
        visible = EvaluateFilter();
    } catch (...) {
        columns_.swap(source.columns_);
        std::swap(rowCount_, source.rowCount_);
        throw;
    }
    // Any pending edit on this table is dropped, not posted.
    Cancel();
    order_ = std::move(order);
    OrderChanged();
    lookup_ = std::move(lookup);
    visible_ = std::move(visible);
    // After the swap the source holds this table's old columns and row count, which EmptyDataSet
    // discards.
    source.EmptyDataSet();
    First();
}

// Copies the whole record state before running change. On any exception it puts everything back
// and rethrows, so a failed multi-step change leaves no partial result. Field definitions,
// subscriptions and the notify switch are not saved, and handlers that already ran are not undone.
void TTable::AllOrNothing(const std::function<void()>& change) {
    struct Saved {
        std::vector<Column> columns;
        std::size_t rowCount;
        std::vector<int> order;
        int pos;
        bool eof, bof;
        std::vector<int> indexFields;
        bool primaryKey;
        FilterFn filter;
        bool filtered;
        std::vector<std::uint8_t> visible;
        std::vector<int> lookupFields;
        std::unordered_map<std::uint64_t, int> lookup;
        State state;
        std::vector<TValue> buffer;
        int editRow;
    };
    Saved saved{columns_,     rowCount_,   order_,  pos_,      eof_,     bof_,
                indexFields_, primaryKey_, filter_, filtered_, visible_, lookupFields_,
                lookup_,      state_,      buffer_, editRow_};
    try {
        change();
    } catch (...) {
        columns_ = std::move(saved.columns);
        rowCount_ = saved.rowCount;
        order_ = std::move(saved.order);
        OrderChanged();
        pos_ = saved.pos;
        eof_ = saved.eof;
        bof_ = saved.bof;
        indexFields_ = std::move(saved.indexFields);
        primaryKey_ = saved.primaryKey;
        filter_ = std::move(saved.filter);
        filtered_ = saved.filtered;
        visible_ = std::move(saved.visible);
        lookupFields_ = std::move(saved.lookupFields);
        lookup_ = std::move(saved.lookup);
        state_ = saved.state;
        buffer_ = std::move(saved.buffer);
        editRow_ = saved.editRow;
        throw;
    }
}

// Gives other code the same text reading the table uses: blank text yields an empty optional, and
// unreadable text throws a TableError naming the field.
std::optional<double> FieldNumberFromText(std::string_view text, const std::string& fieldName) {
    return textNumber(text, fieldName);
}

} // namespace tillwise
