// A deterministic mutation loop over valid scenario files of every version: bit flips,
// truncations, length words set to extreme values, splices and inserted bytes. Opening a mutated
// file must either succeed with a state that saves and reopens unchanged, or throw a
// ScenarioFileError and leave the open state exactly as it was. Nothing else may happen (the
// sanitizer build turns reads past the input, overflows and undefined behaviour into failures).
//
// The sequence of files is fixed by the seed; a time budget only cuts it short on a slow
// (sanitizer) build, so the loop stays within a few seconds.

#include "app/core/RiskData.h"
#include "data/DataPacket.h"

#include "testsupport/ScenarioFiles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <random>

using namespace tillwise;
using namespace tillwise::testing;

namespace {

constexpr int kMaxIterations = 20000;
constexpr auto kBudget = std::chrono::seconds(3);

std::string unitOf(int crop, int riskAreaIndex) {
    return riskAreaIndex >= 0 && riskAreaIndex < 22 && crop % 2 == 0 ? "bushels" : "";
}

std::vector<std::vector<std::uint8_t>> validFiles() {
    FarmState sample;
    FillSample(sample);
    std::vector<std::vector<std::uint8_t>> files;
    files.push_back(EncodeScenarioFile(sample.store, sample.values));

    FileLayout v910;
    v910.version = 910;
    v910.risk.fill(3);
    v910.descriptions[0] = "plan";
    v910.packet = WriteDataPacket(sample.store);
    files.push_back(BuildFile(v910));

    FileLayout v908;
    v908.version = 908;
    v908.risk.fill(8);
    v908.legacy = {{2, 4, {{0, 11.0f}, {1, 1.0f}, {2, 80.0f}, {9, 1.0f}, {11, 2.0f}}},
                   {1, 1, {{0, 3.0f}, {38, -4.5f}}}};
    files.push_back(BuildFile(v908));

    FileLayout v907 = v908;
    v907.version = 907;
    v907.legacyFieldsPerScenario = 16;
    files.push_back(BuildFile(v907));
    return files;
}

class Mutator {
public:
    explicit Mutator(const std::vector<std::vector<std::uint8_t>>& files) : files_(files) {}

    std::vector<std::uint8_t> Next() {
        std::vector<std::uint8_t> b = files_[pick(files_.size())];
        const int steps = 1 + static_cast<int>(pick(3));
        for (int i = 0; i < steps; ++i)
            mutate(b);
        return b;
    }

private:
    std::size_t pick(std::size_t n) { return n == 0 ? 0 : random_() % n; }

    // Offsets where the layout keeps a length or an index, and random ones.
    std::size_t interestingOffset(const std::vector<std::uint8_t>& b) {
        static constexpr std::size_t kOffsets[] = {0,          4,          8,     41216, 41248,
                                                   41280,      41284,      41335, 41692, 41696 + 12,
                                                   41696 + 14, 41696 + 22, 21504, 21536, 21572};
        if (random_() % 2 == 0)
            return kOffsets[pick(std::size(kOffsets))];
        return pick(b.size());
    }

    void mutate(std::vector<std::uint8_t>& b) {
        if (b.empty())
            return;
        switch (random_() % 6) {
        case 0: { // flip a few bits
            const int flips = 1 + static_cast<int>(pick(8));
            for (int i = 0; i < flips; ++i)
                b[pick(b.size())] ^= static_cast<std::uint8_t>(1u << pick(8));
            break;
        }
        case 1: // truncate
            b.resize(pick(b.size()));
            break;
        case 2: { // an extreme word, stored plainly or complemented
            static constexpr std::uint32_t kWords[] = {
                0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0,      0x7FFFFFF0, 907,
                908,        911,        51,         0xFFFF, 0x10000,    1u << 30};
            std::uint32_t w = kWords[pick(std::size(kWords))];
            if (random_() % 2)
                w = ~w;
            const std::size_t at = interestingOffset(b);
            for (int i = 0; i < 4 && at + i < b.size(); ++i)
                b[at + i] = static_cast<std::uint8_t>(w >> (8 * i));
            break;
        }
        case 3: { // splice a piece of another valid file in
            const auto& other = files_[pick(files_.size())];
            const std::size_t from = pick(other.size());
            const std::size_t length = std::min<std::size_t>(1 + pick(512), other.size() - from);
            const std::size_t at = pick(b.size());
            for (std::size_t i = 0; i < length && at + i < b.size(); ++i)
                b[at + i] = other[from + i];
            break;
        }
        case 4: { // insert or remove bytes, shifting everything after them
            const std::size_t at = pick(b.size());
            const std::size_t length = 1 + pick(16);
            if (random_() % 2)
                b.insert(b.begin() + static_cast<std::ptrdiff_t>(at), length,
                         static_cast<std::uint8_t>(random_()));
            else
                b.erase(b.begin() + static_cast<std::ptrdiff_t>(at),
                        b.begin() + static_cast<std::ptrdiff_t>(std::min(b.size(), at + length)));
            break;
        }
        default: // a random byte at a length or index
            b[std::min(interestingOffset(b), b.size() - 1)] = static_cast<std::uint8_t>(random_());
        }
    }

    const std::vector<std::vector<std::uint8_t>>& files_;
    std::mt19937_64 random_{20200312};
};

TEST(RiskDataMutation, OpenRefusesOrRoundTripsEveryMutatedFile) {
    const auto files = validFiles();
    Mutator mutator(files);
    TRiskData riskData;
    riskData.FileName = "mutated.crs";

    FarmState live;
    FillSample(live);
    live.values.TRW = 612345;
    const auto storeBefore = StoreBytes(live.store);
    const FarmValues valuesBefore = live.values;

    int opened = 0, refused = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kMaxIterations && std::chrono::steady_clock::now() - start < kBudget; ++i) {
        const std::vector<std::uint8_t> image = mutator.Next();
        try {
            FarmState state;
            riskData.OpenImage(image, state.store, state.values, unitOf);
            ++opened;
            // Whatever was accepted saves and reopens to the same state.
            const auto saved = EncodeScenarioFile(state.store, state.values);
            FarmState again;
            riskData.OpenImage(saved, again.store, again.values, unitOf);
            ASSERT_EQ(StoreBytes(again.store), StoreBytes(state.store)) << "iteration " << i;
            ASSERT_TRUE(again.values == state.values) << "iteration " << i;
        } catch (const ScenarioFileError&) {
            ++refused;
        } catch (const std::exception& e) {
            FAIL() << "iteration " << i << ": undocumented exception: " << e.what();
        }
        // The live state sees every refused file; it must never change.
        if (i % 8 == 0) {
            try {
                riskData.OpenImage(image, live.store, live.values, unitOf);
                // Accepted: put the live state back for the next refusal to be checked against.
                live.store.EmptyDataSet();
                FillSample(live);
                live.values = valuesBefore;
            } catch (const ScenarioFileError&) {
                ASSERT_EQ(StoreBytes(live.store), storeBefore) << "iteration " << i;
                ASSERT_TRUE(live.values == valuesBefore) << "iteration " << i;
            }
        }
    }
    // Both outcomes must have been exercised, or the mutations are not doing their job.
    EXPECT_GT(opened, 0);
    EXPECT_GT(refused, 0);
    std::printf("mutation loop: %d opened, %d refused\n", opened, refused);
}

} // namespace
