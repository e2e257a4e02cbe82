#include "model/viewstats.h"

#include "model/parallelblocks.h"

#include <algorithm>
#include <exception>
#include <thread>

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
    // as if they had run one after the other.
    // Small views are not worth a thread start.
    const double samples = double(rec.ViewTo - rec.ViewFrom + 1) * double(work.size());
    const std::size_t threads = samples < 200000 ? 1
        : std::min<std::size_t>(work.size(), std::max(1u, std::thread::hardware_concurrency()));
    std::vector<std::exception_ptr> errors(work.size());
    auto runFrom = [&](std::size_t start) {
        for (std::size_t j = start; j < work.size(); j += threads) {
            try {
                work[j]->ComputeStats();
            } catch (...) {
                errors[j] = std::current_exception();
            }
        }
    };
    // A thread the system refuses leaves its share to this thread.
    RunTasks(threads, runFrom);
    for (auto& e : errors)
        if (e) std::rethrow_exception(e);
}

}  // namespace kav
