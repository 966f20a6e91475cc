#include "engine/Matrix.h"

#include <cstdlib>
#include <new>
#include <sys/mman.h>

namespace tillwise {

namespace {
constexpr std::size_t kHuge = std::size_t{2} << 20; // the size of a huge page
// Blocks from half a huge page on take whole huge pages: at most half of one is left unused.
constexpr std::size_t kLarge = kHuge / 2;
} // namespace

void* LargeBlock::Allocate(std::size_t bytes) {
    if (bytes >= kLarge) {
        const std::size_t rounded = (bytes + kHuge - 1) / kHuge * kHuge;
        void* p = std::aligned_alloc(kHuge, rounded);
        if (p == nullptr)
            throw std::bad_alloc();
        madvise(p, rounded, MADV_HUGEPAGE);
        return p;
    }
    return ::operator new(bytes);
}

void LargeBlock::Free(void* p, std::size_t bytes) {
    if (bytes >= kLarge)
        std::free(p);
    else
        ::operator delete(p);
}

} // namespace tillwise
