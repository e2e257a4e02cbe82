#pragma once
// A second recording drawn over the graph of the first (the before of a remediation check):
// its paired channels' curves lighter and dashed in the first one's channel colours, on the
// first one's time axis, shifted as the comparison aligns them.

#include "core/base/kavtypes.h"
#include "core/model/recording.h"
#include "core/model/viewstate.h"

#include <QColor>
#include <QPainter>
#include <QString>

#include <utility>
#include <vector>

namespace kav {

class TMinMaxPyramidCache;

struct GraphOverlay {
    const TRecording* Other = nullptr;
    double OffsetDays = 0;                   // added to Other's time stamps
    std::vector<std::pair<int, int>> Pairs;  // (channel of the graph's recording, channel of Other)
    QString Label;                           // what the dashed curves are ("Before: file.txt")
};

// The overlay's colour for a channel colour: halfway to white.
QColor OverlayColor(const QColor& c);

// The overlay's samples inside the graph's times t0..t1: first and last index, or -1, -1.
std::pair<int, int> OverlayRange(const GraphOverlay& o, TDateTime t0, TDateTime t1);

// The largest magnitude the overlay draws for the view's shown channels within t0..t1 (0 for none).
double OverlayExtreme(const GraphOverlay& o, const TRecording& rec, const TViewState& view, TDateTime t0, TDateTime t1,
                      TMinMaxPyramidCache* pyramids);

// Draws the overlay's curves into the plot q for the value range top..bottom and the graph's
// times t0..t1.
void DrawOverlay(QPainter& p, const TRect& q, double top, double bottom, const TRecording& rec, const TViewState& view,
                 TDateTime t0, TDateTime t1, const GraphOverlay& o, TMinMaxPyramidCache* pyramids, bool onScreen);
// Its label with a dashed stroke at the plot's lower left, over the curves.
void DrawOverlayLabel(QPainter& p, const TRect& q, const GraphOverlay& o);

// The statistics box of channel k while a comparison is shown: minimum, maximum, mean and 95th
// percentile before and after (this recording's view and the other one's figures over the same
// span, `otherIsBefore` says which is which) with the reduction, and the percentile's class
// before → after, in the painter's font (bold for the selected channel).
void DrawComparedStatsBox(QPainter& p, const TRect& r, const TKanal& k, const TKanalstats& mine, bool mineValid,
                          const TKanalstats& other, bool otherValid, bool otherIsBefore);

}  // namespace kav
