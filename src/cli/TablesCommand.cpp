#include "TablesCommand.h"

#include <charconv>
#include <fstream>
#include <iostream>
#include <stdexcept>

#include "Commands.h"
#include "data/DataPacket.h"
#include "data/RiskTables.h"
#include "data/Table.h"
#include "data/refdata/EmbeddedTables.h"

namespace tillwise::cli {

namespace {

std::string Number(double v) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, v);
    return std::string(buffer, result.ptr);
}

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
    return {};
}

} // namespace

void WriteCsv(const TTable& table, std::ostream& out) {
    for (int f = 0; f < table.FieldCount(); ++f)
        out << (f ? "," : "") << Quoted(table.Def(f).name);
    out << "\n";
    std::string line;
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
        std::ofstream out(file, std::ios::binary);
        WriteCsv(table, out);
        out.flush();
        if (!out)
            throw std::runtime_error("cannot write " + file.string());
    }
}

void AddTablesCommand(CLI::App& app) {
    auto* tables = app.add_subcommand("tables", "The built-in reference tables");
    tables->require_subcommand(1);
    auto* exportCommand =
        tables->add_subcommand("export", "Write every built-in table as DIR/<table>.csv");
    auto dir = std::make_shared<std::string>();
    exportCommand->add_option("DIR", *dir, "Folder for the CSV files (created when missing)")
        ->required();
    exportCommand->callback([dir] {
        ExportBuiltInTables(*dir);
        std::cout << "Wrote " << kBuiltInTables.size() << " tables to " << *dir << "\n";
    });
}

} // namespace tillwise::cli
