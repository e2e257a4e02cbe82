#include "core/model/minmaxpyramid.h"

#include "core/base/parallelblocks.h"

#include <algorithm>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kav {
namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

inline TMinMaxPyramid::Extent Empty() { return {kInf, -kInf, false}; }

}  // namespace

// One block of the lowest level from samples first..end-1.
TMinMaxPyramid::Block TMinMaxPyramid::BuildBlock(const float* v, const std::uint8_t* marks, qsizetype markCount,
                                                 qsizetype first, qsizetype end) {
    float lo = kInf, hi = -kInf;
    bool marked = false;
    for (qsizetype i = first; i < end; ++i) {
        if (i < markCount && marks[i] != 0) {
            marked = true;
            continue;
        }
        const float a = PlotMagnitude(v[i]);
        lo = a < lo ? a : lo;
        hi = a > hi ? a : hi;
    }
    return {marked ? -lo : lo, hi};
}

// Extremes of samples first..end-1 in four lanes, and their BlockSum (the bits the pass over the
// samples adds up).
TMinMaxPyramid::MomentBlock TMinMaxPyramid::BuildMoments(const float* v, qsizetype first, qsizetype end) {
    float lo = v[first], hi = v[first];
    qsizetype i = first;
#if defined(__SSE2__)
    __m128 mn = _mm_set1_ps(lo), mx = mn;
    for (; i + 4 <= end; i += 4) {
        const __m128 x = _mm_loadu_ps(v + i);
        mn = _mm_min_ps(x, mn);
        mx = _mm_max_ps(x, mx);
    }
    alignas(16) float l[4], h[4];
    _mm_store_ps(l, mn);
    _mm_store_ps(h, mx);
    for (int j = 0; j < 4; ++j) {
        lo = l[j] < lo ? l[j] : lo;
        hi = h[j] > hi ? h[j] : hi;
    }
#endif
    for (; i < end; ++i) {
        lo = v[i] < lo ? v[i] : lo;
        hi = v[i] > hi ? v[i] : hi;
    }
    const double sum = BlockSum(v + first, std::size_t(end - first));
    return {lo, hi, std::isfinite(sum) ? sum : std::numeric_limits<double>::quiet_NaN()};
}

bool TMinMaxPyramid::ViewSums(const TKanal& k, qsizetype first, qsizetype last, Sums& out) const {
    if (first < 0 || last >= m_count || first > last) return false;
    const float* v = k.Values().data();
    OrderedSum sum;
    float lo = std::numeric_limits<float>::infinity(), hi = -lo;
    bool finite = true;
    auto add = [&](const MomentBlock& b) {
        finite = finite && std::isfinite(b.Sum);
        sum.Add(b.Sum);
        lo = b.Min < lo ? b.Min : lo;
        hi = b.Max > hi ? b.Max : hi;
    };
    // The blocks of AlignedBlockedSum: a part at either end read from the samples, the whole
    // blocks between from what was kept.
    for (qsizetype at = first; at <= last && finite;) {
        const qsizetype b = at / kMomentBlock;
        const qsizetype next = std::min(last + 1, (b + 1) * kMomentBlock);
        const bool whole = at == b * kMomentBlock && next == std::min(m_count, (b + 1) * kMomentBlock);
        add(whole ? m_moments[std::size_t(b)] : BuildMoments(v, at, next));
        at = next;
    }
    if (!finite) return false;
    out.Min = lo;
    out.Max = hi;
    out.Sum = sum.Value();
    return true;
}

TMinMaxPyramid::TMinMaxPyramid(const TKanal& k) : m_count(qsizetype(k.Values().size())) {
    m_moments.resize(std::size_t((m_count + kMomentBlock - 1) / kMomentBlock));
    for (std::size_t b = 0; b < m_moments.size(); ++b) {
        const qsizetype first = qsizetype(b) * kMomentBlock;
        m_moments[b] = BuildMoments(k.Values().data(), first, std::min(first + kMomentBlock, m_count));
    }
    if (m_count <= kFan) return;
    const float* v = k.Values().data();
    const std::uint8_t* marks = k.EventMarks().data();
    const qsizetype markCount = qsizetype(k.EventMarks().size());

    // The lowest level straight from the samples.
    std::vector<Block> level(std::size_t((m_count + kFan - 1) / kFan));
    std::size_t b = 0;
#if defined(__SSE2__)
    // Whole blocks without marks (nearly all of them) four lanes at a time: |v| by clearing the
    // sign bit, NaN as 0 by masking with the ordered comparison.
    const std::size_t whole = std::size_t(std::min(m_count, markCount) / kFan);
    const __m128 absMask = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    for (; b < whole; ++b) {
        const qsizetype first = qsizetype(b) * kFan;
        const __m128i m = _mm_loadu_si128(reinterpret_cast<const __m128i*>(marks + first));
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(m, _mm_setzero_si128())) != 0xffff) {
            level[b] = BuildBlock(v, marks, markCount, first, first + kFan);
            continue;
        }
        __m128 lo = _mm_set1_ps(kInf), hi = _mm_set1_ps(-kInf);
        for (int j = 0; j < kFan; j += 4) {
            const __m128 x = _mm_loadu_ps(v + first + j);
            const __m128 a = _mm_and_ps(_mm_and_ps(x, absMask), _mm_cmpord_ps(x, x));
            lo = _mm_min_ps(lo, a);
            hi = _mm_max_ps(hi, a);
        }
        alignas(16) float l[4], h[4];
        _mm_store_ps(l, lo);
        _mm_store_ps(h, hi);
        level[b] = {std::min(std::min(l[0], l[1]), std::min(l[2], l[3])),
                    std::max(std::max(h[0], h[1]), std::max(h[2], h[3]))};
    }
#endif
    for (; b < level.size(); ++b) {
        const qsizetype first = qsizetype(b) * kFan;
        level[b] = BuildBlock(v, marks, markCount, first, std::min(first + kFan, m_count));
    }
    m_levels.push_back(std::move(level));

    // Each further level from the one below, until a level fits in one block.
    while (m_levels.back().size() > std::size_t(kFan)) {
        const std::vector<Block>& below = m_levels.back();
        std::vector<Block> up((below.size() + kFan - 1) / kFan);
        for (std::size_t b = 0; b < up.size(); ++b) {
            const std::size_t first = b * kFan;
            const std::size_t end = std::min(first + kFan, below.size());
            float lo = kInf, hi = -kInf;
            bool marked = false;
            for (std::size_t i = first; i < end; ++i) {
                const float l = std::fabs(below[i].Lo);
                lo = l < lo ? l : lo;
                hi = below[i].Hi > hi ? below[i].Hi : hi;
                marked |= std::signbit(below[i].Lo);
            }
            up[b] = {marked ? -lo : lo, hi};
        }
        m_levels.push_back(std::move(up));
    }
}

TMinMaxPyramid::Extent TMinMaxPyramid::Query(const TKanal& k, qsizetype first, qsizetype last) const {
    Extent r = Empty();
    if (first < 0 || last >= m_count || first > last) return r;
    const float* v = k.Values().data();
    const std::uint8_t* marks = k.EventMarks().data();
    const qsizetype markCount = qsizetype(k.EventMarks().size());

    // Samples a..b-1: the marks first (rare), then the magnitudes in a tight loop.
    auto takeSamples = [&](qsizetype a, qsizetype b) {
        unsigned anyMark = 0;
        for (qsizetype i = a; i < b; ++i) anyMark |= i < markCount ? marks[i] : 0u;
        float lo = r.Min, hi = r.Max;
        for (qsizetype i = a; i < b; ++i) {
            if (anyMark && i < markCount && marks[i] != 0) continue;
            const float m = PlotMagnitude(v[i]);
            lo = m < lo ? m : lo;
            hi = m > hi ? m : hi;
        }
        r.Min = lo;
        r.Max = hi;
        r.Marked |= anyMark != 0;
    };
    // Blocks a..b-1 of a level above the samples.
    auto takeBlocks = [&](const std::vector<Block>& blocks, qsizetype a, qsizetype b) {
        float lo = r.Min, hi = r.Max;
        bool marked = false;
        for (qsizetype i = a; i < b; ++i) {
            const Block& blk = blocks[std::size_t(i)];
            const float l = std::fabs(blk.Lo);
            lo = l < lo ? l : lo;
            hi = blk.Hi > hi ? blk.Hi : hi;
            marked |= std::signbit(blk.Lo);
        }
        r.Min = lo;
        r.Max = hi;
        r.Marked |= marked;
    };
    auto take = [&](std::size_t level, qsizetype a, qsizetype b) {
        if (a >= b) return;
        if (level == 0) takeSamples(a, b);
        else takeBlocks(m_levels[level - 1], a, b);
    };

    // Climb while the range spans whole blocks of the level above: take the ragged ends at this
    // level, then continue with the blocks in between one level up. [a, b) is the range at the
    // current level, count the number of items there.
    qsizetype a = first, b = last + 1, count = m_count;
    std::size_t level = 0;
    for (;;) {
        if (level == m_levels.size() || b - a < 2 * kFan) {
            take(level, a, b);
            break;
        }
        const qsizetype up = (a + kFan - 1) / kFan * kFan;        // first block start
        const qsizetype down = b == count ? b : b / kFan * kFan;  // end of the last whole block
        take(level, a, up);
        take(level, down, b);
        if (up >= down) break;
        a = up / kFan;
        b = (down + kFan - 1) / kFan;
        count = qsizetype(m_levels[level].size());
        ++level;
    }
    return r;
}

std::size_t TMinMaxPyramid::MemoryBytes() const {
    std::size_t bytes = sizeof(*this) + m_moments.capacity() * sizeof(MomentBlock);
    for (const auto& l : m_levels) bytes += l.capacity() * sizeof(Block);
    return bytes;
}

struct TMinMaxPyramidCache::Entry {
    const TKanal* channel = nullptr;  // identity only, never dereferenced
    std::uint64_t version = 0;
    const float* data = nullptr;  // also keyed on the array itself: a reallocation without
    qsizetype size = 0;           // ValuesChanged() must not find a stale pyramid
    std::shared_ptr<const TMinMaxPyramid> pyramid;
    std::uint64_t lastUse = 0;

    // Deleted channels are never asked for again and age out under the budget.
    bool Matches(const TKanal& k) const {
        return version == k.ValuesVersion() && data == k.Values().data() && size == qsizetype(k.Values().size());
    }
};

TMinMaxPyramidCache::TMinMaxPyramidCache(std::size_t budgetBytes) : m_budget(budgetBytes) {}
TMinMaxPyramidCache::~TMinMaxPyramidCache() = default;

// Stores a pyramid for k (the lock held) and drops the least recently used ones beyond the budget.
std::shared_ptr<const TMinMaxPyramid> TMinMaxPyramidCache::Store(const TKanal& k,
                                                                 std::shared_ptr<const TMinMaxPyramid> pyramid) {
    auto it = std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry& e) { return e.channel == &k; });
    if (it == m_entries.end()) it = m_entries.insert(m_entries.end(), Entry{});
    it->pyramid = std::move(pyramid);
    it->channel = &k;
    it->version = k.ValuesVersion();
    it->data = k.Values().data();
    it->size = qsizetype(k.Values().size());
    it->lastUse = ++m_tick;
    std::shared_ptr<const TMinMaxPyramid> result = it->pyramid;

    std::size_t total = 0;
    for (const Entry& e : m_entries) total += e.pyramid->MemoryBytes();
    while (total > m_budget && m_entries.size() > 1) {
        auto oldest = std::min_element(m_entries.begin(), m_entries.end(),
                                       [](const Entry& x, const Entry& y) { return x.lastUse < y.lastUse; });
        if (oldest->pyramid == result) break;
        total -= oldest->pyramid->MemoryBytes();
        m_entries.erase(oldest);
    }
    return result;
}

std::shared_ptr<const TMinMaxPyramid> TMinMaxPyramidCache::Of(const TKanal& k) {
    std::lock_guard lock(m_mutex);
    auto it = std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry& e) { return e.channel == &k; });
    if (it != m_entries.end() && it->Matches(k)) {
        it->lastUse = ++m_tick;
        return it->pyramid;
    }
    if (it != m_entries.end()) m_entries.erase(it);  // free the stale one before building
    return Store(k, std::make_shared<const TMinMaxPyramid>(k));
}

std::shared_ptr<const TMinMaxPyramid> TMinMaxPyramidCache::Cached(const TKanal& k) const {
    std::lock_guard lock(m_mutex);
    auto it = std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry& e) { return e.channel == &k; });
    if (it == m_entries.end() || !it->Matches(k)) return nullptr;
    it->lastUse = ++m_tick;
    return it->pyramid;
}

void TMinMaxPyramidCache::Prepare(const std::vector<const TKanal*>& channels) {
    std::vector<const TKanal*> missing;
    {
        std::lock_guard lock(m_mutex);
        for (const TKanal* k : channels) {
            auto it = std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry& e) { return e.channel == k; });
            if (it == m_entries.end() || !it->Matches(*k)) missing.push_back(k);
        }
    }
    if (missing.size() < 2) return;  // one alone is built on first use
    std::vector<std::shared_ptr<const TMinMaxPyramid>> built(missing.size());
    RunTasks(missing.size(), [&](std::size_t j) {
        try {
            built[j] = std::make_shared<const TMinMaxPyramid>(*missing[j]);
        } catch (...) {
            // Out of memory: the curve then asks again and reports it on its own thread.
        }
    });
    std::lock_guard lock(m_mutex);
    for (std::size_t j = 0; j < missing.size(); ++j)
        if (built[j]) Store(*missing[j], std::move(built[j]));
}

void TMinMaxPyramidCache::Clear() {
    std::lock_guard lock(m_mutex);
    m_entries.clear();
}

std::size_t TMinMaxPyramidCache::Size() const {
    std::lock_guard lock(m_mutex);
    return m_entries.size();
}

}  // namespace kav
