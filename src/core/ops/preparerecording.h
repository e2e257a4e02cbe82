#pragma once
// What the windows and the commands do with a log the reader has just read: the reserved device
// channels go, the shown channels come back or channel 0 is shown, and the first statistics are
// computed, as the viewer shows a recording after loading it.

#include "core/model/recording.h"
#include "core/model/viewstate.h"
#include "core/view/viewstats.h"

#include <array>

namespace kav {

// The graph width for which the commands without a window compute the statistics of a recording
// (summary, info, save, and stats unless --width says otherwise).
constexpr int kStatisticsWidth = 1000;

// The shown channels of the recording a load replaces: they are shown again when the new
// recording has as many channels.
struct ShownChannels {
    int count = 0;
    std::array<bool, kMaxChannels> shown{};
};
ShownChannels ShownChannelsOf(const TRecording& rec, const TViewState& view);

// After LoadFile gave LoadOutcome::Loaded: the channels take the colours of view's palette in
// file order; channels 8 and 9 named "Res1" and "Res2" are deleted; the view takes the saved
// range, and the channels of `before` are shown again when the count matches (the last shown
// one selected), else channel 0 alone (selected); the statistics of all channels are computed
// into `cache` for a graph `graphWidth` pixels wide (choosing the criteria not chosen yet) and
// returned; Modified is false. When that fails the recording is discarded as after a read error
// (the view shows nothing) and KavError is thrown.
TViewStats PrepareRecording(TRecording& rec, TViewState& view, const TStatsCache& cache, const ShownChannels& before,
                            int graphWidth);

}  // namespace kav
