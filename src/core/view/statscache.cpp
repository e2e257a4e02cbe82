/*
 * Keeps one statistics result per channel and reuses it while the samples' version and the
 * parameters match. Of looks the result up, computes it on a miss and stores it; the mutex guards
 * the map only, so two callers may compute the same result at once and the later Store stays.
 */
#include "core/view/statscache.h"

namespace kav {

bool TStatsCache::Matches(const Entry& e, const TKanal& k, const TKanalStatParams& params) {
    if (e.version != k.ValuesVersion() || !e.result) return false;
    // The second test accepts parameters that differ from those asked for but equal those the
    // valid result reports.
    return e.asked == params || (e.result->Valid && e.result->Stats.Params == params);
}

TStatsCache::Result TStatsCache::Cached(const TKanal& k, const TKanalStatParams& params) const {
    std::lock_guard lock(m_mutex);
    const auto it = m_entries.find(&k);
    return it != m_entries.end() && Matches(it->second, k, params) ? it->second.result : nullptr;
}

TStatsCache::Result TStatsCache::Of(const TKanal& k, const TKanalStatParams& params, double sampleInterval,
                                    const TMinMaxPyramid* pyramid) const {
    if (Result r = Cached(k, params)) return r;
    // Computed outside the lock: channels of one view are computed side by side.
    Result r = std::make_shared<const TKanal::RangeStats>(k.StatsOf(params, sampleInterval, pyramid));
    Store(k, params, r);
    return r;
}

void TStatsCache::Store(const TKanal& k, const TKanalStatParams& params, Result r) const {
    std::lock_guard lock(m_mutex);
    m_entries[&k] = Entry{k.ValuesVersion(), params, std::move(r)};
}

void TStatsCache::Forget(const TKanal* k) const {
    std::lock_guard lock(m_mutex);
    m_entries.erase(k);
}

void TStatsCache::Clear() const {
    std::lock_guard lock(m_mutex);
    m_entries.clear();
}

}  // namespace kav
