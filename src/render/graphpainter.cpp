// The viewer's time graph: bands, value grid and labels, curves, time grid, legend, edge strip,
// title, comments and audio bars.
#include "render/graphpainter.h"

#include "core/model/audiocomment.h"
#include "core/model/minmaxpyramid.h"
#include "core/model/units.h"
#include "render/overlay.h"
#include "render/paintutil.h"
#include "render/rendercolor.h"
#include "core/text/numtext.h"

#include <QFont>
#include <QPen>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <new>

namespace kav {
namespace {

using namespace paint;

constexpr std::array<double, 14> kTopLadder = {10,   20,   50,    100,   200,   500,    1000,
                                               2000, 5000, 10000, 20000, 50000, 100000, 200000};

void EmptyField(QPainter& p, const TRect& r) {
    Fill(p, r, Qt::white);
    p.setPen(QPen(Qt::black, 1));
    p.drawLine(r.Left, r.Top, r.Right, r.Bottom);
    p.drawLine(r.Right, r.Top, r.Left, r.Bottom);
}

bool Shown(const TRecording& rec, const TViewState& view, int i) { return i < rec.ChannelCount() && view.Shown(i); }

// One row of 7 pixels per channel above the plot, with a line where the channel's statistics
// found an edge. Cell k of n covers the columns of the samples whose edge slot is k, the same
// proportion the curve uses, so a mark sits over its rise.
void DrawEdgeStrip(QPainter& p, const TRect& r, const TRect& plot, const TRecording& rec, const TViewState& view,
                   const TViewStats& stats) {
    const int n = rec.ChannelCount();
    const int h = RoundPx(double(plot.Top - r.Top) / n);
    Fill(p, TRect{r.Left, r.Top, r.Right, plot.Top}, Qt::white);
    const int width = plot.Right - plot.Left;
    for (int c = 0; c < n; ++c) {
        const TKanal& k = *rec.Channel(c);
        const TKanal::RangeStats* cs = stats.Of(c);
        // A flat channel, or figures of another range, mark nothing.
        const bool current = cs && cs->Valid && cs->Stats.Params.FromIndex == view.ViewFrom &&
                             cs->Stats.Params.ToIndex == view.ViewTo;
        if (!current) continue;
        const auto& marks = cs->Stats.EdgeMarks;
        const int cells = int(marks.size());
        if (cells == 0) continue;
        p.setPen(QPen(ToQColor(k.Color), 1));
        const int spread = c == view.SelectedChannel ? 2 : 0;
        const int y0 = r.Top + c * h, y1 = r.Top + (c + 1) * h - 1;
        for (int cell = 0; cell < cells; ++cell) {
            if (!marks[std::size_t(cell)]) continue;
            const int x = r.Left + RoundPx(double(cell) / cells * width);
            for (int dx = -spread; dx <= spread; ++dx) p.drawLine(x + dx, y0, x + dx, y1);
        }
    }
}

void DrawTitle(QPainter& p, const TRect& r, TRect& plot, const QString& title) {
    const QStringList lines = SplitLines(title);
    const int th = TextHeight(p);
    plot.Bottom -= int(lines.size()) * th;
    Fill(p, TRect{plot.Left, plot.Bottom, plot.Right, r.Bottom}, Qt::white);
    p.setPen(Qt::black);
    for (int i = 0; i < int(lines.size()); ++i)
        TextOut(p, (plot.Left + plot.Right - TextWidth(p, lines[i])) / 2, plot.Bottom + i * th, lines[i]);
}

void DrawValueGrid(QPainter& p, const TRect& plot, double top, double bottom, bool light) {
    const int ph = plot.Bottom - plot.Top;
    // Light: grey lines, and the dotted ones only when they stand 12 pixels apart or more.
    const QColor minor = light ? QColor(200, 200, 200) : QColor(Qt::black);
    const QColor major = light ? QColor(160, 160, 160) : QColor(Qt::black);
    if (!light || ph >= 50 * 12) {
        p.setPen(QPen(minor, 1, Qt::DotLine));
        for (int k = 1; k <= 49; ++k) {
            const int y = plot.Bottom - (k * ph) / 50;
            p.drawLine(plot.Left, y, plot.Right - 1, y);
        }
    }
    p.setPen(QPen(major, 1));
    for (int k = 1; k <= 9; ++k) {
        const int y = plot.Bottom - (k * ph) / 10;
        p.drawLine(plot.Left, y, plot.Right - 1, y);
    }
    // The labels at both ends of the solid lines, each on a white box of its own size.
    p.setPen(Qt::black);
    for (int k = 1; k <= 9; ++k) {
        if (!ValueLabelShown(p, plot, k)) continue;
        const QString text = ValueLabelText(k, top, bottom);
        for (bool right : {false, true}) {
            const TRect box = ValueLabelRect(p, plot, k, top, bottom, right);
            Fill(p, box, Qt::white);
            TextOut(p, box.Left, box.Top, text);
        }
    }
}

QString LegendText(const TKanal& k, bool units) {
    return units ? NameWithUnit(k.DisplayName(), k.UnitText) : k.DisplayName();
}

void DrawLegend(QPainter& p, const TRect& box, const TRecording& rec, const TViewState& view, bool units) {
    const QFont normal = p.font();
    QFont bold = normal;
    bold.setBold(true);
    const int th = TextHeight(p);
    Fill(p, box, Qt::white);
    Frame(p, box, Qt::black);
    p.setBrush(Qt::NoBrush);
    int j = 0;
    for (int i = 0; i < rec.ChannelCount(); ++i) {
        if (!Shown(rec, view, i)) continue;
        const TKanal& k = *rec.Channel(i);
        p.setFont(i == view.SelectedChannel ? bold : normal);
        p.setPen(ToQColor(k.Color));
        TextOut(p, box.Left + 4, box.Top + 4 + j * th, LegendText(k, units));
        ++j;
    }
    p.setFont(normal);
    p.setPen(Qt::black);
}

// Where an audio bar of w goes in the plot (without its play button); None when not visible.
TRect AudioBarRect(const TRecording& rec, const TViewState& view, const TRect& plot, const TWaveFile& w) {
    const TDateTime ts = rec.TimeAxis[std::size_t(view.ViewFrom)];
    const TDateTime te = rec.TimeAxis[std::size_t(view.ViewTo)];
    // A note of no length, or a view of no time, has no place on the time axis.
    const bool visible = w.EndTime >= ts && w.StartTime <= te && w.EndTime > w.StartTime && te > ts;
    if (!visible) return TRect::None();
    const int width = plot.Right - plot.Left;
    const TDateTime t0 = std::max(w.StartTime, ts), t1 = std::min(w.EndTime, te);
    const int x0 = plot.Left + RoundPx((t0 - ts) / (te - ts) * width);
    const int x1 = plot.Left + RoundPx((t1 - ts) / (te - ts) * width);
    return TRect{x0, plot.Top + 50, x1, plot.Top + 70};
}

constexpr int kMarkerRadius = 8;

// Numbered markers of the comments given by opt.commentNumbers: a circled number near the top
// and a thin line down to the time axis. Markers that would touch move down a row. Returns the
// markers' circles in boxes (None for the others).
void DrawCommentMarkers(QPainter& p, const TRect& plot, const std::vector<std::pair<std::size_t, int>>& markers,
                        const std::vector<int>& numbers, std::vector<TRect>& boxes, const std::vector<TRect>& obstacles) {
    const int d = 2 * kMarkerRadius;
    std::vector<TRect> taken = obstacles;
    QFont f = p.font();
    f.setBold(true);
    QFont small = f;
    if (f.pixelSize() > 0) small.setPixelSize(std::max(6, f.pixelSize() * 4 / 5));
    else small.setPointSizeF(f.pointSizeF() * 0.8);
    const QFont before = p.font();
    for (const auto& [i, x] : markers) {
        const QString text = QString::number(numbers[i]);
        p.setFont(f);
        // Two digits and more get a wider pill, so the number is never cut.
        const int w = std::max(d, TextWidth(p, text) + 8);
        const int left = std::clamp(x - w / 2, plot.Left, plot.Right - w);
        TRect box = TRect::None();
        for (int y = plot.Top + 4; y + d + 4 <= plot.Bottom; y += d + 2) {
            const TRect candidate{left, y, left + w, y + d};
            bool free = true;
            for (const TRect& t : taken)
                free = free && (t.IsNone() || candidate.Right + 2 <= t.Left || t.Right + 2 <= candidate.Left ||
                                candidate.Bottom + 2 <= t.Top || t.Bottom + 2 <= candidate.Top);
            if (free) {
                box = candidate;
                break;
            }
        }
        if (box.IsNone()) continue;
        taken.push_back(box);
        boxes[i] = box;
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(QPen(QColor(0, 60, 170), 1, Qt::DashLine));
        p.drawLine(QPointF(x + 0.5, box.Bottom), QPointF(x + 0.5, plot.Bottom));
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(QColor(0, 90, 255));
        p.drawRoundedRect(QRectF(box.Left + 0.5, box.Top + 0.5, w - 1, d - 1), kMarkerRadius - 0.5, kMarkerRadius - 0.5);
        p.setBrush(Qt::NoBrush);
        p.setPen(Qt::white);
        if (TextWidth(p, text) > w - 4) p.setFont(small);
        p.drawText(QRect(box.Left, box.Top, w, d), Qt::AlignCenter, text);
        p.setRenderHint(QPainter::Antialiasing, false);
    }
    p.setFont(before);
}

// Comments strictly inside the view: text boxes with a pointer, numbered markers (opt) or the
// word "AUDIO" for an audio mark. Returns per comment where it was drawn (None when hidden). The
// boxes keep clear of each other, of the legend and of the audio marks and bars.
std::vector<TRect> DrawComments(QPainter& p, const TRect& plot, const TRecording& rec, const TViewState& view,
                                const GraphOptions& opt, std::vector<TRect> obstacles) {
    const int width = plot.Right - plot.Left;
    const int span = view.ViewTo - view.ViewFrom;
    const QFontMetrics fm = p.fontMetrics();
    std::vector<TRect> boxes(std::size_t(rec.Comments.size()), TRect::None());
    std::vector<std::size_t> textComments;
    std::vector<std::pair<int, QString>> requests;
    std::vector<std::pair<std::size_t, int>> markers;
    for (int i = 0; i < rec.Comments.size(); ++i) {
        const TCommentList::Item c = rec.Comments[i];
        const bool inside = c.SampleIndex > view.ViewFrom && c.SampleIndex < view.ViewTo && !c.IsEmpty();
        const QChar kind = inside ? c.Kind() : QChar();
        const int x = plot.Left + RoundPx(double(c.SampleIndex - view.ViewFrom) / span * width);
        if (kind == u'A') {
            // The audio mark and its hit box share one place: 100 pixels below the top, centred
            // on the mark unless that would cut it at an edge.
            const QString text = QStringLiteral("AUDIO");
            const int w = TextWidth(p, text);
            const int left = std::max(plot.Left, std::min(x - w / 2, plot.Right - w));
            const TRect box{left, plot.Top + 100, left + w, plot.Top + 100 + TextHeight(p)};
            boxes[std::size_t(i)] = box;
            p.setPen(Qt::black);
            TextOut(p, box.Left, box.Top, text);
            obstacles.push_back(box);
        } else if (kind == u'C' && std::size_t(i) < opt.commentNumbers.size() && opt.commentNumbers[std::size_t(i)] > 0) {
            markers.emplace_back(std::size_t(i), x);
        } else if (kind == u'C') {
            textComments.push_back(std::size_t(i));
            requests.emplace_back(x, c.Text().mid(1));
        }
    }
    // Placed left to right, so that neighbours in time stack in time order.
    std::stable_sort(markers.begin(), markers.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    DrawCommentMarkers(p, plot, markers, opt.commentNumbers, boxes, obstacles);
    std::vector<std::size_t> order(requests.size());
    for (std::size_t j = 0; j < order.size(); ++j) order[j] = j;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return requests[a].first < requests[b].first; });
    std::vector<std::pair<int, QString>> sorted;
    for (std::size_t j : order) sorted.push_back(requests[j]);
    for (const auto& [i, x] : markers) obstacles.push_back(boxes[i]);
    const std::vector<CommentBoxPlace> places = PlaceCommentBoxes(sorted, plot, obstacles, fm);
    const int th = fm.height();
    for (std::size_t j = 0; j < order.size(); ++j) {
        const CommentBoxPlace& place = places[j];
        boxes[textComments[order[j]]] = place.box;
        if (place.box.IsNone()) continue;
        const TRect& box = place.box;
        Fill(p, box, Qt::white);
        Frame(p, box, Qt::black);
        p.setPen(Qt::black);
        const int centre = (box.Left + box.Right) / 2;
        for (int i = 0; i < int(place.lines.size()); ++i)
            TextOut(p, centre - TextWidth(p, place.lines[i]) / 2, box.Top + 4 + i * th, place.lines[i]);
        const int x = place.pointerX;
        const QPoint pointer[3] = {{x - 4, box.Bottom}, {x, box.Bottom + 4}, {x + 4, box.Bottom}};
        p.drawPolyline(pointer, 3);
    }
    return boxes;
}

// The audio bars in view; returns per audio comment the area a click finds it in.
std::vector<TRect> DrawAudioBars(QPainter& p, const TRect& plot, const TRecording& rec, const TViewState& view,
                                 const GraphOptions& opt) {
    const TDateTime ts = rec.TimeAxis[std::size_t(view.ViewFrom)];
    const TDateTime te = rec.TimeAxis[std::size_t(view.ViewTo)];
    std::vector<TRect> bars(rec.AudioComments.size(), TRect::None());
    for (std::size_t i = 0; i < rec.AudioComments.size(); ++i) {
        const auto& wp = rec.AudioComments[i];
        if (!wp) continue;
        const TWaveFile& w = *wp;
        const TRect q = AudioBarRect(rec, view, plot, w);
        if (q.IsNone()) continue;
        bars[i] = DrawAudioBar(p, q, w, std::max(w.StartTime, ts), std::min(w.EndTime, te), opt, plot);
    }
    return bars;
}

}  // namespace

QColor EvaluationBandColor(int level) {
    static const QColor colors[4] = {QColor(221, 255, 221), QColor(255, 255, 170), QColor(255, 221, 221),
                                     QColor(255, 221, 255)};
    return colors[std::clamp(level, 0, 3)];
}

void DrawEvaluationBands(QPainter& p, char code, const TRect& q, double top, double bottom) {
    if (EvaluationLimit(code, 0) == 0 || !(top > bottom)) {
        Fill(p, q, Qt::white);
        return;
    }
    int lower = q.Bottom;
    for (int level = 0; level <= 3; ++level) {
        int upper = q.Top;
        if (level < 3)
            upper = q.Bottom - RoundPx((EvaluationLimit(code, level) - bottom) / (top - bottom) * (q.Bottom - q.Top));
        if (upper < q.Top) upper = q.Top;
        if (lower > q.Top) Fill(p, TRect{q.Left, upper, q.Right, lower}, EvaluationBandColor(level));
        lower = upper;
    }
}

double GraphTop(const TRecording& rec, const TViewState& view, const TViewStats& stats, double atLeast) {
    if (view.ManualTop > 0) return view.ManualTop;
    double top = std::max(0.1, atLeast);
    for (int i = 0; i < rec.ChannelCount(); ++i) {
        const TKanalstats* s = stats.StatsOf(i);
        if (!Shown(rec, view, i) || !s) continue;
        for (double v : {std::fabs(s->Minimum), std::fabs(s->Maximum)})
            if (v > top) top = v;  // a NaN never raises the top
    }
    for (double step : kTopLadder)
        if (step >= top) return step;
    return top;
}

QString ValueLabelText(int k, double top, double bottom) {
    const double v = k / 10.0 * (top - bottom) + bottom;
    return FormatFixed(v, 5, (top - bottom) / 20 < 1 ? 1 : 0);
}

bool ValueLabelShown(const QPainter& p, const TRect& plot, int k) {
    // Every label when they stand a text line apart, else every second or fifth one.
    const int ph = plot.Bottom - plot.Top;
    const int th = p.fontMetrics().height();
    for (int step : {1, 2, 5})
        if (step * ph >= 10 * th) return k % step == 0;
    return false;
}

TRect ValueLabelRect(const QPainter& p, const TRect& plot, int k, double top, double bottom, bool right) {
    const int ph = plot.Bottom - plot.Top;
    const int th = p.fontMetrics().height();
    const int y = plot.Bottom - (k * ph) / 10 - th / 2;
    const int w = TextWidth(p, ValueLabelText(k, top, bottom));
    const int x = right ? plot.Right - w : plot.Left;
    return TRect{x, y, x + w, y + th};
}

TRect LegendRect(const QPainter& p, const TRect& plot, const TRecording& rec, const TViewState& view, double top,
                 double bottom, bool units) {
    const QFont normal = p.font();
    QFont bold = normal;
    bold.setBold(true);
    const int th = TextHeight(p);
    int n = 0, w = 0;
    for (int i = 0; i < rec.ChannelCount(); ++i) {
        if (!Shown(rec, view, i)) continue;
        ++n;
        const QFontMetrics fm(i == view.SelectedChannel ? bold : normal, p.device());
        // The brackets of a unit leave the box a little room: a printer's glyphs run wider.
        w = std::max(w, fm.horizontalAdvance(LegendText(*rec.Channel(i), units)) + (units ? 4 : 0));
    }
    TRect box{plot.Right - w - 12, plot.Top + 4, plot.Right - 4, plot.Top + 12 + n * th};
    // A legend over the value labels would hide them: then it stands left of the widest one it meets.
    int left = box.Right;
    for (int k = 1; k <= 9; ++k) {
        if (!ValueLabelShown(p, plot, k)) continue;
        const TRect label = ValueLabelRect(p, plot, k, top, bottom, true);
        if (label.Top < box.Bottom && box.Top < label.Bottom) left = std::min(left, label.Left);
    }
    if (left < box.Right) {
        const int shift = box.Right - (left - 4);
        box.Left -= shift;
        box.Right -= shift;
    }
    return box;
}

namespace {

constexpr int kCommentPad = 4;      // text to frame
constexpr int kCommentPointer = 5;  // the pointer below a box, its last row included
constexpr int kCommentSpacing = 2;  // free pixels between a box and its neighbours

// Whether the areas a and b, each with a pointer below, come closer than the spacing.
bool Crowds(const TRect& a, const TRect& b) {
    constexpr int below = kCommentPointer + kCommentSpacing;
    return a.Left < b.Right + kCommentSpacing && b.Left < a.Right + kCommentSpacing && a.Top < b.Bottom + below &&
           b.Top < a.Bottom + below;
}

// The highest free place for a box of w x h whose pointer wants x: None when there is none.
TRect FreePlace(int x, int w, int h, const TRect& plot, const std::vector<TRect>& taken) {
    if (w > plot.Right - plot.Left || h + kCommentPointer > plot.Bottom - plot.Top) return TRect::None();
    // Centred over its x when the plot allows, never cut at its left or right edge.
    const int left = std::clamp(x - w / 2, plot.Left, plot.Right - w);
    const int top = plot.Top + 10 - kCommentPad;
    std::vector<int> rows{top};
    for (const TRect& t : taken)
        if (!t.IsNone()) rows.push_back(t.Bottom + kCommentPointer + kCommentSpacing);
    std::sort(rows.begin(), rows.end());
    for (int y : rows) {
        if (y < top) continue;
        if (y + h + kCommentPointer > plot.Bottom) break;
        const TRect box{left, y, left + w, y + h};
        bool free = true;
        for (const TRect& t : taken) free = free && (t.IsNone() || !Crowds(box, t));
        if (free) return box;
    }
    return TRect::None();
}

}  // namespace

std::vector<CommentBoxPlace> PlaceCommentBoxes(const std::vector<std::pair<int, QString>>& comments, const TRect& plot,
                                               const std::vector<TRect>& obstacles, const QFontMetrics& fm) {
    std::vector<CommentBoxPlace> places;
    std::vector<TRect> taken = obstacles;
    const int th = fm.height();
    const int widest = std::max(0, plot.Right - plot.Left - 2 * kCommentPad);
    for (const auto& [x, text] : comments) {
        CommentBoxPlace place;
        // The whole text first, each line no wider than the plot.
        QStringList lines = SplitLines(text);
        for (QString& line : lines) line = fm.elidedText(line, Qt::ElideRight, widest);
        auto measure = [&](const QStringList& ls) {
            int w = 0;
            for (const QString& line : ls) w = std::max(w, fm.horizontalAdvance(line));
            return w;
        };
        TRect box = FreePlace(x, measure(lines) + 2 * kCommentPad, int(lines.size()) * th + 2 * kCommentPad, plot, taken);
        if (box.IsNone() && !lines.isEmpty()) {
            // Crowded: one line, narrower step by step; the tooltip shows the rest.
            const QString joined = SplitLines(text).join(u' ');
            for (int part : {2, 3, 5, 8}) {
                const int room = std::clamp((plot.Right - plot.Left) / part, std::min(widest, 4 * th), widest);
                const QStringList shortened{fm.elidedText(joined, Qt::ElideRight, room)};
                box = FreePlace(x, measure(shortened) + 2 * kCommentPad, th + 2 * kCommentPad, plot, taken);
                if (!box.IsNone()) {
                    lines = shortened;
                    break;
                }
            }
        }
        if (!box.IsNone()) {
            place.box = box;
            place.lines = lines;
            place.pointerX = std::clamp(x, box.Left + 4, box.Right - 5);
            taken.push_back(box);
        }
        places.push_back(place);
    }
    return places;
}

GraphPaintResult PaintGraph(QPainter& p, const TRect& r, const TRecording& rec, const TViewState& view,
                            const TViewStats& stats, const GraphOptions& opt) {
    GraphPaintResult result;
    result.CommentBoxes.assign(rec.Comments.size(), TRect::None());
    result.AudioBars.assign(rec.AudioComments.size(), TRect::None());
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setClipRect(QRect(r.Left, r.Top, std::max(0, r.Width()), std::max(0, r.Height())), Qt::IntersectClip);

    const bool viewValid = view.ViewFrom < view.ViewTo && view.ViewFrom >= 0 && view.ViewTo <= rec.LastIndex();
    if (!viewValid || rec.Channels.empty()) {
        EmptyField(p, r);
        p.restore();
        return result;
    }

    TRect plot = r;
    const int n = rec.ChannelCount();
    if (opt.showEdges) {
        plot.Top = r.Top + 7 * n;
        DrawEdgeStrip(p, r, plot, rec, view, stats);
    }
    DrawTitle(p, r, plot, rec.Title);

    const TDateTime ts = rec.TimeAxis[std::size_t(view.ViewFrom)];
    const TDateTime te = rec.TimeAxis[std::size_t(view.ViewTo)];
    const double atLeast = opt.overlay ? OverlayExtreme(*opt.overlay, rec, view, ts, te, opt.pyramids) : 0.0;
    const double top = GraphTop(rec, view, stats, atLeast);
    const double bottom = 0;
    result.YTop = top;
    result.YBottom = bottom;

    int background = -1;
    if (!opt.whiteBackground) {
        if (Shown(rec, view, view.SelectedChannel)) {
            background = view.SelectedChannel;
        } else {
            for (int i = 0; i < n && background < 0; ++i)
                if (Shown(rec, view, i)) background = i;
        }
    }
    DrawEvaluationBands(p, background >= 0 ? rec.Channel(background)->UnitCode : ' ', plot, top, bottom);

    DrawTimeAxis(p, plot, TimeAxisLines, ts, te, opt.lightGrid);
    DrawValueGrid(p, plot, top, bottom, opt.lightGrid);
    if (opt.overlay) DrawOverlay(p, plot, top, bottom, rec, view, ts, te, *opt.overlay, opt.pyramids, opt.onScreen);

    const qsizetype span = qsizetype(view.ViewTo) - view.ViewFrom + 1;
    const bool pyramids = opt.pyramids && span >= kPyramidSamplesPerColumn * (plot.Right - plot.Left);
    if (pyramids) {
        std::vector<const TKanal*> shown;
        for (int i = 0; i < n; ++i)
            if (Shown(rec, view, i)) shown.push_back(rec.Channel(i));
        opt.pyramids->Prepare(shown);
    }
    for (int i = 0; i < n; ++i) {
        if (!Shown(rec, view, i)) continue;
        const TKanal& k = *rec.Channel(i);
        std::shared_ptr<const TMinMaxPyramid> pyramid;
        if (pyramids) {
            try {
                pyramid = opt.pyramids->Of(k);
            } catch (const std::bad_alloc&) {
                // No memory for the pyramid: the walk draws the same picture, only slower.
            }
        }
        const int width = (i == view.SelectedChannel || !opt.onScreen) ? 2 : 1;
        p.setPen(QPen(ToQColor(k.Color), width));
        DrawCurve(p, plot, top, bottom, k, view.ViewFrom, view.ViewTo, pyramid.get());
    }
    p.setPen(QPen(Qt::black, 1));

    DrawTimeAxis(p, plot, TimeAxisLabels, ts, te);
    if (opt.overlay) DrawOverlayLabel(p, plot, *opt.overlay);
    const TRect legend = LegendRect(p, plot, rec, view, top, bottom, opt.legendUnits);
    DrawLegend(p, legend, rec, view, opt.legendUnits);
    // The time labels' row along the lower edge stays free too.
    std::vector<TRect> obstacles{legend, TRect{plot.Left, plot.Bottom - TextHeight(p), plot.Right, plot.Bottom}};
    for (const auto& w : rec.AudioComments) {
        if (!w) continue;
        TRect q = AudioBarRect(rec, view, plot, *w);
        if (q.IsNone()) continue;
        // With the play button left of the bar, one pixel around.
        const int d = q.Height() + 2;
        obstacles.push_back(TRect{q.Left - d, q.Top - 1, std::max(q.Right, q.Left + 20), q.Bottom + 1});
        if (const TRect name = AudioNameBeside(p, q, *w, plot, opt); !name.IsNone()) obstacles.push_back(name);
    }
    std::vector<TRect> boxes = DrawComments(p, plot, rec, view, opt, std::move(obstacles));
    std::vector<TRect> bars = DrawAudioBars(p, plot, rec, view, opt);
    // Only the screen is clicked: the copies tell of no hit areas.
    if (opt.onScreen) {
        result.CommentBoxes = std::move(boxes);
        result.AudioBars = std::move(bars);
    }
    p.restore();
    return result;
}

}  // namespace kav
