#pragma once
// Mean and sample standard deviation of a run's values, shared by the engine and the run driver.

namespace tillwise {

// Sum divided by count; a constant sample gives exactly its value. Throws std::invalid_argument
// for an empty sample.
double Mean(const double* values, int count);

// Sample standard deviation (divisor count - 1), the squared deviations summed with compensated
// summation; a constant sample gives exactly 0. Throws std::invalid_argument for fewer than two
// values.
double StandardDeviation(const double* values, int count, double mean);

// Mean and StandardDeviation of rows[0..rowCount - 1] (rowCount from 1 to 4), each row's numbers
// the same bits as those two give: every row's sums take the same terms in the same order, only
// the rows' additions run side by side (one row's sum makes each addition wait for the one
// before). Throws like them.
void MeansAndDeviations(const double* const* rows, int rowCount, int count, double* means,
                        double* deviations);

} // namespace tillwise
