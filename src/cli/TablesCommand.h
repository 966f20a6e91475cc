#pragma once
// Export of the built-in reference tables as CSV files, for advisers who audit the shipped data.

#include <filesystem>
#include <ostream>
#include <string>

namespace tillwise {
class TTable;
}

namespace tillwise::cli {

// One CSV file per table: a header row of field names, then every record in table order. Nulls
// are empty cells, numbers are written in their shortest round-trip form, texts are quoted when
// they hold a comma, a quote or a line break.
void WriteCsv(const TTable& table, std::ostream& out);

// Writes every built-in table to DIR/<table name>.csv, creating DIR when needed.
void ExportBuiltInTables(const std::filesystem::path& dir);

// `tables import DIR [--edition NAME]`: reads and checks the files, then installs them in the
// user's data folder. Warnings and refusals go to `err`. Returns the exit code.
int ImportTables(const std::filesystem::path& dir, const std::string& edition, std::ostream& out,
                 std::ostream& err);

// Warns of what went wrong with the imported tables in use, each problem once per process.
void WriteTableProblems(std::ostream& err);

// `tables status`: where each table in use comes from.
void WriteTablesStatus(std::ostream& out, std::ostream& err);

} // namespace tillwise::cli
