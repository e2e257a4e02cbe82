#include "core/gps/posdaten.h"

#include "core/model/datetime.h"

#include <algorithm>
#include <cmath>

namespace kav {
namespace {

// A step more than this many times as long as the shortest step of its five points is a gap in
// the track (the receiver lost the sky, the walker paused it): the walk across it is unknown.
constexpr double kGapRatio = 4;

// Longitudes in -180 ... 180 after a step across the 180th meridian.
double NormalLongitude(double lon) {
    if (lon > 180) return lon - 360;
    if (lon < -180) return lon + 360;
    return lon;
}

// lon as seen from `from`: the short way across the 180th meridian.
double Unwrapped(double from, double lon) {
    const double d = lon - from;
    if (d > 180) return lon - 360;
    if (d < -180) return lon + 360;
    return lon;
}

// A latitude and a longitude computed side by side: the same operations on each, two at a time.
using LatLon = double __attribute__((vector_size(16)));

// The quadratic through (ta, va), (tb, vb), (tc, vc) at t, computed with the middle point as the
// origin: date-times near 41000 days would lose the digits that matter.
LatLon Quadratic(double ta, LatLon va, double tb, LatLon vb, double tc, LatLon vc, double t) {
    const double x1 = ta - tb, x2 = tc - tb, x = t - tb;
    const LatLon y1 = va - vb, y2 = vc - vb;
    if (std::fabs(x1 * x2 * (x2 - x1)) < 1e-40) return vb + (y1 + y2) / 2.0;
    return vb + y1 * x * (x - x2) / (x1 * (x1 - x2)) + y2 * x * (x - x1) / (x2 * (x2 - x1));
}

// The blend of the three quadratics through five points (T, V) at t: it passes through the middle
// three points and joins the neighbouring stretches of a track smoothly.
LatLon Blend(const double (&T)[5], const LatLon (&V)[5], double t) {
    const LatLon a = Quadratic(T[0], V[0], T[1], V[1], T[2], V[2], t);
    const LatLon b = Quadratic(T[1], V[1], T[2], V[2], T[3], V[3], t);
    const LatLon c = Quadratic(T[2], V[2], T[3], V[3], T[4], V[4], t);
    return Quadratic(T[1], a, T[2], b, T[3], c, t);
}

}  // namespace

TPosDaten::TPosDaten(const QString& documentName) : m_documentName(documentName) {
    MinTime = NowDateTime() + 1000;
    MaxTime = 0;
}

void TPosDaten::Widen(const TPosPoint& p) {
    MinLat = std::min(MinLat, p.Lat);
    MaxLat = std::max(MaxLat, p.Lat);
    MinLon = std::min(MinLon, p.Lon);
    MaxLon = std::max(MaxLon, p.Lon);
    if (!p.HasTime) return;
    MinTime = std::min(MinTime, p.Time);
    MaxTime = std::max(MaxTime, p.Time);
}

void TPosDaten::AddTrackPoint(double lat, double lon, TDateTime time) {
    TrackPoints.push_back({lat, lon, time});
    Widen(TrackPoints.back());
}

void TPosDaten::AddWaypoint(double lat, double lon, TDateTime time) {
    Waypoints.push_back({lat, lon, time, true});
    Widen(Waypoints.back());
}

int TPosDaten::FindTrackIndex(int low, int high, TDateTime t) const {
    for (;;) {
        const int m = low + (high - low) / 2;
        if (low >= high || m == low || m == high) return low;
        if (TrackPoints[std::size_t(m)].Time > t) high = m;
        else low = m;
    }
}

bool TPosDaten::PositionAtTime(TDateTime t, double& lat, double& lon) const { return PositionNear(t, lat, lon, nullptr); }

bool TPosDaten::PositionBeyondEnd(TDateTime t, double& lat, double& lon) const {
    const int n = int(TrackPoints.size());
    const auto& p = TrackPoints;
    const bool before = t < p.front().Time;
    // The outer point, its neighbour and the next step inwards, if any.
    const TPosPoint& a = before ? p[0] : p[std::size_t(n - 1)];
    const TPosPoint& b = before ? p[std::min(1, n - 1)] : p[std::size_t(std::max(0, n - 2))];
    const double step = std::fabs(a.Time - b.Time);
    const double inner = n >= 3 ? std::fabs(before ? p[2].Time - p[1].Time
                                                   : p[std::size_t(n - 2)].Time - p[std::size_t(n - 3)].Time)
                                : step;
    lat = a.Lat;
    lon = a.Lon;
    // Along the outer step, at most one step beyond the end; after a gap nothing is known there.
    const bool regular = n >= 2 && (before ? b.Time > a.Time : a.Time > b.Time) && step <= kGapRatio * inner;
    if (!regular) return true;
    const double f = std::min(std::fabs(t - a.Time), step) / step;
    // A step towards a pole stops there: no latitude lies beyond 90 degrees.
    lat = std::clamp(a.Lat + f * (a.Lat - b.Lat), -90.0, 90.0);
    lon = NormalLongitude(a.Lon + f * (a.Lon - Unwrapped(a.Lon, b.Lon)));
    return true;
}

bool TPosDaten::PositionNear(TDateTime t, double& lat, double& lon, TrackStep* hint) const {
    const int n = int(TrackPoints.size());
    if (n == 0) return false;
    const auto& p = TrackPoints;
    if (t < p.front().Time || t > p.back().Time || n == 1) return PositionBeyondEnd(t, lat, lon);
    // In a track in time order the step holding t is the one step with p[i] <= t < p[i + 1]:
    // the last one's or the next one's when the times come in order, else found by halving.
    const auto holds = [&](int i) {
        return i >= 0 && i < n - 1 && p[std::size_t(i)].Time <= t && t < p[std::size_t(i + 1)].Time;
    };
    int j = 0;
    if (hint && holds(hint->j)) j = hint->j;
    else if (hint && holds(hint->j + 1)) j = hint->j + 1;
    else j = FindTrackIndex(0, n - 1, t);

    // Five points around t on a regular stretch of track: the blend of three quadratics.
    if (n >= 5) {
        TrackStep here;
        TrackStep& s = hint ? *hint : here;
        if (s.j != j || !hint) {
            s.j = j;
            const int i = std::clamp(j, 2, n - 3);
            for (int k = 0; k < 5; ++k) {
                const TPosPoint& q = p[std::size_t(i - 2 + k)];
                s.T[k] = q.Time;
                s.Lat[k] = q.Lat;
                s.Lon[k] = k == 0 ? q.Lon : Unwrapped(s.Lon[k - 1], q.Lon);
            }
            double shortest = s.T[1] - s.T[0], longest = shortest;
            for (int k = 1; k < 4; ++k) {
                shortest = std::min(shortest, s.T[k + 1] - s.T[k]);
                longest = std::max(longest, s.T[k + 1] - s.T[k]);
            }
            s.Regular = shortest > 0 && longest <= kGapRatio * shortest;
            const auto [latLo, latHi] = std::minmax_element(std::begin(s.Lat), std::end(s.Lat));
            const auto [lonLo, lonHi] = std::minmax_element(std::begin(s.Lon), std::end(s.Lon));
            s.Box[0] = *latLo, s.Box[1] = *latHi, s.Box[2] = *lonLo, s.Box[3] = *lonHi;
        }
        if (s.Regular) {
            LatLon points[5];
            for (int k = 0; k < 5; ++k) points[k] = LatLon{s.Lat[k], s.Lon[k]};
            const LatLon b = Blend(s.T, points, t);
            // A blend that swings out of its five points' box is no walk the track shows.
            if (b[0] >= s.Box[0] && b[0] <= s.Box[1] && b[1] >= s.Box[2] && b[1] <= s.Box[3]) {
                lat = b[0];
                lon = NormalLongitude(b[1]);
                return true;
            }
        }
    } else if (hint) {
        hint->j = j;
    }
    // Else the straight line between the two neighbours: across a gap, and in a track out of time
    // order (clamped, so that t still yields a place on one of its steps).
    const TPosPoint& a = p[std::size_t(j)];
    const TPosPoint& b = p[std::size_t(std::min(j + 1, n - 1))];
    const double f = b.Time > a.Time ? std::clamp((t - a.Time) / (b.Time - a.Time), 0.0, 1.0) : 0.0;
    lat = a.Lat + f * (b.Lat - a.Lat);
    lon = NormalLongitude(a.Lon + f * (Unwrapped(a.Lon, b.Lon) - a.Lon));
    return true;
}

}  // namespace kav
