/*
 * Places a second recording's curves on the first one's graph and tabulates the two recordings'
 * figures side by side. OverlayRange turns the graph's time span into an index range of the other
 * recording, and both OverlayExtreme and DrawOverlay work on that range with the same rules for
 * skipping channels, so the extreme is measured on the curves that get drawn. Both take minima and
 * maxima from the pyramid cache where they can and walk the samples otherwise. The label and the
 * statistics box need no samples. Each drawing function that changes the painter restores it
 * before returning.
 */
#include "render/overlay.h"

#include "core/model/minmaxpyramid.h"
#include "render/graphpainter.h"
#include "render/paintutil.h"
#include "render/rendercolor.h"
#include "core/model/units.h"
#include "core/ops/comparison.h"
#include "core/text/messages.h"
#include "core/text/texts.h"

#include <QFontMetrics>
#include <QPen>
#include <QPolygon>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace kav {
namespace {

bool Shown(const TRecording& rec, const TViewState& view, int i) { return i < rec.ChannelCount() && view.Shown(i); }

// A null result, for want of a cache or of memory, is no error: callers then walk the samples.
std::shared_ptr<const TMinMaxPyramid> PyramidOf(TMinMaxPyramidCache* pyramids, const TKanal& k) {
    if (!pyramids) return nullptr;
    try {
        return pyramids->Of(k);
    } catch (const std::bad_alloc&) {
        return nullptr;  // the walk draws the same picture
    }
}

}  // namespace

// The integer mean with 255 per component, so 0 becomes 127 and 255 stays 255. The result is
// opaque whatever the alpha of c.
QColor OverlayColor(const QColor& c) { return QColor((c.red() + 255) / 2, (c.green() + 255) / 2, (c.blue() + 255) / 2); }

std::pair<int, int> OverlayRange(const GraphOverlay& o, TDateTime t0, TDateTime t1) {
    if (!o.Other || o.Other->TimeAxis.empty()) return {-1, -1};
    const DoubleVec& t = o.Other->TimeAxis;
    // The span is moved into the other recording's clock instead of shifting all its time stamps:
    // with an offset of 2 days, a view of days 10 to 11 searches days 8 to 9. Both ends are
    // inclusive.
    const double a = t0 - o.OffsetDays, b = t1 - o.OffsetDays;
    int first = -1, last = -1;
    if (o.Other->TimeAxisAscending) {
        first = int(std::lower_bound(t.begin(), t.end(), a) - t.begin());
        last = int(std::upper_bound(t.begin(), t.end(), b) - t.begin()) - 1;
    } else {
        // Without an ascending axis a binary search is not valid, so all stamps are scanned. The
        // result runs from the first match to the last and may enclose samples outside the span.
        for (int i = 0; i < int(t.size()); ++i) {
            if (t[std::size_t(i)] < a || t[std::size_t(i)] > b) continue;
            if (first < 0) first = i;
            last = i;
        }
    }
    // In the ascending case a span between two samples gives last < first: for times 1, 2, 5 and
    // the span 3 to 4, first is 2 and last is 1. A span past the end gives first equal to the
    // size.
    if (first < 0 || last < first || first >= int(t.size())) return {-1, -1};
    return {first, last};
}

double OverlayExtreme(const GraphOverlay& o, const TRecording& rec, const TViewState& view, TDateTime t0, TDateTime t1,
                      TMinMaxPyramidCache* pyramids) {
    const auto [first, last] = OverlayRange(o, t0, t1);
    if (first < 0) return 0;
    double top = 0;
    for (const auto& [mine, theirs] : o.Pairs) {
        const TKanal* k = o.Other->Channel(theirs);
        // A channel with fewer samples than the range needs is skipped whole, which keeps the
        // indexing below within its arrays. DrawOverlay does the same.
        if (!Shown(rec, view, mine) || !k || last >= k->SampleCount()) continue;
        // A pyramid that counts a different number of samples than the channel does not describe
        // it and is passed over for the walk.
        if (const auto pyramid = PyramidOf(pyramids, *k); pyramid && pyramid->SampleCount() == k->SampleCount()) {
            const TMinMaxPyramid::Extent e = pyramid->Query(*k, first, last);
            if (!e.Empty()) top = std::max(top, double(e.Max));
            continue;
        }
        const float* v = k->Values().data();
        const std::uint8_t* m = k->EventMarks().data();
        for (int i = first; i <= last; ++i)
            if (!m[i]) top = std::max(top, double(PlotMagnitude(v[i])));
    }
    return top;
}

void DrawOverlay(QPainter& p, const TRect& q, double top, double bottom, const TRecording& rec, const TViewState& view,
                 TDateTime t0, TDateTime t1, const GraphOverlay& o, TMinMaxPyramidCache* pyramids, bool onScreen) {
    const auto [first, last] = OverlayRange(o, t0, t1);
    // Both spans are divisors below, so neither may be zero. The negated comparisons also turn
    // away NaN, which a plain t1 <= t0 would let through.
    if (first < 0 || !(t1 > t0) || !(top > bottom) || q.Width() <= 0 || q.Height() <= 0) return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    const DoubleVec& t = o.Other->TimeAxis;
    const int w = q.Width(), h = q.Height();
    // Column of a sample by its shifted time; height of a magnitude as the curves plot it.
    const auto column = [&](int i) {
        // With t0 = 10, t1 = 11 and w = 400, a shifted time of 10.5 falls in column 200. The clamp
        // keeps samples of an unordered axis that lie outside the span at the plot's edges.
        return std::clamp(paint::RoundPx((t[std::size_t(i)] + o.OffsetDays - t0) / (t1 - t0) * w), 0, w);
    };
    // Pixels above q.Bottom, from 0 to h. With bottom 0, top 100 and h = 200, a magnitude of 50
    // gives 100 + 1 = 101. The test is written as !(r > 0) so that NaN ends up at 0 and never
    // reaches the conversion to int.
    const auto height = [&](float a) {
        const double r = std::nearbyint((double(a) - bottom) / (top - bottom) * h) + 1;
        return !(r > 0) ? 0 : (r >= h ? h : int(r));
    };
    for (const auto& [mine, theirs] : o.Pairs) {
        const TKanal* k = o.Other->Channel(theirs);
        if (!Shown(rec, view, mine) || !k || last >= k->SampleCount()) continue;
        const auto pyramid = PyramidOf(pyramids, *k);
        const bool usePyramid = pyramid && pyramid->SampleCount() == k->SampleCount();
        const float* v = k->Values().data();
        const std::uint8_t* marks = k->EventMarks().data();
        // Per pixel column the extremes of its samples: the upper envelope as one dashed line,
        // which stays dashed however many samples a column holds, and the lower one where it
        // lies well below it (a noisy signal). A marked sample breaks them, as it breaks a curve.
        QPolygon upper, lower;
        // The colour comes from the graph's own channel, not from its partner. On screen only the
        // selected channel gets the 2-pixel pen; off screen every channel does.
        QPen pen(OverlayColor(ToQColor(rec.Channel(mine)->Color)), onScreen && mine != view.SelectedChannel ? 1 : 2);
        pen.setDashPattern({3, 3});  // gaps as long as the dashes: clearly not a solid curve
        p.setPen(pen);
        const auto flushLower = [&]() {
            // A lone lower point is dropped, since the upper line already marks that column.
            if (lower.size() > 1) p.drawPolyline(lower);
            lower.clear();
        };
        const auto flush = [&]() {
            // A polyline needs two points, so a single column between breaks is drawn as a dot.
            if (upper.size() > 1) p.drawPolyline(upper);
            else if (upper.size() == 1) p.drawPoint(upper[0]);
            upper.clear();
            flushLower();
        };
        int i = first;
        while (i <= last) {
            const int x = column(i);
            // i to j becomes the run of consecutive samples that share column x.
            int j = i;
            while (j + 1 <= last && column(j + 1) == x) ++j;
            TMinMaxPyramid::Extent e;
            // From 65 samples on the pyramid answers for the run; shorter runs are walked.
            if (usePyramid && j - i >= 64) {
                e = pyramid->Query(*k, i, j);
            } else {
                // Reversed infinities let the first unmarked sample set both extremes. If all
                // samples of the run are marked, they stay reversed.
                e.Min = std::numeric_limits<float>::infinity();
                e.Max = -e.Min;
                for (int s = i; s <= j; ++s) {
                    if (marks[s]) {
                        e.Marked = true;
                        continue;
                    }
                    const float a = PlotMagnitude(v[s]);
                    e.Min = std::min(e.Min, a);
                    e.Max = std::max(e.Max, a);
                }
            }
            // A column with nothing to plot ends both lines; the next one with a value starts new
            // ones.
            if (e.Empty()) {
                flush();
            } else {
                const int hi = height(e.Max), lo = height(e.Min);
                upper << QPoint(q.Left + x, q.Bottom - hi);
                // Heights 50 and 43 are 7 apart and add a lower point; 50 and 44 end the lower
                // line, so it never bridges a stretch where the envelopes run close together.
                if (hi - lo > 6) lower << QPoint(q.Left + x, q.Bottom - lo);
                else flushLower();
            }
            i = j + 1;
        }
        // The polygons belong to one channel, so what is pending must be drawn before the next
        // pair.
        flush();
    }
    p.restore();
}

void DrawOverlayLabel(QPainter& p, const TRect& q, const GraphOverlay& o) {
    p.save();
    if (!o.Label.isEmpty()) {
        // A dashed stroke and the label on a white chip, low on the left where the curves seldom are.
        const int th = paint::TextHeight(p);
        const int w = paint::TextWidth(p, o.Label);
        // With a text height of 16 and q.Bottom = 300 the text starts at 264 and the chip covers
        // 262 to 281, which leaves about a line free beneath it.
        const int y = q.Bottom - 2 * th - 4;
        paint::Fill(p, TRect{q.Left + 4, y - 2, q.Left + 4 + 36 + w + 8, y + th + 2}, Qt::white);
        QPen pen(QColor(110, 110, 110), 2);
        pen.setDashPattern({3, 3});
        p.setPen(pen);
        p.drawLine(q.Left + 8, y + th / 2, q.Left + 36, y + th / 2);
        p.setPen(Qt::black);
        paint::TextOut(p, q.Left + 40, y, o.Label);
    }
    p.restore();
}

void DrawComparedStatsBox(QPainter& p, const TRect& r, const TKanal& k, const TKanalstats& mine, bool mineValid,
                          const TKanalstats& other, bool otherValid, bool otherIsBefore) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    paint::Fill(p, r, Qt::white);
    const int left = r.Left + 30, right = r.Right - 4;
    paint::Fill(p, TRect{r.Left, r.Top, left - 4, r.Bottom - 4}, ToQColor(k.Color));
    // From here on only before and after count, so the columns keep their order whichever
    // recording is the earlier one.
    const TKanalstats& before = otherIsBefore ? other : mine;
    const TKanalstats& after = otherIsBefore ? mine : other;
    const bool beforeValid = otherIsBefore ? otherValid : mineValid;
    const bool afterValid = otherIsBefore ? mineValid : otherValid;
    const auto value = [](bool valid, double v) { return valid ? FormatValue(v) : QStringLiteral("–"); };
    struct Row {
        QString label;
        double b, a;
    };
    // Short labels leave the room to three columns of figures in a narrow tree.
    const Row rows[] = {{QStringLiteral("Min"), before.Minimum, after.Minimum},
                        {QStringLiteral("Max"), before.Maximum, after.Maximum},
                        {QStringLiteral("⌀"), before.Mean, after.Mean},
                        {QStringLiteral("P95"), before.Percentile95, after.Percentile95}};
    // A heading row, four rows of figures and the class row, which must stay last: measuring and
    // drawing treat the last row differently.
    std::vector<std::array<QString, 4>> cells;
    cells.push_back({k.UnitText, Tr(TextId::CompareBefore), Tr(TextId::CompareAfter), Tr(TextId::CompareReduction)});
    const QLocale loc;
    for (const Row& row : rows)
        cells.push_back({row.label + u':', value(beforeValid, row.b), value(afterValid, row.a),
                         beforeValid && afterValid ? ReductionText(ReductionPercent(row.b, row.a), loc) : QString()});
    const auto cls = [&](bool valid, double v) {
        // An invalid side and a negative level both show as a dash.
        const int c = valid ? EvaluationLevel(k.UnitCode, v) : -1;
        return c < 0 ? QStringLiteral("–") : QString::number(c);
    };
    cells.push_back({Tr(TextId::CompareClassShort) + u':', QString(), QString(),
                     cls(beforeValid, before.Percentile95) + QStringLiteral(" → ") + cls(afterValid, after.Percentile95)});

    // The widest text of each column decides; the font shrinks (to three quarters) before texts
    // are shortened.
    QFont font = p.font();
    // A font sized in pixels reports no positive point size; base is then 0 and the font keeps its
    // size.
    const double base = font.pointSizeF() > 0 ? font.pointSizeF() : 0;
    int widths[4] = {0, 0, 0, 0};
    for (int step = 0; step <= 5; ++step) {
        if (base > 0) font.setPointSizeF(base * (1.0 - 0.05 * step));
        const QFontMetrics fm(font, p.device());
        for (int& w : widths) w = 0;
        // The class row is left out, because its long text runs across the columns and would widen
        // the last one.
        for (std::size_t i = 0; i + 1 < cells.size(); ++i)
            for (int c = 0; c < 4; ++c) widths[c] = std::max(widths[c], fm.horizontalAdvance(cells[i][std::size_t(c)]));
        // 18 allows 6 pixels for each of the three gaps. A 10-point font goes down in half points
        // to 7.5, and the loop ends there even if the texts still do not fit.
        if (widths[0] + widths[1] + widths[2] + widths[3] + 18 <= right - left) break;
    }
    p.setFont(font);
    const QFontMetrics fm(font, p.device());
    const int lh = fm.height();
    // For 200 pixels and widths 40, 40, 40 and 50, 30 are spare and each gap is 10, so the value
    // columns end at 90, 140 and 200 from the left.
    const int spare = std::max(0, (right - left) - (widths[0] + widths[1] + widths[2] + widths[3]));
    const int gap = spare / 3;
    int x[4];
    x[0] = left;
    x[1] = left + widths[0] + gap + widths[1];  // right edges of the value columns
    x[2] = x[1] + gap + widths[2];
    x[3] = right;
    p.setPen(Qt::black);
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const int y = r.Top + int(i) * lh;
        // A row that would not fit whole is left out, along with those after it.
        if (y + lh > r.Bottom) break;
        const auto& c = cells[i];
        const bool last = i + 1 == cells.size();
        p.drawText(
            QRect(x[0], y, last ? right - x[0] : widths[0] + gap, lh), Qt::AlignLeft | Qt::AlignVCenter,
            fm.elidedText(c[0], Qt::ElideRight, last ? right - x[0] - fm.horizontalAdvance(c[3]) - 6 : widths[0] + gap));
        for (int col = 1; col < 4; ++col) {
            if (c[std::size_t(col)].isEmpty()) continue;
            const int w = fm.horizontalAdvance(c[std::size_t(col)]);
            p.drawText(QRect(x[col] - w, y, w + 1, lh), Qt::AlignRight | Qt::AlignVCenter, c[std::size_t(col)]);
        }
    }
    // The dashed stroke says which column the lighter curves are.
    const int y = r.Top + int(cells.size()) * lh + lh / 2;
    // The stroke takes the line below the last row and is omitted when the box has no room for it.
    if (y + lh / 2 < r.Bottom) {
        QPen pen(OverlayColor(ToQColor(k.Color)), 2);
        pen.setDashPattern({3, 3});
        p.setPen(pen);
        // Column 1 holds the before figures and column 2 the after figures; the stroke goes under
        // the other recording's, as wide as that column's widest text.
        const int col = otherIsBefore ? 1 : 2;
        const int w = widths[col];
        p.drawLine(x[col] - w, y, x[col], y);
    }
    p.restore();
}

}  // namespace kav
