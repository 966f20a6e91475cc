#pragma once
// Reading reference tables an adviser brings in as CSV files, laid out as `tables export` writes
// them: one file per table named <table>.csv, a header row of the table's field names in their
// order, then one record per line, an empty cell for a null.
//
// Every file is checked in full before anything is used: the header, every value against its
// field's type and range, unique keys, known codes, the correlations, and the coverage of the
// insurance rates. The first fault refuses the whole import (ImportRefusal names the file, the
// line and the field); what is unusual but possible becomes a warning.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "data/Table.h"

namespace tillwise {

// An import refused by a file. what() reads "cdsCIRates.csv, line 12, field Base70: ..."; the
// line is 0 and the field empty when the fault belongs to the file as a whole.
class ImportRefusal : public std::runtime_error {
public:
    ImportRefusal(std::string file, int line, std::string field, const std::string& reason);
    const std::string& File() const { return file_; }
    int Line() const { return line_; }
    const std::string& Field() const { return field_; }

private:
    std::string file_;
    int line_;
    std::string field_;
};

struct ImportedTable {
    std::string name;
    // The records in file order, with the fields of the built-in table of that name.
    std::unique_ptr<TTable> table;
};

struct ReferenceImport {
    // The tables found, in the order of kBuiltInTables.
    std::vector<ImportedTable> tables;
    // What is unusual but possible, one sentence each.
    std::vector<std::string> warnings;
};

// Gives the data packet of a table in use by name (the tables a check compares with when the
// import does not bring them itself).
using TablesInUse = std::function<std::vector<std::uint8_t>(std::string_view tableName)>;

// Reads every <table>.csv in `dir` named after a reference table; any subset will do, but at
// least one. Codes are checked against the imported tables where the import brings them and
// against `inUse` otherwise. Throws ImportRefusal for the first fault, and for a folder that
// cannot be read or holds no table's file.
ReferenceImport ReadReferenceTables(const std::filesystem::path& dir, const TablesInUse& inUse);

} // namespace tillwise
