#pragma once
// The command groups of tillwise-cli. Each group adds its subcommands to the application.

#include <CLI/CLI.hpp>

#include <string>

namespace tillwise::cli {

// `tables export DIR`, `tables import DIR [--edition NAME]`, `tables status`, `tables reset`.
void AddTablesCommand(CLI::App& app);

// The exit code of a command line the program cannot take (an unknown command, a bad option).
inline constexpr int kUsageError = 2;

// When there is no first argument, or it is no option and names no command: the message that says
// so and lists the commands; empty otherwise.
std::string UnknownCommand(const CLI::App& app, int argc, const char* const argv[]);

} // namespace tillwise::cli
