// The GPX reader and its date-time texts: any bytes as a track file, refused or read whole.
#include "gps/posdaten.h"
#include "model/kavtypes.h"

#include <cmath>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    kav::TPosDaten pos(QStringLiteral("fuzz.txt"));
    try {
        pos.LoadGPX(bytes, QStringLiteral("fuzz.gpx"));
    } catch (const kav::KavError&) {
        // A refused file changes nothing.
        if (!pos.TrackPoints.empty() || !pos.Waypoints.empty()) __builtin_trap();
    }
    for (const auto& p : pos.TrackPoints)
        if (!(std::fabs(p.Lat) <= 90 && std::fabs(p.Lon) <= 180)) __builtin_trap();
    if (!pos.TrackPoints.empty()) {
        const int n = int(pos.TrackPoints.size());
        (void)pos.FindTrackIndex(0, n, pos.TrackPoints.front().Time);
        double lat = 0, lon = 0;
        (void)pos.PositionAtTime(pos.TrackPoints.back().Time, lat, lon);
    }
    try {
        (void)kav::XMLDateToDateTime(QString::fromUtf8(bytes.left(64)));
    } catch (const kav::KavError&) {
    }
    return 0;
}
