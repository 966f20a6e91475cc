#pragma once
// Reading a scenario's gross margin quantile curve q[0..1000] (q[0] = 0, q[1..1000] ascending,
// block k standing for the cumulative chance k/10 percent).

#include <vector>

namespace tillwise {

// The chance, in percent (0..100), that the margin falls below v: the position of v on the
// curve, interpolated linearly between the two block means around it. A value at or below the
// lowest block mean gives 0, one at or above the highest gives 100.
double ChanceBelow(const std::vector<double>& q, double v);

// The margin level below which the margin falls with chance c percent, interpolated between
// neighbouring blocks; below a chance of 0.1 % the line runs from q[0] = 0 to q[1] (and is
// extended below 0 for a negative chance); a chance of 100 or more gives the highest block mean.
double LevelAtChance(const std::vector<double>& q, double c);

} // namespace tillwise
