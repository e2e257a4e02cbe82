// Evaluation of many recordings: bands, whole-recording statistics, damaged files, the CSV rows.
#include "core/ops/summary.h"

#include "tests/common/testutil.h"

#include <QTemporaryDir>

#include <cmath>

#include <gtest/gtest.h>

using namespace kav;

// A value on a level belongs to the class above it; signs do not count.
TEST(Summary, EvaluationClassesOfValues) {
    struct Case {
        char code;
        double value;
        int band;
    } cases[] = {
        {'B', 0, 0},   {'B', 19.9, 0}, {'B', 20, 1},    {'B', 99.9, 1},          {'B', 100, 2}, {'B', 499, 2},
        {'B', 500, 3}, {'B', -100, 2}, {'B', -600, 3},  {'b', 0.2, 1},           {'b', 5, 3},   {'P', 0.05, 0},
        {'f', 50, -1}, {'_', 1, -1},   {'D', 1000, -1}, {'B', std::nan(""), -1},
    };
    for (const Case& c : cases) EXPECT_EQ(EvaluationLevel(c.code, c.value), c.band) << c.code << " " << c.value;
}

namespace {
// Nine samples one second apart; X in nT, the last one flagged by the device; F in Hz (no levels).
const char kLog[] =
    "Bf Date;X;F;User\n"
    "17.10.2012 11:40:14,000;10;50;\n"
    "17.10.2012 11:40:15,000;30;50;\n"
    "17.10.2012 11:40:16,000;-30;50;\n"
    "17.10.2012 11:40:17,000;200;50;\n"
    "17.10.2012 11:40:18,000;600;50;\n"
    "17.10.2012 11:40:19,000;5;50;\n"
    "17.10.2012 11:40:20,000;5;51;\n"
    "17.10.2012 11:40:21,000;5;50;\n"
    "17.10.2012 11:40:22,000;900;50;E\n";
}  // namespace

TEST(Summary, WholeRecordingFiguresAndBandShares) {
    QTemporaryDir dir;
    const QString path = kavtest::WriteFile(dir, QStringLiteral("a.txt"), kLog);
    const FileSummary s = SummariseFile(path, 1000);
    ASSERT_TRUE(s.Error.isEmpty()) << s.Error.toStdString();
    EXPECT_EQ(s.SampleCount, 9);
    ASSERT_EQ(s.Channels.size(), 2u);
    const ChannelSummary& x = s.Channels[0];
    EXPECT_EQ(x.Name, QStringLiteral("X"));
    EXPECT_EQ(x.UnitText, QStringLiteral("nT"));
    ASSERT_TRUE(x.StatsValid);
    EXPECT_DOUBLE_EQ(x.Maximum, 900);  // the statistics take every sample, as the viewer shows them
    EXPECT_TRUE(x.HasBands);
    // The bands skip the flagged sample, as the graph does: magnitudes 10 30 30 200 600 5 5 5 give
    // four below 20, two up to 100, one up to 500, one above.
    EXPECT_DOUBLE_EQ(x.BandShare[0], 4.0 / 8);
    EXPECT_DOUBLE_EQ(x.BandShare[1], 2.0 / 8);
    EXPECT_DOUBLE_EQ(x.BandShare[2], 1.0 / 8);
    EXPECT_DOUBLE_EQ(x.BandShare[3], 1.0 / 8);
    EXPECT_FALSE(s.Channels[1].HasBands);
}

TEST(Summary, DamagedFilesKeepTheirRowAndTheOthersGoOn) {
    QTemporaryDir dir;
    const QString good = kavtest::WriteFile(dir, QStringLiteral("good.txt"), kLog);
    const QString bad = kavtest::WriteFile(dir, QStringLiteral("bad.txt"), QByteArray("no header here\n"));
    const QString missing = dir.filePath(QStringLiteral("missing.txt"));
    int calls = 0;
    const auto files = SummariseFiles({bad, good, missing, good}, 1000, 2, [&](int done, int total) {
        ++calls;
        EXPECT_EQ(total, 4);
        EXPECT_LE(done, 4);
    });
    EXPECT_EQ(calls, 4);
    ASSERT_EQ(files.size(), 4u);
    EXPECT_EQ(files[0].FileName, bad);
    EXPECT_FALSE(files[0].Error.isEmpty());
    EXPECT_TRUE(files[1].Error.isEmpty());
    EXPECT_FALSE(files[2].Error.isEmpty());
    EXPECT_TRUE(files[3].Error.isEmpty());
    EXPECT_EQ(files[3].Channels[0].Maximum, files[1].Channels[0].Maximum);

    const QStringList lines = SummaryCsv(files).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 1 + 1 + 2 + 1 + 2);  // header, bad, good x2, missing, good x2
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("File;Channel;Unit;First;Last;Samples;Minimum")));
    EXPECT_EQ(lines[1].count(u';'), 16);
    // Time stamps hold a blank and are quoted; numbers carry a decimal comma.
    EXPECT_TRUE(lines[2].contains(QStringLiteral(";X;nT;\"2012-10-17 11:40:14\";\"2012-10-17 11:40:22\";9;")))
        << lines[2].toStdString();
    EXPECT_TRUE(lines[2].contains(QStringLiteral(";0,5;0,25;0,125;0,125;"))) << lines[2].toStdString();
}

// File, channel and unit names are text cells that never run as formulas; negative figures
// stay numbers.
TEST(Summary, CsvNamesStayTextAndNumbersStayNumbers) {
    FileSummary ok;
    ok.FileName = QStringLiteral("=HYPERLINK(1).txt");
    ok.SampleCount = 2;
    ChannelSummary c;
    c.Name = QStringLiteral("-2+3");
    c.UnitText = QStringLiteral("@u");
    c.StatsValid = true;
    c.Minimum = -2.5;
    ok.Channels = {c};
    FileSummary failed;
    failed.FileName = QStringLiteral("+bad.txt");
    failed.Error = QStringLiteral("-oops");
    const QStringList lines = SummaryCsv({ok, failed}).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("'=HYPERLINK(1).txt;'-2+3;'@u;"))) << lines[1].toStdString();
    EXPECT_TRUE(lines[1].contains(QStringLiteral(";2;-2,5;0;"))) << lines[1].toStdString();
    EXPECT_EQ(lines[2], QStringLiteral("'+bad.txt;;;;;;;;;;;;;;;;'-oops"));
}
