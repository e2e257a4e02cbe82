#pragma once
// Min-max pyramid of a channel for instant redraws: per block of 16^k samples the smallest and
// largest magnitude the graph plots (event-marked samples are never plotted, so they do not
// count) and whether any sample of the block is event-marked. The graph asks it for the
// extremes of a pixel column in O(log n) instead of walking every sample. Beside it, per block of
// 4096 samples, the extremes and the sum of the raw values (every sample, marked or not) that the
// statistics of a view take for its whole blocks, reading only the samples at its two ends.

#include "core/model/kanal.h"
#include "core/base/blocksums.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace kav {

// The magnitude the graph plots for a sample: |v|, with NaN drawn at zero.
inline float PlotMagnitude(float v) { return v == v ? std::fabs(v) : 0.0f; }

class TMinMaxPyramid {
public:
    static constexpr int kFan = 16;

    struct Extent {
        float Min = 0;        // smallest PlotMagnitude of the unmarked samples in the range
        float Max = 0;        // largest one; Min > Max when every sample is marked
        bool Marked = false;  // some sample of the range has an event mark
        bool Empty() const { return !(Min <= Max); }
    };

    explicit TMinMaxPyramid(const TKanal& k);

    // Extremes of samples first..last (inclusive, within 0..SampleCount-1) of k, the channel the
    // pyramid was built from, in its unchanged state.
    Extent Query(const TKanal& k, qsizetype first, qsizetype last) const;

    // Minimum, maximum and sum of the raw values first..last of k (as for Query), the sum with the
    // bits of AlignedBlockedSum: the whole blocks' sums are kept here. False when a sample of the
    // range is not finite (the caller's own pass reports it).
    struct Sums {
        float Min = 0;
        float Max = 0;
        double Sum = 0;
    };
    static constexpr qsizetype kMomentBlock = qsizetype(kSumBlock);
    bool ViewSums(const TKanal& k, qsizetype first, qsizetype last, Sums& out) const;

    qsizetype SampleCount() const { return m_count; }
    std::size_t MemoryBytes() const;

private:
    // One block: the minimum carries the block's event mark in its sign bit (magnitudes are never
    // negative), so a block costs two floats: 8 bytes per 16 samples, about 13 % of the samples.
    struct Block {
        float Lo;
        float Hi;
    };
    static Block BuildBlock(const float* v, const std::uint8_t* marks, qsizetype markCount, qsizetype first, qsizetype end);

    // One block of kMomentBlock samples (the last one may be shorter): extremes and BlockSum.
    struct MomentBlock {
        float Min;
        float Max;
        double Sum;  // NaN when a sample is not finite
    };
    static MomentBlock BuildMoments(const float* v, qsizetype first, qsizetype end);

    qsizetype m_count = 0;
    std::vector<MomentBlock> m_moments;
    std::vector<std::vector<Block>> m_levels;  // m_levels[L - 1] has blocks of 16^L samples
};

// The pyramids of a window's channels, built on first use and kept while the channels' values
// stay as they are (keyed by the channel and its ValuesVersion; the least recently used ones are
// dropped beyond a memory budget). The window that draws owns one and hands it to the graph and
// the statistics; nothing else keeps pyramids. Thread-safe.
class TMinMaxPyramidCache {
public:
    explicit TMinMaxPyramidCache(std::size_t budgetBytes = std::size_t(512) << 20);
    ~TMinMaxPyramidCache();
    TMinMaxPyramidCache(const TMinMaxPyramidCache&) = delete;
    TMinMaxPyramidCache& operator=(const TMinMaxPyramidCache&) = delete;

    // The pyramid of k as its values are now, built when missing or stale.
    std::shared_ptr<const TMinMaxPyramid> Of(const TKanal& k);
    // The pyramid of k if there is one for its current values, else null (never builds).
    std::shared_ptr<const TMinMaxPyramid> Cached(const TKanal& k) const;
    // Builds the pyramids of these channels that are missing or stale, spread over the cores (the
    // first paint after loading a long recording needs all of them at once).
    void Prepare(const std::vector<const TKanal*>& channels);
    // Drops every pyramid (to give memory back after closing a recording).
    void Clear();
    std::size_t Size() const;

private:
    struct Entry;
    std::shared_ptr<const TMinMaxPyramid> Store(const TKanal& k, std::shared_ptr<const TMinMaxPyramid> pyramid);

    std::size_t m_budget;
    mutable std::mutex m_mutex;
    mutable std::vector<Entry> m_entries;
    mutable std::uint64_t m_tick = 0;
};

}  // namespace kav
