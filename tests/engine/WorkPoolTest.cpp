/*
 * Tests TWorkPool and ConfiguredThreadCount. ForEach must run each part once, and Both must run
 * one function on the caller and the other anywhere. With one thread, both run in order on the
 * caller. A thrown exception reaches the caller only after the other work has finished, and the
 * pool stays usable afterwards. The thread count is read from an environment variable, and any
 * value that is not a plain number from 1 to 64 falls back to the machine default.
 */
#include "engine/WorkPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace tillwise {
namespace {

TEST(WorkPool, EveryPartRunsExactlyOnceWhateverTheThreadsAndParts) {
    for (int threads : {1, 2, 3}) {
        TWorkPool pool(threads);
        EXPECT_EQ(pool.Threads(), threads);
        // Calls one after another on the same threads, as the run makes them.
        for (int parts : {0, 1, 2, 5, 64, 3, 1000}) {
            // The counters are atomic because parts may run on different threads. A count of
            // exactly one catches both skipped and repeated parts.
            std::vector<std::atomic<int>> runs(static_cast<std::size_t>(parts));
            pool.ForEach(parts, [&](int part) { ++runs[static_cast<std::size_t>(part)]; });
            for (int part = 0; part < parts; ++part)
                ASSERT_EQ(runs[static_cast<std::size_t>(part)].load(), 1)
                    << threads << " threads, part " << part << " of " << parts;
        }
    }
    // A request for zero threads still gives a pool of one.
    EXPECT_EQ(TWorkPool(0).Threads(), 1);
}

TEST(WorkPool, OneThreadRunsThePartsInOrderOnTheCaller) {
    TWorkPool pool(1);
    const std::thread::id caller = std::this_thread::get_id();
    std::vector<int> order;
    pool.ForEach(4, [&](int part) {
        EXPECT_EQ(std::this_thread::get_id(), caller);
        order.push_back(part);
    });
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3}));
    std::vector<std::thread::id> seen;
    pool.Both([&] { seen.push_back(std::this_thread::get_id()); },
              [&] { seen.push_back(std::this_thread::get_id()); });
    EXPECT_EQ(seen, (std::vector<std::thread::id>{caller, caller}));
}

// The first function of Both is the helper's work and the second is the caller's. The 200 rounds
// give timing races a chance to show.
TEST(WorkPool, BothKeepsTheCallersPartOnTheCallingThreadAndRunsTheOther) {
    for (int threads : {1, 2}) {
        TWorkPool pool(threads);
        const std::thread::id caller = std::this_thread::get_id();
        for (int round = 0; round < 200; ++round) {
            // Left empty unless the caller's function runs, so a skipped call fails the
            // comparison.
            std::optional<std::thread::id> callerRanOn;
            std::atomic<int> helperRuns = 0;
            pool.Both([&] { ++helperRuns; }, [&] { callerRanOn = std::this_thread::get_id(); });
            ASSERT_EQ(helperRuns.load(), 1) << threads << " threads, round " << round;
            ASSERT_EQ(callerRanOn, caller) << threads << " threads, round " << round;
        }
    }
}

TEST(WorkPool, AFailingPartIsRethrownAfterEveryOtherPartRan) {
    for (int threads : {1, 2}) {
        TWorkPool pool(threads);
        std::atomic<int> finished = 0;
        EXPECT_THROW(pool.ForEach(8,
                                  [&](int part) {
                                      if (part == 3)
                                          throw std::runtime_error("part 3");
                                      ++finished;
                                  }),
                     std::runtime_error);
        // All seven other parts still finish before the exception from part 3 is rethrown.
        EXPECT_EQ(finished.load(), 7) << threads;
        EXPECT_THROW(pool.Both([] { throw std::logic_error("helper"); }, [] {}), std::logic_error);
        EXPECT_THROW(pool.Both([] {}, [] { throw std::domain_error("caller"); }),
                     std::domain_error);
        // The pool still works after a failure.
        std::atomic<int> runs = 0;
        pool.ForEach(5, [&](int) { ++runs; });
        EXPECT_EQ(runs.load(), 5) << threads;
    }
}

class ThreadsVariable : public ::testing::Test {
protected:
    // Unsets the variable so no value leaks into later tests.
    ~ThreadsVariable() override { unsetenv(kThreadsVariable); }
};

TEST_F(ThreadsVariable, SetsTheThreadCountWhenItHoldsAUsableNumber) {
    unsetenv(kThreadsVariable);
    // With the variable unset, the count is 2 on a machine with at least two hardware threads,
    // otherwise 1.
    const int machine = std::thread::hardware_concurrency() >= 2 ? 2 : 1;
    EXPECT_EQ(ConfiguredThreadCount(), machine);
    // Only 1 to 64 written as plain digits is taken. Zero, 65, negatives, empty text, trailing
    // letters, words and a leading space all fall back to the machine default.
    const struct {
        const char* value;
        int threads;
    } cases[] = {{"1", 1},        {"2", 2},         {"3", 3},        {"64", 64},
                 {"0", machine},  {"65", machine},  {"-1", machine}, {"", machine},
                 {"2x", machine}, {"two", machine}, {" 1", machine}};
    for (const auto& c : cases) {
        setenv(kThreadsVariable, c.value, 1);
        EXPECT_EQ(ConfiguredThreadCount(), c.threads) << "\"" << c.value << "\"";
    }
}

} // namespace
} // namespace tillwise
