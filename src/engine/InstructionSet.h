#pragma once
// Which of its two compilations the sampling code runs: the AVX2 one (four lanes per
// instruction) or the baseline one for any processor. Both give the same bits; the choice is
// made once per process.

namespace tillwise {

// Setting this environment variable (to anything) makes a process run the baseline code on any
// processor, so the baseline path is tested on machines that have AVX2 too.
inline constexpr const char* kBaselineCodeVariable = "TILLWISE_BASELINE_CODE";

// True when the processor has AVX2 and the variable above is not set.
bool UseAvx2Code();

} // namespace tillwise
