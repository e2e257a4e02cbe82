// GPX files as receivers, phones and planners write them: both versions, prefixed namespaces, a
// byte order mark, extensions, other encodings, routes, waypoints alone, empty segments and
// points without a time.
#include "core/gps/kmlexport.h"
#include "core/gps/posdaten.h"

#include "core/model/datetime.h"

#include <QStringEncoder>

#include <gtest/gtest.h>

using namespace kav;

namespace {

TDateTime At(int h, int mi, int s, int ms = 0) {
    DateTimeParts p;
    p.year = 2012, p.month = 10, p.day = 17, p.hour = h, p.minute = mi, p.second = s, p.msec = ms;
    return EncodeDateTime(p);
}

QString Fixture(const char* name) { return QStringLiteral(KAV_TEST_DATA_DIR "/gpx/") + QLatin1String(name); }

// A small track whose waypoint name is not ASCII, in the given encoding.
QByteArray Encoded(const char* encodingName, QStringConverter::Encoding encoding, bool bom) {
    const QString text = QStringLiteral(
                             "<?xml version=\"1.0\" encoding=\"%1\"?>\n"
                             "<gpx version=\"1.1\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n"
                             "<wpt lat=\"46.44\" lon=\"13.8\"><time>2012-10-17T09:41:14Z</time><name>Hütte é</name></wpt>\n"
                             "<trk><name>Grüße</name><trkseg>\n"
                             "<trkpt lat=\"46.44\" lon=\"13.8\"><time>2012-10-17T09:40:14Z</time></trkpt>\n"
                             "<trkpt lat=\"46.45\" lon=\"13.81\"><time>2012-10-17T09:42:14Z</time></trkpt>\n"
                             "</trkseg></trk></gpx>\n")
                             .arg(QLatin1String(encodingName));
    QStringEncoder encode(encoding, bom ? QStringConverter::Flag::WriteBom : QStringConverter::Flag::Default);
    return encode(text);
}

}  // namespace

TEST(GpxReal, FixturesOfEveryKind) {
    const struct {
        const char* file;
        std::size_t trackPoints;
        TDateTime first, last;
        std::size_t waypoints;
        const char* note;  // part of the only note, "" for none
    } cases[] = {
        // GPX 1.0, an untimed waypoint, times on lines of their own, an untimed point and one
        // with an empty time; fraction and zone dropped.
        {"gpx10_untimed.gpx", 3, At(9, 40, 14), At(10, 42, 14), 2, "2 track points without a time were left out"},
        // Prefixed namespace, BOM, extensions; the empty first segment is passed over, only the
        // first segment with points is read.
        {"prefixed_bom_extensions.gpx", 3, At(9, 40, 14), At(9, 42, 14), 0, ""},
        // No track: the first route with points stands in, its untimed point left out.
        {"route_only.gpx", 2, At(9, 40, 14), At(10, 40, 14), 0, "one route point without a time was left out"},
        {"waypoints_only.gpx", 0, 0, 0, 3, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        TPosDaten pos(QStringLiteral("doc"));
        ASSERT_NO_THROW(pos.LoadGPX(Fixture(c.file)));
        ASSERT_EQ(pos.TrackPoints.size(), c.trackPoints);
        if (c.trackPoints > 0) {
            EXPECT_EQ(pos.TrackPoints.front().Time, c.first);
            EXPECT_EQ(pos.TrackPoints.back().Time, c.last);
        }
        EXPECT_EQ(pos.Waypoints.size(), c.waypoints);
        if (*c.note) {
            ASSERT_FALSE(pos.Notes.isEmpty());
            EXPECT_TRUE(pos.Notes.first().contains(QLatin1String(c.note))) << pos.Notes.first().toStdString();
            EXPECT_TRUE(pos.Notes.first().startsWith(Fixture(c.file))) << "the note names the file";
        } else {
            EXPECT_TRUE(pos.Notes.isEmpty()) << pos.Notes.join(u'|').toStdString();
        }
    }
}

TEST(GpxReal, EncodingsAndByteOrderMarks) {
    const struct {
        const char* name;
        QStringConverter::Encoding encoding;
        bool bom;
    } cases[] = {
        {"UTF-8", QStringConverter::Utf8, true},
        {"UTF-16", QStringConverter::Utf16LE, true},
        {"UTF-16", QStringConverter::Utf16BE, true},
        {"ISO-8859-1", QStringConverter::Latin1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.encoding == QStringConverter::Utf16BE ? " BE" : ""));
        TPosDaten pos(QStringLiteral("doc"));
        ASSERT_NO_THROW(pos.LoadGPX(Encoded(c.name, c.encoding, c.bom), QStringLiteral("enc.gpx")));
        ASSERT_EQ(pos.TrackPoints.size(), 2u);
        EXPECT_EQ(pos.TrackPoints[1].Lon, 13.81);
        EXPECT_EQ(pos.Waypoints.size(), 1u);
    }
    // The crowded-tag check reads UTF-16 too.
    QByteArray crowded = "<gpx><wpt lat=\"1\" lon=\"1\"";
    for (int i = 0; i < 1000; ++i) crowded += " a" + QByteArray::number(i) + "=\"v\"";
    crowded += "/></gpx>";
    QStringEncoder utf16(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
    TPosDaten pos(QStringLiteral("doc"));
    try {
        pos.LoadGPX(QByteArray(utf16(QString::fromLatin1(crowded))), QStringLiteral("wide.gpx"));
        ADD_FAILURE() << "a crowded UTF-16 start tag was read";
    } catch (const KavError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("more than 64 attributes"))) << e.message().toStdString();
    }
}

// Waypoints without a time are kept on the map but play no part in the suggested time difference.
TEST(GpxReal, UntimedWaypointsAreLeftOutOfTheSuggestion) {
    TPosDaten pos(QStringLiteral("doc"));
    pos.LoadGPX(Fixture("waypoints_only.gpx"));
    ASSERT_EQ(pos.Waypoints.size(), 3u);
    EXPECT_FALSE(pos.Waypoints[0].HasTime);
    EXPECT_EQ(pos.MinLat, 46.44) << "an untimed waypoint still widens the map";
    EXPECT_EQ(pos.MinTime, At(9, 41, 14)) << "but not the time span";
    EXPECT_EQ(pos.MaxTime, At(9, 41, 14));
    const double seconds = SuggestTimeDifference(pos, At(11, 0, 0), {At(11, 41, 24)});
    EXPECT_NEAR(seconds, 7210, 1e-6) << "the first waypoint with a time";

    TPosDaten untimed(QStringLiteral("doc"));
    untimed.LoadGPX(Fixture("gpx10_untimed.gpx"));
    EXPECT_NEAR(SuggestTimeDifference(untimed, At(10, 40, 14), {At(10, 40, 30)}), 3600, 1e-6);
}
