#include "engine/WorkPool.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <string_view>

namespace tillwise {

namespace {

// How long a thread watches for the next call or the end of a call before it sleeps: longer than
// the gaps between the calls of a run, short enough that an idle pool costs nothing.
constexpr auto kSpin = std::chrono::microseconds(100);

inline void Pause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// Watches until done() or kSpin has passed; true when done() held.
template <typename Done> bool Watch(Done done) {
    const auto until = std::chrono::steady_clock::now() + kSpin;
    for (int k = 0;; ++k) {
        if (done())
            return true;
        Pause();
        if (k % 64 == 63) {
            if (std::chrono::steady_clock::now() >= until)
                return done();
            // On a busy machine the thread watched for may be waiting for this processor.
            std::this_thread::yield();
        }
    }
}

} // namespace

TWorkPool::TWorkPool(int threads) {
    const int helpers = std::max(threads, 1) - 1;
    helpers_.reserve(static_cast<std::size_t>(helpers));
    for (int k = 0; k < helpers; ++k)
        helpers_.emplace_back([this] { HelperLoop(); });
}

TWorkPool::~TWorkPool() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& helper : helpers_)
        helper.join();
}

void TWorkPool::HelperLoop() {
    std::uint64_t seen = 0;
    for (;;) {
        Watch([&] { return stopping_.load() || generation_.load() != seen; });
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return stopping_ || generation_ != seen; });
            if (stopping_)
                return;
            seen = generation_;
        }
        TakeParts();
    }
}

void TWorkPool::TakeParts() {
    std::unique_lock lock(mutex_);
    while (task_ != nullptr && nextPart_ < parts_) {
        const int part = nextPart_++;
        ++running_;
        const std::function<void(int)>& task = *task_;
        lock.unlock();
        std::exception_ptr failure;
        try {
            task(part);
        } catch (...) {
            failure = std::current_exception();
        }
        lock.lock();
        if (failure && !failure_)
            failure_ = failure;
        --running_;
        unfinished_.fetch_sub(1);
    }
    if (running_ == 0)
        finished_.notify_all();
}

void TWorkPool::Post(const std::function<void(int)>& task, int parts) {
    {
        std::lock_guard lock(mutex_);
        task_ = &task;
        parts_ = parts;
        nextPart_ = 0;
        failure_ = nullptr;
        unfinished_.store(parts);
        generation_.fetch_add(1);
    }
    wake_.notify_all();
}

std::exception_ptr TWorkPool::AwaitEnd() {
    Watch([&] { return unfinished_.load() == 0; });
    std::unique_lock lock(mutex_);
    finished_.wait(lock, [&] { return nextPart_ >= parts_ && running_ == 0; });
    task_ = nullptr;
    parts_ = 0;
    std::exception_ptr failure = failure_;
    failure_ = nullptr;
    return failure;
}

void TWorkPool::ForEach(int parts, const std::function<void(int part)>& task) {
    if (parts <= 0)
        return;
    if (helpers_.empty() || parts == 1) {
        // The same contract as with helpers: every part runs, the first failure is rethrown.
        std::exception_ptr failure;
        for (int part = 0; part < parts; ++part) {
            try {
                task(part);
            } catch (...) {
                if (!failure)
                    failure = std::current_exception();
            }
        }
        if (failure)
            std::rethrow_exception(failure);
        return;
    }
    Post(task, parts);
    TakeParts();
    if (const std::exception_ptr failure = AwaitEnd())
        std::rethrow_exception(failure);
}

void TWorkPool::Both(const std::function<void()>& onHelper, const std::function<void()>& onCaller) {
    if (helpers_.empty()) {
        // Both run, as with a helper; the caller's failure is rethrown first.
        std::exception_ptr callerFailure;
        try {
            onCaller();
        } catch (...) {
            callerFailure = std::current_exception();
        }
        try {
            onHelper();
        } catch (...) {
            if (!callerFailure)
                throw;
        }
        if (callerFailure)
            std::rethrow_exception(callerFailure);
        return;
    }
    const std::function<void(int)> helperPart = [&](int) { onHelper(); };
    Post(helperPart, 1);
    std::exception_ptr callerFailure;
    try {
        onCaller();
    } catch (...) {
        callerFailure = std::current_exception();
    }
    // When no helper has taken its part yet, the caller runs it now.
    TakeParts();
    const std::exception_ptr helperFailure = AwaitEnd();
    if (callerFailure)
        std::rethrow_exception(callerFailure);
    if (helperFailure)
        std::rethrow_exception(helperFailure);
}

int ConfiguredThreadCount() {
    if (const char* text = std::getenv(kThreadsVariable)) {
        const std::string_view value(text);
        int threads = 0;
        const auto [end, error] =
            std::from_chars(value.data(), value.data() + value.size(), threads);
        if (error == std::errc() && end == value.data() + value.size() && threads >= 1 &&
            threads <= 64)
            return threads;
    }
    // More than two threads gain little: the work splits into few large parts.
    return std::thread::hardware_concurrency() >= 2 ? 2 : 1;
}

TWorkPool& SharedWorkPool() {
    static TWorkPool pool(ConfiguredThreadCount());
    return pool;
}

} // namespace tillwise
