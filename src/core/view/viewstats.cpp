/*
 * Computes each channel's figures for the range a view shows, either through the window's cache or
 * afresh. Both routes size one result slot per channel, return early on an invalid range, pick the
 * channels asked for and hand them to parallel jobs that each fill their own slot. The cached
 * route then writes chosen criteria back to the recording, on the calling thread once the jobs are
 * done. The other route leaves the recording as it was.
 */
#include "core/view/viewstats.h"

#include "core/base/parallelblocks.h"
#include "core/model/minmaxpyramid.h"

#include <algorithm>
#include <exception>

namespace kav {
namespace {

// Runs the jobs over the cores; the first error in list order wins, as if they had run one
// after the other. Small ranges are not worth a thread start.
template <typename Job>
void RunChannels(std::size_t jobs, double samples, Job job) {
    // One slot per job, allocated before the start, lets the workers store errors without a lock.
    std::vector<std::exception_ptr> errors(jobs);
    RunTasks(
        jobs,
        [&](std::size_t j) {
            try {
                job(j);
            } catch (...) {
                errors[j] = std::current_exception();
            }
        },
        samples < 200000 ? 0 : kAnyWorkers);
    for (auto& e : errors)
        if (e) std::rethrow_exception(e);
}

std::vector<int> ChannelsAsked(const TRecording& rec, const TViewState& view, bool allChannels) {
    std::vector<int> work;
    for (int i = 0; i < rec.ChannelCount(); ++i)
        if (allChannels || view.Shown(i)) work.push_back(i);
    return work;
}

}  // namespace

// The cache lookup and the calculation both build their parameters here, so they ask for the same
// thing. MarkSlots is the smaller of the width and the steps in the range: at width 1182, samples
// 0 to 500 give 500 and samples 0 to 100000 give 1182.
TKanalStatParams ViewStatParams(const TKanal& k, const TViewState& view, int width) {
    TKanalStatParams params;
    params.SetCriterion(k.Criterion);
    params.MarkSlots = std::min(width, view.ViewTo - view.ViewFrom);
    params.FromIndex = view.ViewFrom;
    params.ToIndex = view.ViewTo;
    return params;
}

// Divides by the steps between samples, not by their number: from 10 to 14 is five samples but
// four intervals.
double RangeInterval(const TRecording& rec, int from, int to) {
    if (!(from < to && from >= 0 && to <= rec.LastIndex())) return 0;
    return (rec.TimeAxis[std::size_t(to)] - rec.TimeAxis[std::size_t(from)]) / (to - from);
}

TViewStats makestats(TRecording& rec, const TViewState& view, const TStatsCache& cache, bool allChannels, int width,
                     const TMinMaxPyramidCache* pyramids) {
    TViewStats out;
    out.Channels.resize(std::size_t(rec.ChannelCount()));
    if (!view.RangeValid(rec)) return out;
    out.SampleInterval = RangeInterval(rec, view.ViewFrom, view.ViewTo);

    // Channels left out still show figures the cache holds for this very request.
    std::vector<int> work;
    const std::vector<int> asked = ChannelsAsked(rec, view, allChannels);
    for (int i = 0; i < rec.ChannelCount(); ++i) {
        const TKanal& k = *rec.Channel(i);
        out.Channels[std::size_t(i)] = cache.Cached(k, ViewStatParams(k, view, width));
    }
    // Only channels that were asked for and missed the cache are computed; a hidden one without
    // cached figures stays null.
    for (int i : asked)
        if (!out.Channels[std::size_t(i)]) work.push_back(i);
    if (!work.empty()) {
        // Both ends of the range count, hence the + 1: samples 0 to 99999 of three channels make
        // 300000, enough for RunChannels to use threads.
        const double samples = double(view.ViewTo - view.ViewFrom + 1) * double(work.size());
        RunChannels(work.size(), samples, [&](std::size_t j) {
            const TKanal& k = *rec.Channel(work[j]);
            const auto pyramid = pyramids ? pyramids->Cached(k) : nullptr;
            out.Channels[std::size_t(work[j])] = cache.Of(k, ViewStatParams(k, view, width), out.SampleInterval,
                                                          pyramid.get());
        });
    }
    // The first figures of a channel choose its criterion, which is kept from then on.
    for (int i : asked) {
        TKanal& k = *rec.Channel(i);
        const TKanal::RangeStats* r = out.Of(i);
        // A negative threshold marks a criterion not chosen yet. It is replaced only after the
        // jobs have ended, because they read Criterion while building their parameters.
        if (k.Criterion.Threshold < 0 && r && r->Valid) k.Criterion = r->Stats.Params.Criterion();
    }
    return out;
}

TViewStats RangeStatistics(const TRecording& rec, const TViewState& view, bool allChannels, int width) {
    TViewStats out;
    out.Channels.resize(std::size_t(rec.ChannelCount()));
    if (!view.RangeValid(rec)) return out;
    out.SampleInterval = RangeInterval(rec, view.ViewFrom, view.ViewTo);
    const std::vector<int> work = ChannelsAsked(rec, view, allChannels);
    const double samples = double(view.ViewTo - view.ViewFrom + 1) * double(work.size());
    RunChannels(work.size(), samples, [&](std::size_t j) {
        const TKanal& k = *rec.Channel(work[j]);
        // StatsOf gets the channel's criterion as it stands, and one chosen during the calculation
        // lives only in the returned figures.
        out.Channels[std::size_t(work[j])] = std::make_shared<const TKanal::RangeStats>(
            k.StatsOf(ViewStatParams(k, view, width), out.SampleInterval));
    });
    return out;
}

}  // namespace kav
