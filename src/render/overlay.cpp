#include "render/overlay.h"

#include "core/model/minmaxpyramid.h"
#include "render/graphpainter.h"
#include "render/paintutil.h"
#include "render/rendercolor.h"

#include <QPen>
#include <QPolygon>

#include <algorithm>
#include <cmath>
#include <limits>

namespace kav {
namespace {

bool Shown(const TRecording& rec, const TViewState& view, int i) { return i < rec.ChannelCount() && view.Shown(i); }

std::shared_ptr<const TMinMaxPyramid> PyramidOf(TMinMaxPyramidCache* pyramids, const TKanal& k) {
    if (!pyramids) return nullptr;
    try {
        return pyramids->Of(k);
    } catch (const std::bad_alloc&) {
        return nullptr;  // the walk draws the same picture
    }
}

}  // namespace

QColor OverlayColor(const QColor& c) { return QColor((c.red() + 255) / 2, (c.green() + 255) / 2, (c.blue() + 255) / 2); }

std::pair<int, int> OverlayRange(const GraphOverlay& o, TDateTime t0, TDateTime t1) {
    if (!o.Other || o.Other->TimeAxis.empty()) return {-1, -1};
    const DoubleVec& t = o.Other->TimeAxis;
    const double a = t0 - o.OffsetDays, b = t1 - o.OffsetDays;
    int first = -1, last = -1;
    if (o.Other->TimeAxisAscending) {
        first = int(std::lower_bound(t.begin(), t.end(), a) - t.begin());
        last = int(std::upper_bound(t.begin(), t.end(), b) - t.begin()) - 1;
    } else {
        for (int i = 0; i < int(t.size()); ++i) {
            if (t[std::size_t(i)] < a || t[std::size_t(i)] > b) continue;
            if (first < 0) first = i;
            last = i;
        }
    }
    if (first < 0 || last < first || first >= int(t.size())) return {-1, -1};
    return {first, last};
}

double OverlayExtreme(const GraphOverlay& o, const TRecording& rec, const TViewState& view, TDateTime t0, TDateTime t1, TMinMaxPyramidCache* pyramids) {
    const auto [first, last] = OverlayRange(o, t0, t1);
    if (first < 0) return 0;
    double top = 0;
    for (const auto& [mine, theirs] : o.Pairs) {
        const TKanal* k = o.Other->Channel(theirs);
        if (!Shown(rec, view, mine) || !k || last >= k->SampleCount()) continue;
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
                 TDateTime t0, TDateTime t1,
                 const GraphOverlay& o, TMinMaxPyramidCache* pyramids, bool onScreen) {
    const auto [first, last] = OverlayRange(o, t0, t1);
    if (first < 0 || !(t1 > t0) || !(top > bottom) || q.Width() <= 0 || q.Height() <= 0) return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    const DoubleVec& t = o.Other->TimeAxis;
    const int w = q.Width(), h = q.Height();
    // Column of a sample by its shifted time; height of a magnitude as the curves plot it.
    const auto column = [&](int i) {
        return std::clamp(paint::RoundPx((t[std::size_t(i)] + o.OffsetDays - t0) / (t1 - t0) * w), 0, w);
    };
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
        QPen pen(OverlayColor(ToQColor(rec.Channel(mine)->Color)), onScreen && mine != view.SelectedChannel ? 1 : 2);
        pen.setDashPattern({3, 3});  // gaps as long as the dashes: clearly not a solid curve
        p.setPen(pen);
        const auto flushLower = [&]() {
            if (lower.size() > 1) p.drawPolyline(lower);
            lower.clear();
        };
        const auto flush = [&]() {
            if (upper.size() > 1) p.drawPolyline(upper);
            else if (upper.size() == 1) p.drawPoint(upper[0]);
            upper.clear();
            flushLower();
        };
        int i = first;
        while (i <= last) {
            const int x = column(i);
            int j = i;
            while (j + 1 <= last && column(j + 1) == x) ++j;
            TMinMaxPyramid::Extent e;
            if (usePyramid && j - i >= 64) {
                e = pyramid->Query(*k, i, j);
            } else {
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
            if (e.Empty()) {
                flush();
            } else {
                const int hi = height(e.Max), lo = height(e.Min);
                upper << QPoint(q.Left + x, q.Bottom - hi);
                if (hi - lo > 6) lower << QPoint(q.Left + x, q.Bottom - lo);
                else flushLower();
            }
            i = j + 1;
        }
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

}  // namespace kav
