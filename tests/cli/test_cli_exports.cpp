// kavsoft-cli value-table and kml, run as a program; the KML also read by GDAL's ogrinfo.
#include "tests/cli/clirun.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace clitest;

namespace {

// The part after the final line end is dropped, so "a\nb\n" counts as two lines. Just one empty
// piece is removed: an extra blank line at the end would still show up in the counts.
QStringList Lines(const QByteArray& out) {
    QStringList lines = QString::fromUtf8(out).split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

}  // namespace

TEST(CliValueTable, DemoWithTheWindowsDefaultsAndOptions) {
    // With no --show the table has channel X alone, and the fields are separated by tabs. The
    // comment text follows as a further field that has no title in the header.
    Result r = Cli({QStringLiteral("value-table"), Demo(), QStringLiteral("--decimal"), QStringLiteral("comma")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    QStringList lines = Lines(r.out);
    ASSERT_GE(lines.size(), 6);
    EXPECT_EQ(lines[0], QStringLiteral("\"Datum Uhrzeit\"\tX"));
    EXPECT_TRUE(
        lines.contains(QRegularExpression(QStringLiteral("^\"[^\"]+\"\t[0-9]+,[0-9]+\t\"CKüche: Induktionskochfeld an\"$"))))
        << lines.join(u'\n').toStdString();

    // The source audio-begin leaves a single row, the start of recording 0001.WAV, next to the
    // header.
    r = Cli({QStringLiteral("value-table"), Demo(), QStringLiteral("--show"), QStringLiteral("all"),
             QStringLiteral("--value"), QStringLiteral("avg"), QStringLiteral("--separator"), QStringLiteral("semicolon"),
             QStringLiteral("--decimal"), QStringLiteral("point"), QStringLiteral("--source"),
             QStringLiteral("audio-begin")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    lines = Lines(r.out);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], QStringLiteral("\"Datum Uhrzeit\";X;Y;Z;Total;E;\"U Körper\""));
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral(";0001.WAV"))) << lines[1].toStdString();
    // Seven separators make eight fields: the time, six channels and the text. The header has one
    // field fewer, since the text column is untitled.
    EXPECT_EQ(lines[1].count(u';'), 7);

    // A view without comments: the header alone.
    r = Cli({QStringLiteral("value-table"), Demo(), QStringLiteral("--from"), QStringLiteral("0"), QStringLiteral("--to"),
             QStringLiteral("10")});
    // A view with no rows is a success, not a refusal.
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(Lines(r.out).size(), 1);
}

TEST(CliValueTable, Refusals) {
    ExpectRefused({
        {{QStringLiteral("value-table"), Demo(), QStringLiteral("--value"), QStringLiteral("median")}, 2, "--value"},
        {{QStringLiteral("value-table"), Demo(), QStringLiteral("--delay"), QStringLiteral("200")}, 2, "--delay"},
        {{QStringLiteral("value-table"), Demo(), QStringLiteral("--separator"), QStringLiteral("pipe")}, 2, "--separator"},
        {{QStringLiteral("value-table"), Data("not_a_log.txt")}, 1, ""},
    });
    // Not 4, 6 or 9 rows: the table is printed, the picture refused.
    QTemporaryDir dir;
    // ExpectRefused() does not fit here, because it demands an empty standard output and this run
    // prints its table before it fails. The view is the one without comments from the test above,
    // so there are no rows for the picture.
    const Result r = Cli({QStringLiteral("value-table"), Demo(), QStringLiteral("--from"), QStringLiteral("0"),
                          QStringLiteral("--to"), QStringLiteral("10"), QStringLiteral("--multipoint"),
                          dir.filePath(QStringLiteral("mp.png"))});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("4, 6 or 9")) << r.err.toStdString();
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("mp.png"))));
}

TEST(CliValueTable, MultiPointPictureOfFourRows) {
    QTemporaryDir dir;
    // Forty samples, one a second. The seconds 5, 15, 25 and 35 carry the comments "Room 0" to
    // "Room 3", with C in front as the mark of a comment, which gives the four rows that a
    // multi-point picture accepts.
    QByteArray log = "BU Date;X;U;User\n";
    for (int i = 0; i < 40; ++i)
        log += QStringLiteral("17.10.2012 11:40:%1,0;%2;%3;%4\n")
                   .arg(i, 2, 10, QChar(u'0'))
                   .arg(10 + i)
                   .arg(500 - i)
                   .arg(i % 10 == 5 ? QStringLiteral("CRoom %1").arg(i / 10) : QString())
                   .toUtf8();
    const QString path = kavtest::WriteFile(dir, QStringLiteral("four.txt"), log);
    const QString png = dir.filePath(QStringLiteral("mp.png"));
    // Both X and U have to be shown, as the expected height below counts on two charts, one above
    // the other.
    const Result r = Cli({QStringLiteral("value-table"), path, QStringLiteral("--show"), QStringLiteral("all"),
                          QStringLiteral("--multipoint"), png});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out.count('\n'), 5);  // header and four rows
    const QImage picture(png);
    // Two data sets: round(sqrt(2)) = 1 column of 500-pixel charts, each below its name.
    ASSERT_FALSE(picture.isNull());
    EXPECT_GE(picture.width(), 500);
    EXPECT_GT(picture.height(), 1000);
}

TEST(CliKml, DemoAlongItsTrack) {
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("demo.kml"));
    // No --shift is given, so the program works out the time difference between log and track
    // itself; the second run checks that result. All six channels are exported, each with a line
    // and a style of its own.
    Result r = Cli({QStringLiteral("kml"), Demo(), DemoGpx(), out, QStringLiteral("--scaling"), QStringLiteral("10m"),
                    QStringLiteral("--step"), QStringLiteral("10")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QByteArray kml = ReadAll(out);
    EXPECT_EQ(kml.count("<LineString>"), 6);
    EXPECT_EQ(kml.count("<Style id="), 6);
    // KML writes colours as blue, green, red, so 0000FF is full red, not blue.
    EXPECT_TRUE(kml.contains("<Style id=\"Stil0000FF\">")) << "X is drawn in red";
    // The letter C that the value table prints in front of this comment is not part of the pin's
    // name.
    EXPECT_TRUE(kml.contains("<name>Küche: Induktionskochfeld an</name>"));

    // The suggested difference (7200 s) equals the explicit one; another one moves the line.
    const QString shifted = dir.filePath(QStringLiteral("shifted.kml"));
    r = Cli({QStringLiteral("kml"), Demo(), DemoGpx(), shifted, QStringLiteral("--scaling"), QStringLiteral("10"),
             QStringLiteral("--step"), QStringLiteral("10"), QStringLiteral("--shift"), QStringLiteral("7200")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // Equal bytes show two things at once: the suggested shift is 7200 s, and "10" means the same
    // scaling as "10m".
    EXPECT_EQ(ReadAll(shifted), kml);
    r = Cli({QStringLiteral("kml"), Demo(), DemoGpx(), shifted, QStringLiteral("--scaling"), QStringLiteral("10"),
             QStringLiteral("--step"), QStringLiteral("10"), QStringLiteral("--shift"), QStringLiteral("7000"),
             QStringLiteral("--channels"), QStringLiteral("shown")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QByteArray other = ReadAll(shifted);
    EXPECT_EQ(other.count("<LineString>"), 1);
    // The files differ anyway, having one line instead of six. Comparing a piece from the first
    // coordinates on shows that the 200 s less of shift moved the positions themselves.
    EXPECT_NE(other.mid(other.indexOf("<coordinates>"), 200), kml.mid(kml.indexOf("<coordinates>"), 200));
}

TEST(CliKml, Refusals) {
    QTemporaryDir dir;
    const QString one = kavtest::WriteFile(
        dir, QStringLiteral("one.gpx"),
        "<gpx><trk><trkseg><trkpt lat=\"1\" lon=\"2\"><time>2012-10-17T11:00:00Z</time></trkpt></trkseg></trk></gpx>");
    const QString bad = kavtest::WriteFile(dir, QStringLiteral("bad.gpx"), "<gpx><wpt lat=\"x\"/></gpx>");
    // An existing file serves two purposes: it must survive the refusals, and the case with
    // keep.kml/x.kml uses it as if it were a folder, which makes the system report "Not a
    // directory".
    const QString out = kavtest::WriteFile(dir, QStringLiteral("keep.kml"), "old");
    ExpectRefused({
        {{QStringLiteral("kml"), Demo(), one, out}, 1, "fewer than two points"},
        {{QStringLiteral("kml"), Demo(), bad, out}, 1, "\"x\" is an invalid float"},
        {{QStringLiteral("kml"), Demo(), dir.filePath(QStringLiteral("none.gpx")), out}, 1, "none.gpx"},
        {{QStringLiteral("kml"), Demo(), DemoGpx(), dir.filePath(QStringLiteral("keep.kml/x.kml"))}, 1, "Not a directory"},
        {{QStringLiteral("kml"), Demo(), DemoGpx(), out, QStringLiteral("--scaling"), QStringLiteral("3")}, 2, "--scaling"},
        {{QStringLiteral("kml"), Demo(), DemoGpx(), out, QStringLiteral("--step"), QStringLiteral("5")}, 2, "--step"},
        {{QStringLiteral("kml"), Demo(), DemoGpx(), out, QStringLiteral("--value"), QStringLiteral("mean")}, 2, "--value"},
        {{QStringLiteral("kml"), Demo(), DemoGpx()}, 2, "expected 3"},
    });
    EXPECT_EQ(ReadAll(out), "old") << "a refused export leaves the existing file";
}

// A track a day after the recording: written (exit 0), with the warning naming both spans and
// the note on untimed points on standard error; the demo's own track gets neither.
TEST(CliKml, WarnsWhenTheTrackMissesTheRecording) {
    QTemporaryDir dir;
    // Moves the track by 24 hours and leaves the recording alone, so that the two no longer
    // overlap.
    QByteArray late = ReadAll(DemoGpx()).replace("2012-10-17T", "2012-10-18T");
    // Puts a point without a time at the start of the segment. The message expected below speaks
    // of one point, so it relies on the demo track having a single segment.
    late.replace("<trkseg>", "<trkseg><trkpt lat=\"48.1\" lon=\"11.5\"/>");
    const QString gpx = kavtest::WriteFile(dir, QStringLiteral("late.gpx"), late);
    const QString out = dir.filePath(QStringLiteral("late.kml"));
    Result r = Cli({QStringLiteral("kml"), Demo(), gpx, out, QStringLiteral("--shift"), QStringLiteral("7200")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(QFile::exists(out));
    const QString err = QString::fromUtf8(r.err);
    EXPECT_TRUE(err.contains(gpx + QStringLiteral(": one track point without a time was left out"))) << r.err.toStdString();
    // The shift is subtracted from the log's clock: 11:40:14 less 7200 s is the 09:40:14 named
    // here.
    EXPECT_TRUE(err.contains(QStringLiteral("Only 0 % of the exported time span 2012-10-17T09:40:14")))
        << r.err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("the track's time span 2012-10-18T"))) << r.err.toStdString();

    // The track is 86400 s later, so the matching shift is 7200 - 86400 = -79200; subtracting it
    // moves the recording onto the 18th.
    r = Cli({QStringLiteral("kml"), Demo(), gpx, out, QStringLiteral("--shift"), QStringLiteral("-79200")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // Looks for the warning's first word instead of an empty standard error, because the track
    // still contains the point without a time.
    EXPECT_FALSE(r.err.contains("Only")) << "shifted onto the track: " << r.err.toStdString();
    r = Cli({QStringLiteral("kml"), Demo(), DemoGpx(), out});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // The unchanged demo track with the suggested shift must give neither the warning nor the
    // note.
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
}

// GDAL reads the demo's KML: one layer with a line per channel and a pin per comment, at the
// flat's coordinates.
TEST(CliKml, OgrinfoReadsTheDemo) {
    // ogrinfo is an optional tool, so a machine without it skips the test instead of failing it.
    const QString ogrinfo = QStandardPaths::findExecutable(QStringLiteral("ogrinfo"));
    if (ogrinfo.isEmpty()) GTEST_SKIP() << "ogrinfo (Debian package gdal-bin) is not installed";
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("demo.kml"));
    const Result r = Cli({QStringLiteral("kml"), Demo(), DemoGpx(), out, QStringLiteral("--step"), QStringLiteral("10")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();

    // Started directly, since Cli() runs kavsoft-cli and nothing else. The option -al makes
    // ogrinfo print every feature, which the checks on names and coordinates need.
    QProcess p;
    p.start(ogrinfo, {QStringLiteral("-ro"), QStringLiteral("-al"), out});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString info = QString::fromUtf8(p.readAllStandardOutput());
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    EXPECT_TRUE(info.contains(QStringLiteral("Layer name: demo.txt"))) << info.left(2000).toStdString();
    // Six channel lines and five comment pins.
    EXPECT_TRUE(info.contains(QStringLiteral("Feature Count: 11"))) << info.left(2000).toStdString();
    for (const char* name : {"X", "Y", "Z", "Total", "E", "U Körper", "Flur: Sicherungskasten",
                             "Küche: Induktionskochfeld an", "Büro: Schreibtischlampe ohne Schutzleiter"})
        EXPECT_TRUE(info.contains(QStringLiteral("Name (String) = ") + QString::fromUtf8(name))) << name;
    // KML puts the longitude first, so 11.57 is the longitude. The Z says that the points of the
    // line carry a height.
    EXPECT_EQ(info.count(QStringLiteral("LINESTRING Z (11.57")), 6);
    // The pins are matched without a Z, and with more digits than the lines, to place them at the
    // flat itself.
    const QRegularExpression pin(QStringLiteral(R"(POINT \(11\.575[0-9]* 48\.137[0-9]*)"));
    EXPECT_EQ(int(info.count(pin)), 5) << info.right(3000).toStdString();
}
