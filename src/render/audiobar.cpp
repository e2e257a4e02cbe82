// The bar of an audio comment under the top of the plot: loudness envelope, file name, frame
// and the play button.
#include "render/graphpainter.h"

#include "core/model/audiocomment.h"
#include "render/paintutil.h"

#include <QFileInfo>
#include <QPolygon>

#include <algorithm>

namespace kav {

namespace {

// A bar is at least 20 pixels wide, to be found and clicked.
TRect BarOf(TRect q) {
    if (q.Right - q.Left < 20) q.Right = q.Left + 20;
    return q;
}

}  // namespace

TRect AudioNameBeside(const QPainter& p, const TRect& q0, const TWaveFile& w, const TRect& plot, const GraphOptions& opt) {
    using namespace paint;
    const TRect q = BarOf(q0);
    const int width = TextWidth(p, QFileInfo(w.FileName).fileName()) + 3;
    if (opt.onScreen || width <= q.Width()) return TRect::None();
    const int height = std::min(q.Height(), TextHeight(p) + 2);
    // Right of the bar, or left of it where the plot ends.
    const int left = q.Right + 3 + width <= plot.Right ? q.Right + 3 : std::max(plot.Left, q.Left - 3 - width);
    return TRect{left, q.Top, left + width, q.Top + height};
}

TRect DrawAudioBar(QPainter& p, const TRect& q0, const TWaveFile& w, TDateTime t0, TDateTime t1, const GraphOptions& opt,
                   const TRect& plot) {
    using namespace paint;
    const TRect q = BarOf(q0);
    TRect hit = q;

    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    Fill(p, q, opt.buttonFace);

    // Envelope cells of the visible part; a note of no length has no cells to place.
    const int cells = int(w.Envelope.size());
    const double length = w.EndTime - w.StartTime;
    if (cells > 0 && length > 0) {
        const int first = std::max(0, RoundPx((t0 - w.StartTime) / length * (cells - 1)));
        const int last = std::min(cells - 1, RoundPx((t1 - w.StartTime) / length * (cells - 1)));
        const int width = q.Width(), height = q.Height();
        for (int j = first; j <= last; ++j) {
            int left = q.Left, right = q.Right;
            if (last > first) {
                left = q.Left + RoundPx(double(j - first) / (last - first) * width);
                right = std::min(q.Right, q.Left + RoundPx(double(j - first + 1) / (last - first) * width));
            }
            const double e = std::clamp(w.Envelope[std::size_t(j)], 0.0, 1.0);
            Fill(p, TRect{left, q.Bottom - RoundPx(height * e), right, q.Bottom}, opt.windowText);
        }
    }

    // The file name, clipped to the bar (or beside it), white under blue.
    const QString name = QFileInfo(w.FileName).fileName();
    const TRect beside = AudioNameBeside(p, q0, w, plot, opt);
    const TRect at = beside.IsNone() ? q : beside;
    p.save();
    p.setClipRect(QRect(at.Left, at.Top, at.Width(), at.Height()), Qt::IntersectClip);
    p.setBrush(Qt::NoBrush);
    p.setPen(Qt::white);
    TextOut(p, at.Left + 1, at.Top + 1, name);
    p.setPen(Qt::blue);
    TextOut(p, at.Left + 2, at.Top + 2, name);
    p.restore();
    Frame3D(p, q, opt.buttonHighlight, opt.buttonShadow);

    if (opt.onScreen) {
        // The play button left of the bar: a right-pointing triangle with a white and a black
        // edge, in a raised square as high as the bar and its frame.
        const int d = q.Height() + 2;
        const TRect b{q.Left - d, q.Top - 1, q.Left, q.Bottom + 1};
        Fill(p, b, opt.buttonFace);
        const QPoint tri[3] = {{b.Left + d / 4, b.Top + d / 5},
                               {b.Right - d / 4, b.Top + d / 2},
                               {b.Left + d / 4, b.Bottom - d / 5}};
        auto triangle = [&](int dx, int dy, const QColor& c) {
            QPolygon poly;
            for (const QPoint& pt : tri) poly << pt + QPoint(dx, dy);
            p.setPen(c);
            p.setBrush(c);
            p.drawPolygon(poly);
        };
        triangle(-1, -1, Qt::white);
        triangle(1, 1, Qt::black);
        triangle(0, 0, QColor(0, 255, 0));
        Frame3D(p, b, opt.buttonHighlight, opt.buttonShadow);
        hit = TRect{b.Left, b.Top, q.Right, b.Bottom};
    }
    p.restore();
    return hit;
}

}  // namespace kav
