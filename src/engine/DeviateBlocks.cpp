#include "engine/DeviateBlocks.h"

#include "engine/VectorMath.h"
#include "engine/WorkPool.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace tillwise {

namespace {

// Room for a block's deviates, rounded up to whole lanes.
constexpr long kStride = DeviateBlocks::kBlockPairs + vec::kLanes;
// Fewer deviates than this are drawn in order on the calling thread: the blocks would cost more
// than they save.
constexpr long kSerialCount = DeviateBlocks::kBlockPairs;
// A block's pairs give about pi / 4 of them as deviates; blocks are planned for a little less, so
// one round of blocks nearly always gives enough.
constexpr double kPlannedAcceptance = 0.78;

const TRandom::Polynomial& BlockJump() {
    static const TRandom::Polynomial jump = TRandom::JumpPolynomial(2 * DeviateBlocks::kBlockPairs);
    return jump;
}

} // namespace

void DeviateBlocks::Draw(TRandom& random, long count, TWorkPool& pool) {
    count_ = count;
    if (count <= kSerialCount) {
        std::vector<double> deviates(static_cast<std::size_t>(count));
        random.NormalDeviates(deviates.data(), static_cast<int>(count));
        values_.resize(static_cast<std::size_t>(kStride));
        std::copy(deviates.begin(), deviates.end(), values_.begin());
        starts_.assign({0, count});
        return;
    }
    starts_.assign(1, 0);
    accepted_.clear();
    blockStates_.assign(1, random.GetState());
    while (starts_.back() < count) {
        const long missing = count - starts_.back();
        const int begin = static_cast<int>(accepted_.size());
        const int end = begin + static_cast<int>(std::ceil(static_cast<double>(missing) /
                                                           (kBlockPairs * kPlannedAcceptance)));
        // Each block starts a block's pairs after the one before it.
        TRandom walker;
        while (static_cast<int>(blockStates_.size()) < end) {
            walker.SetState(blockStates_.back());
            walker.Jump(BlockJump());
            blockStates_.push_back(walker.GetState());
        }
        DrawBlocks(begin, end, pool);
        for (int b = begin; b < end; ++b)
            starts_.push_back(starts_.back() + accepted_[static_cast<std::size_t>(b)]);
    }
    // The generator goes on from the pair that gave the last deviate.
    const auto last =
        std::upper_bound(starts_.begin(), starts_.end(), count - 1) - starts_.begin() - 1;
    random.SetState(blockStates_[static_cast<std::size_t>(last)]);
    random.SkipDeviates(count - starts_[static_cast<std::size_t>(last)]);
}

void DeviateBlocks::DrawBlocks(int begin, int end, TWorkPool& pool) {
    accepted_.resize(static_cast<std::size_t>(end));
    values_.resize(static_cast<std::size_t>(end) * kStride);
    std::atomic<int> next = begin;
    pool.ForEach(pool.Threads(), [&](int) {
        std::vector<double> firsts(static_cast<std::size_t>(kStride));
        std::vector<double> squares(static_cast<std::size_t>(kStride));
        std::vector<double> deviates(static_cast<std::size_t>(kStride));
        TRandom generator;
        for (int b = next++; b < end; b = next++) {
            generator.SetState(blockStates_[static_cast<std::size_t>(b)]);
            const int accepted =
                generator.AcceptedPairs(kBlockPairs, firsts.data(), squares.data());
            TRandom::PolarDeviates(firsts.data(), squares.data(), accepted, deviates.data());
            std::copy(deviates.begin(), deviates.begin() + accepted,
                      values_.begin() + static_cast<std::ptrdiff_t>(b) * kStride);
            accepted_[static_cast<std::size_t>(b)] = accepted;
        }
    });
}

void DeviateBlocks::Copy(long first, int length, double* out) const {
    auto block = std::upper_bound(starts_.begin(), starts_.end(), first) - starts_.begin() - 1;
    long index = first;
    while (length > 0) {
        const long blockEnd = starts_[static_cast<std::size_t>(block) + 1];
        const int taken = static_cast<int>(std::min<long>(length, blockEnd - index));
        const float* source = values_.data() + static_cast<std::size_t>(block) * kStride +
                              (index - starts_[static_cast<std::size_t>(block)]);
        std::copy(source, source + taken, out);
        out += taken;
        index += taken;
        length -= taken;
        ++block;
    }
}

} // namespace tillwise
