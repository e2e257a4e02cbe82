// The viewer's time graph: bands, value grid and labels, curves, time grid, legend, edge strip,
// title, comments and audio bars.
#include "graphpainter.h"

#include "model/audiocomment.h"
#include "model/minmaxpyramid.h"
#include "model/units.h"
#include "paintutil.h"
#include "rendercolor.h"
#include "text/numtext.h"

#include <QFont>
#include <QPen>

#include <algorithm>
#include <array>
#include <cmath>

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

bool Shown(const TRecording& rec, int i) {
    return i >= 0 && i < kMaxChannels && i < rec.ChannelCount() && rec.ChannelShown[std::size_t(i)];
}

// One row of 7 pixels per channel above the plot, with a line where the channel's statistics
// found an edge. Cell k of n covers the columns of the samples whose edge slot is k, the same
// proportion the curve uses, so a mark sits over its rise.
void DrawEdgeStrip(QPainter& p, const TRect& r, const TRect& plot, const TRecording& rec) {
    const int n = rec.ChannelCount();
    const int h = RoundPx(double(plot.Top - r.Top) / n);
    Fill(p, TRect{r.Left, r.Top, r.Right, plot.Top}, Qt::white);
    const int width = plot.Right - plot.Left;
    for (int c = 0; c < n; ++c) {
        const TKanal& k = *rec.Channel(c);
        // A flat channel, or one whose computation failed, keeps the marks of an earlier range.
        const bool current = k.StatsValid && k.Stats.Params.FromIndex == rec.ViewFrom &&
                             k.Stats.Params.ToIndex == rec.ViewTo;
        const auto& marks = k.Stats.EdgeMarks;
        const int cells = int(marks.size());
        if (!current || cells == 0) continue;
        p.setPen(QPen(ToQColor(k.Color), 1));
        const int spread = c == rec.SelectedChannel ? 2 : 0;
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

void DrawValueGrid(QPainter& p, const TRect& plot, double top, double bottom) {
    const int ph = plot.Bottom - plot.Top;
    p.setPen(QPen(Qt::black, 1, Qt::DotLine));
    for (int k = 1; k <= 49; ++k) {
        const int y = plot.Bottom - (k * ph) / 50;
        p.drawLine(plot.Left, y, plot.Right - 1, y);
    }
    p.setPen(QPen(Qt::black, 1));
    for (int k = 1; k <= 9; ++k) {
        const int y = plot.Bottom - (k * ph) / 10;
        p.drawLine(plot.Left, y, plot.Right - 1, y);
    }
    // The labels at both ends of the solid lines, each on a white box of its own size.
    const int th = p.fontMetrics().height();
    for (int k = 1; k <= 9; ++k) {
        const QString text = ValueLabelText(k, top, bottom);
        const int y = plot.Bottom - (k * ph) / 10 - th / 2;
        const int w = TextWidth(p, text);
        for (int x : {plot.Left, plot.Right - w}) {
            Fill(p, TRect{x, y, x + w, y + th}, Qt::white);
            TextOut(p, x, y, text);
        }
    }
}

void DrawLegend(QPainter& p, const TRect& plot, const TRecording& rec) {
    const QFont normal = p.font();
    QFont bold = normal;
    bold.setBold(true);
    const int th = TextHeight(p);
    const TRect box = LegendRect(p, plot, rec);
    Fill(p, box, Qt::white);
    Frame(p, box, Qt::black);
    p.setBrush(Qt::NoBrush);
    int j = 0;
    for (int i = 0; i < rec.ChannelCount(); ++i) {
        if (!Shown(rec, i)) continue;
        const TKanal& k = *rec.Channel(i);
        p.setFont(i == rec.SelectedChannel ? bold : normal);
        p.setPen(ToQColor(k.Color));
        TextOut(p, box.Left + 4, box.Top + 4 + j * th, k.DisplayName());
        ++j;
    }
    p.setFont(normal);
    p.setPen(Qt::black);
}

// Where an audio bar of w goes in the plot (without its play button); None when not visible.
TRect AudioBarRect(const TRecording& rec, const TRect& plot, const TWaveFile& w) {
    const TDateTime ts = rec.TimeAxis[std::size_t(rec.ViewFrom)];
    const TDateTime te = rec.TimeAxis[std::size_t(rec.ViewTo)];
    // A note of no length, or a view of no time, has no place on the time axis.
    const bool visible = w.EndTime >= ts && w.StartTime <= te && w.EndTime > w.StartTime && te > ts;
    if (!visible) return TRect::None();
    const int width = plot.Right - plot.Left;
    const TDateTime t0 = std::max(w.StartTime, ts), t1 = std::min(w.EndTime, te);
    const int x0 = plot.Left + RoundPx((t0 - ts) / (te - ts) * width);
    const int x1 = plot.Left + RoundPx((t1 - ts) / (te - ts) * width);
    return TRect{x0, plot.Top + 50, x1, plot.Top + 70};
}

// Comments strictly inside the view: text boxes with a pointer, or the word "AUDIO" for an
// audio mark. On screen every comment's Box tells where the mouse finds it (None when hidden).
// The boxes keep clear of each other, of the legend and of the audio marks and bars.
void DrawComments(QPainter& p, const TRect& plot, TRecording& rec, bool onScreen, std::vector<TRect> obstacles) {
    const int width = plot.Right - plot.Left;
    const int span = rec.ViewTo - rec.ViewFrom;
    const QFontMetrics fm = p.fontMetrics();
    std::vector<TRect> boxes(rec.Comments.size(), TRect::None());
    std::vector<std::size_t> textComments;
    std::vector<std::pair<int, QString>> requests;
    for (std::size_t i = 0; i < rec.Comments.size(); ++i) {
        const TDispKommentar& c = rec.Comments[i];
        const bool inside = c.SampleIndex > rec.ViewFrom && c.SampleIndex < rec.ViewTo && !c.Text.isEmpty();
        const QChar kind = inside ? c.Text.at(0) : QChar();
        const int x = plot.Left + RoundPx(double(c.SampleIndex - rec.ViewFrom) / span * width);
        if (kind == u'A') {
            // The audio mark and its hit box share one place: 100 pixels below the top, centred
            // on the mark unless that would cut it at an edge.
            const QString text = QStringLiteral("AUDIO");
            const int w = TextWidth(p, text);
            const int left = std::max(plot.Left, std::min(x - w / 2, plot.Right - w));
            boxes[i] = TRect{left, plot.Top + 100, left + w, plot.Top + 100 + TextHeight(p)};
            p.setPen(Qt::black);
            TextOut(p, boxes[i].Left, boxes[i].Top, text);
            obstacles.push_back(boxes[i]);
        } else if (kind == u'C') {
            textComments.push_back(i);
            requests.emplace_back(x, c.Text.mid(1));
        }
    }
    // Placed left to right, so that neighbours in time stack in time order.
    std::vector<std::size_t> order(requests.size());
    for (std::size_t j = 0; j < order.size(); ++j) order[j] = j;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return requests[a].first < requests[b].first; });
    std::vector<std::pair<int, QString>> sorted;
    for (std::size_t j : order) sorted.push_back(requests[j]);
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
    if (onScreen)
        for (std::size_t i = 0; i < rec.Comments.size(); ++i) rec.Comments[i].Box = boxes[i];
}

void DrawAudioBars(QPainter& p, const TRect& plot, TRecording& rec, const GraphOptions& opt) {
    const TDateTime ts = rec.TimeAxis[std::size_t(rec.ViewFrom)];
    const TDateTime te = rec.TimeAxis[std::size_t(rec.ViewTo)];
    for (auto& wp : rec.AudioComments) {
        if (!wp) continue;
        TWaveFile& w = *wp;
        const TRect q = AudioBarRect(rec, plot, w);
        if (q.IsNone()) {
            if (opt.onScreen) w.ScreenRect = TRect::None();
            continue;
        }
        DrawAudioBar(p, q, w, std::max(w.StartTime, ts), std::min(w.EndTime, te), opt);
    }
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

double GraphTop(const TRecording& rec) {
    if (rec.ManualTop > 0) return rec.ManualTop;
    double top = 0.1;
    for (int i = 0; i < rec.ChannelCount(); ++i) {
        if (!Shown(rec, i)) continue;
        const TKanalstats& s = rec.Channel(i)->Stats;
        for (double v : {std::fabs(s.Minimum), std::fabs(s.Maximum)})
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

TRect LegendRect(const QPainter& p, const TRect& plot, const TRecording& rec) {
    const QFont normal = p.font();
    QFont bold = normal;
    bold.setBold(true);
    const int th = TextHeight(p);
    int n = 0, w = 0;
    for (int i = 0; i < rec.ChannelCount(); ++i) {
        if (!Shown(rec, i)) continue;
        ++n;
        const QFontMetrics fm(i == rec.SelectedChannel ? bold : normal, p.device());
        w = std::max(w, fm.horizontalAdvance(rec.Channel(i)->DisplayName()));
    }
    return TRect{plot.Right - w - 12, plot.Top + 4, plot.Right - 4, plot.Top + 12 + n * th};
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

std::vector<CommentBoxPlace> PlaceCommentBoxes(const std::vector<std::pair<int, QString>>& comments,
                                               const TRect& plot, const std::vector<TRect>& obstacles,
                                               const QFontMetrics& fm) {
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

void PaintGraph(QPainter& p, const TRect& r, TRecording& rec, const GraphOptions& opt) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setClipRect(QRect(r.Left, r.Top, std::max(0, r.Width()), std::max(0, r.Height())), Qt::IntersectClip);

    const bool viewValid = rec.ViewFrom < rec.ViewTo && rec.ViewFrom >= 0 && rec.ViewTo <= rec.LastIndex();
    if (!viewValid || rec.Channels.empty()) {
        EmptyField(p, r);
        if (opt.onScreen) {
            for (auto& c : rec.Comments) c.Box = TRect::None();
            for (auto& w : rec.AudioComments)
                if (w) w->ScreenRect = TRect::None();
        }
        p.restore();
        return;
    }

    TRect plot = r;
    const int n = rec.ChannelCount();
    if (opt.showEdges) {
        plot.Top = r.Top + 7 * n;
        DrawEdgeStrip(p, r, plot, rec);
    }
    DrawTitle(p, r, plot, rec.Title);

    rec.YTop = GraphTop(rec);
    rec.YBottom = 0;

    int background = -1;
    if (!opt.whiteBackground) {
        if (Shown(rec, rec.SelectedChannel)) {
            background = rec.SelectedChannel;
        } else {
            for (int i = 0; i < n && background < 0; ++i)
                if (Shown(rec, i)) background = i;
        }
    }
    DrawEvaluationBands(p, background >= 0 ? rec.Channel(background)->UnitCode : ' ', plot, rec.YTop, rec.YBottom);

    const TDateTime ts = rec.TimeAxis[std::size_t(rec.ViewFrom)];
    const TDateTime te = rec.TimeAxis[std::size_t(rec.ViewTo)];
    DrawTimeAxis(p, plot, TimeAxisLines, ts, te);
    DrawValueGrid(p, plot, rec.YTop, rec.YBottom);

    const qsizetype span = qsizetype(rec.ViewTo) - rec.ViewFrom + 1;
    if (!opt.sampleWalk && span >= kPyramidSamplesPerColumn * (plot.Right - plot.Left)) {
        std::vector<const TKanal*> shown;
        for (int i = 0; i < n; ++i)
            if (Shown(rec, i)) shown.push_back(rec.Channel(i));
        PrepareMinMaxPyramids(shown);
    }
    for (int i = 0; i < n; ++i) {
        if (!Shown(rec, i)) continue;
        TKanal& k = *rec.Channel(i);
        const int width = (i == rec.SelectedChannel || !opt.onScreen) ? 2 : 1;
        k.StatParams.FromIndex = rec.ViewFrom;
        k.StatParams.ToIndex = rec.ViewTo;
        p.setPen(QPen(ToQColor(k.Color), width));
        DrawCurve(p, plot, rec.YTop, rec.YBottom, k, opt.sampleWalk ? CurveMethod::SampleWalk : CurveMethod::Pyramid);
    }
    p.setPen(QPen(Qt::black, 1));

    DrawTimeAxis(p, plot, TimeAxisLabels, ts, te);
    DrawLegend(p, plot, rec);
    // The time labels' row along the lower edge stays free too.
    std::vector<TRect> obstacles{LegendRect(p, plot, rec),
                                 TRect{plot.Left, plot.Bottom - TextHeight(p), plot.Right, plot.Bottom}};
    for (const auto& w : rec.AudioComments) {
        if (!w) continue;
        TRect q = AudioBarRect(rec, plot, *w);
        if (q.IsNone()) continue;
        // With the play button left of the bar, one pixel around.
        const int d = q.Height() + 2;
        obstacles.push_back(TRect{q.Left - d, q.Top - 1, std::max(q.Right, q.Left + 20), q.Bottom + 1});
    }
    DrawComments(p, plot, rec, opt.onScreen, std::move(obstacles));
    DrawAudioBars(p, plot, rec, opt);
    p.restore();
}

}  // namespace kav
