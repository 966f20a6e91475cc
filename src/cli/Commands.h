#pragma once
// The command groups of tillwise-cli. Each group adds its subcommands to the application.

#include <CLI/CLI.hpp>

namespace tillwise::cli {

// `tables export DIR`: every built-in table as a CSV file.
void AddTablesCommand(CLI::App& app);

} // namespace tillwise::cli
