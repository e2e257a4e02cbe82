// The report's long-term parts: the nights' figures and week pictures only for a recording over
// more than a day, before / after with a recording or a multi-point file given.
#include "tests/render/graphfixture.h"
#include "tests/common/testutil.h"

#include "core/text/texts.h"
#include "render/report.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace rt;

namespace {

// Two days from Monday 10:00 at a sample a minute; 300 nT from 23:00 to 06:00, else 15.
std::unique_ptr<Shown> TwoDays(double factor) {
    // The run covers 2880 samples, Monday 10:00 to Wednesday 10:00, so it holds two whole nights.
    // The factor scales day and night alike, which lets two recordings differ by a known ratio.
    auto rec = Recording(2 * 1440, 60);
    AddChannel(*rec, "X", 'B', RGB(255, 0, 0), [factor](int i) {
        // Integer division turns the sample index into whole hours since 10:00: sample 780 is
        // 23:00, where the loud part starts, and sample 1200 is 06:00, where it ends.
        const int hour = (10 + i / 60) % 24;
        return float(factor * (hour >= 23 || hour < 6 ? 300 : 15));
    });
    return rec;
}

// The view spans index 0 to the last index, so the report works on the whole recording and not on
// a section of it.
TViewState WholeView(const TRecording& rec) {
    TViewState v;
    v.ViewFrom = 0;
    v.ViewTo = rec.LastIndex();
    v.ChannelShown[0] = true;
    return v;
}

// Builds the model and lays it out with the same view and options, then keeps the heading blocks'
// texts in document order. The checks are EXPECT because an ASSERT cannot be used in a function
// that returns a value; after a failure the list is still returned.
QStringList Headings(const TRecording& rec, const TReportOptions& o) {
    TReportModel m;
    const TViewState view = WholeView(rec);
    EXPECT_EQ(BuildReportModel(rec, view, o, m), QString());
    TReportDocument doc;
    QString error;
    EXPECT_TRUE(LayOutReport(rec, view, m, o, doc, &error)) << error.toStdString();
    QStringList out;
    for (const TDocBlock& b : doc.Blocks)
        if (b.Type == TDocBlock::Kind::Heading) out << b.Text;
    return out;
}

}  // namespace

TEST(ReportLongTerm, PartsOfARecordingOverMoreThanADayAndOfAComparison) {
    const auto after = TwoDays(1.0), before = TwoDays(2.0);
    TReportOptions o;
    // The long-term and heat map sections stay at their defaults, and the headings expected below
    // rely on these being on.
    o.Sections.Comments = o.Sections.Statistics = o.Sections.Summary = false;
    QStringList h = Headings(*after, o);
    EXPECT_TRUE(h.contains(Tr(TextId::ReportLongTermHeading).arg(QStringLiteral("22:00–06:00"))))
        << h.join(u'|').toStdString();
    EXPECT_TRUE(h.contains(Tr(TextId::ReportHeatMapHeading)));
    EXPECT_FALSE(h.contains(Tr(TextId::ReportCompareHeading)));

    // The options hold a plain pointer while the unique_ptr keeps ownership, so the earlier
    // recording has to outlive each report built from these options.
    o.CompareRecording = before.get();
    o.CompareFileName = QStringLiteral("/somewhere/before.txt");
    TReportModel m;
    ASSERT_EQ(BuildReportModel(*after, WholeView(*after), o, m), QString());
    ASSERT_TRUE(m.Chapters[0].Comparison);
    // The path's directory is dropped; the file need not exist, as the samples come from the
    // recording in memory.
    EXPECT_EQ(m.Chapters[0].Comparison->FileName, QStringLiteral("before.txt"));
    // The maximum falls from 600 nT (factor 2) to 300 nT (factor 1): (600 - 300) / 600 is 50
    // percent.
    EXPECT_DOUBLE_EQ(m.Chapters[0].Comparison->Result.Channels[0].Reduction[CmpMaximum], 50);
    ASSERT_TRUE(m.Chapters[0].LongTerm);
    EXPECT_EQ(m.Chapters[0].LongTerm->Figures[0].Nights.size(), 2u);  // Monday's and Tuesday's evening
    EXPECT_TRUE(Headings(*after, o).contains(Tr(TextId::ReportCompareHeading)));

    // Left out by their section, and a recording of one afternoon has no nights or days to show.
    o.Sections.LongTerm = o.Sections.HeatMap = o.Sections.Comparison = false;
    // The comparison recording is still set here, so it is the section switch alone that removes
    // its heading.
    h = Headings(*after, o);
    EXPECT_FALSE(h.contains(Tr(TextId::ReportHeatMapHeading)));
    EXPECT_FALSE(h.contains(Tr(TextId::ReportCompareHeading)));
    // Default options leave the sections as they come, so parts missing below are missing because
    // of the recording's length.
    TReportOptions plain;
    // 600 samples at one second each make ten minutes, far below the one day the long-term parts
    // need.
    const auto afternoon = Recording(600, 1);
    AddChannel(*afternoon, "X", 'B', RGB(255, 0, 0), [](int i) { return float(i % 50); });
    TReportModel pm;
    ASSERT_EQ(BuildReportModel(*afternoon, WholeView(*afternoon), plain, pm), QString());
    EXPECT_FALSE(pm.Chapters[0].LongTerm);
    EXPECT_TRUE(pm.Chapters[0].HeatMaps.empty());
}

TEST(ReportLongTerm, MultiPointFilesBeforeAndAfter) {
    QTemporaryDir dir;
    // Both files list the same four points in the same order, with the two quantities X and E in
    // the columns after the time.
    const QString before = kavtest::WriteFile(
        dir, QStringLiteral("before.4PM"),
        "BE;Punkt;X;E;\nP1;10:00:00,0;200;10;\nP2;10:01:00,0;100;4;\nP3;10:02:00,0;50;2;\nP4;10:03:00,0;40;1;\n");
    const QString after = kavtest::WriteFile(
        dir, QStringLiteral("after.4PM"),
        "BE;Punkt;X;E;\nP1;10:00:00,0;50;10;\nP2;10:01:00,0;25;2;\nP3;10:02:00,0;10;1;\nP4;10:03:00,0;40;2;\n");
    const auto rec = TwoDays(1.0);
    TReportOptions o;
    o.MultiPointFiles = {after};
    o.CompareMultiPointFile = before;
    TReportModel m;
    ASSERT_EQ(BuildReportModel(*rec, WholeView(*rec), o, m), QString());
    ASSERT_TRUE(m.MultiPointComparison);
    const MultiPointComparison& c = m.MultiPointComparison->Result;
    ASSERT_EQ(c.Quantities.size(), 2u);
    // Quantity 0 is X and point 0 is P1: from 200 down to 50 is a reduction of 150 / 200, or 75
    // percent.
    EXPECT_DOUBLE_EQ(c.Quantities[0].Points[0].Reduction, 75);
    // P4's E rises from 1 to 2. An increase counts as a negative reduction and is not cut off at
    // zero: (1 - 2) / 1 gives -100 percent.
    EXPECT_DOUBLE_EQ(c.Quantities[1].Points[3].Reduction, -100);
    EXPECT_TRUE(Headings(*rec, o).contains(
        Tr(TextId::ReportCompareMultiPoint).arg(QStringLiteral("before.4PM"), QStringLiteral("after.4PM"))));
    o.CompareMultiPointFile = dir.filePath(QStringLiteral("missing.4PM"));
    // An unreadable comparison file makes the whole build return an error text. This call also
    // fills m anew, so the reference c must not be used after it.
    EXPECT_FALSE(BuildReportModel(*rec, WholeView(*rec), o, m).isEmpty());
}
