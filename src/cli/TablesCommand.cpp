/*
 * Turns the reference tables into CSV files and back, and runs the `tables` command group. Export
 * builds each built-in table from its embedded packet and writes it through WriteCsv, where Cell
 * and Quoted turn each value into text. Import, status and reset work on the installed-tables
 * folder: import loads the tables in use, checks the new files against them and installs them as a
 * named edition. AddTablesCommand wires these into CLI11 subcommands, whose callbacks run while
 * the command line is parsed.
 */
#include "TablesCommand.h"

#include <charconv>
#include <fstream>
#include <iostream>
#include <stdexcept>

#include "BuiltInLists.h"
#include "Commands.h"
#include "TerminalText.h"
#include "app/core/InstalledTables.h"
#include "app/core/ReferenceTableImport.h"
#include "data/DataPacket.h"
#include "data/RiskTables.h"
#include "data/Table.h"
#include "data/refdata/EmbeddedTables.h"

namespace tillwise::cli {

namespace {

// std::to_chars with no format gives the shortest text that reads back as the same double, e.g.
// 0.1 becomes "0.1", not 0.10000000000000001.
std::string Number(double v) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, v);
    return std::string(buffer, result.ptr);
}

// A text with no comma, quote, CR or LF comes back as it is; otherwise it is wrapped in quotes and
// each inner quote doubled, so say "hi", ok becomes "say ""hi"", ok".
std::string Quoted(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    std::string out = "\"";
    for (char c : text) {
        if (c == '"')
            out += '"';
        out += c;
    }
    return out + '"';
}

std::string Cell(const TTable& table, int row, int field) {
    // A null cell and an empty text both come out as an empty cell.
    if (table.IsNullAt(row, field))
        return {};
    switch (table.Def(field).type) {
    case FieldType::Int16:
    case FieldType::Int32:
        return std::to_string(table.IntAt(row, field));
    case FieldType::Float64:
        return Number(table.FloatAt(row, field));
    case FieldType::Bool:
        return table.BoolAt(row, field) ? "true" : "false";
    case FieldType::Text:
        return Quoted(table.TextAt(row, field));
    }
    // Reached only for a field type the switch does not name; such a cell is left empty.
    return {};
}

} // namespace

void WriteCsv(const TTable& table, std::ostream& out) {
    for (int f = 0; f < table.FieldCount(); ++f)
        out << (f ? "," : "") << Quoted(table.Def(f).name);
    out << "\n";
    std::string line;
    // Records follow table.Order(), not their storage index; each line is built in full before it
    // goes to the stream.
    for (int row : table.Order()) {
        line.clear();
        for (int f = 0; f < table.FieldCount(); ++f) {
            if (f)
                line += ',';
            line += Cell(table, row, f);
        }
        line += '\n';
        out << line;
    }
}

void ExportBuiltInTables(const std::filesystem::path& dir) {
    std::filesystem::create_directories(dir);
    for (std::string_view name : kBuiltInTables) {
        TTable table{std::string(name)};
        DefineBuiltInTable(table, name);
        ReadDataPacket(table, BuiltInTablePacket(name));
        const auto file = dir / (std::string(name) + ".csv");
        // Binary mode keeps "\n" from becoming CRLF on platforms that would translate it.
        std::ofstream out(file, std::ios::binary);
        WriteCsv(table, out);
        // Flushing first makes a failed write of buffered data show in the stream state; the first
        // failing table stops the export, and files written before it stay.
        out.flush();
        if (!out)
            throw std::runtime_error("cannot write " + file.string());
    }
}

int ImportTables(const std::filesystem::path& dir, const std::string& edition, std::ostream& out,
                 std::ostream& err) {
    const std::filesystem::path folder = InstalledTablesFolder();
    TReferenceTables inUse(folder, BuiltInTablePacket);
    for (const std::string& p : inUse.Problems())
        err << "tillwise-cli: warning: " << TerminalText(p) << "\n";
    ReferenceImport read;
    try {
        // The new files are checked against the tables in use; a refusal installs nothing and
        // gives exit code 1.
        read = ReadReferenceTables(dir, inUse.Source());
    } catch (const ImportRefusal& e) {
        err << "tillwise-cli: " << TerminalText(e.what()) << "\nNothing was imported.\n";
        return 1;
    }
    for (const std::string& w : read.warnings)
        err << "tillwise-cli: warning: " << TerminalText(w) << "\n";
    const std::string today = TodayText();
    // Without --edition the edition is named by today's date, which is also passed on as the
    // install date.
    const std::string name = edition.empty() ? today : edition;
    try {
        for (const std::string& note : InstallReferenceTables(folder, read, name, today))
            err << "tillwise-cli: warning: " << TerminalText(note) << "\n";
    } catch (const InstalledTablesError& e) {
        err << "tillwise-cli: " << TerminalText(e.what()) << "\n";
        return 1;
    }
    std::string names;
    for (const ImportedTable& t : read.tables)
        names += (names.empty() ? "" : ", ") + t.name;
    out << "Imported " << names << " as edition \"" << TerminalText(name) << "\" into "
        << TerminalText(folder.string())
        << "; tillwise-cli uses them from now on, the program from its next start.\n";
    return 0;
}

void WriteTableProblems(std::ostream& err) {
    // Counts problems already written across calls; each call writes only those from index
    // `written` on.
    static std::size_t written = 0;
    const std::vector<std::string> problems = TablesInUse().Problems();
    for (; written < problems.size(); ++written)
        err << "tillwise-cli: warning: " << TerminalText(problems[written]) << "\n";
}

void WriteTablesStatus(std::ostream& out, std::ostream& err) {
    const std::filesystem::path folder = InstalledTablesFolder();
    TReferenceTables inUse(folder, BuiltInTablePacket);
    for (const std::string& p : inUse.Problems())
        err << "tillwise-cli: warning: " << TerminalText(p) << "\n";
    out << "Reference tables in use (imported ones are kept in " << TerminalText(folder.string())
        << "):\n";
    for (std::string_view table : kBuiltInTables) {
        // Pads each name to 13 columns, so a 5-letter name gets 8 spaces and the sources line up.
        out << "  " << table << std::string(13 - table.size(), ' ');
        if (const TableEdition* e = inUse.Installed().EditionOf(table))
            out << "imported, edition \"" << TerminalText(e->edition) << "\" of " << e->date
                << "\n";
        else
            out << "built-in\n";
    }
}

void AddTablesCommand(CLI::App& app) {
    auto* tables = app.add_subcommand("tables", "The reference tables: export, import, status");
    // A bare `tables` with none of its subcommands is a parse error.
    tables->require_subcommand(1);
    auto* exportCommand =
        tables->add_subcommand("export", "Write every built-in table as DIR/<table>.csv");
    // The option value must outlive this function, because callbacks run later during parsing; the
    // shared_ptr captured by the callback keeps the string alive.
    auto dir = std::make_shared<std::string>();
    exportCommand->add_option("DIR", *dir, "Folder for the CSV files (created when missing)")
        ->required();
    exportCommand->callback([dir] {
        ExportBuiltInTables(*dir);
        std::cout << "Wrote " << kBuiltInTables.size() << " tables to " << *dir << "\n";
    });

    auto* importCommand = tables->add_subcommand(
        "import", "Check DIR/<table>.csv files (any of the tables, laid out as export writes "
                  "them) and use them in place of the tables in use");
    auto importDir = std::make_shared<std::string>();
    auto edition = std::make_shared<std::string>();
    importCommand->add_option("DIR", *importDir, "Folder of the CSV files")->required();
    importCommand
        ->add_option("--edition", *edition, "Name of the imported edition (default: today's date)")
        ->check(CLI::Validator(
            [](std::string& text) -> std::string {
                // An empty return accepts the name; any other text rejects it with that message.
                if (const auto problem = EditionNameProblem(text))
                    return "the edition name " + *problem;
                return {};
            },
            "NAME"));
    importCommand->callback([importDir, edition] {
        // ImportTables has already said what went wrong; CLI::RuntimeError carries its code to
        // main, which exits with it and prints nothing more.
        if (const int code = ImportTables(*importDir, *edition, std::cout, std::cerr))
            throw CLI::RuntimeError(code);
    });

    tables->add_subcommand("status", "Say where each table in use comes from")->callback([] {
        WriteTablesStatus(std::cout, std::cerr);
    });
    tables->add_subcommand("reset", "Return to the built-in tables")->callback([] {
        const std::filesystem::path folder = InstalledTablesFolder();
        try {
            // ResetReferenceTables tells whether there were imported tables to remove; an
            // InstalledTablesError gives exit code 1.
            std::cout << (ResetReferenceTables(folder)
                              ? "Removed the imported tables; the built-in tables are in use.\n"
                              : "No tables were imported; the built-in tables are in use.\n");
        } catch (const InstalledTablesError& e) {
            std::cerr << "tillwise-cli: " << TerminalText(e.what()) << "\n";
            throw CLI::RuntimeError(1);
        }
    });
}

} // namespace tillwise::cli
