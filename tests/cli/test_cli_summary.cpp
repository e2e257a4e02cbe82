// kavsoft-cli summary over several files, one of them damaged.
#include "tests/cli/clirun.h"

#include <QJsonArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace clitest;

// Runs the summary command over the demo log and over files made in a temporary folder, and checks
// its JSON, its tab-separated table and its semicolon-separated CSV. The first test puts a damaged
// file between two mentions of the demo, so the results before and after the failure can be
// compared, and then holds the figures against those of the stats command. The second gives copies
// of the demo awkward names and checks how table and CSV write them. The expected line counts rest
// on the demo's six channels.
TEST(CliSummary, FiguresMatchStatsAndAFailedFileGivesExitOne) {
    QTemporaryDir dir;
    const QString bad = kavtest::WriteFile(dir, QStringLiteral("bad.txt"), QByteArray("\x01\x02garbage"));
    const QString csv = dir.filePath(QStringLiteral("out.csv"));
    Result r = Cli({QStringLiteral("summary"), Demo(), bad, Demo(), QStringLiteral("--json"), QStringLiteral("--csv"), csv});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(QString::fromUtf8(r.err).contains(bad)) << r.err.toStdString();
    const QJsonArray files = r.json()[QStringLiteral("Files")].toArray();
    // The failed file keeps its slot, so results stay at the index of their argument: demo 0, bad
    // 1, demo 2.
    ASSERT_EQ(files.size(), 3);
    EXPECT_TRUE(files[1].toObject().contains(QStringLiteral("Error")));
    const QJsonArray channels = files[0].toObject()[QStringLiteral("Channels")].toArray();
    ASSERT_EQ(channels.size(), 6);
    EXPECT_EQ(files[2].toObject()[QStringLiteral("Channels")].toArray(), channels);
    EXPECT_TRUE(QFile::exists(csv));
    // The header, six channels, one line for the damaged file and six channels again: 14 line
    // ends.
    EXPECT_EQ(ReadAll(csv).count("\r\n"), 1 + 6 + 1 + 6);

    // The same figures as the statistics of the whole recording.
    const Result s = Cli({QStringLiteral("stats"), Demo(), QStringLiteral("--from"), QStringLiteral("0"),
                          QStringLiteral("--to"), QStringLiteral("3599"), QStringLiteral("--all")});
    ASSERT_EQ(s.code, 0) << s.err.toStdString();
    const QJsonArray stats = s.json()[QStringLiteral("Channels")].toArray();
    for (int i = 0; i < 6; ++i) {
        const QJsonObject a = channels[i].toObject();
        // summary has the figures directly in the channel object, stats one level down under
        // Stats.
        const QJsonObject b = stats[i].toObject()[QStringLiteral("Stats")].toObject();
        for (const char* key : {"Minimum", "Maximum", "Mean", "StdDev", "Percentile95", "EdgesPerHour"})
            EXPECT_EQ(a[QLatin1String(key)], b[QLatin1String(key)]) << i << " " << key;
    }
    const QJsonArray shares = channels[0].toObject()[QStringLiteral("BandShare")].toArray();
    ASSERT_EQ(shares.size(), 4);
    double sum = 0;
    for (const auto& v : shares) sum += v.toDouble();
    // The shares are fractions of 1, not percentages; the tolerance only covers rounding in the
    // addition.
    EXPECT_NEAR(sum, 1.0, 1e-12);

    r = Cli({QStringLiteral("summary"), Demo()});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out.count('\n'), 1 + 6);
    ExpectRefused({{{QStringLiteral("summary")}, 2, "at least one LOG"}});
}

// File names from a folder of third-party logs: a line break keeps the table at one row per line,
// a formula stays text in the CSV.
TEST(CliSummary, NamesWithLineBreaksAndFormulas) {
    QTemporaryDir dir;
    const QString broken = dir.filePath(QStringLiteral("two\nlines.txt"));
    const QString formula = dir.filePath(QStringLiteral("=HYPERLINK(1).txt"));
    ASSERT_TRUE(QFile::copy(Demo(), broken));
    ASSERT_TRUE(QFile::copy(Demo(), formula));
    Result r = Cli({QStringLiteral("summary"), QStringLiteral("two\nlines.txt"), QStringLiteral("=HYPERLINK(1).txt")},
                   dir.path());
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QList<QByteArray> lines = r.out.split('\n');
    ASSERT_EQ(lines.size(), 1 + 6 + 6 + 1);  // the header, six channels each, the last line end
    EXPECT_TRUE(lines[1].startsWith("two\\nlines.txt\t")) << lines[1].toStdString();
    EXPECT_TRUE(lines[7].startsWith("=HYPERLINK(1).txt\t")) << lines[7].toStdString();

    r = Cli({QStringLiteral("summary"), QStringLiteral("two\nlines.txt"), QStringLiteral("=HYPERLINK(1).txt"),
             QStringLiteral("--csv"), QStringLiteral("-")},
            dir.path());
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // Split at the carriage return, because the quoted name holds a bare line feed that is no row
    // end. The line feed of each row end then opens the next piece, hence the "\n" in the expected
    // starts.
    const QList<QByteArray> rows = r.out.split('\r');
    ASSERT_EQ(rows.size(), 1 + 6 + 6 + 1);
    EXPECT_TRUE(rows[1].startsWith("\n\"two\nlines.txt\";")) << rows[1].toStdString();
    // The apostrophe belongs to the CSV alone; the table above shows the same name without it.
    EXPECT_TRUE(rows[7].startsWith("\n'=HYPERLINK(1).txt;")) << rows[7].toStdString();
}
