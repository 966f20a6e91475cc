#pragma once
// A plan's chances in two sentences a farmer reads at a glance, from the gross margin's quantile
// curve (the one the probability chart draws), the numbers rounded as people say them.

#include <array>
#include <string>
#include <vector>

namespace tillwise {

// The chance of a bad year the second sentence speaks of, in percent: one year in ten.
inline constexpr double kBadYearChance = 10;

// An amount as people say it, to three significant digits and whole dollars: "$412,000",
// "$41,200", "$412", "$1.23 million", "$15 million". Its size only; the caller words the sign.
std::string MoneyAsSaid(double amount);

// "In about 27 of 100 years like these, this plan does not cover its cash costs." for a chance
// in percent that the gross margin falls below 0; "fewer than 1" and "more than 99" at the ends.
std::string CashCostSentence(double chancePercent);

// "In a 1-in-10 bad year the gross margin is below $413,000." for the margin level of a 1-in-10
// bad year (412,345: rounded up, so the sentence stays true); "In a 1-in-10 bad year this plan
// loses more than $85,000." when that level is a loss (85,049: rounded down).
std::string BadYearSentence(double level);

// Both sentences from a quantile curve q[0..1000] (see Breakeven.h).
std::array<std::string, 2> PlainChances(const std::vector<double>& curve);

} // namespace tillwise
