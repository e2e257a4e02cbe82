#pragma once
// The pictures the viewer exports: the graph as the screen paint draws it, the composite of the
// statistics boxes and the graph ("Copy all") and the statistics boxes alone ("Copy histograms").
// Each is a painter function for any paint device (bitmap, SVG, PDF) and a bitmap form of it.

#include "render/graphpainter.h"
#include "core/model/recording.h"
#include "core/model/viewstate.h"
#include "core/view/viewstats.h"

#include <QImage>
#include <QPainter>
#include <QSize>
#include <QString>

namespace kav {

constexpr int kCopyAllWidth = 1500;
constexpr int kCopyAllHeight = 1000;
constexpr int kCopyAllFontPoints = 15;
constexpr int kHistogramsWidth = 256;
constexpr int kHistogramsRowHeight = 192;  // per shown channel

// The screen paint of the graph into (0, 0, w, h) of p: a white field, then, when the view spans
// two samples or more, PaintGraph with the view's statistics `stats` (makestats
// with the show-edges flag and the width w); otherwise a black X across
// the field. What the paint found goes to *painted when given. Returns the message of a failure
// of the drawing (the rest is drawn all the same), empty when none.
QString PaintGraphView(QPainter& p, int w, int h, const TRecording& rec, const TViewState& view, const TViewStats& stats,
                       const GraphOptions& opt, GraphPaintResult* painted = nullptr);

// PaintGraphView on a new w x h bitmap (at least 1 x 1). A failure's message goes to *error
// when given.
QImage RenderGraphImage(const TRecording& rec, const TViewState& view, const TViewStats& stats, int w, int h,
                        const GraphOptions& opt, QString* error = nullptr);

// The "Copy all" picture, 1500 x 1000 (CopyAllSize), painted into (0, 0) of p: per shown channel a band of 1000 div n rows at the left
// with its name and statistics box, the graph (export form: opt.onScreen is ignored) at the
// right. Draws nothing and returns false when no channel is shown.
QSize CopyAllSize();
bool PaintCopyAll(QPainter& p, const TRecording& rec, const TViewState& view, const TViewStats& stats,
                  const GraphOptions& opt);
// PaintCopyAll on a bitmap; a null image when no channel is shown.
QImage RenderCopyAll(const TRecording& rec, const TViewState& view, const TViewStats& stats, const GraphOptions& opt);

// The "Copy histograms" picture, 256 wide and 192 per shown channel (HistogramsSize): name and
// statistics box. Draws nothing and returns false when no
// channel is shown.
QSize HistogramsSize(const TRecording& rec, const TViewState& view);
bool PaintHistograms(QPainter& p, const TRecording& rec, const TViewState& view, const TViewStats& stats);
// PaintHistograms on a bitmap (with the statistics of every channel, as Copy histograms computes
// them: makestats for all channels). A null image when no channel is shown.
QImage RenderHistograms(const TRecording& rec, const TViewState& view, const TViewStats& stats);

}  // namespace kav
