#include "engine/DeviateBlocks.h"

#include "engine/VectorMath.h"
#include "engine/WorkPool.h"

#include <algorithm>
#include <array>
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

// A block is drawn as four quarters side by side, one generator in each vector lane.
constexpr int kQuarterPairs = DeviateBlocks::kBlockPairs / 4;

// Each pair takes two numbers of the stream.
const TRandom::Polynomial& BlockJump() {
    static const TRandom::Polynomial jump = TRandom::JumpPolynomial(2 * DeviateBlocks::kBlockPairs);
    return jump;
}
const TRandom::Polynomial& QuarterJump() {
    static const TRandom::Polynomial jump = TRandom::JumpPolynomial(2 * kQuarterPairs);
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
    scratch_.resize(static_cast<std::size_t>(pool.Threads()));
    pool.ForEach(pool.Threads(), [&](int part) {
        // Each quarter's accepted pairs, and room for its deviates rounded up to whole lanes.
        auto& scratch = scratch_[static_cast<std::size_t>(part)];
        scratch.resize(3 * 4 * static_cast<std::size_t>(kQuarterPairs + vec::kLanes));
        double* firsts[4];
        double* squares[4];
        double* deviates[4];
        for (std::size_t k = 0; k < 4; ++k) {
            firsts[k] = scratch.data() + (3 * k) * (kQuarterPairs + vec::kLanes);
            squares[k] = firsts[k] + kQuarterPairs + vec::kLanes;
            deviates[k] = squares[k] + kQuarterPairs + vec::kLanes;
        }
        TRandom generator;
        for (int b = next++; b < end; b = next++) {
            std::array<TRandom::State, 4> quarters;
            generator.SetState(blockStates_[static_cast<std::size_t>(b)]);
            for (TRandom::State& quarter : quarters) {
                quarter = generator.GetState();
                generator.Jump(QuarterJump());
            }
            int accepted[4];
            TRandom::AcceptedPairsOfFour(quarters, kQuarterPairs, firsts, squares, accepted);
            // The quarters' deviates one after another, as the stream gives them.
            float* out = values_.data() + static_cast<std::size_t>(b) * kStride;
            for (std::size_t k = 0; k < 4; ++k) {
                TRandom::PolarDeviates(firsts[k], squares[k], accepted[k], deviates[k]);
                out = std::copy(deviates[k], deviates[k] + accepted[k], out);
            }
            accepted_[static_cast<std::size_t>(b)] =
                accepted[0] + accepted[1] + accepted[2] + accepted[3];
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
