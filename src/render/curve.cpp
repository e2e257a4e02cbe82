// A channel's curve: one vertical min-max line per pixel column plus the lines joining the
// columns, markers when the samples lie far apart, gaps at event-marked samples.
#include "render/graphpainter.h"

#include "core/model/minmaxpyramid.h"
#include "render/paintutil.h"

#include <QBrush>
#include <QLine>
#include <QPen>

#include <climits>
#include <vector>

namespace kav {
namespace {

using paint::kPyramidSamplesPerColumn;

struct CurveGeometry {
    int from = 0, to = 0, w = 0, h = 0;
    double top = 0, bottom = 0;

    // Column of sample i: round((i - From) / (To - From) * W), at most W.
    int Px(qsizetype i) const {
        const double r = std::nearbyint(double(i - from) / double(to - from) * double(w));
        return r >= w ? w : int(r);
    }
    // Height of a magnitude: round(a / top * H) + 1 (with bottom 0), limited to 0..H.
    int Py(float a) const {
        const double r = std::nearbyint((double(a) - bottom) / (top - bottom) * double(h)) + 1;
        if (!(r > 0)) return 0;
        return r >= h ? h : int(r);
    }
};

// Turns plot coordinates (column, height) into drawing calls. Lines are batched: with one pen
// and no markers in between their order does not change the picture.
class CurveSink {
public:
    CurveSink(QPainter& p, const TRect& q, int shift, const QPen& pen, bool highlight)
        : m_p(p), m_ox(q.Left + shift), m_oy(q.Bottom + shift), m_pen(pen), m_highlight(highlight) {
        m_lines.reserve(1024);
    }
    ~CurveSink() { Flush(); }

    void Line(int x1, int y1, int x2, int y2) {
        m_lines.emplace_back(m_ox + x1, m_oy - y1, m_ox + x2, m_oy - y2);
        if (m_lines.size() >= 4096) Flush();
    }

    // A filled circle of radius 4, with a few white pixels as a highlight on the main pass.
    void Marker(int px, int py) {
        Flush();
        const int x = m_ox + px, y = m_oy - py;
        m_p.setBrush(QBrush(m_pen.color()));
        m_p.drawEllipse(QPoint(x, y), 4, 4);
        m_p.setBrush(Qt::NoBrush);
        if (m_highlight) {
            const QPoint dots[] = {{x - 2, y - 1}, {x - 2, y - 2}, {x - 2, y}, {x - 1, y - 2}, {x, y - 2}};
            for (const QPoint& d : dots) m_p.fillRect(QRect(d, QSize(1, 1)), Qt::white);
        }
    }

    void Flush() {
        if (!m_lines.empty()) m_p.drawLines(m_lines.data(), int(m_lines.size()));
        m_lines.clear();
    }

private:
    QPainter& m_p;
    int m_ox, m_oy;
    QPen m_pen;
    bool m_highlight;
    std::vector<QLine> m_lines;
};

// The pixel-column reduction. State: the last column lastX, the last plotted height lastY (both
// 0 at the start), the height range of the current column (empty at the start) and whether the
// previous sample was event-marked. For each sample (x, y, marked):
//   same column as before: an unmarked sample widens the column's range;
//   a new column: unless the previous sample was marked, draw the previous column's vertical
//     min-max line (when its range holds two heights) and, for an unmarked sample, the line
//     from (lastX, lastY) to (x, y); in dense mode an unmarked sample gets a marker; the new
//     column's range starts at y (empty for a marked sample).
//   Then lastX := x, lastY := y for an unmarked sample, and remember the mark.
// The joining line and the marker are left out when both points lie on the upper edge (y = H),
// so a run above the top leaves no line along the edge. A marked sample is never plotted and no
// line joins across it. The first sample lands in column 0 = lastX and gets no marker. At the
// end the last column's min-max line is drawn like any other.
class CurveWalker {
public:
    CurveWalker(CurveSink& sink, int h, bool dense) : m_sink(sink), m_h(h), m_dense(dense) {}

    void Sample(int x, int y, bool marked) {
        if (x == m_lastX) {
            if (!marked) Widen(y, y);
        } else {
            const bool onEdge = m_lastY == m_h && y == m_h;
            if (!m_prevMarked) {
                if (m_colMin < m_colMax) m_sink.Line(m_lastX, m_colMin, m_lastX, m_colMax);
                if (!marked && !onEdge) m_sink.Line(m_lastX, m_lastY, x, y);
            }
            if (m_dense && !marked && !onEdge) m_sink.Marker(x, y);
            if (marked) {
                m_colMin = INT_MAX;
                m_colMax = INT_MIN;
            } else {
                m_colMin = m_colMax = y;
            }
        }
        m_lastX = x;
        if (!marked) m_lastY = y;
        m_prevMarked = marked;
    }

    // The samples after the first of the current column, given by the extremes of their
    // unmarked heights (none when yMin > yMax), the height of the last unmarked one and the mark
    // of the last one: the same state as walking them one by one, since within a column a
    // sample only widens the range, sets lastY or remembers its mark.
    void RestOfColumn(int yMin, int yMax, int yLastUnmarked, bool lastMarked) {
        if (yMin <= yMax) {
            Widen(yMin, yMax);
            m_lastY = yLastUnmarked;
        }
        m_prevMarked = lastMarked;
    }

    void Finish() {
        if (!m_prevMarked && m_colMin < m_colMax) m_sink.Line(m_lastX, m_colMin, m_lastX, m_colMax);
    }

private:
    void Widen(int lo, int hi) {
        if (lo < m_colMin) m_colMin = lo;
        if (hi > m_colMax) m_colMax = hi;
    }

    CurveSink& m_sink;
    int m_h;
    bool m_dense;
    int m_lastX = 0, m_lastY = 0;
    int m_colMin = INT_MAX, m_colMax = INT_MIN;
    bool m_prevMarked = false;
};

inline bool MarkAt(const TKanal& k, qsizetype i) {
    return i < qsizetype(k.EventMarks().size()) && k.EventMarks()[std::size_t(i)] != 0;
}

void WalkSamples(CurveWalker& walker, const CurveGeometry& g, const TKanal& k, qsizetype first, qsizetype last) {
    const float* v = k.Values().data();
    for (qsizetype i = first; i <= last; ++i) walker.Sample(g.Px(i), g.Py(PlotMagnitude(v[i])), MarkAt(k, i));
}

// The last sample of column x, starting from its first sample `first`: an estimate from the
// column's right boundary, corrected with the exact column function.
qsizetype LastOfColumn(const CurveGeometry& g, int x, qsizetype first) {
    const double span = double(g.to - g.from);
    qsizetype j = g.from + qsizetype(std::floor((x + 0.5) * span / g.w));
    if (j < first) j = first;
    if (j > g.to) j = g.to;
    while (j < g.to && g.Px(j + 1) <= x) ++j;
    while (j > first && g.Px(j) > x) --j;
    return j;
}

void WalkPass(QPainter& p, const TRect& q, const CurveGeometry& g, const TKanal& k, bool dense, int shift, const QPen& pen,
              bool highlight, const TMinMaxPyramid* pyramid) {
    p.setPen(pen);
    CurveSink sink(p, q, shift, pen, highlight);
    CurveWalker walker(sink, g.h, dense);
    if (!pyramid) {
        WalkSamples(walker, g, k, g.from, g.to);
    } else {
        const float* v = k.Values().data();
        qsizetype i = g.from;
        while (i <= g.to) {
            const int x = g.Px(i);
            const qsizetype j = LastOfColumn(g, x, i);
            if (j - i + 1 < kPyramidSamplesPerColumn) {
                WalkSamples(walker, g, k, i, j);
            } else {
                // The column's first sample as the walk takes it, the rest from the pyramid.
                walker.Sample(x, g.Py(PlotMagnitude(v[i])), MarkAt(k, i));
                const TMinMaxPyramid::Extent e = pyramid->Query(k, i + 1, j);
                if (e.Empty()) {
                    walker.RestOfColumn(1, 0, 0, MarkAt(k, j));
                } else {
                    qsizetype lastUnmarked = j;  // marks are rare: a short step back
                    while (MarkAt(k, lastUnmarked)) --lastUnmarked;
                    walker.RestOfColumn(g.Py(e.Min), g.Py(e.Max), g.Py(PlotMagnitude(v[lastUnmarked])), MarkAt(k, j));
                }
            }
            i = j + 1;
        }
    }
    walker.Finish();
}

}  // namespace

void DrawCurve(QPainter& p, const TRect& q, double top, double bottom, const TKanal& k, int from, int to,
               const TMinMaxPyramid* pyramid) {
    CurveGeometry g;
    g.from = from;
    g.to = to;
    g.w = q.Width();
    g.h = q.Height();
    g.top = top;
    g.bottom = bottom;
    if (!(g.from < g.to) || g.from < 0 || g.to >= k.SampleCount() || g.w <= 0 || g.h <= 0) return;
    if (!(top > bottom) || !std::isfinite(top - bottom)) return;

    const qsizetype span = qsizetype(g.to) - g.from;
    const bool dense = g.w / span > 16;
    // A pyramid of other values (the channel changed since) must not be read.
    const bool usePyramid = pyramid && pyramid->SampleCount() == k.SampleCount() && !dense &&
                            span + 1 >= kPyramidSamplesPerColumn * g.w;

    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setBrush(Qt::NoBrush);
    const QPen pen = p.pen();
    if (dense && span <= 10000) {
        // The shadow: the same walk one pixel lower right in the half-bright colour.
        QPen shadow = pen;
        const QColor c = pen.color();
        shadow.setColor(QColor(c.red() / 2, c.green() / 2, c.blue() / 2));
        WalkPass(p, q, g, k, dense, 1, shadow, false, nullptr);
    }
    WalkPass(p, q, g, k, dense, 0, pen, true, usePyramid ? pyramid : nullptr);
    p.restore();
}

}  // namespace kav
