#pragma once
// The viewer window's size when it opens. The command line computes its statistics for the same
// graph width, so that its figures match what the window shows before anyone resizes it.

namespace kav {

constexpr int kViewerWidth = 1432;
constexpr int kViewerHeight = 776;
// The channel tree on the left; the graph takes the rest of the width.
constexpr int kViewerTreeWidth = 250;
constexpr int kViewerGraphWidth = kViewerWidth - kViewerTreeWidth;

}  // namespace kav
