#pragma once
// Runs a loop over 0..n-1 in contiguous blocks on every core when it is long enough to pay for
// the thread starts; short loops run on the calling thread.

#include <algorithm>
#include <cstddef>
#include <system_error>
#include <thread>
#include <vector>

namespace kav {

// Below this many iterations one thread does the work.
constexpr std::size_t kParallelMinimum = std::size_t(1) << 18;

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
    const auto range = [n, step](std::size_t b, std::size_t& begin, std::size_t& end) {
        begin = std::min(n, b * step);
        end = std::min(n, begin + step);
    };
    std::vector<std::thread> pool;
    std::size_t started = 1;
    try {
        for (; started < blocks; ++started) {
            std::size_t begin = 0, end = 0;
            range(started, begin, end);
            pool.emplace_back([&fn, b = started, begin, end] { fn(b, begin, end); });
        }
    } catch (const std::system_error&) {
    }
    for (std::size_t b = started; b < blocks; ++b) {
        std::size_t begin = 0, end = 0;
        range(b, begin, end);
        fn(b, begin, end);
    }
    std::size_t begin = 0, end = 0;
    range(0, begin, end);
    fn(std::size_t(0), begin, end);
    for (auto& t : pool) t.join();
}

}  // namespace kav
