#pragma once
// Certainty equivalents of a plan's gross margin: the sure amount a farmer with constant absolute
// risk aversion (negative exponential utility) values as highly as the plan's uncertain margin,
// computed from the run's own iterations. The aversion is given relative to the farm's net
// worth: absolute aversion = relative aversion / net worth.

#include <array>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tillwise {

inline constexpr double kDefaultNetWorth = 1'000'000;
inline constexpr double kHighestRelativeAversion = 4;

struct RiskAttitude {
    const char* name;
    double relativeAversion;
};
inline constexpr std::array<RiskAttitude, 4> kRiskAttitudes = {
    {{"neutral", 0}, {"slightly averse", 1}, {"averse", 2}, {"strongly averse", 4}}};

// The certainty equivalent of `margins` at an absolute aversion >= 0: their mean at 0, otherwise
// -ln(mean of exp(-a x)) / a, taken relative to the smallest margin so that no exponential
// overflows whatever the size of the margins. A plan whose margin never varies gets that margin.
// Throws std::invalid_argument for no margins or an aversion that is negative or no number.
double CertaintyEquivalent(std::span<const double> margins, double absoluteAversion);

// The relative aversions the curve of certainty equivalents is drawn and reported at: 0 to 4 in
// steps of 0.25.
std::vector<double> RelativeAversionSteps();

// The certainty equivalents at each relative aversion for a net worth > 0.
std::vector<double> CertaintyEquivalents(std::span<const double> margins, double netWorth,
                                         std::span<const double> relativeAversions);

// The plan with the highest certainty equivalent at a relative aversion, as scenario number;
// marginsOfScenario[s - 1] holds scenario s's margins, empty for a scenario not run. The first
// of equal ones is taken. Empty when no scenario has been run.
std::optional<int> PreferredScenario(std::span<const std::vector<double>> marginsOfScenario,
                                     double relativeAversion, double netWorth);

// "A neutral farmer prefers scenario 2 (certainty equivalent $412,000)." or, when no scenario
// has been run, that there is nothing to compare yet.
std::string PreferredPlanText(std::span<const std::vector<double>> marginsOfScenario,
                              const RiskAttitude& attitude, double netWorth);

// The text of a net worth setting: the number it holds when that is a positive, finite amount;
// otherwise the previous value stays, with a message saying why.
struct NetWorthReading {
    double value = kDefaultNetWorth;
    std::string message; // empty when the text was taken
};
NetWorthReading ReadNetWorth(const std::string& text, double previous);

// What a scenario that has not been run shows instead of its drivers and certainty equivalent.
inline constexpr const char* kNotRunText =
    "Not run yet: run this scenario to see what drives its risk and its certainty equivalent.";

} // namespace tillwise
