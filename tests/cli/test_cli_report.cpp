// kavsoft-cli report: the survey report as a PDF, read back with poppler's tools.
#include "clirun.h"

#include "text/numtext.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace clitest;

namespace {

QString Example(const char* name) { return QStringLiteral(KAV_EXAMPLES_DIR "/") + QLatin1String(name); }

// Runs a poppler tool; its exit status and standard output/error.
Result Tool(const QString& tool, const QStringList& args) {
    QProcess p;
    p.start(QStandardPaths::findExecutable(tool), args);
    p.waitForFinished(120000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(), p.readAllStandardError()};
}

bool HavePoppler() {
    for (const char* tool : {"pdftotext", "pdftoppm", "pdfinfo"})
        if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty()) return false;
    return true;
}

// Runs of blanks and line breaks as one blank: the PDF's text comes back in its own lines.
QString Simplified(const QString& s) { return QString(s).replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral(" ")); }

}  // namespace

TEST(CliReport, DemoReportHoldsTitleCommentsAndTheStatisticsOfTheView) {
    if (!HavePoppler()) GTEST_SKIP() << "pdftotext, pdftoppm or pdfinfo missing (Debian poppler-utils)";
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("report.pdf"));
    const Result r = Cli({QStringLiteral("report"), Demo(), out, QStringLiteral("--show"), QStringLiteral("0,3,4"),
                          QStringLiteral("--gpx"), Example("demo.gpx"), QStringLiteral("--mp"), Example("demo.4PM")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.isEmpty());

    // Title page, graph, five comments two to a page, three statistics boxes, the chart, the track.
    const Result info = Tool(QStringLiteral("pdfinfo"), {out});
    ASSERT_EQ(info.code, 0) << info.err.toStdString();
    EXPECT_TRUE(QString::fromUtf8(info.out).contains(QRegularExpression(QStringLiteral("Pages:\\s+8\\n"))))
        << info.out.toStdString();
    EXPECT_TRUE(QString::fromUtf8(info.out).contains(QStringLiteral("A4"))) << info.out.toStdString();

    const Result text = Tool(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), out, QStringLiteral("-")});
    ASSERT_EQ(text.code, 0) << text.err.toStdString();
    const QString pdf = Simplified(QString::fromUtf8(text.out));

    const QJsonObject doc = Cli({QStringLiteral("info"), Demo()}).json();
    EXPECT_TRUE(pdf.contains(Simplified(doc[QStringLiteral("Title")].toString()))) << pdf.toStdString();
    const QJsonArray comments = doc[QStringLiteral("Comments")].toArray();
    ASSERT_EQ(comments.size(), 5);
    for (const auto& c : comments) {
        const QString body = c.toObject()[QStringLiteral("Text")].toString().mid(1);
        EXPECT_TRUE(pdf.contains(Simplified(body))) << body.toStdString();
    }
    for (const char* piece : {"Page 8 of 8", "KAVsoft 153", "Evaluation levels", "Statistics", "demo.4PM", "demo.gpx"})
        EXPECT_TRUE(pdf.contains(QLatin1String(piece))) << piece;

    // The figures of the statistics boxes, as the box formats those that stats prints.
    const QJsonObject stats = Cli({QStringLiteral("stats"), Demo(), QStringLiteral("--show"), QStringLiteral("0,3,4"),
                                   QStringLiteral("--width"), QString::number(680)})
                                  .json();
    const QJsonArray channels = doc[QStringLiteral("Channels")].toArray();
    const QJsonArray statChannels = stats[QStringLiteral("Channels")].toArray();
    for (int c : {0, 3, 4}) {
        const QJsonObject s = statChannels[c].toObject()[QStringLiteral("Stats")].toObject();
        const QString unit = channels[c].toObject()[QStringLiteral("UnitText")].toString();
        for (const char* key : {"Minimum", "Maximum", "Mean", "StdDev", "Percentile95"}) {
            const QString figure = kav::FormatFixed(s[QLatin1String(key)].toDouble(), 2) + u' ' + unit;
            EXPECT_TRUE(pdf.contains(figure)) << c << " " << key << " " << figure.toStdString();
        }
        const QString edges = kav::FormatFixed(s[QStringLiteral("EdgesPerHour")].toDouble(), 1) + QStringLiteral(" /h");
        EXPECT_TRUE(pdf.contains(edges)) << c << " " << edges.toStdString();
    }

    const Result ppm = Tool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("20"), QStringLiteral("-png"),
                                                        out, dir.filePath(QStringLiteral("page"))});
    EXPECT_EQ(ppm.code, 0);
    EXPECT_TRUE(ppm.err.isEmpty()) << ppm.err.toStdString();
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("page*.png")}).size(), 8);
}

TEST(CliReport, RefusalsLeaveAnExistingReportAlone) {
    QTemporaryDir dir;
    const QString out = kavtest::WriteFile(dir, QStringLiteral("old.pdf"), "old");
    const QString bad = kavtest::WriteFile(dir, QStringLiteral("bad.4PM"), "not a header\n");
    ExpectRefused({
        {{QStringLiteral("report"), Demo(), dir.filePath(QStringLiteral("r.png"))}, 2, "*.pdf"},
        {{QStringLiteral("report"), Demo(), out, QStringLiteral("--window"), QStringLiteral("-3")}, 2, "--window"},
        {{QStringLiteral("report"), Demo(), out, QStringLiteral("--window"), QStringLiteral("-3,500")}, 2, "--window"},
        {{QStringLiteral("report"), Demo(), out, QStringLiteral("--gpx"), dir.filePath(QStringLiteral("none.gpx"))}, 1, "none.gpx"},
        {{QStringLiteral("report"), Demo(), out, QStringLiteral("--mp"), bad}, 1, "bad.4PM: not enought points"},
        {{QStringLiteral("report"), Demo(), out, QStringLiteral("--mp"), Demo()}, 1, "not a multi-point file"},
        {{QStringLiteral("report"), Demo(), out, QStringLiteral("--from"), QStringLiteral("5"), QStringLiteral("--to"),
          QStringLiteral("5")},
         1, "fewer than two samples"},
    });
    EXPECT_EQ(ReadAll(out), QByteArray("old"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2);
}

// The track's notes and the warning of a track that misses the recording, as the KML export
// gives them; the report is written all the same.
TEST(CliReport, TrackNotesOnStandardError) {
    QTemporaryDir dir;
    QByteArray late = ReadAll(DemoGpx());
    late.replace("<wpt", "<!-- wpt").replace("</wpt>", "-->").replace("2012-10-17T", "2012-10-18T");
    late.replace("<trkseg>", "<trkseg><trkpt lat=\"48.1\" lon=\"11.5\"/>");
    const QString gpx = kavtest::WriteFile(dir, QStringLiteral("late.gpx"), late);
    const QString out = dir.filePath(QStringLiteral("late.pdf"));
    const Result r = Cli({QStringLiteral("report"), Demo(), out, QStringLiteral("--gpx"), gpx});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(QFile::exists(out));
    const QString err = QString::fromUtf8(r.err);
    EXPECT_TRUE(err.contains(gpx + QStringLiteral(": one track point without a time was left out"))) << r.err.toStdString();
    EXPECT_TRUE(err.contains(gpx + QStringLiteral(": Only 0 % of the exported time span"))) << r.err.toStdString();
}
