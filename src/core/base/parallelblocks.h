#pragma once
// The process's one way to run work on several cores: a budget of threads for the whole process
// (one per CPU the process may use, at most kMaxBudget) from which a caller borrows workers,
// tasks that the caller and its workers take in order, and loops split into blocks on top of that.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <functional>
#include <limits>

namespace kav {

// The most threads the budget gives, whatever the CPUs.
constexpr int kMaxBudget = 64;
// The most threads that format and write one output file. Measured on 15 CPUs: saving and the
// CSV export lose 15-20 % from 8 to 15 threads (memory bandwidth; each holds a block of its own),
// while the load gains 12 % and keeps the whole budget.
constexpr std::size_t kMaxWriterThreads = 8;

// Below this many iterations one thread does the work.
constexpr std::size_t kParallelMinimum = std::size_t(1) << 18;

// No limit on the workers of one RunTasks call but the budget's.
constexpr std::size_t kAnyWorkers = std::numeric_limits<std::size_t>::max();

// How many threads of this process may work at once: one per CPU of its affinity mask, at most
// kMaxBudget. A caller of RunTasks counts as one of them and borrows the others; work nested
// inside a task finds the budget spent and runs on its own thread, so nesting never starts more
// threads than cores.
int ThreadBudget();
// For tests: sets the budget (0: from the affinity mask again). Only while no RunTasks call is running.
void SetThreadBudget(int threads);
// Workers lent out right now (for tests).
int WorkersLent();

// For tests: how many more worker threads may start before a start fails as it does when the
// system has no thread to give (std::system_error); negative: no limit.
inline std::atomic<int>& WorkerStartsLeft() {
    static std::atomic<int> left{-1};
    return left;
}

namespace detail {
void RunTasks(std::size_t tasks, const std::function<void(std::size_t)>& fn, std::size_t maxWorkers,
              const std::function<void()>& whileWaiting);
}

// Calls fn(task) for every task 0..tasks-1. Task 0 runs on the calling thread; the others are
// taken in ascending order by the calling thread and by up to maxWorkers workers borrowed from
// the budget, each finishing its task before it takes the next, so a task may wait for an
// earlier one. A worker that cannot be had (budget spent, or refused by the system) leaves its
// share to the calling thread. When the calling thread runs out of tasks it calls whileWaiting
// (if given) about every 20 ms until the workers are done. If tasks throw, the tasks not yet
// taken are left out and the exception of the lowest task is rethrown here once every worker
// has been joined.
template <typename F>
void RunTasks(std::size_t tasks, F&& fn, std::size_t maxWorkers = kAnyWorkers,
              const std::function<void()>& whileWaiting = {}) {
    detail::RunTasks(tasks, std::function<void(std::size_t)>(std::ref(fn)), maxWorkers, whileWaiting);
}

// The number of blocks ParallelBlocks splits n iterations into: 1 for a short loop, else one
// per thread of the budget. Callers size their per-block results with it.
inline std::size_t ParallelBlockCount(std::size_t n) {
    if (n < kParallelMinimum) return 1;
    return std::size_t(ThreadBudget());
}

// Calls fn(block, begin, end) for the ParallelBlockCount(n) consecutive blocks that cover
// 0..n-1, block 0 on the calling thread, the others where RunTasks puts them. fn must not throw.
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
