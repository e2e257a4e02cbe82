#pragma once
// Runs a loop over 0..n-1 in contiguous blocks on every core when it is long enough to pay for
// the thread starts; short loops run on the calling thread.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace kav {

// Below this many iterations one thread does the work.
constexpr std::size_t kParallelMinimum = std::size_t(1) << 18;

// For tests: how many more worker threads may start before a start fails as it does when the
// system has no thread to give (std::system_error); negative: no limit.
inline std::atomic<int>& WorkerStartsLeft() {
    static std::atomic<int> left{-1};
    return left;
}

// Starts a worker thread, or throws std::system_error when the system (or a test) refuses one.
template <typename F>
std::thread StartWorker(F&& fn) {
    std::atomic<int>& left = WorkerStartsLeft();
    for (int n = left.load(); n >= 0;) {
        if (n == 0) throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
        if (left.compare_exchange_weak(n, n - 1)) break;
    }
    return std::thread(std::forward<F>(fn));
}

// Calls fn(task) for every task 0..tasks-1: task 0 on the calling thread, the others on threads
// of their own. A task whose thread the system refuses runs on the calling thread, as do the
// ones after it; every started thread is joined before this returns, also when fn throws here.
template <typename F>
void RunTasks(std::size_t tasks, F&& fn) {
    struct Joiner {
        std::vector<std::thread> pool;
        ~Joiner() {
            for (auto& t : pool)
                if (t.joinable()) t.join();
        }
    } workers;
    std::size_t started = 1;
    try {
        for (; started < tasks; ++started) workers.pool.push_back(StartWorker([&fn, task = started] { fn(task); }));
    } catch (const std::system_error&) {
    }
    for (std::size_t task = started; task < tasks; ++task) fn(task);
    if (tasks > 0) fn(std::size_t(0));
}

// The number of blocks ParallelBlocks splits n iterations into: 1 for a short loop, else one
// per core (at most 8). Callers size their per-block results with it.
inline std::size_t ParallelBlockCount(std::size_t n) {
    if (n < kParallelMinimum) return 1;
    return std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 8);
}

// Calls fn(block, begin, end) for the ParallelBlockCount(n) consecutive blocks that cover
// 0..n-1, block 0 on the calling thread. fn must not throw. When the system refuses a thread,
// its blocks run on the calling thread.
template <typename F>
void ParallelBlocks(std::size_t n, F&& fn) {
    const std::size_t blocks = ParallelBlockCount(n);
    const std::size_t step = (n + blocks - 1) / std::max<std::size_t>(blocks, 1);
    RunTasks(blocks, [&fn, n, step](std::size_t b) {
        const std::size_t begin = std::min(n, b * step);
        fn(b, begin, std::min(n, begin + step));
    });
}

}  // namespace kav
