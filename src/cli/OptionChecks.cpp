/*
 * Builds the CLI11 validators that the commands attach to their options, and checks the first
 * argument against the registered commands. Each validator's function returns an empty string to
 * accept a value, and otherwise a refusal that starts with the quoted value. numberCheck shares
 * the number parsing: it runs NumberFromText and then a predicate. A validator may rewrite its
 * text in place, but the option's variable sees the rewritten text only when the command attaches
 * the validator with transform rather than check.
 */
#include "OptionChecks.h"

#include <charconv>
#include <cstdint>
#include <filesystem>
#include <string>

#include "Commands.h"
#include "data/Conversions.h"
#include "engine/CertaintyEquivalent.h"

namespace tillwise::cli {

namespace {

std::string inQuotes(const std::string& text) {
    return "\"" + text + "\"";
}

// A number typed as text that `accepts` takes; otherwise the text, quoted, and `refusal`. An
// option read into an integer gets the number's plain digits ("1,000" becomes "1000").
CLI::Validator numberCheck(bool (*accepts)(double), const char* refusal, const char* description,
                           bool intoInteger = false) {
    // The lambda keeps a plain function pointer, so only capture-free predicates fit `accepts`.
    // Text that NumberFromText cannot read and a number the predicate refuses get the same
    // refusal.
    return CLI::Validator(
        [accepts, refusal, intoInteger](std::string& text) -> std::string {
            const std::optional<double> n = NumberFromText(text);
            if (!n || !accepts(*n))
                return inQuotes(text) + refusal;
            if (intoInteger)
                text = std::to_string(static_cast<long long>(*n));
            return {};
        },
        description);
}

} // namespace

CLI::Validator IterationCount() {
    return numberCheck([](double n) { return n == 1000 || n == 5000 || n == 10000; },
                       " is not an iteration count; it takes 1000, 5000 or 10000",
                       "1000|5000|10000", true);
}

CLI::Validator Seed() {
    return CLI::Validator(
        [](std::string& text) -> std::string {
            // from_chars takes no sign, so "-1" cannot wrap around to the largest seed.
            std::uint64_t seed = 0;
            const char* end = text.data() + text.size();
            // A value past 2^64 - 1 gives result_out_of_range, and trailing text such as "12abc"
            // leaves ptr short of end; both are refused.
            const auto [ptr, ec] = std::from_chars(text.data(), end, seed);
            if (text.empty() || ec != std::errc() || ptr != end)
                return inQuotes(text) +
                       " is not a seed; it takes a whole number from 0 to 18446744073709551615";
            return {};
        },
        "0..18446744073709551615");
}

CLI::Validator ChancePercent() {
    return numberCheck([](double n) { return n >= 0 && n <= 100; },
                       " is not a chance; it takes a percentage from 0 to 100", "0..100");
}

CLI::Validator NetWorth() {
    return CLI::Validator(
        [](std::string& text) -> std::string {
            const NetWorthReading reading = ReadNetWorth(text, kDefaultNetWorth);
            if (!reading.message.empty())
                return inQuotes(text) +
                       " is not a net worth; it takes a positive amount in dollars";
            // The text becomes NumberToText's form of the value, so "$1,000,000" reaches the
            // double option as a number it can read.
            text = NumberToText(reading.value);
            return {};
        },
        "DOLLARS");
}

CLI::Validator MoneyTarget() {
    // Every readable number passes, negatives included; only text that NumberFromText cannot read
    // is refused.
    return numberCheck([](double) { return true; },
                       " is not a gross margin target; it takes an amount in dollars such as "
                       "20000, 20,000 or -5000",
                       "DOLLARS");
}

CLI::Validator ChartFolder() {
    return CLI::Validator(
        [](std::string& text) -> std::string {
            namespace fs = std::filesystem;
            // Passing ec makes each filesystem query report failure as false instead of throwing.
            std::error_code ec;
            if (text.empty())
                return "no folder was given; it takes a folder for the chart files";
            const fs::path folder(text);
            if (fs::is_directory(folder, ec))
                return {};
            // symlink_status looks at the link itself, so a regular file or a dangling link at the
            // path is refused rather than taken as a folder to create.
            if (fs::exists(fs::symlink_status(folder, ec)))
                return inQuotes(text) + " is not a folder; it takes a folder for the chart files";
            // A bare name such as "charts" has no parent path and is checked against the current
            // folder.
            const fs::path parent = folder.has_parent_path() ? folder.parent_path() : ".";
            if (!fs::is_directory(parent, ec))
                return "the folder " + inQuotes(parent.string()) +
                       " does not exist; it takes an existing folder, or a new one inside an "
                       "existing folder";
            return {};
        },
        "FOLDER");
}

std::string UnknownCommand(const CLI::App& app, int argc, const char* const argv[]) {
    // An argument starting with '-' is an option that CLI11 handles, so no message is made.
    if (argc >= 2 && argv[1][0] == '-')
        return {};
    const std::string name = argc >= 2 ? argv[1] : "";
    std::string names;
    for (const CLI::App* command : app.get_subcommands([](const CLI::App*) { return true; })) {
        if (command->get_name() == name)
            return {};
        names += (names.empty() ? "" : ", ") + command->get_name();
    }
    // With no argument the name is empty and matches no command. Otherwise "rnu" gives: unknown
    // command "rnu"; the commands are, followed by every registered name joined by ", ".
    if (name.empty())
        return "no command given; the commands are " + names;
    return "unknown command " + inQuotes(name) + "; the commands are " + names;
}

} // namespace tillwise::cli
