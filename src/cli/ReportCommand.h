#pragma once
// `report FILE.crs --kind input|scenario|summary|comparison [--scenario N] [--iterations ...]
// [--seed K] --out REPORT.pdf`: runs what the report needs and writes the same pages the
// program's print preview would save as PDF, for advisers who prepare reports for many farms in a
// batch.

#include <CLI/CLI.hpp>

namespace tillwise::cli {

void AddReportCommand(CLI::App& app);

} // namespace tillwise::cli
