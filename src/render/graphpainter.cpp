#include "graphpainter.h"

namespace kav {

namespace {
void Cross(QPainter& p, const TRect& r) {
    p.fillRect(r.Left, r.Top, r.Width(), r.Height(), Qt::white);
    p.setPen(Qt::black);
    p.drawLine(r.Left, r.Top, r.Right, r.Bottom);
    p.drawLine(r.Right, r.Top, r.Left, r.Bottom);
}
}  // namespace

// Placeholder drawing until the graph renderer lands: the empty field with its cross.
void PaintGraph(QPainter& p, const TRect& r, TRecording&, const GraphOptions&) { Cross(p, r); }
void DrawStatsBox(QPainter& p, const TRect& r, TRecording&, int) { Cross(p, r); }
void PaintStatusBox(QPainter& p, const TRect& r, const TRecording&, const QColor& buttonFace) {
    p.fillRect(r.Left, r.Top, r.Width(), r.Height(), buttonFace);
}

}  // namespace kav
