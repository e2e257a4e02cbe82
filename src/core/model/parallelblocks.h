#pragma once
// Runs a loop over 0..n-1 in contiguous blocks on every core when it is long enough to pay for
// the thread starts; short loops run on the calling thread.

#include <algorithm>
#include <cstddef>
#include <thread>
#include <vector>

namespace kav {

// Below this many iterations one thread does the work.
constexpr std::size_t kParallelMinimum = std::size_t(1) << 18;

// Calls fn(block, begin, end) for consecutive blocks that cover 0..n-1; returns the number of
// blocks (at least 1, so callers can size per-block results beforehand with ParallelBlockCount).
// fn must not throw.
inline std::size_t ParallelBlockCount(std::size_t n) {
    if (n < kParallelMinimum) return 1;
    return std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 8);
}

template <typename F>
void ParallelBlocks(std::size_t n, F&& fn) {
    const std::size_t blocks = ParallelBlockCount(n);
    if (blocks <= 1) {
        fn(std::size_t(0), std::size_t(0), n);
        return;
    }
    const std::size_t step = (n + blocks - 1) / blocks;
    std::vector<std::thread> pool;
    for (std::size_t b = 1; b < blocks; ++b) {
        const std::size_t begin = std::min(n, b * step), end = std::min(n, begin + step);
        pool.emplace_back([&fn, b, begin, end] { fn(b, begin, end); });
    }
    fn(std::size_t(0), std::size_t(0), std::min(n, step));
    for (auto& t : pool) t.join();
}

}  // namespace kav
