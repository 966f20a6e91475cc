#pragma once
// The normal deviates of a sampling pass, drawn from the one random stream on every thread of a
// pool. The stream is cut into blocks of kBlockPairs pairs of uniforms; each block starts where
// the generator would be after the blocks before it (a jump ahead), so blocks are drawn in any
// order on any thread, and their accepted pairs, taken block after block, are the deviates one
// thread drawing the stream in order would give: the same numbers, bit for bit, on any number of
// threads.

#include "engine/Matrix.h"
#include "engine/Random.h"

#include <cstdint>
#include <vector>

namespace tillwise {

class TWorkPool;

class DeviateBlocks {
public:
    // Pairs of uniforms per block: about 6 400 deviates, 50 KB, each block's work in the cache.
    static constexpr int kBlockPairs = 8192;

    // Draws `count` deviates, the numbers random.NormalDeviates would give for `count`, and
    // leaves random where that call would leave it.
    void Draw(TRandom& random, long count, TWorkPool& pool);

    // Copies deviates first .. first + length - 1 of the last draw into out.
    void Copy(long first, int length, double* out) const;

    long Count() const { return count_; }

private:
    // Draws blocks begin .. end - 1 from the block start states, on the pool's threads.
    void DrawBlocks(int begin, int end, TWorkPool& pool);

    long count_ = 0;
    // Block b's accepted deviates are values_[b * kStride ...] (starts_[b + 1] - starts_[b] of
    // them); deviate i of the draw is in the block b with starts_[b] <= i < starts_[b + 1].
    // Every deviate is rounded to single precision, so it is kept as one, exactly, in half the
    // memory. Every value read is written first.
    std::vector<float, UninitialisedAllocator<float>> values_;
    std::vector<long> starts_;
    std::vector<int> accepted_;
    std::vector<TRandom::State> blockStates_;
    // Each thread's working memory for drawing a block, kept from draw to draw.
    std::vector<std::vector<double, UninitialisedAllocator<double>>> scratch_;
};

} // namespace tillwise
