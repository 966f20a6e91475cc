#pragma once
// Everything a caller can observe of a table, as one text: its state, the cursor and the
// current record (the edit buffer while editing), the records walked first to last and last to
// first, the index, and what every keyed lookup and Locate finds. Two tables that give the same
// picture behave the same for every caller; a refused operation must leave the picture as it was.
//
// Taking the picture moves the cursor and drops a pending edit (after recording it), so compare
// the picture of a refused table with that of a second table built the same way.

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "data/Table.h"

namespace tillwise::testing {

inline std::string ValueText(const TValue& v) {
    if (std::holds_alternative<std::monostate>(v))
        return "null";
    if (auto p = std::get_if<std::string>(&v))
        return "'" + *p + "'";
    if (auto p = std::get_if<bool>(&v))
        return *p ? "true" : "false";
    if (auto p = std::get_if<double>(&v)) {
        std::ostringstream s;
        s << *p << "d";
        return s.str();
    }
    return std::to_string(std::get<std::int32_t>(v));
}

inline std::string RecordText(const TTable& t) {
    std::string s = "(";
    for (int f = 0; f < t.FieldCount(); ++f)
        s += (f ? " " : "") + ValueText(t.Get(f));
    return s + ")";
}

// `lookupFields`: the one or two integer fields of the table's lookup key, none without one.
// `locateFields`: fields whose every stored value is searched with Locate.
inline std::string TablePicture(TTable& t, const std::vector<std::string>& lookupFields,
                                const std::vector<std::string>& locateFields) {
    std::ostringstream out;
    const char* states[] = {"Browse", "Edit", "Insert"};
    out << "state " << states[static_cast<int>(t.GetState())] << ", row " << t.Row() << ", eof "
        << t.Eof() << ", bof " << t.Bof() << ", current " << RecordText(t) << "\n";
    if (t.GetState() != TTable::State::Browse)
        t.Cancel();
    out << "records " << t.RecordCount() << " of " << t.StoredRowCount() << ", index";
    for (int f : t.IndexFields())
        out << " " << t.Def(f).name;
    out << "\nforward:";
    for (t.First(); !t.Eof(); t.Next())
        out << " " << RecordText(t);
    out << "\nbackward:";
    for (t.Last(); !t.Bof(); t.Prior())
        out << " " << RecordText(t);
    // Every key and value that any stored record holds, found the way callers find them.
    auto storedValues = [&](const std::string& field) {
        std::set<TValue> values;
        for (int row : t.Order())
            values.insert(t.ValueAt(row, t.FieldIndex(field)));
        return values;
    };
    if (!lookupFields.empty()) {
        std::set<std::pair<std::int64_t, std::int64_t>> keys;
        for (int row : t.Order())
            keys.emplace(t.IntAt(row, t.FieldIndex(lookupFields[0])),
                         lookupFields.size() > 1 ? t.IntAt(row, t.FieldIndex(lookupFields[1])) : 0);
        out << "\nlookup:";
        for (const auto& [k1, k2] : keys) {
            t.First();
            const bool found = t.FindKey(k1, k2);
            out << " " << k1 << "/" << k2 << "->" << (found ? RecordText(t) : "none");
        }
    }
    for (const std::string& field : locateFields) {
        out << "\nlocate " << field << ":";
        for (const TValue& v : storedValues(field)) {
            t.First();
            const bool found = t.Locate(field, v);
            out << " " << ValueText(v) << "->" << (found ? RecordText(t) : "none");
        }
    }
    return out.str();
}

} // namespace tillwise::testing
