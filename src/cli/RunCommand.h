#pragma once
// `run FILE.crs [--scenario N | --all] [--iterations 1000|5000|10000] [--seed K]
// [--targets T1,T2 --chance C] [--json] [--time]`: simulates scenarios of a scenario file as the
// program's Run button does, for batch runs of many farm plans and for checking a run from
// outside.

#include <CLI/CLI.hpp>

namespace tillwise::cli {

void AddRunCommand(CLI::App& app);

} // namespace tillwise::cli
