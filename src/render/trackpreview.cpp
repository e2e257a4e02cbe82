/*
 * Maps positions linearly into the field and joins the track points by lines, each coloured by
 * whether its end point's time lies in the recording's shifted range.
 */
#include "render/trackpreview.h"

#include <QFontMetrics>

#include <algorithm>
#include <cmath>

namespace kav {

QPoint TrackPreviewPoint(const TPosDaten& pos, double lat, double lon, int w, int h) {
    // The division is in whole pixels: a width of 205 gives a margin of 20 and a track width of
    // 160.
    const int left = w / 10, top = h / 10, width = 8 * (w / 10), height = 8 * (h / 10);
    const double latSpan = std::max(pos.MaxLat - pos.MinLat, 0.001);
    const double lonSpan = std::max(pos.MaxLon - pos.MinLon, 0.001);
    const double x = left + (lon - pos.MinLon) / lonSpan * width;
    // Pixel rows grow downwards, so the latitude is flipped to put north at the top.
    const double y = top + (1 - (lat - pos.MinLat) / latSpan) * height;
    return {int(std::nearbyint(x)), int(std::nearbyint(y))};
}

void PaintTrackPreview(QPainter& p, int w, int h, const TPosDaten& pos, TDateTime start, TDateTime end, double d,
                       const QString& withData, const QString& withoutData) {
    const QColor green(0, 255, 0), red(255, 0, 0);
    const int ascent = QFontMetrics(p.font()).ascent();
    p.setPen(green);
    p.drawText(0, ascent, withData);
    p.setPen(red);
    p.drawText(0, 20 + ascent, withoutData);
    if (pos.TrackPoints.empty()) return;
    // Starting at the first point makes the first line one of no length, so the loop needs no
    // special case.
    QPoint from = TrackPreviewPoint(pos, pos.TrackPoints.front().Lat, pos.TrackPoints.front().Lon, w, h);
    for (const TPosPoint& q : pos.TrackPoints) {
        const bool covered = q.Time >= start - d && q.Time <= end - d;
        p.setPen(covered ? green : red);
        const QPoint to = TrackPreviewPoint(pos, q.Lat, q.Lon, w, h);
        p.drawLine(from, to);
        from = to;
    }
}

}  // namespace kav
