#include "engine/DeviateBlocks.h"

#include "engine/VectorMath.h"
#include "engine/WorkPool.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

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
        values_.resize(static_cast<std::size_t>(kStride));
        random.NormalDeviates(values_.data(), static_cast<int>(count));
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
        TRandom generator;
        for (int b = next++; b < end; b = next++) {
            generator.SetState(blockStates_[static_cast<std::size_t>(b)]);
            double* deviates = values_.data() + static_cast<std::size_t>(b) * kStride;
            const int accepted =
                generator.AcceptedPairs(kBlockPairs, firsts.data(), squares.data());
            TRandom::PolarDeviates(firsts.data(), squares.data(), accepted, deviates);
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
        const double* source = values_.data() + static_cast<std::size_t>(block) * kStride +
                               (index - starts_[static_cast<std::size_t>(block)]);
        std::memcpy(out, source, static_cast<std::size_t>(taken) * sizeof(double));
        out += taken;
        index += taken;
        length -= taken;
        ++block;
    }
}

} // namespace tillwise
