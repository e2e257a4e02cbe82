/*
 * Composes finished pictures from two building blocks, PaintGraph and DrawStatsBox. The painter
 * functions work on a QPainter the caller supplies and fill their own white field. The Render
 * functions allocate a white bitmap, open a painter on it and hand over to the matching painter
 * function, so both forms share one layout. Channel rows follow the list from ShownChannels, so a
 * hidden channel leaves no gap. An exception from PaintGraph becomes a message only in
 * PaintGraphView; PaintCopyAll lets it pass to its caller.
 */
#include "render/exports.h"

#include "render/paintutil.h"

#include <QFont>
#include <QPen>
#include <QRect>

#include <algorithm>
#include <cmath>
#include <exception>
#include <vector>

namespace kav {
namespace {

using namespace paint;

QImage WhiteBitmap(int w, int h) {
    // A new QImage holds uninitialised pixels, so the fill must come before any painting.
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::white);
    return img;
}

// A channel's name at (nameX, top) and its statistics box below it, one text line lower, down
// to bottom. The box is clipped to its rectangle: with many channels its rows do not fit, and
// they would otherwise run into the next channel's name.
void NameAndStatsBox(QPainter& p, const TRecording& rec, const TViewState& view, const TViewStats& stats, int channel,
                     int nameX, int top, int right, int bottom) {
    p.setBrush(Qt::NoBrush);
    p.setPen(Qt::black);
    TextOut(p, nameX, top, rec.Channel(channel)->DisplayName());
    const TRect box{0, top + TextHeight(p), right, bottom};
    // The clip lasts only for this box, and intersecting keeps any clip the caller has set. In a
    // band shorter than a text line the box height would be negative, hence the limit to 0.
    p.save();
    p.setClipRect(QRect(box.Left, box.Top, box.Width(), std::max(0, box.Height())), Qt::IntersectClip);
    DrawStatsBox(p, box, rec, view, stats, channel);
    p.restore();
}

}  // namespace

QString PaintGraphView(QPainter& p, int w, int h, const TRecording& rec, const TViewState& view, const TViewStats& stats,
                       const GraphOptions& opt, GraphPaintResult* painted) {
    QString error;
    p.fillRect(QRect(0, 0, w, h), Qt::white);
    if (view.ViewFrom < view.ViewTo) {
        try {
            GraphPaintResult result = PaintGraph(p, TRect{0, 0, w, h}, rec, view, stats, opt);
            // Reached only when PaintGraph returns normally: after an exception or for the black
            // X, *painted keeps its former content.
            if (painted) *painted = std::move(result);
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
        }
    } else {
        p.setPen(QPen(Qt::black, 1));
        p.drawLine(0, 0, w, h);
        p.drawLine(w, 0, 0, h);
    }
    return error;
}

QImage RenderGraphImage(const TRecording& rec, const TViewState& view, const TViewStats& stats, int w, int h,
                        const GraphOptions& opt, QString* error) {
    // A QImage with a zero side is null and no painter can open on it.
    w = std::max(1, w);
    h = std::max(1, h);
    QImage img = WhiteBitmap(w, h);
    QPainter p(&img);
    const QString message = PaintGraphView(p, w, h, rec, view, stats, opt);
    if (error) *error = message;
    return img;
}

QSize CopyAllSize() { return {kCopyAllWidth, kCopyAllHeight}; }

bool PaintCopyAll(QPainter& p, const TRecording& rec, const TViewState& view, const TViewStats& stats,
                  const GraphOptions& opt) {
    const std::vector<int> shown = view.ShownChannels(rec.ChannelCount());
    if (shown.empty()) return false;
    p.fillRect(QRect(0, 0, kCopyAllWidth, kCopyAllHeight), Qt::white);
    QFont font = p.font();
    font.setPointSize(kCopyAllFontPoints);
    // Set before the boxes are laid out, since TextHeight measures with the painter's current
    // font; the graph inherits it too.
    p.setFont(font);
    p.setPen(Qt::black);

    const int split = int(std::nearbyint(kCopyAllWidth / 4.0));
    const int n = int(shown.size());
    // Whole rows only: 3 channels get 333 each, and the last row of the 1000 stays white on the
    // left.
    const int h = kCopyAllHeight / n;
    for (int k = 0; k < n; ++k) NameAndStatsBox(p, rec, view, stats, shown[std::size_t(k)], 8, k * h, split, (k + 1) * h);

    GraphOptions exportForm = opt;
    // Off screen, PaintGraph draws every curve 2 pixels wide, not just the selected one, and
    // returns no hit areas.
    exportForm.onScreen = false;
    PaintGraph(p, TRect{split, 0, kCopyAllWidth - 1, kCopyAllHeight - 1}, rec, view, stats, exportForm);
    return true;
}

QImage RenderCopyAll(const TRecording& rec, const TViewState& view, const TViewStats& stats, const GraphOptions& opt) {
    if (view.ShownChannels(rec.ChannelCount()).empty()) return {};
    QImage img = WhiteBitmap(kCopyAllWidth, kCopyAllHeight);
    QPainter p(&img);
    PaintCopyAll(p, rec, view, stats, opt);
    return img;
}

QSize HistogramsSize(const TRecording& rec, const TViewState& view) {
    // Three shown channels give 256 x 576; with none the height is 0.
    return {kHistogramsWidth, kHistogramsRowHeight * int(view.ShownChannels(rec.ChannelCount()).size())};
}

bool PaintHistograms(QPainter& p, const TRecording& rec, const TViewState& view, const TViewStats& stats) {
    const std::vector<int> shown = view.ShownChannels(rec.ChannelCount());
    if (shown.empty()) return false;
    const int n = int(shown.size());
    p.fillRect(QRect(0, 0, kHistogramsWidth, kHistogramsRowHeight * n), Qt::white);
    for (int k = 0; k < n; ++k)
        NameAndStatsBox(p, rec, view, stats, shown[std::size_t(k)], 0, kHistogramsRowHeight * k, kHistogramsWidth,
                        kHistogramsRowHeight * (k + 1));
    return true;
}

QImage RenderHistograms(const TRecording& rec, const TViewState& view, const TViewStats& stats) {
    const std::vector<int> shown = view.ShownChannels(rec.ChannelCount());
    if (shown.empty()) return {};
    QImage img = WhiteBitmap(kHistogramsWidth, kHistogramsRowHeight * int(shown.size()));
    QPainter p(&img);
    PaintHistograms(p, rec, view, stats);
    return img;
}

}  // namespace kav
