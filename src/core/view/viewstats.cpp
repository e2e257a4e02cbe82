#include "view/viewstats.h"

#include "base/parallelblocks.h"

#include <algorithm>
#include <exception>

namespace kav {

void makestats(TRecording& rec, bool allChannels, int width) {
    if (!(rec.ViewFrom < rec.ViewTo && rec.ViewFrom >= 0 && rec.ViewTo <= rec.LastIndex())) return;
    const int slots = std::min(width, rec.ViewTo - rec.ViewFrom);
    const double interval =
        (rec.TimeAxis[std::size_t(rec.ViewTo)] - rec.TimeAxis[std::size_t(rec.ViewFrom)]) / (rec.ViewTo - rec.ViewFrom);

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

    // Channels are independent: spread them over the cores. The first error in list order wins,
    // as if they had run one after the other. Small views are not worth a thread start.
    const double samples = double(rec.ViewTo - rec.ViewFrom + 1) * double(work.size());
    std::vector<std::exception_ptr> errors(work.size());
    RunTasks(
        work.size(),
        [&](std::size_t j) {
            try {
                work[j]->ComputeStats();
            } catch (...) {
                errors[j] = std::current_exception();
            }
        },
        samples < 200000 ? 0 : kAnyWorkers);
    for (auto& e : errors)
        if (e) std::rethrow_exception(e);
}

}  // namespace kav
