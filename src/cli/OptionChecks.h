#pragma once
// Checks of the command line's option values. Each refusal names what the option accepts; CLI11
// puts the option's name in front of it. A check that accepts a value may rewrite it to the plain
// form the option's variable is read from ("1,000" becomes "1000").

#include <CLI/CLI.hpp>

namespace tillwise::cli {

// 1000, 5000 or 10000.
CLI::Validator IterationCount();
// A whole number from 0 to 2^64 - 1.
CLI::Validator Seed();
// A percentage from 0 to 100.
CLI::Validator ChancePercent();
// An amount in dollars, as typed into the comparison grid.
CLI::Validator MoneyTarget();
// A farm's net worth: a positive amount in dollars ("1,000,000" or "$1,000,000").
CLI::Validator NetWorth();
// A folder that exists, or a new one whose parent folder exists (only the last level is made).
CLI::Validator ChartFolder();

} // namespace tillwise::cli
