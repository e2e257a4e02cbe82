/*
 * Adds float samples and their squared deviations in double on two levels: a kernel adds one block
 * in four lanes, and the functions below it feed the block results to an OrderedSum in ascending
 * order. Block borders, lane assignment and the order of additions together decide the rounding,
 * so changing one can change the last bits of a result. An empty range adds no block and returns
 * OrderedSum's starting -0.0.
 */
#include "core/base/blocksums.h"

#include <algorithm>

namespace kav {

double BlockSum(const float* v, std::size_t n) {
    // Four chains that do not wait on each other; -0.0 keeps a sum of negative zeros negative.
    double a0 = -0.0, a1 = -0.0, a2 = -0.0, a3 = -0.0;
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        a0 += v[i];
        a1 += v[i + 1];
        a2 += v[i + 2];
        a3 += v[i + 3];
    }
    // The up to three samples left over join lane 0: with n = 10, v[8] and v[9] go to a0.
    for (; i < n; ++i) a0 += v[i];
    return (a0 + a1) + (a2 + a3);
}

double BlockSquares(const float* v, std::size_t n, double mean) {
    // A square is never -0.0, so these lanes can start at plain zero.
    double a0 = 0, a1 = 0, a2 = 0, a3 = 0;
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const double d0 = v[i] - mean, d1 = v[i + 1] - mean, d2 = v[i + 2] - mean, d3 = v[i + 3] - mean;
        a0 += d0 * d0;
        a1 += d1 * d1;
        a2 += d2 * d2;
        a3 += d3 * d3;
    }
    for (; i < n; ++i) {
        const double d = v[i] - mean;
        a0 += d * d;
    }
    return (a0 + a1) + (a2 + a3);
}

double BlockedSum(const float* v, std::size_t n) {
    OrderedSum s;
    for (std::size_t at = 0; at < n; at += kSumBlock) s.Add(BlockSum(v + at, std::min(kSumBlock, n - at)));
    return s.Value();
}

double AlignedBlockedSum(const float* v, std::size_t first, std::size_t end) {
    OrderedSum s;
    for (std::size_t at = first; at < end;) {
        // Ends the piece at the next multiple of kSumBlock or at end: first = 5000 and end = 9000
        // give 5000..8191 and 8192..8999.
        const std::size_t next = std::min(end, (at / kSumBlock + 1) * kSumBlock);
        s.Add(BlockSum(v + at, next - at));
        at = next;
    }
    return s.Value();
}

double BlockedSquares(const float* v, std::size_t n, double mean) {
    OrderedSum s;
    for (std::size_t at = 0; at < n; at += kSumBlock) s.Add(BlockSquares(v + at, std::min(kSumBlock, n - at), mean));
    return s.Value();
}

}  // namespace kav
