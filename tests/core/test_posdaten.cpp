#include "core/gps/posdaten.h"

#include "core/model/datetime.h"
#include "tests/common/testutil.h"

#include <QTemporaryDir>

#include <random>

#include <gtest/gtest.h>

using namespace kav;

namespace {

TDateTime At(int y, int mo, int d, int h, int mi, int s) {
    DateTimeParts p;
    p.year = y, p.month = mo, p.day = d, p.hour = h, p.minute = mi, p.second = s;
    return EncodeDateTime(p);
}

QByteArray Gpx(const QByteArray& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<gpx version=\"1.1\" creator=\"test\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n" +
           body + "</gpx>\n";
}

// An empty time still writes the element, as <time></time>, which is not the same input as a point
// with no time element. Seven fixed decimals are enough for values such as 48.2 to come back as
// the same double, so the load test can compare them exactly.
QByteArray Trkpt(double lat, double lon, const char* time) {
    return QStringLiteral("<trkpt lat=\"%1\" lon=\"%2\"><ele>5</ele><time>%3</time></trkpt>\n")
        .arg(lat, 0, 'f', 7)
        .arg(lon, 0, 'f', 7)
        .arg(QLatin1String(time))
        .toUtf8();
}

// A track of n points, `step` seconds apart, with the given coordinates per index.
TPosDaten Track(int n, double step, double (*lat)(int), double (*lon)(int)) {
    TPosDaten pos(QStringLiteral("t"));
    // The step is a double, so the division keeps the fraction of a day: point 3 of a track with
    // 5-second steps lies 15/86400 of a day after 11:00:00.
    for (int i = 0; i < n; ++i) pos.AddTrackPoint(lat(i), lon(i), At(2012, 10, 17, 11, 0, 0) + i * step / 86400);
    return pos;
}

// A cubic changes its slope at each step (48, 48.00008, 48.00024, ...), so a lookup that used the
// wrong step would miss the expected value.
double Curved(int i) { return 48 + 0.0001 * i * i - 0.00002 * i * i * i; }
// The factor (i * 7) % 5 runs 0, 2, 4, 1, 3 and repeats, which makes the longitude jump back and
// forth. A curve smoothed through these points would overshoot the straight lines the tests ask
// for.
double Wiggly(int i) { return 11 + 0.0003 * ((i * 7) % 5) - 0.0001 * i; }

// n attributes a0="v" a1="v" ... of a start tag.
QByteArray CrowdedAttributes(int n) {
    // The number keeps the names distinct, because XML forbids the same attribute twice in a tag.
    // The blank in front lets the result follow another attribute directly.
    QByteArray out;
    for (int i = 0; i < n; ++i) out += " a" + QByteArray::number(i) + "=\"v\"";
    return out;
}

// `levels` nested elements "e", each declaring 60 namespace prefixes.
QByteArray NamespaceNest(int levels) {
    // The elements are left open, and the caller appends one </e> per level. The level is part of
    // each prefix, so inner declarations add to the outer ones instead of replacing them: two
    // levels put 120 prefixes in scope, three put 180. With 60 declarations each, a tag stays
    // below the limit of 64 attributes, so only the namespace limit can refuse the nest.
    QByteArray out;
    for (int d = 0; d < levels; ++d) {
        out += "<e";
        for (int i = 0; i < 60; ++i) out += " xmlns:p" + QByteArray::number(d) + "_" + QByteArray::number(i) + "=\"u:x\"";
        out += ">";
    }
    return out;
}

// Gives the message of the KavError, or an empty string when the load succeeds. An exception of
// another type is not caught here and fails the calling test.
QString LoadError(const QByteArray& bytes) {
    TPosDaten pos(QStringLiteral("t"));
    try {
        pos.LoadGPX(bytes, QStringLiteral("walk.gpx"));
    } catch (const KavError& e) {
        // The object starts empty, so anything found here was added by the failed load. Points
        // read before the error turned up must not stay behind.
        EXPECT_TRUE(pos.TrackPoints.empty() && pos.Waypoints.empty()) << "nothing added on failure";
        return e.message();
    }
    return QString();
}

}  // namespace

TEST(GpxTime, ZoneAndFractionAreDropped) {
    const TDateTime expected = At(2012, 10, 17, 11, 40, 14);
    EXPECT_EQ(XMLDateToDateTime(QStringLiteral("2012-10-17T11:40:14Z")), expected);
    EXPECT_EQ(XMLDateToDateTime(QStringLiteral("2012-10-17T11:40:14.250+02:00")), expected);
    EXPECT_EQ(XMLDateToDateTime(QStringLiteral("2012-10-17T11:40:14.5Z")), expected);
    EXPECT_EQ(XMLDateToDateTime(QStringLiteral("2012-10-17T11:40:14-05:00")), expected);
    EXPECT_EQ(XMLDateToDateTime(QString()), 0);
    // Pretty-printed files put the time on a line of its own.
    EXPECT_EQ(XMLDateToDateTime(QStringLiteral("\n      2012-10-17T11:40:14Z\n    ")), expected);
    EXPECT_EQ(XMLDateToDateTime(QStringLiteral(" 2012-10-17T11:40:14.250+02:00\t")), expected);

    for (const char* bad :
         {"2012-10-17", "2012-13-17T11:40:14Z", "2012-10-17T25:00:00Z", "2012--10-17T1:2:3", "99999-10-17T11:40:14Z", "T"}) {
        try {
            XMLDateToDateTime(QLatin1String(bad));
            ADD_FAILURE() << bad;
        } catch (const KavError& e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("XMLDateToDateTime: "))) << e.message().toStdString();
            EXPECT_TRUE(e.message().endsWith(QStringLiteral("\r\n") + QLatin1String(bad))) << e.message().toStdString();
        }
    }
}

// The machine's zone never takes part: a wall-clock time that does not exist in Berlin (the hour
// skipped by daylight saving) reads the same whatever TZ says.
TEST(GpxTime, IndependentOfTheMachinesZone) {
    const QByteArray saved = qgetenv("TZ");
    // The C library takes up a changed TZ only at tzset, so that call follows both the change and
    // the restoring.
    qputenv("TZ", "Europe/Berlin");
    tzset();
    const TDateTime berlin = XMLDateToDateTime(QStringLiteral("2026-03-29T02:30:00+01:00"));
    qputenv("TZ", saved);
    tzset();
    // A parser that went through local time would have to move 02:30 or reject it, as Berlin
    // clocks jump from 02:00 to 03:00 that night.
    EXPECT_EQ(berlin, At(2026, 3, 29, 2, 30, 0));
    EXPECT_EQ(XMLDateToDateTime(QStringLiteral("2026-03-29T02:30:00+01:00")), berlin);
}

TEST(Gpx, WaypointsAndTheFirstSegmentOfEachTrack) {
    const QByteArray gpx = Gpx(
        "<metadata><time>2012-10-17T00:00:00Z</time></metadata>\n"
        "<wpt lat=\"48.5\" lon=\"11.5\"><name>a</name><time>2012-10-17T11:41:00Z</time></wpt>\n"
        "<trk><name>x</name><trkseg>\n" +
        Trkpt(48.1, 11.1, "2012-10-17T11:40:00Z") + Trkpt(48.2, 11.2, "2012-10-17T11:40:05Z") + "</trkseg><trkseg>\n" +
        Trkpt(40, 10, "2012-10-17T11:50:00Z") +
        "</trkseg></trk>\n"
        "<trk><trkseg>" +
        Trkpt(48.3, 11.3, "") + Trkpt(48.4, 11.4, "2012-10-17T11:42:00Z") + "</trkseg></trk>\n" +
        "<rte><rtept lat=\"1\" lon=\"1\"><time>2012-10-17T11:00:00Z</time></rtept></rte>\n");
    TPosDaten pos(QStringLiteral("doc"));
    pos.LoadGPX(gpx, QStringLiteral("walk.gpx"));
    ASSERT_EQ(pos.TrackPoints.size(), 3u) << "only the first segment of a track, no route beside a track";
    EXPECT_EQ(pos.TrackPoints[1].Lat, 48.2);
    EXPECT_EQ(pos.TrackPoints[1].Time, At(2012, 10, 17, 11, 40, 5));
    EXPECT_EQ(pos.TrackPoints[2].Lat, 48.4) << "a point with an empty time is left out";
    EXPECT_EQ(pos.Notes, QStringList{QStringLiteral("walk.gpx: one track point without a time was left out")});
    ASSERT_EQ(pos.Waypoints.size(), 1u);
    EXPECT_EQ(pos.Waypoints[0].Lon, 11.5);
    EXPECT_EQ(pos.MinLat, 48.1);
    EXPECT_EQ(pos.MaxLat, 48.5);
    EXPECT_EQ(pos.MinLon, 11.1);
    EXPECT_EQ(pos.MaxLon, 11.5);
    EXPECT_EQ(pos.MinTime, At(2012, 10, 17, 11, 40, 0));
    EXPECT_EQ(pos.MaxTime, At(2012, 10, 17, 11, 42, 0));

    // A second file: waypoints replaced, track points appended.
    pos.LoadGPX(Gpx("<trk><trkseg>" + Trkpt(1, 2, "2012-10-17T12:00:00Z") + "</trkseg></trk>"), QStringLiteral("b"));
    EXPECT_EQ(pos.TrackPoints.size(), 4u);
    EXPECT_TRUE(pos.Waypoints.empty());
}

TEST(Gpx, BadAndHostileFilesAreRefused) {
    const struct {
        QByteArray bytes;
        const char* expect;
    } cases[] = {
        {Gpx("<trk><trkseg><trkpt lat=\"1\" lon=\"2\"/>" + Trkpt(1, 2, "2012-10-17T11:00:00Z") + "</trkseg></trk>"),
         "1 of the 2 track points have no time"},
        {Gpx("<rte><rtept lat=\"1\" lon=\"2\"/><rtept lat=\"1\" lon=\"2\"><time> </time></rtept></rte>"),
         "2 of the 2 route points have no time"},
        {Gpx("<wpt lat=\"north\" lon=\"2\"><time/></wpt>"), "\"north\" is an invalid float"},
        {Gpx("<wpt lat=\"91\" lon=\"2\"><time/></wpt>"), "latitude 91"},
        {Gpx("<wpt lat=\"1\" lon=\"2\"><time>yesterday</time></wpt>"), "XMLDateToDateTime: "},
        {Gpx("<trk><trkseg>"), "line"},  // unclosed elements
        {QByteArray("not xml at all"), "line 1"},
        {QByteArray("<kml><Document/></kml>"), "not a GPX file"},
        {QByteArray("<?xml version=\"1.0\"?>\n<!DOCTYPE gpx [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>\n"
                    "<gpx><wpt lat=\"1\" lon=\"2\"><time>&x;</time></wpt></gpx>"),
         "document type declaration"},
        {QByteArray("<?xml version=\"1.0\"?>\n<!DOCTYPE gpx [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;\">]>"
                    "<gpx>&b;</gpx>"),
         "document type declaration"},
        {"<gpx>" + QByteArray(100000, 'x').replace('x', "<a>") + "</gpx>", "nested too deeply"},
        // A time holds text only: elements inside it neither nest without bound nor pass.
        {Gpx("<trk><trkseg><trkpt lat=\"1\" lon=\"1\"><time>" + QByteArray(70000, 'x').replace('x', "<a>") +
             QByteArray(70000, 'x').replace('x', "</a>") + "2012-10-17T09:40:14Z</time></trkpt></trkseg></trk>"),
         "unexpected element in time"},
        {Gpx("<wpt lat=\"1\" lon=\"1\"><time>2012-10-17<b/>T09:40:14Z</time></wpt>"), "unexpected element in time"},
        // Crowded start tags are refused before the XML reader spends quadratic time on them.
        {Gpx("<wpt lat=\"1\" lon=\"1\"" + CrowdedAttributes(100000) + "/>"), "line 3: an element with more than 64"},
        {Gpx("<wpt lat=\"1\" lon=\"1\"" + CrowdedAttributes(63) + "/>"), "more than 64 attributes"},
        // Each name is looked up among the namespaces in scope: their number is bounded too.
        {Gpx(NamespaceNest(3) + "<x/>" + "</e></e></e>"), "too many namespace declarations"},
        {Gpx("<wpt lat=\"1\" lon=\"2\" desc=\"" + QByteArray(2 << 20, 'y') + "\"><time/></wpt>"), "attribute is too long"},
    };
    for (const auto& c : cases) {
        const QString msg = LoadError(c.bytes);
        EXPECT_TRUE(msg.contains(QLatin1String(c.expect))) << c.expect << " / " << msg.toStdString();
        EXPECT_TRUE(msg.startsWith(QStringLiteral("walk.gpx: "))) << msg.toStdString();
    }

    // 64 attributes are still read; '=' in values and comments does not count.
    EXPECT_EQ(LoadError(Gpx("<!--" + CrowdedAttributes(100) + "--><wpt lat=\"1\" lon=\"1\"" + CrowdedAttributes(61) +
                            " b=\"" + QByteArray(100, '=') + "\"><time>2012-10-17T09:40:14Z</time></wpt>")),
              QString());

    // Declarations leave the scope with their element: many in turn are fine.
    QByteArray inTurn;
    for (int k = 0; k < 10; ++k) inTurn += NamespaceNest(2) + "</e></e>";
    EXPECT_EQ(LoadError(Gpx(inTurn)), QString());

    QTemporaryDir dir;
    TPosDaten pos(QStringLiteral("t"));
    EXPECT_THROW(pos.LoadGPX(dir.filePath(QStringLiteral("missing.gpx"))), KavError);
    try {
        pos.LoadGPX(dir.path());
        ADD_FAILURE() << "a folder was read";
    } catch (const KavError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("not a regular file"))) << e.message().toStdString();
    }
}

// The result is the index of the point that starts the step containing the time. Eleven points
// have ten steps, so the last index is 9, also for the time of point 10 and for later ones; times
// before the track give 0.
TEST(Gpx, FindTrackIndex) {
    TPosDaten pos = Track(11, 5, Curved, Wiggly);
    const auto T = [&](int i) { return pos.TrackPoints[std::size_t(i)].Time; };
    const struct {
        TDateTime t;
        int index;
    } cases[] = {{T(0) - 1, 0}, {T(0), 0}, {(T(4) + T(5)) / 2, 4}, {T(4), 4}, {T(10), 9}, {T(10) + 1, 9}};
    for (const auto& c : cases) EXPECT_EQ(pos.FindTrackIndex(0, 10, c.t), c.index) << (c.t - T(0)) * 86400;
    // When both limits are equal there is no step to search, and the limit itself comes back, even
    // for a time far before it.
    EXPECT_EQ(pos.FindTrackIndex(10, 10, T(0)), 10);
}

// Inside the track the position follows the blend of three quadratics: on a track sampled from a
// quadratic walk (in uneven steps too) it is that walk, between the points as well, where
// straight lines would cut the bends; on a cubic one it keeps far closer to it than they do.
// It passes through every point but the first and the last.
TEST(Gpx, PositionsFollowTheFivePointCurve) {
    const TDateTime t0 = At(2012, 10, 17, 11, 0, 0);
    const auto walkLat = [](double s) { return 48 + 2e-5 * s + 3e-7 * s * s; };
    const auto walkLon = [](double s) { return 11 - 4e-5 * s + 1e-7 * s * s; };
    const double seconds[] = {0, 5, 11, 16, 22, 27, 32, 40, 45, 50, 56};
    TPosDaten pos(QStringLiteral("q"));
    for (double sec : seconds) pos.AddTrackPoint(walkLat(sec), walkLon(sec), t0 + sec / 86400);
    double lat = 0, lon = 0;
    for (double sec = 0; sec <= 56; sec += 0.5) {
        ASSERT_TRUE(pos.PositionAtTime(t0 + sec / 86400, lat, lon));
        EXPECT_NEAR(lat, walkLat(sec), 1e-9) << sec;
        EXPECT_NEAR(lon, walkLon(sec), 1e-9) << sec;
    }

    const int n = 12;
    TPosDaten cubic = Track(n, 5, Curved, Wiggly);
    for (int i = 1; i < n - 1; ++i) {
        cubic.PositionAtTime(cubic.TrackPoints[std::size_t(i)].Time, lat, lon);
        EXPECT_NEAR(lat, Curved(i), 1e-12) << i;
        EXPECT_NEAR(lon, Wiggly(i), 1e-12) << i;
    }
    // Curved(x) = 48 + 1e-4 x^2 - 2e-5 x^3 half-way between points 6 and 7: the straight line is
    // 7e-5 degrees off, the curve 7.5e-6.
    cubic.PositionAtTime(cubic.TrackPoints[0].Time + 6.5 * 5 / 86400, lat, lon);
    EXPECT_NEAR(lat, 48 + 1e-4 * 6.5 * 6.5 - 2e-5 * 6.5 * 6.5 * 6.5, 1e-5);
}

// Before the first point and after the last: the straight line through the two outer points, at
// most one track step beyond them; after a gap at an end, the end point itself.
TEST(Gpx, PositionsBeyondTheEnds) {
    const int n = 12;
    TPosDaten pos = Track(n, 5, Curved, Wiggly);
    const TDateTime t0 = pos.TrackPoints[0].Time, step = 5 / 86400.0;
    const struct {
        double steps;  // from the first point
        double lat, lon;
    } cases[] = {
        {-0.5, Curved(0) - 0.5 * (Curved(1) - Curved(0)), Wiggly(0) - 0.5 * (Wiggly(1) - Wiggly(0))},
        {-2, Curved(0) - (Curved(1) - Curved(0)), Wiggly(0) - (Wiggly(1) - Wiggly(0))},
        {-1000, Curved(0) - (Curved(1) - Curved(0)), Wiggly(0) - (Wiggly(1) - Wiggly(0))},
        {n - 1 + 0.5, Curved(n - 1) + 0.5 * (Curved(n - 1) - Curved(n - 2)),
         Wiggly(n - 1) + 0.5 * (Wiggly(n - 1) - Wiggly(n - 2))},
        {n + 1000, Curved(n - 1) + (Curved(n - 1) - Curved(n - 2)), Wiggly(n - 1) + (Wiggly(n - 1) - Wiggly(n - 2))},
    };
    double lat = 0, lon = 0;
    for (const auto& c : cases) {
        pos.PositionAtTime(t0 + c.steps * step, lat, lon);
        EXPECT_NEAR(lat, c.lat, 1e-9) << c.steps;
        EXPECT_NEAR(lon, c.lon, 1e-9) << c.steps;
    }

    // The receiver's last fix came 20 minutes after the one before: beyond it, it is held.
    TPosDaten late(QStringLiteral("l"));
    for (int i = 0; i < 6; ++i) late.AddTrackPoint(48 + 1e-4 * i, 11, t0 + (i < 5 ? i * 5 : 1220) / 86400.0);
    late.PositionAtTime(t0 + 1222 / 86400.0, lat, lon);
    EXPECT_EQ(lat, 48 + 1e-4 * 5);

    // A step towards the pole stops at it (found by fuzzing: 74.44 after 46.44 went on to 102).
    TPosDaten north(QStringLiteral("n"));
    north.AddTrackPoint(46.442, 13.802, t0);
    north.AddTrackPoint(74.44, 13.8, t0 + 3600 / 86400.0);
    north.PositionAtTime(t0 + 2 * 3600 / 86400.0, lat, lon);
    EXPECT_EQ(lat, 90);
    north.PositionAtTime(t0 - 3600 / 86400.0, lat, lon);
    EXPECT_NEAR(lat, 46.442 - (74.44 - 46.442), 1e-9);
}

// Where the five points are no regular stretch of track, the straight line between the two
// points around t: across a gap, in a track out of time order, and where the blend would swing
// out of its points' box (a jittery fix) — every position inside the track stays in its box.
TEST(Gpx, IrregularStretchesAreJoinedByStraightLines) {
    // A 50 m indoor walk with a 20-minute gap: positions in the gap stay on the step across it.
    TPosDaten walk(QStringLiteral("w"));
    const TDateTime s0 = At(2012, 10, 17, 11, 0, 0);
    walk.AddTrackPoint(48.0, 11.0, s0);
    walk.AddTrackPoint(48.0001, 11.0002, s0 + 5 / 86400.0);
    walk.AddTrackPoint(48.0002, 11.0004, s0 + 10 / 86400.0);
    walk.AddTrackPoint(48.0003, 11.0005, s0 + 1210 / 86400.0);
    walk.AddTrackPoint(48.0004, 11.0006, s0 + 1215 / 86400.0);
    walk.AddTrackPoint(48.0005, 11.0006, s0 + 1220 / 86400.0);
    double lat = 0, lon = 0;
    walk.PositionAtTime(s0 + 610 / 86400.0, lat, lon);
    EXPECT_NEAR(lat, 48.00025, 1e-9) << "half-way through the gap";
    EXPECT_NEAR(lon, 11.00045, 1e-9);
    // A 50-second gap between fixes 5 s apart, where the blend would bend but stay in the box.
    TPosDaten corridor(QStringLiteral("c"));
    const double at[] = {0, 5, 10, 60, 65}, along[] = {0, 1, 2, 10, 11};
    for (int i = 0; i < 5; ++i) corridor.AddTrackPoint(48 + 1e-5 * along[i], 11, s0 + at[i] / 86400);
    corridor.PositionAtTime(s0 + 35 / 86400.0, lat, lon);
    EXPECT_NEAR(lat, 48 + 6e-5, 1e-12);

    std::mt19937 rng(7);
    std::uniform_real_distribution<double> jitter(-3e-5, 3e-5);
    std::uniform_int_distribution<int> seconds(1, 4);
    for (bool ordered : {true, false}) {
        TPosDaten pos(QStringLiteral("j"));
        double sec = 0;
        for (int i = 0; i < 300; ++i) {
            sec += seconds(rng);
            const double t = ordered ? sec : double((i * 37) % 300) * 2.5;
            pos.AddTrackPoint(48 + 1e-6 * i + jitter(rng), 11 + jitter(rng), s0 + t / 86400);
        }
        // Inside: between the first and the last point, in file order.
        const TDateTime from = pos.TrackPoints.front().Time, to = pos.TrackPoints.back().Time;
        for (TDateTime t = from; t <= to; t += 0.3 / 86400) {
            ASSERT_TRUE(pos.PositionAtTime(t, lat, lon));
            ASSERT_GE(lat, pos.MinLat) << ordered << " " << (t - from) * 86400;
            ASSERT_LE(lat, pos.MaxLat) << ordered << " " << (t - from) * 86400;
            ASSERT_GE(lon, pos.MinLon) << ordered << " " << (t - from) * 86400;
            ASSERT_LE(lon, pos.MaxLon) << ordered << " " << (t - from) * 86400;
        }
    }
}

// Steps across the 180th meridian go the short way and stay within -180 ... 180.
TEST(Gpx, PositionsAcrossTheDateLine) {
    const struct {
        double lon0, lon1, quarter;  // the longitude a quarter of the way
    } cases[] = {
        {179.9, -179.9, 179.95},
        {-179.9, 179.9, -179.95},
        {-179.7, 179.9, -179.8},
        {10, 20, 12.5},
    };
    for (const auto& c : cases) {
        TPosDaten pos(QStringLiteral("t"));
        const TDateTime t0 = At(2012, 10, 17, 11, 0, 0);
        pos.AddTrackPoint(-17, c.lon0, t0);
        pos.AddTrackPoint(-17, c.lon1, t0 + 4 / 86400.0);
        for (int sec = 0; sec <= 4; ++sec) {
            double lat = 0, lon = 0;
            pos.PositionAtTime(t0 + sec / 86400.0, lat, lon);
            EXPECT_LE(std::fabs(lon), 180) << c.lon0 << " " << sec;
            const double toNearest = std::min(std::fabs(lon - c.lon0), 360 - std::fabs(lon - c.lon0));
            EXPECT_LE(toNearest,
                      std::fabs(c.lon1 - c.lon0) <= 180 ? std::fabs(c.lon1 - c.lon0) : 360 - std::fabs(c.lon1 - c.lon0))
                << c.lon0 << " " << sec;
        }
        double lat = 0, lon = 0;
        pos.PositionAtTime(t0 + 1 / 86400.0, lat, lon);
        EXPECT_NEAR(lon, c.quarter, 1e-6) << c.lon0;  // date-times near 41000 days resolve about 1 us
    }
}

// Two to four points are too few for the quadratics: straight lines, and beyond the ends one
// step at most along the outer ones.
TEST(Gpx, ShortTracksAreJoinedByStraightLines) {
    for (int n = 2; n <= 4; ++n) {
        TPosDaten pos = Track(n, 10, Curved, Wiggly);
        const TDateTime t0 = pos.TrackPoints[0].Time, step = 10 / 86400.0;
        double lat = 0, lon = 0;
        ASSERT_TRUE(pos.PositionAtTime(t0 + 0.25 * step, lat, lon));
        EXPECT_NEAR(lat, Curved(0) + 0.25 * (Curved(1) - Curved(0)), 1e-9) << n;
        EXPECT_NEAR(lon, Wiggly(0) + 0.25 * (Wiggly(1) - Wiggly(0)), 1e-9) << n;
        pos.PositionAtTime(t0 + (n - 1.5) * step, lat, lon);
        EXPECT_NEAR(lat, (Curved(n - 2) + Curved(n - 1)) / 2, 1e-9) << n;
        pos.PositionAtTime(t0 - 100 * step, lat, lon);
        EXPECT_NEAR(lat, Curved(0) - (Curved(1) - Curved(0)), 1e-12) << n;
        pos.PositionAtTime(t0 + 100 * step, lat, lon);
        EXPECT_NEAR(lon, Wiggly(n - 1) + (Wiggly(n - 1) - Wiggly(n - 2)), 1e-12) << n;
    }
    TPosDaten one = Track(1, 10, Curved, Wiggly);
    double lat = 0, lon = 0;
    ASSERT_TRUE(one.PositionAtTime(one.TrackPoints[0].Time + 1, lat, lon));
    EXPECT_EQ(lat, Curved(0));
    TPosDaten empty(QStringLiteral("e"));
    EXPECT_FALSE(empty.PositionAtTime(0, lat, lon));
}

TEST(Gpx, LoadsADayOfPoints) {
    QByteArray body = "<trk><trkseg>\n";
    for (int i = 0; i < 86400; ++i) {
        // One point per second: i = 3661 gives 1, 1 and 1, written as 01:01:01 by the zero padding
        // below.
        const int h = i / 3600, m = i / 60 % 60, s = i % 60;
        body += QStringLiteral("<trkpt lat=\"%1\" lon=\"11.5\"><ele>520</ele><time>2012-10-17T%2:%3:%4Z</time></trkpt>\n")
                    .arg(48 + i * 1e-6, 0, 'f', 7)
                    .arg(h, 2, 10, QLatin1Char('0'))
                    .arg(m, 2, 10, QLatin1Char('0'))
                    .arg(s, 2, 10, QLatin1Char('0'))
                    .toUtf8();
    }
    body += "</trkseg></trk>\n";
    TPosDaten pos(QStringLiteral("day"));
    pos.LoadGPX(Gpx(body), QStringLiteral("day.gpx"));
    ASSERT_EQ(pos.TrackPoints.size(), 86400u);
    // The last index, 86399, is 23:59:59. Together with the size this shows that no point was
    // dropped and that the times stay exact to the end of the day.
    EXPECT_EQ(pos.TrackPoints.back().Time, At(2012, 10, 17, 23, 59, 59));
}
