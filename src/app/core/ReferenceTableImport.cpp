/*
 * Reads a folder of CSV files, one per reference table, into tables ready to install. Any bad
 * cell, record or cross-table fault refuses the whole import with an ImportRefusal naming file,
 * line and field. ReadReferenceTables lists the folder and gives each known table's file to a
 * TableParser, which drives a CsvReader record by record and checks the header, every cell against
 * its field's type and rule, and key uniqueness. Import then checks across tables, using the
 * imported table where there is one and otherwise the one in use, loaded once from its packet;
 * faults refuse, doubtful content only adds warnings. Parsed tables move into the result only
 * after every check has passed.
 */
#include "app/core/ReferenceTableImport.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <unordered_map>
#include <unordered_set>

#include "data/Codepage.h"
#include "data/Conversions.h"
#include "data/DataPacket.h"
#include "data/RiskTables.h"
#include "engine/Matrix.h"
#include "engine/NearestCorrelation.h"

namespace tillwise {

namespace fs = std::filesystem;

namespace {

std::string Where(const std::string& file, int line, const std::string& field) {
    std::string where = file;
    if (line > 0)
        where += ", line " + std::to_string(line);
    if (!field.empty())
        where += ", field " + field;
    return where;
}

// A cell as it goes into a message: short, and visibly empty.
std::string Shown(std::string_view cell) {
    // A cell longer than 40 bytes shows its first 40 bytes and an ellipsis inside the quotes, so a
    // long pasted cell cannot flood a message; an empty cell shows as two quotes.
    constexpr std::size_t kLongest = 40;
    if (cell.size() > kLongest)
        return "\"" + std::string(cell.substr(0, kLongest)) + "...\"";
    return "\"" + std::string(cell) + "\"";
}

std::string Number(double v) {
    return NumberToText(v);
}

// ------------------------------------------------------------------------------ CSV records

struct CsvRecord {
    // The line, counted from 1, on which the record's first cell begins; a quoted cell spanning
    // line breaks pushes later records further down.
    int line = 0; // where the record starts
    std::vector<std::string> cells;
};

// Splits CSV text into records: cells separated by commas, a cell in double quotes may hold
// commas, line breaks and doubled quotes. Lines end in LF or CR LF; empty lines are skipped.
class CsvReader {
public:
    // Holds a view, so the text must outlive the reader; file names the source in refusals.
    CsvReader(std::string_view text, std::string file) : text_(text), file_(std::move(file)) {
        if (text_.substr(0, 3) == "\xEF\xBB\xBF") // a byte order mark, as spreadsheets write
            text_.remove_prefix(3);
    }
    // The names of the header's fields, to name the field of a malformed cell.
    void SetFieldNames(const std::vector<std::string>* names) { names_ = names; }

    // Fills record with the next record and returns true, or returns false at the end of the text.
    // Blank lines and stray CR characters between records are skipped while each LF is counted,
    // keeping line_ right. A cell ends at a comma, a line break or the end of the text; a trailing
    // comma yields a final empty cell, so "a,b," gives three cells.
    bool Next(CsvRecord& record) {
        while (pos_ < text_.size() && (text_[pos_] == '\n' || text_[pos_] == '\r')) {
            if (text_[pos_] == '\n')
                ++line_;
            ++pos_;
        }
        if (pos_ >= text_.size())
            return false;
        record.line = line_;
        record.cells.clear();
        for (;;) {
            // The cell is added before it is read, so FieldName can find the field of a cell that
            // fails while being read from its position.
            record.cells.emplace_back();
            std::string& cell = record.cells.back();
            if (pos_ < text_.size() && text_[pos_] == '"')
                ReadQuoted(cell, record);
            else
                while (pos_ < text_.size() && text_[pos_] != ',' && text_[pos_] != '\n' &&
                       text_[pos_] != '\r')
                    cell += text_[pos_++];
            // The end of the text also ends the record; the line counter is then not advanced.
            if (pos_ >= text_.size())
                return true;
            const char c = text_[pos_++];
            if (c == ',')
                continue;
            // CR LF counts as one line break; a lone CR also ends the record and counts as a line.
            if (c == '\r' && pos_ < text_.size() && text_[pos_] == '\n')
                ++pos_;
            ++line_;
            return true;
        }
    }

private:
    // Called with pos_ on the opening quote; reads up to the matching closing quote, turning each
    // doubled quote into one and keeping commas and line breaks as cell text, e.g. "a""b" gives
    // a"b. A missing closing quote is refused at the line where the cell began; text after the
    // closing quote, as in "ab"c, at the current line.
    void ReadQuoted(std::string& cell, const CsvRecord& record) {
        const int startLine = line_;
        ++pos_;
        for (;;) {
            if (pos_ >= text_.size())
                throw ImportRefusal(file_, startLine, FieldName(record),
                                    "a quoted cell has no closing quote");
            const char c = text_[pos_++];
            if (c == '"') {
                if (pos_ < text_.size() && text_[pos_] == '"') {
                    cell += '"';
                    ++pos_;
                    continue;
                }
                break;
            }
            if (c == '\n')
                ++line_;
            cell += c;
        }
        if (pos_ < text_.size() && text_[pos_] != ',' && text_[pos_] != '\n' && text_[pos_] != '\r')
            throw ImportRefusal(file_, line_, FieldName(record),
                                "text follows the closing quote of a cell");
    }
    // The field is found by position: the last cell of record is the one being read. Before
    // SetFieldNames (while the header is read) or past the header's width, the name is empty and
    // the refusal names no field.
    std::string FieldName(const CsvRecord& record) const {
        const std::size_t i = record.cells.size() - 1;
        return names_ && i < names_->size() ? (*names_)[i] : std::string();
    }

    std::string_view text_;
    std::string file_;
    std::size_t pos_ = 0;
    int line_ = 1;
    // Not owned: points at the parser's names_, which outlives the reader in Parse.
    const std::vector<std::string>* names_ = nullptr;
};

// ---------------------------------------------------------------------------- field rules

enum class Special { None, CropCode, RateCropCode, LandLocation };

// What a field's value must meet besides its type: required refuses blank cells; min and max bound
// a number, a missing bound leaving that side open; special adds the crop code or land location
// check.
struct FieldRule {
    bool required = false;
    std::optional<double> min, max;
    Special special = Special::None;
};

// A required field bounded on both sides.
FieldRule Required(double min, double max) {
    return {true, min, max, Special::None};
}

// The rule of one field of one table; any table or field not named here gets the default, optional
// and unbounded. For cdsCrops, for example, Code must be 1 to kCropCount, CropName and Unit must
// be present, and other fields are free.
FieldRule RuleOf(std::string_view table, std::string_view field) {
    // rfind at position 0 tests whether field begins with prefix.
    const auto starts = [&](std::string_view prefix) { return field.rfind(prefix, 0) == 0; };
    if (table == "cdsCrops") {
        if (field == "Code")
            return Required(1, kCropCount);
        if (field == "CropName" || field == "Unit")
            return {true, {}, {}, Special::None};
        return {};
    }
    // Every field of these two tables is required; Code runs 1 to 3 in cdsSFI and 1 to 4 in
    // cdsCLevel.
    if (table == "cdsSFI" || table == "cdsCLevel") {
        if (field == "Code")
            return Required(1, table == "cdsSFI" ? 3 : 4);
        return {true, {}, {}, Special::None};
    }
    if (table == "cdsCIPrice") {
        if (field == "CropCode")
            return Required(1, kCropCount);
        // Other fields may be blank but never negative.
        return {false, 0.0, {}, Special::None};
    }
    if (table == "cdsPYMatrix") {
        if (field == "Code1" || field == "Code2")
            return Required(1, kCropCount);
        // Price is required and every other column may be blank; all lie between -1 and 1.
        return {field == "Price", -1.0, 1.0, Special::None};
    }
    if (table == "cdsVCost") {
        if (field == "CropCode")
            return Required(1, kCropCount);
        if (field == "SoilCode")
            return Required(1, static_cast<double>(kSoilTypes.size()));
        if (field == "SFI")
            return Required(1, 3);
        return {false, 0.0, {}, Special::None};
    }
    if (table == "cdsCIRates") {
        if (field == "CropCode")
            return {true, {}, {}, Special::RateCropCode};
        if (field == "TRW")
            return {true, {}, {}, Special::None}; // checked against cdsTRWRA afterwards
        if (field == "NormalYield")
            return {false, 0.0, {}, Special::None};
        if (starts("Base") || starts("SPE"))
            return {false, 0.0, 10000.0, Special::None}; // hundredths of a percent
        return {};
    }
    if (table == "cdsTRWRA") {
        if (field == "TRW")
            return {true, {}, {}, Special::LandLocation};
        if (field == "RiskArea")
            return Required(1, kRiskAreaCount);
    }
    return {};
}

// Accepts a packed location only when unpacking and packing again gives the same number, and
// meridian, range and township fall in the ranges the refusal message states. Values outside the
// positive int32 range are rejected before the cast.
bool IsLandLocation(std::int64_t trw) {
    if (trw <= 0 || trw > std::numeric_limits<std::int32_t>::max())
        return false;
    const LandLocation l = UnpackTRW(static_cast<int>(trw));
    return PackTRW(l) == trw && l.meridian >= 4 && l.meridian <= 6 && l.range >= 1 &&
           l.range <= 30 && l.township >= 1 && l.township <= 126;
}

// Rate records name a crop by its code or, for irrigated land, by its code plus
// kIrrigatedCodeOffset.
bool IsRateCropCode(std::int64_t code) {
    return (code >= 1 && code <= kCropCount) ||
           (code >= kIrrigatedCodeOffset + 1 && code <= kIrrigatedCodeOffset + kCropCount);
}

// ----------------------------------------------------------------------- one file, one table

struct ParsedTable {
    std::string name;
    std::string file;
    // Owned here until ReadReferenceTables moves it into the ReferenceImport after every check;
    // lines lets checks across tables refuse at a stored row's source line.
    std::unique_ptr<TTable> table;
    std::vector<int> lines; // the line of each record, by row
};

// Use each parser for one Parse only: Parse adds to names_, rules_, keyFields_ and keys_, so a
// second call would add them again.
class TableParser {
public:
    TableParser(std::string name, std::string file)
        : name_(std::move(name)), file_(std::move(file)) {}

    // Defines the table from the built-in field definitions, requires a header naming exactly
    // those fields in order, then converts and checks each record, appends it as a row and notes
    // its line. The first bad header, cell or duplicate key throws ImportRefusal; an empty file is
    // refused, while a header alone gives a table with no rows.
    ParsedTable Parse(std::string_view text) {
        ParsedTable out{name_, file_, std::make_unique<TTable>(name_), {}};
        defs_ = BuiltInTableFields(name_);
        const std::vector<FieldDef>& defs = defs_;
        out.table->Define(defs);
        for (const FieldDef& d : defs) {
            names_.push_back(d.name);
            rules_.push_back(RuleOf(name_, d.name));
        }
        // Key fields come from the built-in key by name, except that cdsTRWRA is keyed on its
        // first field alone, the location, so each location appears once.
        for (const std::string& k : BuiltInTableKey(name_))
            keyFields_.push_back(out.table->FieldIndex(k));
        if (name_ == "cdsTRWRA")
            keyFields_ = {0};

        CsvReader reader(text, file_);
        CsvRecord record;
        if (!reader.Next(record))
            throw ImportRefusal(file_, 1, "", "the file is empty; it needs the header row");
        CheckHeader(record);
        // Names are given only after the header is read, so a malformed header cell is refused
        // without a field name.
        reader.SetFieldNames(&names_);
        std::vector<TValue> values(defs.size());
        while (reader.Next(record)) {
            // Too few cells are refused at the first missing field, too many at the last field;
            // e.g. with five fields, a record of three cells names the fourth field, one of seven
            // names the fifth.
            if (record.cells.size() != defs.size()) {
                const std::size_t n = std::min(record.cells.size(), defs.size());
                throw ImportRefusal(
                    file_, record.line, names_[n < defs.size() ? n : defs.size() - 1],
                    "the record has " + std::to_string(record.cells.size()) +
                        " cells where the header has " + std::to_string(defs.size()));
            }
            // All cells are converted before the record checks, so a bad cell is refused before a
            // duplicate key in the same record.
            for (std::size_t f = 0; f < defs.size(); ++f)
                values[f] = Value(f, record.cells[f], record.line);
            CheckRecord(values, record.line);
            out.table->AppendRow(values);
            out.lines.push_back(record.line);
        }
        return out;
    }

private:
    // The field is named by its position in the header.
    [[noreturn]] void Refuse(int line, std::size_t field, const std::string& reason) const {
        throw ImportRefusal(file_, line, names_[field], reason);
    }

    // The header must name every field exactly and in the table's order; the message lists the
    // fields in order so the user can put the header right.
    void CheckHeader(const CsvRecord& header) const {
        for (std::size_t f = 0; f < names_.size(); ++f) {
            if (f >= header.cells.size())
                Refuse(header.line, f, "the header row ends before " + names_[f]);
            if (header.cells[f] != names_[f])
                Refuse(header.line, f,
                       "the header names " + Shown(header.cells[f]) + " where " + names_[f] +
                           " belongs (the fields in order: " + Joined() + ")");
        }
        // An extra column is refused with its own header text as the field.
        if (header.cells.size() > names_.size())
            throw ImportRefusal(file_, header.line, header.cells[names_.size()],
                                "the header names a field the table does not have (the fields in "
                                "order: " +
                                    Joined() + ")");
    }

    std::string Joined() const {
        std::string all;
        for (const auto& n : names_)
            all += (all.empty() ? "" : ", ") + n;
        return all;
    }

    // Turns one cell into the field's value: text must survive conversion to code page 1252 and
    // back and fit the field's size, booleans and numbers are read by ReadBoolean and ReadNumber,
    // whole-number types must be integral and within their width, then the rule's bounds and
    // special checks apply. A blank cell gives an empty value unless the rule requires one.
    TValue Value(std::size_t f, const std::string& cell, int line) const {
        const FieldDef& def = defs_[f];
        const FieldRule& rule = rules_[f];
        // A blank cell is no value, refused where every record needs one.
        const auto blank = [&]() -> TValue {
            if (rule.required)
                Refuse(line, f, "is empty; every record needs a value here");
            return {};
        };
        if (def.type == FieldType::Text) {
            if (cell.empty())
                return blank();
            // The size limit counts the stored code page 1252 bytes, while the value keeps the
            // cell's UTF-8 text.
            const std::string stored = Utf8ToCp1252(cell);
            if (Cp1252ToUtf8(stored) != cell)
                Refuse(line, f, Shown(cell) + " holds a character the tables cannot store");
            if (def.size > 0 && stored.size() > static_cast<std::size_t>(def.size))
                Refuse(line, f,
                       Shown(cell) + " is longer than " + std::to_string(def.size) + " characters");
            return cell;
        }
        if (def.type == FieldType::Bool) {
            // The kind is tested before value is used: NotABoolean refuses, Blank gives no value.
            const BooleanReading b = ReadBoolean(cell);
            if (b.kind == BooleanReading::Kind::NotABoolean)
                Refuse(line, f, Shown(cell) + " is neither true nor false");
            if (b.kind == BooleanReading::Kind::Blank)
                return blank();
            return b.value;
        }
        const NumberReading n = ReadNumber(cell);
        if (n.kind == NumberReading::Kind::NotANumber)
            Refuse(line, f, Shown(cell) + " is no number");
        if (n.kind == NumberReading::Kind::Blank)
            return blank();
        const double v = n.value;
        // Types other than Float64 are whole numbers, Int16 with the 16-bit range and any other
        // with the 32-bit range; e.g. 2.5 is refused as no whole number, and 40000 in an Int16
        // field as beyond the field.
        if (def.type != FieldType::Float64) {
            const double lo = def.type == FieldType::Int16 ? -32768.0 : -2147483648.0;
            const double hi = def.type == FieldType::Int16 ? 32767.0 : 2147483647.0;
            if (std::floor(v) != v)
                Refuse(line, f, Shown(cell) + " is no whole number");
            if (v < lo || v > hi)
                Refuse(line, f, Number(v) + " is beyond what the field holds");
        }
        // With both bounds the message names the range, e.g. a Price of 1.5 is refused as outside
        // -1 to 1; with only a minimum, as for costs and prices, the next check names it. RuleOf
        // never sets a maximum alone.
        if (rule.min && rule.max && (v < *rule.min || v > *rule.max))
            Refuse(line, f,
                   Number(v) + " is outside " + Number(*rule.min) + " to " + Number(*rule.max));
        if (rule.min && v < *rule.min)
            Refuse(line, f, Number(v) + " is below " + Number(*rule.min));
        if (rule.special == Special::RateCropCode && !IsRateCropCode(static_cast<std::int64_t>(v)))
            Refuse(line, f,
                   Number(v) + " is no crop code (1 to 40, or 1001 to 1040 for irrigated land)");
        if (rule.special == Special::LandLocation && !IsLandLocation(static_cast<std::int64_t>(v)))
            Refuse(line, f,
                   Number(v) +
                       " is no land location (meridian 4 to 6, range 1 to 30, township 1 to "
                       "126, written meridian * 100000 + range * 1000 + township)");
        if (def.type == FieldType::Float64)
            return v;
        // Whole numbers of either width are returned as int32, the alternative CheckRecord reads
        // key fields as.
        return static_cast<std::int32_t>(v);
    }

    // Refuses a record whose key repeats an earlier one, naming that earlier line, and, in
    // cdsPYMatrix, a crop paired with itself at a price other than exactly 1. The key string is
    // the raw bytes of each key field's int32 in order, which identifies the combination without
    // separators.
    void CheckRecord(const std::vector<TValue>& values, int line) {
        std::string key;
        for (int f : keyFields_) {
            const std::int32_t v = std::get<std::int32_t>(values[f]);
            key.append(reinterpret_cast<const char*>(&v), sizeof v);
        }
        // keys_ maps each key to the first line that had it; emplace keeps that line on a repeat.
        const auto [at, added] = keys_.emplace(key, line);
        if (!added) {
            std::string shown;
            for (int f : keyFields_)
                shown += (shown.empty() ? "" : ", ") + names_[f] + " " +
                         std::to_string(std::get<std::int32_t>(values[f]));
            // The refusal names the last key field and lists every key field with its value.
            Refuse(line, keyFields_.back(),
                   "the key (" + shown + ") is already on line " + std::to_string(at->second));
        }
        // The diagonal of the price correlations must be 1: a row pairing a crop with itself is
        // refused otherwise.
        if (name_ == "cdsPYMatrix") {
            const auto code1 = std::get<std::int32_t>(values[0]);
            if (code1 == std::get<std::int32_t>(values[1]) && std::get<double>(values[2]) != 1.0)
                Refuse(line, 2,
                       "the price of crop " + std::to_string(code1) +
                           " with itself must be 1, not " + Number(std::get<double>(values[2])));
        }
    }

    std::string name_, file_;
    std::vector<std::string> names_;
    std::vector<FieldRule> rules_;
    std::vector<int> keyFields_;
    std::vector<FieldDef> defs_;
    std::unordered_map<std::string, int> keys_;
};

// ------------------------------------------------------------------- checks across tables

class Import {
public:
    // Holds references only, so parsed, inUse and out must outlive the Import; CheckAll adds
    // warnings to out and throws ImportRefusal on a fault across tables.
    Import(std::vector<ParsedTable>& parsed, const TablesInUse& inUse, ReferenceImport& out)
        : parsed_(parsed), inUse_(inUse), out_(out) {}

    // Each check is triggered by an imported table. Rates are checked against locations whenever
    // cdsCIRates is imported; only when it is not does an imported cdsTRWRA get its coverage
    // warning against the rates in use. Refusals throw at the first fault; warnings accumulate in
    // this order.
    void CheckAll() {
        if (ParsedTable* v = Find("cdsVCost"))
            CheckLandUseCodes(*v);
        if (ParsedTable* r = Find("cdsCIRates")) {
            CheckRateLocations(*r);
            WarnCropsWithoutRates(*r);
        } else if (Find("cdsTRWRA")) {
            WarnLocationsWithoutRates();
        }
        if (ParsedTable* m = Find("cdsPYMatrix"))
            WarnInvalidCorrelations(*m);
        if (Find("cdsCLevel"))
            out_.warnings.push_back(
                "cdsCLevel.csv: the coverage levels are always 50%, 60%, 70% and 80%; the file "
                "is kept but changes nothing.");
    }

private:
    ParsedTable* Find(std::string_view name) {
        for (auto& p : parsed_)
            if (p.name == name)
                return &p;
        return nullptr;
    }

    // The named table as the import leaves it: the imported one, else the one in use.
    const TTable& Resulting(std::string_view name) {
        if (ParsedTable* p = Find(name))
            return *p->table;
        // A table in use is built from its packet at most once per Import and kept in
        // inUseTables_, so the reference returned stays valid while the Import lives.
        auto& slot = inUseTables_[std::string(name)];
        if (!slot) {
            slot = std::make_unique<TTable>(std::string(name));
            DefineBuiltInTable(*slot, name);
            ReadDataPacket(*slot, inUse_(name));
        }
        return *slot;
    }

    // Names a table's source in messages, e.g. "cdsSFI.csv" when imported, else "the cdsSFI in
    // use".
    std::string Source(std::string_view name) {
        return Find(name) ? std::string(name) + ".csv" : "the " + std::string(name) + " in use";
    }

    // Every SFI value of the imported cdsVCost must be a code, the first field, of cdsSFI as the
    // import leaves it; the first row that is not is refused at its line.
    void CheckLandUseCodes(ParsedTable& vcost) {
        const TTable& sfi = Resulting("cdsSFI");
        std::set<int> codes;
        for (int row = 0; row < sfi.StoredRowCount(); ++row)
            codes.insert(sfi.IntAt(row, 0));
        const int field = vcost.table->FieldIndex("SFI");
        for (int row = 0; row < vcost.table->StoredRowCount(); ++row)
            if (!codes.count(vcost.table->IntAt(row, field)))
                throw ImportRefusal(vcost.file, vcost.lines[row], "SFI",
                                    std::to_string(vcost.table->IntAt(row, field)) +
                                        " is no land use code of " + Source("cdsSFI"));
    }

    // Refuses a rate row whose TRW is no location of cdsTRWRA as the import leaves it, then any
    // crop whose rows miss a location. Counting rows per crop settles the complete case without a
    // second pass; only an incomplete crop is scanned again, to name the first location in
    // cdsTRWRA's row order it lacks.
    void CheckRateLocations(ParsedTable& rates) {
        const TTable& trwra = Resulting("cdsTRWRA");
        std::unordered_set<int> locations;
        for (int row = 0; row < trwra.StoredRowCount(); ++row)
            locations.insert(trwra.IntAt(row, 0));
        const TTable& t = *rates.table;
        const int cropField = t.FieldIndex("CropCode"), trwField = t.FieldIndex("TRW");
        std::map<int, int> count, lastLine;
        for (int row = 0; row < t.StoredRowCount(); ++row) {
            const int trw = t.IntAt(row, trwField);
            if (!locations.count(trw))
                throw ImportRefusal(rates.file, rates.lines[row], "TRW",
                                    std::to_string(trw) + " is no land location of " +
                                        Source("cdsTRWRA"));
            const int crop = t.IntAt(row, cropField);
            ++count[crop];
            // The refusal for an incomplete crop points at the latest line the crop appears on.
            lastLine[crop] = std::max(lastLine[crop], rates.lines[row]);
        }
        // Keys are unique and every location is known, so a crop with as many rows as there are
        // locations covers them all.
        for (const auto& [crop, n] : count) {
            // E.g. with 500 locations a crop with 499 rows is refused, naming one missing
            // location.
            if (n == static_cast<int>(locations.size()))
                continue;
            std::unordered_set<int> has;
            for (int row = 0; row < t.StoredRowCount(); ++row)
                if (t.IntAt(row, cropField) == crop)
                    has.insert(t.IntAt(row, trwField));
            int missing = 0;
            for (int row = 0; row < trwra.StoredRowCount() && !missing; ++row)
                if (!has.count(trwra.IntAt(row, 0)))
                    missing = trwra.IntAt(row, 0);
            throw ImportRefusal(rates.file, lastLine[crop], "TRW",
                                "crop " + std::to_string(crop) + " has rates for " +
                                    std::to_string(n) + " of the " +
                                    std::to_string(locations.size()) + " land locations of " +
                                    Source("cdsTRWRA") + "; " + std::to_string(missing) +
                                    " is missing (a crop's rates cover every land location)");
        }
    }

    // For each crop of cdsCrops as the import leaves it, both the dryland code and the irrigated
    // code should have rates; all without are listed with their names in one warning rather than
    // refused.
    void WarnCropsWithoutRates(ParsedTable& rates) {
        std::set<int> withRates;
        const int cropField = rates.table->FieldIndex("CropCode");
        for (int row = 0; row < rates.table->StoredRowCount(); ++row)
            withRates.insert(rates.table->IntAt(row, cropField));
        const TTable& crops = Resulting("cdsCrops");
        const int name = crops.FieldIndex("CropName");
        std::string missing;
        for (int row = 0; row < crops.StoredRowCount(); ++row) {
            const int code = crops.IntAt(row, 0);
            for (int c : {code, code + kIrrigatedCodeOffset})
                if (!withRates.count(c))
                    missing += (missing.empty() ? "" : ", ") + std::to_string(c) + " (" +
                               crops.TextAt(row, name) +
                               (c > kIrrigatedCodeOffset ? ", irrigated" : "") + ")";
        }
        if (!missing.empty())
            out_.warnings.push_back("cdsCIRates.csv holds no rates for crop " + missing +
                                    "; fields of such a crop get no insurance premium.");
    }

    // Runs when cdsTRWRA is imported without cdsCIRates: counts the locations with no row in the
    // rates in use and names the first in table order.
    void WarnLocationsWithoutRates() {
        const TTable& trwra = Resulting("cdsTRWRA");
        const TTable& rates = Resulting("cdsCIRates");
        std::unordered_set<int> rated;
        const int trwField = rates.FieldIndex("TRW");
        for (int row = 0; row < rates.StoredRowCount(); ++row)
            rated.insert(rates.IntAt(row, trwField));
        int unrated = 0, first = 0;
        for (int row = 0; row < trwra.StoredRowCount(); ++row)
            if (!rated.count(trwra.IntAt(row, 0)) && !unrated++)
                first = trwra.IntAt(row, 0);
        if (unrated)
            out_.warnings.push_back(
                "cdsTRWRA.csv: " + std::to_string(unrated) + " land locations (the first " +
                std::to_string(first) +
                ") have no insurance rates in the rate table in use; fields there get no "
                "insurance premium.");
    }

    // Price, and the yields of land of one kind, are correlations among the 40 crops: the table
    // should hold, for each, a symmetric matrix with no negative eigenvalue. YieldBID pairs
    // irrigated with dryland crops, so it need not be symmetric.
    void WarnInvalidCorrelations(ParsedTable& matrix) {
        // For each column, starts from the identity, fills every off-diagonal pair a row names and
        // leaves pairs no row names at 0; codes were bounded to 1 to kCropCount when parsed, so
        // subtracting 1 indexes the matrix. Only a symmetric matrix gets the eigenvalue test.
        const TTable& t = *matrix.table;
        for (const char* column : {"Price", "YieldA", "YieldBD", "YieldBI", "YieldC", "YieldD"}) {
            TMatrix m(kCropCount, kCropCount);
            for (int a = 0; a < kCropCount; ++a)
                for (int b = 0; b < kCropCount; ++b)
                    m[a][b] = a == b ? 1.0 : 0.0;
            const int f = t.FieldIndex(column);
            for (int row = 0; row < t.StoredRowCount(); ++row) {
                const int a = t.IntAt(row, 0) - 1, b = t.IntAt(row, 1) - 1;
                if (a != b)
                    m[a][b] = t.FloatAt(row, f); // null reads as 0, as runs read it
            }
            bool symmetric = true;
            // Exact equality: any difference, however small, warns of asymmetry and skips the
            // eigenvalue test for that column.
            for (int a = 0; a < kCropCount && symmetric; ++a)
                for (int b = 0; b < a && symmetric; ++b)
                    symmetric = m[a][b] == m[b][a];
            if (!symmetric) {
                out_.warnings.push_back(
                    std::string("cdsPYMatrix.csv: the ") + column +
                    " correlations differ between a pair of crops taken one way and the other; "
                    "runs use the pair as a plan meets it.");
                continue;
            }
            const double smallest = SmallestEigenvalue(m);
            // Negative eigenvalues within kValidEigenvalueTolerance pass; the one reported is
            // rounded to four decimals, e.g. -0.03456 shows as -0.0346.
            if (smallest < -kValidEigenvalueTolerance)
                out_.warnings.push_back(
                    std::string("cdsPYMatrix.csv: the ") + column +
                    " correlations are no valid correlation matrix (smallest eigenvalue " +
                    Number(std::round(smallest * 1e4) / 1e4) +
                    "); runs will adjust a plan's correlations to the nearest valid ones.");
        }
    }

    std::vector<ParsedTable>& parsed_;
    const TablesInUse& inUse_;
    ReferenceImport& out_;
    std::map<std::string, std::unique_ptr<TTable>> inUseTables_;
};

std::string ReadWholeFile(const fs::path& path, const std::string& file) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw ImportRefusal(file, 0, "", "the file cannot be read");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        throw ImportRefusal(file, 0, "", "the file cannot be read");
    return text;
}

} // namespace

ImportRefusal::ImportRefusal(std::string file, int line, std::string field,
                             const std::string& reason)
    : std::runtime_error(Where(file, line, field) + ": " + reason), file_(std::move(file)),
      line_(line), field_(std::move(field)) {}

// A .csv file not named after a table only warns; these warnings are sorted so their order does
// not follow the folder listing, and they precede the warnings of the checks across tables. Tables
// are then parsed in kBuiltInTables order: a missing file is skipped, anything not a regular file
// is refused, and a folder with none of the files is refused.
ReferenceImport ReadReferenceTables(const fs::path& dir, const TablesInUse& inUse) {
    std::error_code ec;
    if (!fs::is_directory(dir, ec))
        throw ImportRefusal(dir.string(), 0, "", "there is no such folder");
    ReferenceImport out;
    std::set<std::string> known;
    for (std::string_view name : kBuiltInTables)
        known.insert(std::string(name) + ".csv");
    // A listing error stops the loop through ec and is refused after it.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string file = it->path().filename().string();
        if (it->path().extension() == ".csv" && !known.count(file))
            out.warnings.push_back(file + " is not named after a reference table and is left out.");
    }
    if (ec)
        throw ImportRefusal(dir.string(), 0, "", "the folder cannot be read: " + ec.message());
    std::sort(out.warnings.begin(), out.warnings.end());

    std::vector<ParsedTable> parsed;
    for (std::string_view name : kBuiltInTables) {
        const std::string file = std::string(name) + ".csv";
        const fs::path path = dir / file;
        // exists with an error code gives false on failure, so a path that cannot be checked is
        // skipped as absent.
        if (!fs::exists(path, ec))
            continue;
        if (!fs::is_regular_file(path, ec))
            throw ImportRefusal(file, 0, "", "it is not a file");
        const std::string text = ReadWholeFile(path, file);
        parsed.push_back(TableParser(std::string(name), file).Parse(text));
    }
    if (parsed.empty())
        throw ImportRefusal(dir.string(), 0, "",
                            "the folder holds no table's file (cdsCrops.csv, cdsCIRates.csv, ... "
                            "as `tables export` writes them)");
    // Tables move into the result only after CheckAll, which reads them through parsed.
    Import(parsed, inUse, out).CheckAll();
    for (auto& p : parsed)
        out.tables.push_back({p.name, std::move(p.table)});
    return out;
}

} // namespace tillwise
