#pragma once
// Sorting a run's values for its quantile curves: a radix sort on the numbers' bit patterns,
// several times faster than a comparison sort on 10 000 values.

#include <cstdint>
#include <vector>

namespace tillwise {

// Sorts values[0..count - 1], which must all be numbers (no NaN), ascending; -0 comes before +0.
// scratch is working memory, resized as needed and kept by the caller between calls.
void SortNumbers(double* values, int count, std::vector<std::uint64_t>& scratch);

} // namespace tillwise
