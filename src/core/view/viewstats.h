#pragma once
// Statistics of the visible range for the viewer's channels.

#include "model/recording.h"

namespace kav {

// Brings the statistics up to date for the view ViewFrom..ViewTo and a graph `width` pixels
// wide: every channel when `allChannels` is set (edge display on, after loading, copies),
// otherwise the shown ones. A channel recomputes only when its parameters changed. Does nothing
// unless 0 <= ViewFrom < ViewTo <= last sample. Throws KavError (with the channel's name).
void makestats(TRecording& rec, bool allChannels, int width);

}  // namespace kav
