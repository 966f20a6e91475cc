#pragma once
// The in-memory table with a cursor that holds every table of the program: the reference tables,
// the scenario store, the per-column tables and the working tables.
//
// Storage is by column, so the large reference tables stay compact. Records are walked in table
// order: the order of the unique index when the table has one, else insertion order. A filter
// hides records from walking and from Locate; a keyed lookup finds a record by its key without
// scanning. Every change of a field's value is announced to the subscribers of that field.
//
// Every operation is all or nothing: a refused one (a key violation, a value out of range, a
// filter or lookup that cannot be built) throws TableError and leaves the records, their order,
// the cursor, the state and edit buffer, the index, the filter and the lookup as they were.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

namespace tillwise {

enum class FieldType { Int16, Int32, Float64, Bool, Text };

struct DataPacketLimits;

// A field's value: null (monostate), an integer, a number, a bool or a text (UTF-8).
using TValue = std::variant<std::monostate, std::int32_t, double, bool, std::string>;

struct FieldDef {
    std::string name;
    FieldType type = FieldType::Int32;
    int size = 0; // maximum length in characters of a text field
    // Allowed range of an integer field; a value outside is refused.
    std::optional<double> minValue;
    std::optional<double> maxValue;
};

class TableError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads typed text as the number field `fieldName` would store: none for a blank text, and the
// table's own conversion message (TableError) for text that is no number.
std::optional<double> FieldNumberFromText(std::string_view text, const std::string& fieldName);

class TTable;

// A handle on one field of a table; reads and writes the field of the current record.
class TField {
public:
    TField(TTable& table, int index) : table_(&table), index_(index) {}

    const std::string& Name() const;
    FieldType Type() const;
    int Index() const { return index_; }

    bool IsNull() const;
    std::int32_t AsInteger() const;
    double AsFloat() const;
    bool AsBoolean() const;
    std::string AsString() const;
    TValue Value() const;

    void SetInteger(std::int64_t v);
    void SetFloat(double v);
    void SetBoolean(bool v);
    void SetString(std::string_view v);
    void SetValue(const TValue& v);
    void Clear(); // makes the field null

private:
    TTable* table_;
    int index_;
};

class TTable {
public:
    enum class State { Browse, Edit, Insert };
    using FilterFn = std::function<bool(const TTable&, int row)>;
    using ChangeFn = std::function<void(TField)>;

    explicit TTable(std::string name = {}, std::vector<FieldDef> fields = {});
    TTable(const TTable&) = delete;
    TTable& operator=(const TTable&) = delete;

    const std::string& Name() const { return name_; }

    // --- Definition -----------------------------------------------------------------------
    // Replaces the field list; only while the table is empty.
    void Define(std::vector<FieldDef> fields);
    int FieldCount() const { return static_cast<int>(defs_.size()); }
    const FieldDef& Def(int index) const { return defs_.at(index); }
    const std::vector<FieldDef>& Defs() const { return defs_; }
    int FieldIndex(std::string_view name) const; // -1 when there is none
    TField FieldByName(std::string_view name);
    TField Fields(int index);
    // Unique ascending index on the named fields: records are walked in its order and a second
    // record with the same key is refused. `primaryKey` marks it as the table's key when the
    // table is written as a data packet.
    void SetIndex(const std::vector<std::string>& fieldNames, bool primaryKey = true);
    const std::vector<int>& IndexFields() const { return indexFields_; }
    bool IndexIsPrimaryKey() const { return primaryKey_; }

    // --- Reading the current record (the edit buffer while editing) --------------------------
    bool IsNull(std::string_view name) const {
        return std::holds_alternative<std::monostate>(Get(Index(name)));
    }
    std::int32_t AsInteger(std::string_view name) const;
    double AsFloat(std::string_view name) const;
    bool AsBoolean(std::string_view name) const;
    std::string AsString(std::string_view name) const;
    TValue Get(int field) const;

    // Reading any stored record by its row number (the number Row() answers); used by filters
    // and lookups. A null reads as 0, 0.0, false or empty.
    bool IsNullAt(int row, int field) const;
    std::int32_t IntAt(int row, int field) const;
    double FloatAt(int row, int field) const;
    bool BoolAt(int row, int field) const;
    std::string TextAt(int row, int field) const;
    TValue ValueAt(int row, int field) const;

    // --- Cursor
    // -------------------------------------------------------------------------------------
    void First();
    void Next();
    void Last();
    void Prior();
    bool Eof() const { return eof_; }
    bool Bof() const { return bof_; }
    bool IsEmpty() const { return VisibleCount() == 0; }
    // Number of visible records (all records when no filter is on).
    int RecordCount() const { return VisibleCount(); }
    // Row number of the current record, -1 when there is none.
    int Row() const;
    // Moves to the first visible record whose fields equal the values; when none matches the
    // cursor stays where it was.
    bool Locate(const std::vector<std::string>& fieldNames, const std::vector<TValue>& values);
    bool Locate(std::string_view fieldName, const TValue& value) {
        return Locate(std::vector<std::string>{std::string(fieldName)}, std::vector<TValue>{value});
    }

    // --- Changing records ----------------------------------------------------------------------
    State GetState() const { return state_; }
    void Append(); // a new, all-null record in edit mode
    void Edit();   // the current record in edit mode
    void Post();   // commits the record being edited
    void Cancel(); // drops the changes of the record being edited
    void Delete(); // removes the current record; the cursor stands on the following one
    void EmptyDataSet();

    // --- Filter
    // -----------------------------------------------------------------------------------
    void SetFilter(FilterFn filter);
    void SetFiltered(bool on);
    bool Filtered() const { return filtered_; }
    // Evaluates the filter again for every record (its inputs changed); the cursor goes first.
    void Refilter();

    // --- Keyed lookup
    // ------------------------------------------------------------------------------ Builds a
    // hashed lookup on up to two integer fields; FindKey then never scans. The lookup is kept up to
    // date as records are posted and deleted.
    void SetLookupKey(const std::vector<std::string>& fieldNames);
    // Moves to the record with these key values when it exists and the filter shows it.
    bool FindKey(std::int64_t key1, std::int64_t key2 = 0);

    // --- Change notification --------------------------------------------------------------------
    // The handler runs after every change of the field's value, whoever wrote it.
    int Subscribe(std::string_view fieldName, ChangeFn handler);
    void Unsubscribe(int subscription);
    // While suspended, changes are made silently (bulk loading).
    void SetNotifications(bool on) { notify_ = on; }

    // --- Bulk access for the data packet reader and writer ----------------------------------
    int StoredRowCount() const { return static_cast<int>(rowCount_); }
    // Rows in table order (index order or insertion order), ignoring the filter.
    const std::vector<int>& Order() const { return order_; }
    // Gives this empty table the fields, index and lookup key of `other`.
    void CopyStructure(const TTable& other);
    // Adds a whole record at once (values by field position), checked like a posted record but
    // without notifications; for filling a fresh staging table.
    void AppendRow(const std::vector<TValue>& values);
    // Takes every record of `source`, which must have the same fields, in one step: the live
    // table changes only once the staging table was filled completely. The cursor goes first.
    void TakeRecords(TTable& source);

    // Runs a change of several steps as one: when any step throws, the table is put back as it
    // was before the change (records, order, cursor, state and edit buffer, filter, index,
    // lookup) and the exception goes on. It copies the table, so it is for the small tables
    // (the store, the per-column and working tables). Notifications already sent stay sent.
    void AllOrNothing(const std::function<void()>& change);

private:
    friend class TField;
    friend void ReadDataPacket(TTable& table, std::span<const std::uint8_t> bytes,
                               const DataPacketLimits& limits);
    // Bulk loading straight into the columns (the packet reader): rows are added unchecked, then
    // FinishBulk orders them, checks the keys and builds the lookup, or throws.
    void BulkReserve(std::size_t rows);
    void FinishBulk();
    struct Column {
        std::vector<std::int32_t> ints; // Int16, Int32, Bool
        std::vector<double> floats;
        std::vector<std::string> texts;
        std::vector<std::uint8_t> nulls; // 1 = null
    };

    int Index(std::string_view name) const;
    int Current() const; // row of the cursor, throws when there is none
    int VisibleCount() const;
    bool Visible(int row) const;
    void RequireEdit() const;
    void Write(int field, TValue v);
    void CheckValue(int field, const TValue& v) const;
    TValue Coerce(int field, const TValue& v) const;
    void StoreRow(int row, const std::vector<TValue>& values);
    const TValue* Buffered(int field) const;
    // Adds a posted record, or overwrites the stored record `row` with an edited one: every
    // check (key, lookup key, filter) passes before the table changes.
    void InsertRow(const std::vector<TValue>& values);
    void UpdateRow(int row, const std::vector<TValue>& values);
    // Whether the filter shows the stored record `row`; when it throws, the record is put back
    // to `restore` (or removed, for a record just added) first.
    std::uint8_t FilterStoredRow(int row, const std::vector<TValue>* restore);
    void AddEmptyRow();
    void RemoveLastRow();
    void RemoveRow(int row);
    int CompareIndex(const std::vector<TValue>& a, int row) const;
    // Compares two stored records on the given fields: nulls first, then by value.
    int CompareRows(int a, int b, const std::vector<int>& fields) const;
    int CompareRows(int a, int b) const { return CompareRows(a, b, indexFields_); }
    // Every stored row in ascending order of `fields` (insertion order without fields); a
    // duplicate key throws.
    std::vector<int> SortedOrder(const std::vector<int>& fields) const;
    // The visibility of every stored row under the current filter.
    std::vector<std::uint8_t> EvaluateFilter() const;
    void OrderChanged() { rowPosValid_ = false; }
    std::vector<TValue> RowValues(int row) const;
    int FindOrderPosition(int row) const;
    // The hashed lookup of every stored row on `fields`; a duplicate key throws.
    std::unordered_map<std::uint64_t, int> BuildLookup(const std::vector<int>& fields) const;
    void RebuildLookup() { lookup_ = BuildLookup(lookupFields_); }
    std::uint64_t LookupKey(std::int64_t k1, std::int64_t k2) const;
    std::uint64_t LookupKeyOfRow(int row, const std::vector<int>& fields) const;
    std::uint64_t LookupKeyOfValues(const std::vector<TValue>& values) const;
    void MoveToFirstVisible(int from, int step);
    void Step(int direction);      // Next (1) or Prior (-1)
    void JumpToEnd(int direction); // First (1) or Last (-1)
    void Notify(int field);

    std::string name_;
    std::vector<FieldDef> defs_;
    std::unordered_map<std::string, int> byName_;
    std::vector<Column> columns_;
    std::size_t rowCount_ = 0;
    std::vector<int> order_;          // walk order: row numbers
    mutable std::vector<int> rowPos_; // position in order_ of each row, rebuilt on demand
    mutable bool rowPosValid_ = false;
    int pos_ = -1; // position in order_ of the current record, -1 none
    bool eof_ = true;
    bool bof_ = true;

    std::vector<int> indexFields_;
    bool primaryKey_ = false;

    FilterFn filter_;
    bool filtered_ = false;
    std::vector<std::uint8_t> visible_; // per row, when filtered

    std::vector<int> lookupFields_;
    std::unordered_map<std::uint64_t, int> lookup_;

    State state_ = State::Browse;
    std::vector<TValue> buffer_; // record being edited
    int editRow_ = -1;           // row being edited, -1 for an appended record

    struct Subscription {
        int id;
        int field;
        ChangeFn fn;
    };
    std::vector<Subscription> subscriptions_;
    int nextSubscription_ = 1;
    bool notify_ = true;
};

} // namespace tillwise
