#pragma once
// `run FILE.crs [--scenario N | --all] [--iterations 1000|5000|10000] [--seed K]
// [--targets T1,T2 --chance C] [--json] [--time]`: simulates scenarios of a scenario file as the
// program's Run button does, for batch runs of many farm plans and for checking a run from
// outside.

#include <CLI/CLI.hpp>

#include <vector>

#include "engine/RunDriver.h"

namespace tillwise {
class TTable;
}

namespace tillwise::cli {

void AddRunCommand(CLI::App& app);

// The fields in use of a scenario: the records at field positions 1, 2, ... up to the first
// missing position, as the main window's columns show them.
std::vector<RunField> FieldsInUse(TTable& store, int scenario);
bool ScenarioIsBlank(TTable& store, int scenario);

} // namespace tillwise::cli
