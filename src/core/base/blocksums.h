#pragma once
// Sums of float samples whose bits never depend on how the work is split among threads: fixed
// blocks of kSumBlock samples counted from the first sample, each block summed in four lanes, the
// block sums added in block order with a compensation term. The error stays near a dozen units
// in the last place of a block, far within 1e-12 of the exact sum of non-negative samples.

#include <cmath>
#include <cstddef>

namespace kav {

constexpr std::size_t kSumBlock = 4096;

// The sum of one block (n <= kSumBlock samples, n > 0 gives -0.0 for only negative zeros).
double BlockSum(const float* v, std::size_t n);
// The sum of (v[i] - mean)^2 over one block.
double BlockSquares(const float* v, std::size_t n, double mean);

// Block sums added in order (Neumaier's compensated sum).
class OrderedSum {
public:
    void Add(double x) {
        const double t = m_sum + x;
        m_carry += std::fabs(m_sum) >= std::fabs(x) ? (m_sum - t) + x : (x - t) + m_sum;
        m_sum = t;
    }
    // A sum of negative zeros stays -0.0; an infinite or NaN sum is returned as it is.
    double Value() const { return m_carry == 0 || !std::isfinite(m_sum) ? m_sum : m_sum + m_carry; }

private:
    double m_sum = -0.0;
    double m_carry = 0;
};

// The sum of v[0..n-1] and of its squared deviations from mean, block after block.
double BlockedSum(const float* v, std::size_t n);
// The sum of v[first..end-1] in the blocks of kSumBlock samples counted from v[0], a part of a
// block at either end: a caller that keeps the sums of whole blocks (the graph's pyramid) adds
// them to the same bits.
double AlignedBlockedSum(const float* v, std::size_t first, std::size_t end);
double BlockedSquares(const float* v, std::size_t n, double mean);

}  // namespace kav
