// The GPX reader and its date-time texts: any bytes as a track file, refused or read whole. The
// first byte may also wrap the rest into a time text or into the attributes of a start tag, so
// that those paths are reached without the fuzzer having to find the surrounding markup.
#include "core/gps/kmlexport.h"
#include "core/gps/posdaten.h"
#include "core/base/kavtypes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

QByteArray Wrapped(const uint8_t* data, size_t size) {
    if (size == 0) return {};
    const QByteArray rest(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    switch (data[0]) {
    case 0xF0:  // the text of a track point's time
        return "<gpx><trk><trkseg><trkpt lat=\"1\" lon=\"1\"><time>" + rest +
               "</time></trkpt><trkpt lat=\"2\" lon=\"2\"><time>2012-10-17T09:40:14Z</time></trkpt></trkseg></trk></gpx>";
    case 0xF1:  // the attributes of a waypoint
        return "<gpx><wpt lat=\"1\" lon=\"1\" " + rest + "><time>2012-10-17T09:40:14Z</time></wpt></gpx>";
    case 0xF2:  // the body of a route
        return "<gpx><rte>" + rest + "</rte></gpx>";
    default: return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes = Wrapped(data, size);
    kav::TPosDaten pos(QStringLiteral("fuzz.txt"));
    try {
        pos.LoadGPX(bytes, QStringLiteral("fuzz.gpx"));
    } catch (const kav::KavError&) {
        // A refused file changes nothing.
        if (!pos.TrackPoints.empty() || !pos.Waypoints.empty() || !pos.Notes.isEmpty()) __builtin_trap();
    }
    for (const auto& p : pos.TrackPoints)
        if (!(std::fabs(p.Lat) <= 90 && std::fabs(p.Lon) <= 180) || !p.HasTime) __builtin_trap();
    if (!pos.TrackPoints.empty()) {
        const int n = int(pos.TrackPoints.size());
        (void)pos.FindTrackIndex(0, n, pos.TrackPoints.front().Time);
        // Positions within the time of a track in time order lie on the track: within its
        // latitudes; beyond its ends (the line through the outer points goes on for a step) and
        // on a track out of order (its first point need not be its earliest) on the map.
        const double from = pos.TrackPoints.front().Time - 1, to = pos.TrackPoints.back().Time + 1;
        const bool ordered = std::is_sorted(pos.TrackPoints.begin(), pos.TrackPoints.end(),
                                            [](const kav::TPosPoint& a, const kav::TPosPoint& b) { return a.Time < b.Time; });
        for (int k = 0; k <= 16; ++k) {
            const double t = from + (to - from) * k / 16;
            double lat = 0, lon = 0;
            (void)pos.PositionAtTime(t, lat, lon);
            const bool inside = ordered && t >= pos.TrackPoints.front().Time && t <= pos.TrackPoints.back().Time;
            if (inside && !(lat >= pos.MinLat - 1e-9 && lat <= pos.MaxLat + 1e-9)) __builtin_trap();
            if (!(std::fabs(lat) <= 90 && std::fabs(lon) <= 180)) __builtin_trap();
        }
        (void)kav::TrackOverlapWarning(pos, from, to, 0);
    }
    try {
        (void)kav::XMLDateToDateTime(QString::fromUtf8(bytes.left(64)));
    } catch (const kav::KavError&) {
    }
    return 0;
}
