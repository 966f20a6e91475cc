#include "engine/CertaintyEquivalent.h"

#include "data/Conversions.h"
#include "data/NumberFormat.h"
#include "engine/InstructionSet.h"
#include "engine/VectorMath.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string_view>

namespace tillwise {

namespace {

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

// e^y - 1 for y <= 0, four at a time: by its Taylor series near 0, where e^y - 1 would lose the
// digits of a small y, else from the engine's exponential (then |e^y - 1| > 0.29, and the
// subtraction loses nothing that matters). The series goes to degree 14: for |y| below ln 2 / 2
// its first omitted term is below 1e-19 of the result.
[[gnu::always_inline]] inline vec::Doubles ExpMinusOneLanes(vec::Doubles y) {
    constexpr double kSeriesLimit = 0.34657359027997264; // ln 2 / 2
    vec::Doubles series = vec::Broadcast(vec::detail::InverseFactorial(14));
    for (int k = 13; k >= 1; --k)
        series = series * y + vec::detail::InverseFactorial(k);
    return vec::Select(vec::Abs(y) < kSeriesLimit, series * y, vec::Exp(y) - 1.0);
}

// sums[k - 1] = the sum of e^(-k a (x - low)) - 1 over the margins x, for k = 1 .. steps: one
// exponential per margin, the multiples from q(k) = q(k - 1) + q(1) + q(k - 1) q(1) (the product
// of e^(-a d) and e^(-(k - 1) a d), less 1, which keeps the digits of a small q). Four margins at
// a time, each lane summing its own; `lanes` (4 x steps) holds the lanes' sums. The lanes and
// then the remaining margins are added in a fixed order: the same bits on every processor.
[[gnu::always_inline]] inline void ExpMinusOneSumsBody(const double* margins, int count, double low,
                                                       double aversion, int steps, double* lanes,
                                                       double* sums) {
    for (int k = 0; k < steps; ++k)
        vec::Store(lanes + vec::kLanes * k, vec::Broadcast(0.0));
    int j = 0;
    for (; j + vec::kLanes <= count; j += vec::kLanes) {
        const vec::Doubles first = ExpMinusOneLanes(-aversion * (vec::Load(margins + j) - low));
        vec::Doubles q = first;
        for (int k = 0; k < steps; ++k) {
            if (k > 0)
                q = (q + first) + q * first;
            double* lane = lanes + vec::kLanes * k;
            vec::Store(lane, vec::Load(lane) + q);
        }
    }
    for (int k = 0; k < steps; ++k) {
        const double* lane = lanes + vec::kLanes * k;
        sums[k] = (lane[0] + lane[1]) + (lane[2] + lane[3]);
    }
    for (; j < count; ++j) {
        const double first = ExpMinusOneLanes(vec::Broadcast(-aversion * (margins[j] - low)))[0];
        double q = first;
        for (int k = 0; k < steps; ++k) {
            if (k > 0)
                q = (q + first) + q * first;
            sums[k] += q;
        }
    }
}

void ExpMinusOneSumsAny(const double* margins, int count, double low, double aversion, int steps,
                        double* lanes, double* sums) {
    ExpMinusOneSumsBody(margins, count, low, aversion, steps, lanes, sums);
}

#if defined(__GNUC__) && defined(__x86_64__)
[[gnu::target("avx2")]] void ExpMinusOneSumsWide(const double* margins, int count, double low,
                                                 double aversion, int steps, double* lanes,
                                                 double* sums) {
    ExpMinusOneSumsBody(margins, count, low, aversion, steps, lanes, sums);
}
#else
constexpr auto ExpMinusOneSumsWide = ExpMinusOneSumsAny;
#endif

#pragma GCC diagnostic pop

// The sums of e^(-k a (x - low)) - 1 for k = 1 .. steps (see ExpMinusOneSumsBody).
std::vector<double> ExpMinusOneSums(std::span<const double> margins, double low, double aversion,
                                    int steps) {
    static const auto sums = UseAvx2Code() ? ExpMinusOneSumsWide : ExpMinusOneSumsAny;
    std::vector<double> lanes(static_cast<std::size_t>(vec::kLanes * steps));
    std::vector<double> result(static_cast<std::size_t>(steps));
    sums(margins.data(), static_cast<int>(margins.size()), low, aversion, steps, lanes.data(),
         result.data());
    return result;
}

void CheckMargins(std::span<const double> margins) {
    if (margins.empty())
        throw std::invalid_argument("a certainty equivalent needs at least one margin");
}

// low - ln(1 + sum / count) / a from the sum of e^(-a (x - low)) - 1 over `count` margins.
double CertaintyEquivalentFrom(double sum, double count, double low, double absoluteAversion) {
    return low - std::log1p(sum / count) / absoluteAversion;
}

double MeanOf(std::span<const double> margins) {
    double sum = 0;
    for (const double x : margins)
        sum += x;
    return sum / static_cast<double>(margins.size());
}

// The certainty equivalent at an absolute aversion checked to be 0 or more, with `low` the
// smallest margin.
double CertaintyEquivalentAbove(std::span<const double> margins, double low,
                                double absoluteAversion) {
    if (!(absoluteAversion >= 0) || !std::isfinite(absoluteAversion))
        throw std::invalid_argument("risk aversion must be a number of 0 or more");
    const double count = static_cast<double>(margins.size());
    if (absoluteAversion == 0)
        return MeanOf(margins);
    // ln mean exp(-a x) = -a low + ln mean exp(-a (x - low)): every exponent is at most 0 and
    // the smallest margin's term is exactly 1, so the sum neither overflows nor vanishes.
    // e^y - 1 and log1p keep the digits of a tiny aversion, where every term is close to 1.
    return CertaintyEquivalentFrom(ExpMinusOneSums(margins, low, absoluteAversion, 1)[0], count,
                                   low, absoluteAversion);
}

} // namespace

double CertaintyEquivalent(std::span<const double> margins, double absoluteAversion) {
    CheckMargins(margins);
    return CertaintyEquivalentAbove(margins, *std::min_element(margins.begin(), margins.end()),
                                    absoluteAversion);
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
    CheckMargins(margins);
    const double low = *std::min_element(margins.begin(), margins.end());
    std::vector<double> values;
    values.reserve(relativeAversions.size());
    // Aversions 0, r, 2r, 3r, ... (the curve's steps) take one exponential per margin for all.
    const std::size_t steps = relativeAversions.size();
    const double first = relativeAversions.size() >= 2 ? relativeAversions[1] / netWorth : 0.0;
    bool evenSteps = steps >= 2 && relativeAversions[0] == 0 && first > 0 && std::isfinite(first);
    for (std::size_t k = 2; evenSteps && k < steps; ++k)
        evenSteps = relativeAversions[k] == static_cast<double>(k) * relativeAversions[1];
    if (!evenSteps) {
        for (const double r : relativeAversions)
            values.push_back(CertaintyEquivalentAbove(margins, low, r / netWorth));
        return values;
    }
    const double count = static_cast<double>(margins.size());
    const std::vector<double> sums =
        ExpMinusOneSums(margins, low, first, static_cast<int>(steps - 1));
    values.push_back(MeanOf(margins));
    for (std::size_t k = 1; k < steps; ++k)
        values.push_back(
            CertaintyEquivalentFrom(sums[k - 1], count, low, static_cast<double>(k) * first));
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
