/*
 * Checks the KML export of recorded channels and comments along a GPS track, from single number
 * texts up to whole files compared byte for byte. Helpers build a straight track and channels on a
 * common tick grid, so a coordinate can be turned back into the moment it was taken for. Tests
 * feed these into a TPosDaten, then look either at its node list or at the XML made from it. Later
 * tests compare with a second, independent writer defined here, and with files saved through a
 * callback or directly from a recording.
 */
#include "core/gps/kmlexport.h"

#include "core/model/datetime.h"
#include "tests/common/testutil.h"

#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <charconv>
#include <cmath>
#include <cstring>
#include <ctime>
#include <random>
#include <string>

#include <gtest/gtest.h>

using namespace kav;

namespace {

// Steps of 2^-10 days add up without rounding, so the export's "next" lands exactly on samples.
constexpr double kTick = 1.0 / 1024;
constexpr double kDay0 = 41199;  // 17 October 2012

// A straight track, one point per tick: longitude 11 + 0.001 per tick, so a position tells the
// time it was taken for.
TPosDaten StraightTrack(int points, double firstTick = 0) {
    // Latitude climbs by 0.0005 per tick beside the longitude, so tick 2 lies at longitude 11.002,
    // latitude 48.001. The tests derive their expected positions from these two slopes.
    TPosDaten pos(QStringLiteral("demo.txt"));
    for (int i = 0; i < points; ++i)
        pos.AddTrackPoint(48 + 0.0005 * (firstTick + i), 11 + 0.001 * (firstTick + i), kDay0 + (firstTick + i) * kTick);
    return pos;
}

// Tick of a "lon,lat,height" line on the straight track, and its height.
double TickOf(const QString& line) { return std::round((line.section(u',', 0, 0).toDouble() - 11) / 0.001 * 1000) / 1000; }
// Height is the third comma field, index 2, as KML orders a position longitude, latitude, height.
double HeightOf(const QString& line) { return line.section(u',', 2, 2).toDouble(); }

// Tests that leave the colour out get red, which is why they look for the style id Stil0000FF. The
// sample count is set before the first value is written.
TKanal Channel(std::vector<float> values, TColorRGB color = RGB(255, 0, 0)) {
    TKanal ch(QStringLiteral("X"), 'B');
    ch.SetSampleCount(qsizetype(values.size()));
    for (std::size_t i = 0; i < values.size(); ++i) ch.SetValue(qsizetype(i), values[i]);
    ch.Color = color;
    return ch;
}

// Sample i falls on tick i, so without a time difference a sample's index is also the track tick
// where its point belongs.
DoubleVec Axis(int n) {
    DoubleVec t(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) t[std::size_t(i)] = kDay0 + i * kTick;
    return t;
}

// One channel short enough for a single placemark gives a style node followed by a line node, so
// back() is the line. The result refers into pos, which has to outlive it and must get no further
// nodes meanwhile.
const TPosDaten::KmlNode& OnlyLine(const TPosDaten& pos) {
    EXPECT_EQ(pos.KmlNodes().size(), 2u);
    return pos.KmlNodes().back();
}

// Midnight of 29 March 2026 as a day number; callers add minutes as fractions of 1440.
TDateTime At2026() {
    DateTimeParts p;
    p.year = 2026, p.month = 3, p.day = 29;
    return EncodeDateTime(p);
}

// "lon,lat" compared by value: the interpolation may differ from the track in the last digits.
void ExpectAt(const QString& coords, double lon, double lat) {
    // A tolerance of 1e-9 degrees is about a tenth of a millimetre on the ground: wide enough for
    // rounding, far below the distance between two track points.
    EXPECT_NEAR(coords.section(u',', 0, 0).toDouble(), lon, 1e-9) << coords.toStdString();
    EXPECT_NEAR(coords.section(u',', 1, 1).toDouble(), lat, 1e-9) << coords.toStdString();
}

// Holds the process's TZ variable at a given zone while the object lives, and writes the saved
// text back at the end of its scope. The variable belongs to the whole process, so other threads
// see the change too.
class PinnedZone {
public:
    explicit PinnedZone(const char* tz) : m_saved(qgetenv("TZ")) {
        qputenv("TZ", tz);
        // The C library keeps the zone it has read; tzset makes it take up the new variable.
        tzset();
    }
    ~PinnedZone() {
        qputenv("TZ", m_saved);
        tzset();
    }

private:
    // A copy taken before the constructor body overwrites the variable.
    QByteArray m_saved;
};

}  // namespace

// Values are written with at most 15 significant digits, plain decimals and no trailing zeros: 1/3
// ends after fifteen threes, 1e20 is spelled out with twenty zeros. Negative zero loses its sign.
TEST(Kml, NumbersWithoutExponent) {
    const struct {
        double v;
        const char* text;
    } cases[] = {{8.5, "8.5"},
                 {-0.25, "-0.25"},
                 {12345.678, "12345.678"},
                 {0, "0"},
                 {-0.0, "0"},
                 {1e-7, "0.0000001"},
                 {1e20, "100000000000000000000"},
                 {1.0 / 3, "0.333333333333333"},
                 {48.1372184, "48.1372184"},
                 {-11.5754966, "-11.5754966"},
                 {25, "25"}};
    for (const auto& c : cases) EXPECT_EQ(KmlNumber(c.v), QLatin1String(c.text)) << c.text;
}

// Follows one red channel and one pin into the XML, first by searching for text parts, then by
// parsing the document again.
TEST(Kml, DocumentAndStyleOfARedChannel) {
    TPosDaten pos = StraightTrack(10);
    const TKanal ch = Channel({1, 2, 3});
    EXPECT_EQ(KmlColorHex(ch.Color), QStringLiteral("0000FF"));
    // KML wants blue, green, red, the reverse of RGB's arguments, so 12 34 56 becomes 563412. Red
    // alone becomes 0000FF, with the opacity byte put in front by the document writer.
    EXPECT_EQ(KmlColorHex(RGB(0x12, 0x34, 0x56)), QStringLiteral("563412"));
    // After the axis come the time difference, the time step, the value choice (0 lowest, 1
    // highest, 2 average) and the scaling in metres per unit.
    pos.AddChannel(ch, ch.Color, Axis(3), 0, kTick, 1, 1);
    pos.AddPlacemark(QStringLiteral("Kitchen <window> & door"), kDay0 + 2 * kTick, 0);
    const QByteArray doc = pos.KmlDocument();
    for (const char* part :
         {"<Style id=\"Stil0000FF\">", "<color>FF0000FF</color>", "<width>1</width>", "<color>800000FF</color>",
          "<styleUrl>#Stil0000FF</styleUrl>", "<name>X</name>", "<altitudeMode>relativeToGround</altitudeMode>",
          "<extrude>1</extrude>", "<tessellate>1</tessellate>", "<coordinates>"})
        EXPECT_TRUE(doc.contains(part)) << part;

    // Read back: namespace, document name, the pin's escaped name and coordinates.
    QXmlStreamReader r(doc);
    // path holds the names of the elements open at the moment, so that a pin's coordinates can be
    // told from those of a line.
    QStringList path, names, pins;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            // An empty path means the root element.
            if (path.isEmpty()) {
                EXPECT_EQ(r.namespaceUri(), QStringLiteral("http://www.opengis.net/kml/2.2"));
            }
            path << r.name().toString();
            // readElementText moves on to the element's end tag, which the loop then never sees as
            // an end element; the name has to be taken off the path here. A line's coordinates
            // match neither branch and are taken off below.
            if (r.name() == u"name") names << r.readElementText(), path.removeLast();
            else if (r.name() == u"coordinates" && path.contains(QStringLiteral("Point")))
                pins << r.readElementText(), path.removeLast();
        } else if (r.isEndElement()) {
            path.removeLast();
        }
    }
    EXPECT_FALSE(r.hasError()) << r.errorString().toStdString();
    // The document's own name comes first, then the nodes in the order they were added. The pin's
    // markup characters come back unescaped.
    EXPECT_EQ(names,
              (QStringList{QStringLiteral("demo.txt"), QStringLiteral("X"), QStringLiteral("Kitchen <window> & door")}));
    ASSERT_EQ(pins.size(), 1);
    ExpectAt(pins[0], 11.002, 48.001);
    // Node 0 is the style, node 1 the line.
    const QStringList& lines = pos.KmlNodes()[1].Coordinates;
    ASSERT_EQ(lines.size(), 3);
    ExpectAt(lines[1], 11.001, 48.0005);
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral(",2")));
}

TEST(Kml, ValueChoicesAndEventMarks) {
    // 22 samples, a step of 10 samples: points when samples 0, 10 and 21 close a step (sample
    // 20 carries an event mark and neither counts nor closes).
    std::vector<float> v(22, 1.0f);
    // Without their marks, 99 and 500 would be the highest values of their steps, so a mark that
    // is ignored shows at once in choice 1.
    v[0] = 4, v[3] = 50, v[5] = 99, v[7] = -2, v[17] = 60, v[20] = 500;
    TKanal ch = Channel(v);
    // Sample 5 is marked inside a step, sample 20 just where a step would close; the latter moves
    // the close to sample 21.
    ch.WriteSamples().EventMarks()[5] = 1;
    ch.WriteSamples().EventMarks()[20] = 1;
    const DoubleVec axis = Axis(22);
    // The second step covers samples 1 to 10 without 5: 50, -2 and seven ones, average 55 / 9. The
    // third covers 11 to 21 without 20: 60 and nine ones, average 6.9. Averages sit half a step, 5
    // ticks, before the close: 10 - 5 = 5 and 21 - 5 = 16. The first would be at -5 but is held at
    // -1.
    const struct {
        int choice;
        std::vector<double> ticks, heights;
    } cases[] = {
        {1, {0, 3, 17}, {4, 50, 60}},
        {0, {0, 7, 11}, {4, -2, 1}},  // of equal values the first
        // Half a step before closing; before the track at most one track step beyond its start.
        {2, {-1, 5, 16}, {4, (50 - 2 + 7) / 9.0, (60 + 9) / 10.0}},
    };
    for (const auto& c : cases) {
        // AddChannel appends its nodes, so each choice needs a track of its own for OnlyLine to
        // find just one line.
        TPosDaten pos = StraightTrack(30);
        pos.AddChannel(ch, ch.Color, axis, 0, 10 * kTick, c.choice, 1);
        const QStringList& lines = OnlyLine(pos).Coordinates;
        ASSERT_EQ(lines.size(), 3) << c.choice;
        for (int k = 0; k < 3; ++k) {
            EXPECT_DOUBLE_EQ(TickOf(lines[k]), c.ticks[std::size_t(k)]) << c.choice << " " << k;
            EXPECT_NEAR(HeightOf(lines[k]), c.heights[std::size_t(k)], 1e-6) << c.choice << " " << k;  // a float's digits
        }
    }
}

TEST(Kml, ScalingAndTimeDifference) {
    TPosDaten pos = StraightTrack(30);
    // A negative difference moves points forward along the track: sample 1 at tick 1 lands on 1 -
    // (-5) = 6.
    pos.AddChannel(Channel({2.5f, 2.5f}), 0, Axis(2), -5 * kTick, kTick, 1, 10);
    const QStringList& lines = OnlyLine(pos).Coordinates;
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(HeightOf(lines[0]), 25) << "2.5 at 10 m per unit";
    EXPECT_EQ(TickOf(lines[1]), 6) << "device time less the difference is GPS time";
}

// Heights are the values as the log holds them, scaled: not the float's binary expansion
// (22.92 is 22.9200000762939 as a double); an average has a float's digits.
TEST(Kml, HeightsAsTheLogHoldsThem) {
    // The highest values of the three points are 22.92, 22.93 and 0.2; the averages are 22.92,
    // (22.93 + 22.92) / 2 = 22.925 and (0.1 + 0.2) / 2 = 0.15. Comparing text rather than numbers
    // is what shows surplus digits.
    const struct {
        int choice;
        double scaling;
        const char* heights;
    } cases[] = {
        {1, 1, "22.92 22.93 0.2"},
        {1, 10, "229.2 229.3 2"},
        {1, 0.001, "0.02292 0.02293 0.0002"},
        {2, 1, "22.92 22.925 0.15"},
    };
    for (const auto& c : cases) {
        TPosDaten pos = StraightTrack(30);
        // Points for the samples 0, 1 and 2, 3 and 4.
        pos.AddChannel(Channel({22.92f, 22.93f, 22.92f, 0.1f, 0.2f}), 0, Axis(5), 0, 2 * kTick, c.choice, c.scaling);
        QStringList heights;
        for (const QString& line : OnlyLine(pos).Coordinates) heights << line.section(u',', 2, 2);
        EXPECT_EQ(heights.join(u' '), QLatin1String(c.heights)) << c.choice << " " << c.scaling;
    }
}

TEST(Kml, LongLinesAreSplitIntoPlacemarks) {
    const int n = 70000;
    TPosDaten pos = StraightTrack(8);
    const TKanal ch = Channel(std::vector<float>(std::size_t(n), 1.0f));
    DoubleVec axis(static_cast<std::size_t>(n));
    // Samples lie a ten-thousandth of a tick apart and the time step is half of that, so every
    // sample closes a step and gives a point. The whole axis takes 7 ticks and stays within the
    // 8-point track.
    for (int i = 0; i < n; ++i) axis[std::size_t(i)] = kDay0 + i * kTick / 10000;
    pos.AddChannel(ch, ch.Color, axis, 0, kTick / 20000, 1, 1);
    const auto& nodes = pos.KmlNodes();
    ASSERT_EQ(nodes.size(), 4u);
    EXPECT_EQ(nodes[0].kind, TPosDaten::KmlNode::Style);
    // A placemark takes 31999 points: 2 * 31999 + 6002 = 70000. The parts share one style node,
    // each referring to it by "#" and its id.
    const qsizetype sizes[] = {31999, 31999, 6002};
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(nodes[std::size_t(k + 1)].kind, TPosDaten::KmlNode::Line);
        EXPECT_EQ(nodes[std::size_t(k + 1)].Id, QStringLiteral("#Stil0000FF"));
        EXPECT_EQ(nodes[std::size_t(k + 1)].Coordinates.size(), sizes[k]);
    }
}

// A leading C is dropped, commas and quotes disappear, and line breaks or repeated blanks shrink
// to one blank. The name of an audio file stays whole, and a bare C leaves an empty text.
TEST(Kml, PinTexts) {
    const struct {
        const char* comment;
        const char* pin;
    } cases[] = {
        {"C,Kitchen, window", "Kitchen window"},
        {"C  living room\r\nlamp  ", "living room lamp"},
        {"C\"living room\", lamp", "living room lamp"},
        {"A0001.WAV", "A0001.WAV"},
        {"C", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PlacemarkText(QString::fromUtf8(c.comment)), QString::fromUtf8(c.pin)) << c.comment;
}

// The recording has three channels, of which only Y is shown, and four comments, of which two have
// a text. The number beside a comment is the sample it belongs to.
TEST(Kml, ChannelsAndPinsOfARecording) {
    TRecording rec;
    TViewState view;
    rec.TimeAxis = Axis(20);
    for (const char* name : {"X", "Y", "Z"}) {
        auto ch = std::make_unique<TKanal>(QString::fromLatin1(name), 'B');
        ch->SetSampleCount(20);
        rec.Channels.push_back(std::move(ch));
    }
    view.ChannelShown[1] = true;
    rec.Comments = {{QString(), 0},
                    {QStringLiteral("C,Kitchen, window"), 4},
                    {QString(), 6},
                    {QStringLiteral("A0001.WAV"), 8}};
    // Reduces a node list to one text per node: the name for a pin, the id for a style or line.
    const auto kinds = [](const TPosDaten& pos) {
        QStringList out;
        for (const auto& n : pos.KmlNodes()) out << (n.kind == TPosDaten::KmlNode::Pin ? n.Name : n.Id);
        return out;
    };
    TKmlSettings s;
    s.TimeStep = kTick;
    TPosDaten all = StraightTrack(30);
    FillKml(all, rec, view, s);
    // Each channel gives a style and a line, 3 * 2, and the two comments with a text give a pin
    // each.
    EXPECT_EQ(kinds(all).size(), 3 * 2 + 2) << "all channels, pins for live comments only";
    // The last pin belongs to sample 8, hence tick 8: 11 + 0.008 and 48 + 0.004.
    ExpectAt(all.KmlNodes().back().Coordinates.value(0), 11.008, 48.004);
    // Now the view decides: only channel 1 is exported, while the pins stay the same. Its colour
    // was never set, hence the zeros in the id.
    s.AllChannels = false;
    TPosDaten shown = StraightTrack(30);
    FillKml(shown, rec, view, s);
    EXPECT_EQ(kinds(shown), (QStringList{QStringLiteral("Stil000000"), QStringLiteral("#Stil000000"),
                                         QStringLiteral("Kitchen window"), QStringLiteral("A0001.WAV")}));
}

// From the two start times alone, the suggestion is in whole hours: 0.9 hours ahead gives 3600
// seconds, 0.6 behind gives -3600, 0.3 gives 0. At 1.2 hours it gives 0 as well, not 3600.
TEST(Kml, SuggestedTimeDifference) {
    TPosDaten pos = StraightTrack(10);
    const double t0 = pos.TrackPoints[0].Time, hour = 1.0 / 24;
    const struct {
        double start;
        double seconds;
    } cases[] = {
        {t0, 0},          {t0 + 0.3 * hour, 0}, {t0 + 0.9 * hour, 3600}, {t0 - 0.6 * hour, -3600}, {t0 + 1.2 * hour, 0},
        {t0 + hour, 3600}};
    for (const auto& c : cases) EXPECT_NEAR(SuggestTimeDifference(pos, c.start, {}), c.seconds, 1e-6) << c.seconds;
    // With an audio comment and a waypoint: the difference between the two, not rounded.
    EXPECT_NEAR(SuggestTimeDifference(pos, t0, {t0 + 100 / 86400.0}), 0, 1e-6) << "no waypoint: the start rule";
    pos.AddWaypoint(48, 11, t0 + 37.5 / 86400);
    // The audio comment starts 7237.5 s after t0, the waypoint lies 37.5 s after it, which leaves
    // 7200. Day numbers of this size step by about 0.6 microseconds, so the result is compared
    // with a tolerance.
    EXPECT_NEAR(SuggestTimeDifference(pos, t0, {t0 + 7237.5 / 86400.0}), 7200, 1e-4);
}

// The analyser's clock keeps its time through the night daylight saving starts (02:00 CET), so
// its log shows 02:05, which Berlin's clocks never showed. GPS times are in UTC. The export
// neither shifts that time nor depends on the machine's zone.
TEST(Kml, RecordingAcrossADaylightSavingChange) {
    const TDateTime night = At2026();
    QByteArray gpx = "<gpx><trk><trkseg>\n";
    // m counts minutes from midnight UTC and is also carried in the latitude: m = 65 gives 01:05Z
    // at 52.0065. The track thus runs from 00:50Z to 01:10Z.
    for (int m = 50; m <= 70; ++m)
        gpx += QStringLiteral("<trkpt lat=\"%1\" lon=\"13.4\"><time>2026-03-29T%2:%3:00Z</time></trkpt>\n")
                   .arg(52 + m * 0.0001, 0, 'f', 4)
                   .arg(m / 60, 2, 10, QLatin1Char('0'))
                   .arg(m % 60, 2, 10, QLatin1Char('0'))
                   .toUtf8();
    gpx += "</trkseg></trk></gpx>\n";

    TRecording rec;

    TViewState view;
    rec.TimeAxis.resize(21);
    for (int m = 0; m < 21; ++m) rec.TimeAxis[std::size_t(m)] = night + (110 + m) / 1440.0;  // 01:50 ... 02:10
    auto ch = std::make_unique<TKanal>(QStringLiteral("X"), 'B');
    ch->SetSampleCount(21);
    rec.Channels.push_back(std::move(ch));
    rec.Comments = {{QString(), 0}, {QStringLiteral("Cbefore"), 5}, {QStringLiteral("Cafter"), 15}};

    // Runs the whole path, from reading the GPX to filling the nodes, under one zone. The zone is
    // pinned first, so that any use of local time on the way would make the two results differ.
    const auto exportIn = [&](const char* tz) {
        PinnedZone zone(tz);
        TPosDaten pos(QStringLiteral("night"));
        pos.LoadGPX(gpx, QStringLiteral("night.gpx"));
        TKmlSettings s;
        s.TimeStep = 60 / 86400.0;
        // The suggestion is in seconds, the setting in days. This GPX has no waypoint, so the
        // start times decide: 01:50 on the device against 00:50Z gives one hour.
        s.TimeDifference = SuggestTimeDifference(pos, rec.TimeAxis[0], AudioStartTimes(rec)) / 86400;
        EXPECT_NEAR(s.TimeDifference * 86400, 3600, 1e-6) << tz;
        FillKml(pos, rec, view, s);
        return pos;
    };
    const TPosDaten berlin = exportIn("Europe/Berlin");
    const TPosDaten utc = exportIn("UTC");
    EXPECT_EQ(berlin.KmlDocument(), utc.KmlDocument());
    const auto& nodes = berlin.KmlNodes();
    // One style, one line and two pins; the comment without text gives none.
    ASSERT_EQ(nodes.size(), 4u);
    ExpectAt(nodes[2].Coordinates.value(0), 13.4, 52.0055);  // 01:55 on the device = 00:55Z
    ExpectAt(nodes[3].Coordinates.value(0), 13.4, 52.0065);  // 02:05 on the device = 01:05Z
}

TEST(Kml, SaveReplacesAtomically) {
    QTemporaryDir dir;
    const QString path = kavtest::WriteFile(dir, QStringLiteral("out.kml"), "old");
    TPosDaten pos = StraightTrack(5);
    pos.AddPlacemark(QStringLiteral("p"), kDay0, 0);
    pos.SaveKML(path);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), pos.KmlDocument());
    EXPECT_TRUE(pos.KmlDocument().startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));

    // out.kml is an ordinary file, so a path below it cannot be created, and the system's reason
    // must appear in the message.
    const QString blocked = dir.filePath(QStringLiteral("out.kml/inside.kml"));
    try {
        pos.SaveKML(blocked);
        ADD_FAILURE();
    } catch (const KavError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Cannot create \"%1\": Not a directory").arg(blocked));
    }
}

// Less than half of the recording inside the track's time (after the difference) puts most values
// at the track's ends: a warning names both spans.
TEST(Kml, WarnsWhenTheRecordingMissesTheTrack) {
    const TPosDaten pos = StraightTrack(10);  // ticks 0 ... 9
    // The share is the part of the recording's span inside the track: from 4 to 14 only 4 to 9
    // lies inside, 5 / 10. A shift of 100 brings 100 to 109 back onto the track. A recording of no
    // length counts as 1 inside and 0 outside.
    const struct {
        double from, to, shift;  // ticks
        double share;
    } cases[] = {
        {0, 9, 0, 1},       {100, 109, 0, 0}, {4, 14, 0, 0.5}, {5, 15, 0, 0.4},
        {100, 109, 100, 1}, {3, 3, 0, 1},     {12, 12, 0, 0},  {-20, 30, 0, 9.0 / 50},
    };
    for (const auto& c : cases) {
        const TDateTime start = kDay0 + c.from * kTick, end = kDay0 + c.to * kTick, d = c.shift * kTick;
        EXPECT_NEAR(CoverageOfTrack(pos, start, end, d).Share, c.share, 1e-12) << c.from << " " << c.to;
        const QString warning = TrackOverlapWarning(pos, start, end, d);
        // Exactly half is still enough; the warning begins below 0.5.
        EXPECT_EQ(warning.isEmpty(), c.share >= 0.5) << c.from << " " << c.to << " " << warning.toStdString();
        if (!warning.isEmpty()) {
            // The recording's span is given in GPS time, with the difference already taken off, so
            // that it can be compared with the track's.
            for (TDateTime t : {start - d, end - d, kDay0, kDay0 + 9 * kTick})
                EXPECT_TRUE(warning.contains(IsoDateTimeText(t))) << warning.toStdString();
        }
    }
    // Without track points there is no span to miss, so no warning comes.
    EXPECT_TRUE(TrackOverlapWarning(TPosDaten(QStringLiteral("none")), kDay0, kDay0 + 1, 0).isEmpty());
}

namespace {

// The number text of the writer that built the whole document in memory.
QString ReferenceKmlNumber(double v) {
    // NaN and the infinities have no decimal text and become "0"; the comparison with 0 also
    // catches negative zero.
    if (!std::isfinite(v) || v == 0) return QStringLiteral("0");
    char buf[64];
    // One digit before the point and 14 after it make the 15 significant digits. The longest
    // result, with sign and a three-digit exponent, has 22 characters.
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 14);
    const std::string sci(buf, r.ptr);
    const bool negative = sci[0] == '-';
    const std::size_t ePos = sci.find('e');
    std::string digits;
    for (std::size_t k = negative ? 1 : 0; k < ePos; ++k)
        if (sci[k] != '.') digits += sci[k];
    // The exponent text has a sign, as in "+04", which stoi accepts.
    const int exponent = std::stoi(sci.substr(ePos + 1));
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    std::string out;
    if (exponent >= 0) {
        // 12345.678 has the digits 12345678 and exponent 4, so five of them go before the point.
        // 1e20 has the single digit 1 and is filled up with twenty zeros.
        const std::size_t intLen = std::size_t(exponent) + 1;
        out = digits.size() <= intLen ? digits + std::string(intLen - digits.size(), '0')
                                      : digits.substr(0, intLen) + '.' + digits.substr(intLen);
    } else {
        // Exponent -7 puts six zeros between the point and the first digit: 0.0000001.
        out = "0." + std::string(std::size_t(-exponent - 1), '0') + digits;
    }
    if (negative) out.insert(out.begin(), '-');
    return QString::fromStdString(out);
}

// The document as that writer made it from the nodes, whole.
QByteArray ReferenceKmlDocument(const QString& documentName, const std::vector<TPosDaten::KmlNode>& nodes) {
    // Indentation and element order count here as much as content, because the callers compare
    // bytes.
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.setAutoFormatting(true);
    w.setAutoFormattingIndent(1);
    w.writeStartDocument();
    w.writeStartElement(QStringLiteral("kml"));
    w.writeDefaultNamespace(QStringLiteral("http://www.opengis.net/kml/2.2"));
    w.writeStartElement(QStringLiteral("Document"));
    w.writeTextElement(QStringLiteral("name"), documentName);
    for (const auto& node : nodes) {
        switch (node.kind) {
        case TPosDaten::KmlNode::Style: {
            // Drops the four letters "Stil" and keeps the colour digits, to which the opacity is
            // prefixed: FF for the line, 80 for the area below it.
            const QString hex = node.Id.mid(4);
            w.writeStartElement(QStringLiteral("Style"));
            w.writeAttribute(QStringLiteral("id"), node.Id);
            w.writeStartElement(QStringLiteral("LineStyle"));
            w.writeTextElement(QStringLiteral("color"), QStringLiteral("FF") + hex);
            w.writeTextElement(QStringLiteral("width"), QStringLiteral("1"));
            w.writeEndElement();
            w.writeStartElement(QStringLiteral("PolyStyle"));
            w.writeTextElement(QStringLiteral("color"), QStringLiteral("80") + hex);
            w.writeEndElement();
            w.writeEndElement();
            break;
        }
        case TPosDaten::KmlNode::Line: {
            w.writeStartElement(QStringLiteral("Placemark"));
            w.writeTextElement(QStringLiteral("styleUrl"), node.Id);
            w.writeTextElement(QStringLiteral("name"), node.Name);
            w.writeStartElement(QStringLiteral("LineString"));
            w.writeTextElement(QStringLiteral("extrude"), QStringLiteral("1"));
            w.writeTextElement(QStringLiteral("tessellate"), QStringLiteral("1"));
            w.writeTextElement(QStringLiteral("altitudeMode"), QStringLiteral("relativeToGround"));
            QString coords;
            // Every position ends with a line break, the last one too; a line without positions
            // gives an empty text.
            for (const QString& line : node.Coordinates) coords += line + u'\n';
            w.writeTextElement(QStringLiteral("coordinates"), coords);
            w.writeEndElement();
            w.writeEndElement();
            break;
        }
        case TPosDaten::KmlNode::Pin:
            w.writeStartElement(QStringLiteral("Placemark"));
            w.writeTextElement(QStringLiteral("name"), node.Name);
            w.writeStartElement(QStringLiteral("Point"));
            // value(0) yields an empty text for a pin without a position, where an index would be
            // out of range.
            w.writeTextElement(QStringLiteral("coordinates"), node.Coordinates.value(0));
            w.writeEndElement();
            w.writeEndElement();
            break;
        }
    }
    // Also closes Document and kml, which are still open.
    w.writeEndDocument();
    return out;
}

}  // namespace

TEST(Kml, NumbersAsTheWholeDocumentWriterWroteThem) {
    // A fixed seed gives the same numbers on every run, so a mismatch can be repeated.
    std::mt19937_64 rng(8);
    int mismatches = 0;
    // Next to powers of ten (where a decimal exponent guessed by a logarithm can miss) and
    // halves of the last digit.
    for (int e = -7; e <= 16; ++e) {
        const double p = std::pow(10.0, e);
        for (double v : {p, std::nextafter(p, 0.0), std::nextafter(p, 1e300), p * 0.999999999999999, p * 1.0000000000000005,
                         p * 1.00000000000000049, p * 9.999999999999995, -p * 1.23456789012345})
            EXPECT_EQ(KmlNumber(v), ReferenceKmlNumber(v)) << std::hexfloat << v;
    }
    // The loop ends once ten mismatches are reported, which keeps a general error from flooding
    // the output.
    for (int k = 0; k < 300000 && mismatches < 10; ++k) {
        const std::uint64_t bits = rng();
        double any = 0;
        // Taking the random bits as a double reaches every magnitude, and NaN and infinities as
        // well.
        std::memcpy(&any, &bits, sizeof any);
        // Gives -180 to 180 with ten decimals, the range of real coordinates.
        const double coordinate = double(std::int64_t(bits % 3600000000001) - 1800000000000) / 1e10;
        // Up to eight digits divided by 10^0 to 10^7 and rounded to a float, as a sample would be,
        // then multiplied by one of the nine scalings.
        const double height = double(float(double(bits % 100000000) / std::pow(10.0, int(bits >> 61)))) *
                              KmlScalingOf(int(bits >> 56) % 9);
        for (double v : {any, coordinate, height, -height}) {
            const QString want = ReferenceKmlNumber(v);
            if (KmlNumber(v) != want) {
                ++mismatches;
                ADD_FAILURE() << std::hexfloat << v << ": " << KmlNumber(v).toStdString() << " instead of "
                              << want.toStdString();
            }
        }
    }
}

// The export written while it is produced against the whole document built from the same parts:
// channels split exactly at a full placemark (an empty one follows), event marks, every value
// choice, pins whose names need escapes or lose control characters, a document name to escape.
TEST(Kml, StreamedExportHasTheBytesOfTheWholeDocument) {
    // Twice the capacity of a placemark, so a channel without marks fills two of them exactly.
    constexpr int n = 2 * 31999;
    TRecording rec;
    TViewState view;
    rec.TimeAxis.resize(n);
    for (int i = 0; i < n; ++i) rec.TimeAxis[std::size_t(i)] = kDay0 + i * kTick / 100;
    const char* names[] = {"X", "Say \"hi\" <&>", "Z\x01\xc3\xa4"};
    for (int c = 0; c < 3; ++c) {
        auto ch = std::make_unique<TKanal>(QString::fromUtf8(names[c]), 'B');
        ch->SetSampleCount(n);
        for (int i = 0; i < n; ++i) ch->SetValue(i, float(std::sin(i * 0.001 * (c + 1)) * 100 + c));
        // The first channel stays unmarked to keep its full number of points; the others lose
        // every 97th and every 194th sample.
        if (c > 0)
            for (int i = 0; i < n; i += 97 * c) ch->WriteSamples().EventMarks()[std::size_t(i)] = 1;
        ch->Color = RGB(10 * c, 200, 255 - c);
        rec.Channels.push_back(std::move(ch));
    }
    view.ChannelShown[1] = true;
    // The comment at n - 1 sits on the last sample; the one at n lies past the end and gets no
    // pin.
    rec.Comments = {{QString(), 0},
                    {QStringLiteral("C,Kitchen <window>, \"a & b\""), 4},
                    {QString(), 6},
                    {QStringLiteral("A0001.WAV"), 8000},
                    {QStringLiteral("Cctl\x01\x1f end"), n - 1},
                    {QStringLiteral("Cbeyond"), n}};
    // A fresh document for each run, under a name with markup and a control character. Only the
    // points are taken from StraightTrack, whose own name is fixed.
    const auto track = [] {
        TPosDaten pos(QStringLiteral("K\u00fcche <1> & \"2\"\x02.txt"));
        for (const TPosPoint& p : StraightTrack(800).TrackPoints) pos.AddTrackPoint(p.Lat, p.Lon, p.Time);
        return pos;
    };
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.kml"));
    for (int choice = 0; choice < 3; ++choice) {
        for (bool all : {true, false}) {
            TKmlSettings s;
            s.ValueChoice = choice;
            s.AllChannels = all;
            // Samples are a hundredth of a tick apart, so a step of a thousandth closes at every
            // sample, while a seventh of a tick gathers about 14 of them.
            s.TimeStep = choice == 1 ? kTick / 1000 : kTick / 7;  // 1: a point for every sample
            s.TimeDifference = -3 * kTick;
            s.Scaling = choice == 2 ? 0.001 : 10;
            TPosDaten kept = track();
            // FillKml collects nodes in memory, SaveKml writes the same export straight to the
            // file and leaves its document unchanged; both start from equal tracks.
            FillKml(kept, rec, view, s);
            const TPosDaten streamed = track();
            SaveKml(streamed, rec, view, s, path);
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            const QByteArray bytes = f.readAll();
            // The expected name lacks the control character, which XML cannot hold.
            EXPECT_EQ(bytes, ReferenceKmlDocument(QStringLiteral("K\u00fcche <1> & \"2\".txt"), kept.KmlNodes()))
                << choice << " " << all;
            EXPECT_EQ(bytes, kept.KmlDocument());
            if (choice == 1 && all) {
                // The unmarked channel gives 3 placemarks, the marked ones 2 each since they have
                // fewer points, and the comments 3 pins.
                EXPECT_EQ(bytes.count("<Placemark>"), 3 + 2 + 2 + 3) << "a third, empty line after two full ones";
            }
        }
    }
}

// Positions along the line are those PositionAtTime gives, whether the track's times are in
// order (with repeated times and pauses) or not, and when the recording's clock jumps back.
TEST(Kml, LinePositionsFollowTheTrackInAnyOrder) {
    constexpr int n = 400;
    DoubleVec axis(static_cast<std::size_t>(n));
    // The clock runs to tick 62.25 at sample 249, then falls back to 17.5 at sample 250.
    for (int i = 0; i < n; ++i) axis[std::size_t(i)] = kDay0 + (i < 250 ? i : i - 180) * kTick / 4;  // back at 250
    const TKanal ch = Channel(std::vector<float>(std::size_t(n), 2.0f));
    const double step = kTick / 400;  // every sample closes a step
    for (bool ordered : {true, false}) {
        TPosDaten pos(QStringLiteral("t"));
        for (int k = 0; k < 60; ++k) {
            // In order: ticks 0 to 19, then three points at tick 20, then a pause up to 46 and
            // every second tick after it. Out of order: 37 shares no factor with 60, so each tick
            // from 0 to 59 occurs once, shuffled.
            const double tick = ordered ? (k < 20 ? k : k < 23 ? 20 : 2 * k) : (k * 37) % 60;
            // The longitude zigzags, so interpolating between the wrong pair of points gives a
            // visibly different position.
            pos.AddTrackPoint(48 + 0.001 * k, 11 + 0.0007 * k * (k % 4), kDay0 + tick * kTick);
        }
        pos.AddChannel(ch, ch.Color, axis, kTick / 3, step, 2, 1);
        const QStringList& lines = OnlyLine(pos).Coordinates;
        ASSERT_EQ(lines.size(), n);
        for (int i = 0; i < n; ++i) {
            double lat = 0, lon = 0;
            // An average is placed half a step before the closing sample, and the time difference
            // is taken off; PositionAtTime is asked for that very moment. The texts must then
            // agree exactly.
            pos.PositionAtTime(axis[std::size_t(i)] - step / 2 - kTick / 3, lat, lon);
            ASSERT_EQ(lines[i], KmlNumber(lon) + u',' + KmlNumber(lat) + QStringLiteral(",2")) << ordered << " " << i;
        }
    }
}

// The document is named after the log, stray bytes of its name shown as \xNN; a text the XML
// writer cannot write (nobody decoded it) stops the export and leaves the old file.
TEST(Kml, UndecodedTextStopsTheFileAndNamesAreShown) {
    QTemporaryDir dir;
    const QString out = kavtest::WriteFile(dir, QStringLiteral("old.kml"), "old");
    // The character DCFC stands for the undecoded byte FC, which the file must show as \xfc.
    TPosDaten named(QStringLiteral("M") + QChar(char16_t(0xDCFC)) + QStringLiteral("ller.txt"));
    // SaveKML hands its callback the open output, which takes a pin as name, longitude, latitude.
    named.SaveKML(out, [](TKmlOutput& k) { k.Pin(QStringLiteral("pin"), 11, 48); });
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray kml = f.readAll();
    f.close();
    EXPECT_TRUE(kml.contains("<name>M\\xfcller.txt</name>")) << kml.toStdString();
    // Reading to the end proves the file is well-formed, not merely that it contains the name.
    QXmlStreamReader r(kml);
    while (!r.atEnd()) r.readNext();
    EXPECT_FALSE(r.hasError()) << r.errorString().toStdString();

    // Puts the old content back, so that the failed export below can be seen to leave it alone.
    kavtest::WriteFile(dir, QStringLiteral("old.kml"), "old");
    TPosDaten plain(QStringLiteral("log.txt"));
    try {
        plain.SaveKML(out, [](TKmlOutput& k) {
            k.Pin(QStringLiteral("K") + QChar(char16_t(0xDCFC)) + QStringLiteral("che"), 11, 48);
        });
        ADD_FAILURE() << "written";
    } catch (const KavError& e) {
        // The same character in a pin's name is not rewritten as in the document name but makes
        // the export throw.
        EXPECT_TRUE(e.message().contains(QStringLiteral("not valid XML"))) << e.message().toStdString();
    }
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("old"));
}
