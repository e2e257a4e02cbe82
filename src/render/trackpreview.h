#pragma once
// The track preview of the KML export dialog: the walked track north up, green where the
// recording covers it and red elsewhere.

#include "core/gps/posdaten.h"

#include <QPainter>
#include <QPoint>
#include <QString>

namespace kav {

// Where a position lands in a w x h field: a margin of a tenth on every side; spans below
// 0.001 degrees count as 0.001.
QPoint TrackPreviewPoint(const TPosDaten& pos, double lat, double lon, int w, int h);

// The legend (withData in green at (0, 0), withoutData in red at (0, 20)) and the track: a point
// is green when its time lies in start - d ... end - d (d in days).
void PaintTrackPreview(QPainter& p, int w, int h, const TPosDaten& pos, TDateTime start, TDateTime end, double d,
                       const QString& withData, const QString& withoutData);

}  // namespace kav
