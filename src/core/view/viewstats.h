#pragma once
// The statistics a view shows: per channel of the recording, the figures of the view's range for
// a graph of a given width. The painters take them as they take the recording and the view.

#include "core/model/recording.h"
#include "core/model/viewstate.h"
#include "core/view/statscache.h"

#include <vector>

namespace kav {

class TMinMaxPyramidCache;

struct TViewStats {
    // Per channel in list order; null for a channel left out (hidden ones unless all channels
    // were asked for) and for every channel of an empty or invalid range.
    std::vector<TStatsCache::Result> Channels;
    // The view's mean sample interval in days (0 for an invalid range), the one the edge rate
    // and the slope criterion use.
    double SampleInterval = 0;

    const TKanal::RangeStats* Of(int i) const {
        return i >= 0 && i < int(Channels.size()) ? Channels[std::size_t(i)].get() : nullptr;
    }
    // The figures of channel i, or null (as Of, for the figures alone).
    const TKanalstats* StatsOf(int i) const {
        const TKanal::RangeStats* r = Of(i);
        return r ? &r->Stats : nullptr;
    }
    bool Valid(int i) const {
        const TKanal::RangeStats* r = Of(i);
        return r && r->Valid;
    }
};

// The parameters of channel k's statistics for view's range and a graph `width` pixels wide.
TKanalStatParams ViewStatParams(const TKanal& k, const TViewState& view, int width);
// The mean sample interval of from..to in days; 0 unless 0 <= from < to <= last sample.
double RangeInterval(const TRecording& rec, int from, int to);

// The view's statistics from the window's cache: every channel when `allChannels` is set (edge
// display on, after loading, copies), otherwise the shown ones, computed side by side where the
// cache has none for the current samples and parameters; with the window's pyramids a zoom step
// reads only the samples at the view's ends. A channel whose criterion was not chosen yet takes
// the one its figures chose (the only change to rec). Empty unless 0 <= ViewFrom < ViewTo <=
// last sample. Throws KavError (with the channel's name).
TViewStats makestats(TRecording& rec, const TViewState& view, const TStatsCache& cache, bool allChannels, int width,
                     const TMinMaxPyramidCache* pyramids = nullptr);

// The same figures without a cache and without touching the recording (the report's windows, a
// picture of another range). Throws KavError.
TViewStats RangeStatistics(const TRecording& rec, const TViewState& view, bool allChannels, int width);

}  // namespace kav
