#include "engine/PlainChances.h"

#include "data/NumberFormat.h"
#include "engine/Breakeven.h"

#include <cmath>

namespace tillwise {

namespace {

enum class Towards { Nearest, Up, Down };

// value (not negative) rounded to three significant digits, and to whole units at the least.
double ThreeDigits(double value, Towards towards = Towards::Nearest) {
    const auto whole = [towards](double x) {
        return towards == Towards::Up     ? std::ceil(x)
               : towards == Towards::Down ? std::floor(x)
                                          : std::round(x);
    };
    if (value < 1)
        return whole(value);
    const double unit = std::pow(10.0, std::max(0.0, std::floor(std::log10(value)) - 2));
    return whole(value / unit) * unit;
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

// Each amount is rounded the way that keeps its sentence true: a loss down ("loses more than"),
// a margin up ("is below").
std::string BadYearSentence(double level) {
    if (level < 0) {
        const double loss = ThreeDigits(-level, Towards::Down);
        if (loss > 0)
            return "In a 1-in-10 bad year this plan loses more than " + MoneyAsSaid(loss) + ".";
    }
    const double margin = level > 0 ? ThreeDigits(level, Towards::Up) : 0.0;
    return "In a 1-in-10 bad year the gross margin is below " + MoneyAsSaid(margin) + ".";
}

std::array<std::string, 2> PlainChances(const std::vector<double>& curve) {
    return {CashCostSentence(ChanceBelow(curve, 0.0)),
            BadYearSentence(LevelAtChance(curve, kBadYearChance))};
}

} // namespace tillwise
