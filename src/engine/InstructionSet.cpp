/*
 * Decides once per process, through a static set on the first call, whether the AVX2 code runs.
 */
#include "engine/InstructionSet.h"

#include <cstdlib>

namespace tillwise {

bool UseAvx2Code() {
    static const bool avx2 = [] {
#if defined(__GNUC__) && defined(__x86_64__)
        return __builtin_cpu_supports("avx2") && std::getenv(kBaselineCodeVariable) == nullptr;
#else
        return false;
#endif
    }();
    return avx2;
}

} // namespace tillwise
