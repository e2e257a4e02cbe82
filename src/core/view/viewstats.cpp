#include "core/view/viewstats.h"

#include "core/base/parallelblocks.h"
#include "core/model/minmaxpyramid.h"

#include <algorithm>
#include <exception>

namespace kav {
namespace {

bool RangeValid(const TRecording& rec, int from, int to) { return from < to && from >= 0 && to <= rec.LastIndex(); }

// The view's mean sample interval, the one the edge criteria and the edge rate use.
double RangeInterval(const TRecording& rec, int from, int to) {
    return (rec.TimeAxis[std::size_t(to)] - rec.TimeAxis[std::size_t(from)]) / (to - from);
}

// Runs the jobs over the cores; the first error in list order wins, as if they had run one
// after the other. Small ranges are not worth a thread start.
template <typename Job>
void RunChannels(std::size_t jobs, double samples, Job job) {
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

}  // namespace

void makestats(TRecording& rec, bool allChannels, int width, const TMinMaxPyramidCache* pyramids) {
    if (!RangeValid(rec, rec.ViewFrom, rec.ViewTo)) return;
    const int slots = std::min(width, rec.ViewTo - rec.ViewFrom);
    const double interval = RangeInterval(rec, rec.ViewFrom, rec.ViewTo);

    std::vector<TKanal*> work;
    for (int i = 0; i < rec.ChannelCount(); ++i) {
        if (!allChannels && !rec.ChannelShown[std::size_t(i)]) continue;
        TKanal* k = rec.Channel(i);
        k->SampleInterval = interval;
        k->StatParams.MarkSlots = slots;
        k->StatParams.FromIndex = rec.ViewFrom;
        k->StatParams.ToIndex = rec.ViewTo;
        if (!(k->StatParams == k->Stats.Params)) work.push_back(k);
    }
    if (work.empty()) return;
    const double samples = double(rec.ViewTo - rec.ViewFrom + 1) * double(work.size());
    RunChannels(work.size(), samples, [&](std::size_t j) {
        const auto pyramid = pyramids ? pyramids->Cached(*work[j]) : nullptr;
        work[j]->ComputeStats(pyramid.get());
    });
}

std::vector<TKanal::RangeStats> RangeStatistics(const TRecording& rec, int from, int to, bool allChannels, int width) {
    std::vector<TKanal::RangeStats> stats(std::size_t(rec.ChannelCount()));
    if (!RangeValid(rec, from, to)) return stats;
    const double interval = RangeInterval(rec, from, to);
    std::vector<int> work;
    for (int i = 0; i < rec.ChannelCount(); ++i)
        if (allChannels || (i < kMaxChannels && rec.ChannelShown[std::size_t(i)])) work.push_back(i);
    const double samples = double(to - from + 1) * double(work.size());
    RunChannels(work.size(), samples, [&](std::size_t j) {
        const TKanal& k = *rec.Channel(work[j]);
        TKanalStatParams params = k.StatParams;
        params.MarkSlots = std::min(width, to - from);
        params.FromIndex = from;
        params.ToIndex = to;
        stats[std::size_t(work[j])] = k.StatsOf(params, interval);
    });
    return stats;
}

}  // namespace kav
