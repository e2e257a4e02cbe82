#pragma once
// Statistics of the visible range for the viewer's channels.

#include "core/model/recording.h"

#include <vector>

namespace kav {

class TMinMaxPyramidCache;

// Brings the statistics up to date for the view ViewFrom..ViewTo and a graph `width` pixels
// wide: every channel when `allChannels` is set (edge display on, after loading, copies),
// otherwise the shown ones. A channel recomputes only when its parameters changed; with the
// window's pyramids at hand a zoom step reads only the samples at the view's ends. Does nothing
// unless 0 <= ViewFrom < ViewTo <= last sample. Throws KavError (with the channel's name).
void makestats(TRecording& rec, bool allChannels, int width, const TMinMaxPyramidCache* pyramids = nullptr);

// What makestats would compute for the samples from..to, without touching the recording (the
// report's windows): per channel, in list order; the channels it leaves out (hidden ones unless
// allChannels) and every channel of an empty or invalid range are not Valid. Throws KavError.
std::vector<TKanal::RangeStats> RangeStatistics(const TRecording& rec, int from, int to, bool allChannels, int width);

}  // namespace kav
