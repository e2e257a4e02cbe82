// The viewer's time graph: bands, value grid and labels, curves, time grid, legend, edge strip,
// title, comments and audio bars.
#include "graphpainter.h"

#include "io/wavefile.h"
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
    int n = 0, w = 0;
    for (int i = 0; i < rec.ChannelCount(); ++i) {
        if (!Shown(rec, i)) continue;
        ++n;
        const QFontMetrics fm(i == rec.SelectedChannel ? bold : normal, p.device());
        w = std::max(w, fm.horizontalAdvance(rec.Channel(i)->DisplayName()));
    }
    const TRect box{plot.Right - w - 12, plot.Top + 4, plot.Right - 4, plot.Top + 12 + n * th};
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

// Comments strictly inside the view: text boxes with a pointer, or the word "AUDIO" for an
// audio mark. On screen every comment's Box tells where the mouse finds it (None when hidden).
void DrawComments(QPainter& p, const TRect& plot, TRecording& rec, bool onScreen) {
    const int width = plot.Right - plot.Left;
    const int span = rec.ViewTo - rec.ViewFrom;
    for (TDispKommentar& c : rec.Comments) {
        TRect box = TRect::None();
        const bool inside = c.SampleIndex > rec.ViewFrom && c.SampleIndex < rec.ViewTo && !c.Text.isEmpty();
        const QChar kind = inside ? c.Text.at(0) : QChar();
        if (kind == u'C' || kind == u'A') {
            const int x = plot.Left + RoundPx(double(c.SampleIndex - rec.ViewFrom) / span * width);
            if (kind == u'C') {
                const QStringList lines = SplitLines(c.Text.mid(1));
                const int y0 = plot.Top + 10;
                const int th = TextHeight(p);
                box = TRect{x, y0, x, y0};
                for (const QString& line : lines) {
                    const int half = TextWidth(p, line) / 2;
                    box.Left = std::min(box.Left, x - half);
                    box.Right = std::max(box.Right, x + half);
                    box.Bottom += th;
                }
                box = TRect{box.Left - 4, box.Top - 4, box.Right + 4, box.Bottom + 4};
                Fill(p, box, Qt::white);
                Frame(p, box, Qt::black);
                p.setPen(Qt::black);
                for (int i = 0; i < int(lines.size()); ++i)
                    TextOut(p, x - TextWidth(p, lines[i]) / 2, y0 + i * th, lines[i]);
                const QPoint pointer[3] = {{x - 4, box.Bottom}, {x, box.Bottom + 4}, {x + 4, box.Bottom}};
                p.drawPolyline(pointer, 3);
            } else {
                // The audio mark and its hit box share one place: 100 pixels below the top.
                const QString text = QStringLiteral("AUDIO");
                const int w = TextWidth(p, text);
                box = TRect{x - w / 2, plot.Top + 100, x - w / 2 + w, plot.Top + 100 + TextHeight(p)};
                p.setPen(Qt::black);
                TextOut(p, box.Left, box.Top, text);
            }
        }
        if (onScreen) c.Box = box;
    }
}

void DrawAudioBars(QPainter& p, const TRect& plot, TRecording& rec, const GraphOptions& opt) {
    const TDateTime ts = rec.TimeAxis[std::size_t(rec.ViewFrom)];
    const TDateTime te = rec.TimeAxis[std::size_t(rec.ViewTo)];
    const int width = plot.Right - plot.Left;
    for (auto& wp : rec.AudioComments) {
        if (!wp) continue;
        TWaveFile& w = *wp;
        // A note of no length, or a view of no time, has no place on the time axis.
        const bool visible = w.EndTime >= ts && w.StartTime <= te && w.EndTime > w.StartTime && te > ts;
        if (!visible) {
            if (opt.onScreen) w.ScreenRect = TRect::None();
            continue;
        }
        const TDateTime t0 = std::max(w.StartTime, ts), t1 = std::min(w.EndTime, te);
        const int x0 = plot.Left + RoundPx((t0 - ts) / (te - ts) * width);
        const int x1 = plot.Left + RoundPx((t1 - ts) / (te - ts) * width);
        DrawAudioBar(p, TRect{x0, plot.Top + 50, x1, plot.Top + 70}, w, t0, t1, opt);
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
    DrawComments(p, plot, rec, opt.onScreen);
    DrawAudioBars(p, plot, rec, opt);
    p.restore();
}

}  // namespace kav
