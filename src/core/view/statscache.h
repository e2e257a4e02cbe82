#pragma once
// The statistics of a window's channels as a cache of their samples: an entry stands for the
// samples it was computed from (the channel's ValuesVersion) and the parameters asked for
// (range, graph columns, criterion), so a changed sample or a new range can never show old
// figures, and asking again costs nothing.

#include "core/model/kanal.h"

#include <memory>
#include <mutex>
#include <unordered_map>

namespace kav {

class TMinMaxPyramid;

class TStatsCache {
public:
    using Result = std::shared_ptr<const TKanal::RangeStats>;

    // The statistics of k for params over sampleInterval (TKanal::StatsOf, with the pyramid's
    // block moments when given): the kept ones when k's samples are the same and params are
    // those asked for before or those the kept figures were computed with (a criterion chosen
    // by them included), else computed now and kept. The interval alone never recomputes, and
    // the figures first computed stay until the samples or the parameters change, so the
    // answer does not depend on which caller asked first. Throws KavError as StatsOf does.
    Result Of(const TKanal& k, const TKanalStatParams& params, double sampleInterval,
              const TMinMaxPyramid* pyramid = nullptr) const;
    // The kept statistics of k for params, or null (never computes).
    Result Cached(const TKanal& k, const TKanalStatParams& params) const;
    // Keeps r as k's statistics for params (computed elsewhere, e.g. on a worker).
    void Store(const TKanal& k, const TKanalStatParams& params, Result r) const;
    // Drops the entry of k / every entry (a closed recording).
    void Forget(const TKanal* k) const;
    void Clear() const;

private:
    struct Entry {
        std::uint64_t version = 0;
        TKanalStatParams asked;
        Result result;
    };
    static bool Matches(const Entry& e, const TKanal& k, const TKanalStatParams& params);

    mutable std::mutex m_mutex;
    mutable std::unordered_map<const TKanal*, Entry> m_entries;
};

}  // namespace kav
