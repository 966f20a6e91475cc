#include "engine/PlainChances.h"

#include "data/NumberFormat.h"
#include "engine/Breakeven.h"

#include <cmath>

namespace tillwise {

namespace {

// value rounded to three significant digits, and to whole units at the least.
double ThreeDigits(double value) {
    if (value < 1)
        return std::round(value);
    const double unit = std::pow(10.0, std::max(0.0, std::floor(std::log10(value)) - 2));
    return std::round(value / unit) * unit;
}

} // namespace

std::string MoneyAsSaid(double amount) {
    const double rounded = ThreeDigits(std::fabs(amount));
    if (rounded >= 1e6)
        return FormatFloat("$#,##0.##", rounded / 1e6) + " million";
    return FormatFloat("$#,##0", rounded);
}

std::string CashCostSentence(double chancePercent) {
    std::string years;
    if (!(chancePercent >= 0.5))
        years = "fewer than 1";
    else if (chancePercent >= 99.5)
        years = "more than 99";
    else
        years = "about " + FormatFloat("0", std::round(chancePercent));
    return "In " + years + " of 100 years like these, this plan does not cover its cash costs.";
}

std::string BadYearSentence(double level) {
    const std::string amount = MoneyAsSaid(level);
    if (level < 0 && amount != "$0")
        return "In a 1-in-10 bad year this plan loses more than " + amount + ".";
    return "In a 1-in-10 bad year the gross margin is below " + amount + ".";
}

std::array<std::string, 2> PlainChances(const std::vector<double>& curve) {
    return {CashCostSentence(ChanceBelow(curve, 0.0)),
            BadYearSentence(LevelAtChance(curve, kBadYearChance))};
}

} // namespace tillwise
