// tillwise-cli: the program's tables, scenario files and runs without a display.
//
// main only dispatches; each command group lives in its own file and registers its subcommands.

#include <CLI/CLI.hpp>

#include <exception>
#include <iostream>

#include "Commands.h"
#include "ReportCommand.h"
#include "RunCommand.h"
#include "ScenarioFileCommands.h"
#include "TerminalText.h"

int main(int argc, char* argv[]) {
    CLI::App app{"Tillwise$ without a display", "tillwise-cli"};
    app.require_subcommand(1);
    tillwise::cli::AddTablesCommand(app);
    tillwise::cli::AddScenarioFileCommands(app);
    tillwise::cli::AddRunCommand(app);
    tillwise::cli::AddReportCommand(app);
    if (const std::string unknown = tillwise::cli::UnknownCommand(app, argc, argv);
        !unknown.empty()) {
        std::cerr << "tillwise-cli: " << tillwise::cli::TerminalText(unknown) << "\n";
        return tillwise::cli::kUsageError;
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::Success& e) {
        return app.exit(e); // --help
    } catch (const CLI::RuntimeError& e) {
        return e.get_exit_code(); // a command that failed has said why
    } catch (const CLI::ParseError& e) {
        // Every mistake on the command line has one exit code and one form of message.
        std::cerr << "tillwise-cli: " << tillwise::cli::TerminalText(e.what()) << "\n";
        return tillwise::cli::kUsageError;
    } catch (const std::exception& e) {
        std::cerr << "tillwise-cli: " << tillwise::cli::TerminalText(e.what()) << "\n";
        return 1;
    }
    return 0;
}
