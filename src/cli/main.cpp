// tillwise-cli: the program's tables, scenario files and runs without a display.
//
// main only dispatches; each command group lives in its own file and registers its subcommands.

#include <CLI/CLI.hpp>

#include <exception>
#include <iostream>

#include "Commands.h"
#include "RunCommand.h"
#include "ScenarioFileCommands.h"

int main(int argc, char* argv[]) {
    CLI::App app{"Tillwise$ without a display", "tillwise-cli"};
    app.require_subcommand(1);
    tillwise::cli::AddTablesCommand(app);
    tillwise::cli::AddScenarioFileCommands(app);
    tillwise::cli::AddRunCommand(app);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return app.exit(e);
    } catch (const std::exception& e) {
        std::cerr << "tillwise-cli: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
