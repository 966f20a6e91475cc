#include "engine/CertaintyEquivalent.h"

#include "data/Conversions.h"
#include "data/NumberFormat.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string_view>

namespace tillwise {

double CertaintyEquivalent(std::span<const double> margins, double absoluteAversion) {
    if (margins.empty())
        throw std::invalid_argument("a certainty equivalent needs at least one margin");
    if (!(absoluteAversion >= 0) || !std::isfinite(absoluteAversion))
        throw std::invalid_argument("risk aversion must be a number of 0 or more");
    const double count = static_cast<double>(margins.size());
    if (absoluteAversion == 0) {
        double sum = 0;
        for (const double x : margins)
            sum += x;
        return sum / count;
    }
    // ln mean exp(-a x) = -a low + ln mean exp(-a (x - low)): every exponent is at most 0 and
    // the smallest margin's term is exactly 1, so the sum neither overflows nor vanishes.
    // expm1 and log1p keep the digits of a tiny aversion, where every term is close to 1.
    const double low = *std::min_element(margins.begin(), margins.end());
    double sum = 0;
    for (const double x : margins)
        sum += std::expm1(-absoluteAversion * (x - low));
    return low - std::log1p(sum / count) / absoluteAversion;
}

std::vector<double> RelativeAversionSteps() {
    std::vector<double> steps;
    for (int k = 0; k <= 16; ++k)
        steps.push_back(k * 0.25);
    return steps;
}

std::vector<double> CertaintyEquivalents(std::span<const double> margins, double netWorth,
                                         std::span<const double> relativeAversions) {
    if (!(netWorth > 0) || !std::isfinite(netWorth))
        throw std::invalid_argument("net worth must be a positive amount");
    std::vector<double> values;
    values.reserve(relativeAversions.size());
    for (const double r : relativeAversions)
        values.push_back(CertaintyEquivalent(margins, r / netWorth));
    return values;
}

std::optional<int> PreferredScenario(std::span<const std::vector<double>> marginsOfScenario,
                                     double relativeAversion, double netWorth) {
    std::optional<int> best;
    double bestValue = 0;
    for (std::size_t s = 0; s < marginsOfScenario.size(); ++s) {
        if (marginsOfScenario[s].empty())
            continue;
        const double value = CertaintyEquivalents(marginsOfScenario[s], netWorth,
                                                  std::span(&relativeAversion, 1))[0];
        if (!best || value > bestValue) {
            best = static_cast<int>(s) + 1;
            bestValue = value;
        }
    }
    return best;
}

std::string PreferredPlanText(std::span<const std::vector<double>> marginsOfScenario,
                              const RiskAttitude& attitude, double netWorth) {
    const std::optional<int> best =
        PreferredScenario(marginsOfScenario, attitude.relativeAversion, netWorth);
    if (!best)
        return "No scenario has been run yet, so there is no plan to prefer.";
    const double value = CertaintyEquivalent(marginsOfScenario[static_cast<std::size_t>(*best - 1)],
                                             attitude.relativeAversion / netWorth);
    std::string text =
        "A farmer who is " + std::string(attitude.name) + " to risk prefers scenario ";
    return text + std::to_string(*best) + " (certainty equivalent " + FormatFloat("$#,##0", value) +
           ").";
}

NetWorthReading ReadNetWorth(const std::string& text, double previous) {
    // A leading dollar sign is allowed, as the amount is shown with one.
    std::string_view number = text;
    while (!number.empty() && (number.front() == ' ' || number.front() == '\t'))
        number.remove_prefix(1);
    if (number.starts_with('$'))
        number.remove_prefix(1);
    const std::optional<double> value = NumberFromText(number);
    if (value && std::isfinite(*value) && *value > 0)
        return {*value, ""};
    return {previous, "Net worth must be a positive number of dollars; it stays at " +
                          FormatFloat("$#,##0", previous) + "."};
}

} // namespace tillwise
