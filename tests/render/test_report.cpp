// The survey report: the windows around the comments, the view left as it was, no file on failure.
#include "graphfixture.h"
#include "testutil.h"

#include "report.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace rt;

namespace {

std::unique_ptr<TRecording> Commented() {
    auto rec = Recording(100, 0.5);
    AddChannel(*rec, "X", 'B', RGB(255, 0, 0), [](int i) { return float(i); });
    rec->Comments = {{QStringLiteral("Cfirst"), TRect::None(), 10},
                     {QString(), TRect::None(), 20},  // deleted
                     {QStringLiteral("Cnear the end"), TRect::None(), 98},
                     {QStringLiteral("Cout of view"), TRect::None(), 5}};
    rec->ViewFrom = 8;
    rec->ViewTo = 99;
    return rec;
}

}  // namespace

TEST(Report, CommentWindowsAreTheValueTablesWithinTheView) {
    auto rec = Commented();
    struct Case {
        double delay, duration;
        std::vector<std::array<int, 3>> expected;  // comment, first, last
    };
    const Case cases[] = {
        {-3, 2.9, {{0, 8, 10}, {2, 92, 98}}},  // 10 - 6 samples is before the view: its start
        {0, 0, {{0, 10, 10}, {2, 98, 98}}},
        {1, 2, {{0, 12, 16}, {2, 99, 99}}},    // past the end: the last sample
    };
    for (const Case& c : cases) {
        const auto windows = ReportCommentWindows(*rec, c.delay, c.duration);
        ASSERT_EQ(windows.size(), c.expected.size()) << c.delay;
        for (std::size_t i = 0; i < windows.size(); ++i) {
            EXPECT_EQ(windows[i].CommentIndex, c.expected[i][0]) << c.delay;
            EXPECT_EQ(windows[i].FirstSample, c.expected[i][1]) << c.delay;
            EXPECT_EQ(windows[i].LastSample, c.expected[i][2]) << c.delay;
        }
    }
}

TEST(Report, WritesAWholeReportOrNothingAndLeavesTheView) {
    QTemporaryDir dir;
    auto rec = Commented();
    const QString path = kavtest::WriteFile(dir, QStringLiteral("old.pdf"), "old");

    TReportOptions o;
    int calls = 0;
    o.Progress = [&calls](int done, int total) {
        ++calls;
        EXPECT_LE(done, total);
        return done < 2;  // cancelled after the second page
    };
    EXPECT_EQ(WriteSurveyReport(*rec, o, path), QStringLiteral("cancelled"));
    EXPECT_EQ(calls, 2);
    o.Progress = nullptr;
    o.GpxFile = dir.filePath(QStringLiteral("missing.gpx"));
    EXPECT_FALSE(WriteSurveyReport(*rec, o, path).isEmpty());
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("old"));
    old.close();

    o.GpxFile.clear();
    EXPECT_EQ(WriteSurveyReport(*rec, o, path), QString());
    QFile pdf(path);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.readAll().startsWith("%PDF-"));
    EXPECT_EQ(rec->ViewFrom, 8);
    EXPECT_EQ(rec->ViewTo, 99);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);

    rec->ViewTo = 8;  // one sample: nothing to report
    EXPECT_FALSE(WriteSurveyReport(*rec, o, dir.filePath(QStringLiteral("one.pdf"))).isEmpty());
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("one.pdf"))));
}
