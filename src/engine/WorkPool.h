#pragma once
// A small fixed pool of threads for the parts of a run that split without changing a bit of the
// results: each part writes only its own outputs and reads nothing another part of the same call
// writes, so which thread runs a part never matters. The helper threads are created once with the
// pool and wait between calls; with one thread everything runs on the caller, in part order.
//
// A run makes dozens of calls in a few milliseconds. Waking a sleeping thread takes tens of
// microseconds, often more than a part's work, so a helper and a caller first watch for their
// event for a short while (100 microseconds) and only then sleep.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace tillwise {

class TWorkPool {
public:
    // threads is clamped to at least 1; threads - 1 helper threads start here.
    explicit TWorkPool(int threads);
    ~TWorkPool();
    TWorkPool(const TWorkPool&) = delete;
    TWorkPool& operator=(const TWorkPool&) = delete;

    int Threads() const { return static_cast<int>(helpers_.size()) + 1; }

    // Runs task(0) .. task(parts - 1), the caller taking part too, and returns when every part is
    // done. An exception from a part is rethrown here once all parts have ended (the first one
    // thrown when several are). Not reentrant: a part must not call ForEach of the same pool.
    void ForEach(int parts, const std::function<void(int part)>& task);

    // Runs onHelper on a helper thread (on the caller with one thread, after onCaller) and
    // onCaller on the calling thread, side by side, and returns when both are done. For the
    // caller's part that must stay on the calling thread (progress display, the random stream).
    // A failure of either is rethrown once both have ended, the caller's first.
    void Both(const std::function<void()>& onHelper, const std::function<void()>& onCaller);

private:
    void HelperLoop();
    // Posts the call and wakes the helpers; waits until every part of it has ended.
    void Post(const std::function<void(int)>& task, int parts);
    std::exception_ptr AwaitEnd();
    // Takes parts of the call under way until none is left.
    void TakeParts();

    std::vector<std::thread> helpers_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable finished_;
    // The call under way, guarded by mutex_.
    const std::function<void(int)>* task_ = nullptr;
    int parts_ = 0;
    int nextPart_ = 0;
    int running_ = 0; // parts taken and not yet finished
    // Written under mutex_, read without it while watching.
    std::atomic<std::uint64_t> generation_ = 0;
    std::atomic<int> unfinished_ = 0; // parts of the call under way not yet ended
    std::atomic<bool> stopping_ = false;
    std::exception_ptr failure_;
};

// The environment variable that sets the number of threads of the program's pool: "1" runs every
// part on the calling thread. Without it the pool takes two threads when the machine has at least
// two processors.
inline constexpr const char* kThreadsVariable = "TILLWISE_THREADS";

// The number of threads the program's pool takes: TILLWISE_THREADS when it holds a number from 1
// to 64, otherwise two when the machine has two or more processors and one when it has one.
int ConfiguredThreadCount();

// The program's pool, created on first use with ConfiguredThreadCount() threads and kept for the
// program's lifetime.
TWorkPool& SharedWorkPool();

} // namespace tillwise
