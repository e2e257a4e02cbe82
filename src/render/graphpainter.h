#pragma once
// The viewer's time graph, statistics boxes and status strip, drawn with QPainter onto any
// paint device: the screen's bitmap, the clipboard pictures and the command line's PNGs.

#include "model/kavtypes.h"
#include "model/recording.h"

#include <QColor>
#include <QPainter>

namespace kav {

struct GraphOptions {
    bool onScreen = false;         // the screen paint: thin pens but for the selected channel,
                                   // and the comments' Box / audio ScreenRect are recorded
    bool showEdges = false;        // the edge strip above the plot (edge display on)
    bool whiteBackground = false;  // no evaluation bands (the "background white" action)
    QColor buttonFace = QColor(239, 239, 239);  // the platform's button face (audio bars)
    QColor windowText = QColor(0, 0, 0);        // the platform's window text (audio envelope)
};

// Draws the graph of rec's view ViewFrom..ViewTo into r (edges as left, top, right, bottom:
// a w x h bitmap is {0, 0, w, h}). Uses the statistics as they are (call makestats first);
// writes rec.YTop and rec.YBottom, and on screen the comments' Box and the audio ScreenRect.
void PaintGraph(QPainter& p, const TRect& r, TRecording& rec, const GraphOptions& opt);

// The statistics box of one channel into r; the caller sets the font (bold for the selected
// channel). Recomputes the channel's statistics first when they are not valid.
void DrawStatsBox(QPainter& p, const TRect& r, TRecording& rec, int channel);

// The status strip: the time of rec.CursorSample and every shown channel's value there.
void PaintStatusBox(QPainter& p, const TRect& r, const TRecording& rec, const QColor& buttonFace);

}  // namespace kav
