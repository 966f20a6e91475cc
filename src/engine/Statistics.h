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

} // namespace tillwise
