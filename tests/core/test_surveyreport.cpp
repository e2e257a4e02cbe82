// The survey report's content: the places' windows, the summary as the value table gives it,
// the figures of a window, the multi-point maxima and the files that are refused.
#include "core/report/surveyreport.h"

#include "core/model/datetime.h"
#include "core/ops/summary.h"
#include "core/text/messages.h"
#include "core/text/texts.h"
#include "tests/common/testutil.h"

#include <QTemporaryDir>

#include <cmath>

#include <gtest/gtest.h>

using namespace kav;

namespace {

// `samples` samples one second apart; channels X (nT) and E (V/m) shown; a ramp each.
void Fill(TRecording& rec, TViewState& view, int samples) {
    rec.ClearRecording();
    view.ForgetRecording();
    DateTimeParts p;
    p.year = 2012, p.month = 10, p.day = 17, p.hour = 11, p.minute = 40;
    rec.TimeAxis.resize(std::size_t(samples));
    for (int i = 0; i < samples; ++i) rec.TimeAxis[std::size_t(i)] = EncodeDateTime(p) + i / 86400.0;
    int k = 0;
    for (char code : {'B', 'E'}) {
        auto ch = std::make_unique<TKanal>(code == 'B' ? QStringLiteral("X") : QStringLiteral("E"), code);
        ch->SetSampleCount(samples);
        for (int i = 0; i < samples; ++i)
            ch->WriteSamples().Values()[std::size_t(i)] = float(i % 1000) / (code == 'B' ? 1.0f : 100.0f);
        view.ChannelShown[std::size_t(k++)] = true;
        rec.Channels.push_back(std::move(ch));
    }
    rec.Comments = {{QString(), 0}};  // the viewer's unused first entry
    view.ViewFrom = 0;
    view.ViewTo = samples - 1;
}

void Comment(TRecording& rec, const char* text, int sample) { rec.Comments.Add(QString::fromUtf8(text), sample); }

}  // namespace

TEST(SurveyReport, PlacesRunFromCommentToNextCommentInTimeOrder) {
    TRecording rec;
    TViewState view;
    Fill(rec, view, 3000);
    Comment(rec, "Cthird", 2000);
    Comment(rec, "Cfirst", 100);
    Comment(rec, "Csecond", 400);
    Comment(rec, "Ctwin of second", 400);
    const auto w = ReportPlaceWindows(rec, view, 600);
    ASSERT_EQ(w.size(), 4u);
    const std::array<int, 3> expected[] = {{2, 100, 400},
                                           {3, 400, 400},
                                           {4, 400, 1000},
                                           {1, 2000, 2600}};  // two at one sample; 600 s cap; cap before the view's end
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(w[i].CommentIndex, expected[i][0]) << i;
        EXPECT_EQ(w[i].FirstSample, expected[i][1]) << i;
        EXPECT_EQ(w[i].LastSample, expected[i][2]) << i;
    }
    view.ViewTo = 2300;  // the last place ends with the view
    EXPECT_EQ(ReportPlaceWindows(rec, view, 600).back().LastSample, 2300);
}

TEST(SurveyReport, WindowFiguresIncludingTheNearestRankPercentile) {
    TKanal ch(QStringLiteral("X"), 'B');
    ch.SetSampleCount(30);
    for (int i = 0; i < 30; ++i)
        ch.WriteSamples().Values()[std::size_t(i)] = float((i * 7) % 20);  // 0..19, shuffled, from 0
    const TReportFigures f = WindowFigures(ch, 0, 19);
    EXPECT_EQ(f.Minimum, 0);
    EXPECT_EQ(f.Maximum, 19);
    EXPECT_DOUBLE_EQ(f.Mean, 9.5);
    EXPECT_EQ(f.Percentile95, 18);  // rank ceil(0.95 * 20) = 19 of 0..19
    const TReportFigures one = WindowFigures(ch, 5, 5);
    EXPECT_EQ(one.Minimum, 15);
    EXPECT_EQ(one.Percentile95, 15);
}

TEST(SurveyReport, SummaryIsTheValueTableInTimeOrderWithLevels) {
    TRecording rec;
    TViewState view;
    Fill(rec, view, 3000);
    Comment(rec, "Clater\nsecond line", 1500);
    Comment(rec, "Cearlier", 120);
    TReportInput in;
    in.Client = QStringLiteral("  Client  ");
    TReportModel m;
    ASSERT_EQ(BuildReportModel(rec, view, in, m), QString());
    EXPECT_EQ(m.Client, QStringLiteral("Client"));
    ASSERT_EQ(m.Chapters[0].Channels.size(), 2u);
    ASSERT_EQ(m.Chapters[0].Statistics.size(), 2u);  // of the view
    EXPECT_EQ(m.Chapters[0].Statistics[0].Maximum, 999);
    EXPECT_EQ(m.Chapters[0].Statistics[0].Minimum, 0);

    TValueTableSettings s;
    s.Source = TEventSource::Comment;
    const TValueTable table = BuildTable(rec, view, s);
    ASSERT_EQ(m.Chapters[0].Summary.size(), 2u);
    EXPECT_EQ(m.Chapters[0].Summary[0].Number, 1);
    EXPECT_EQ(m.Chapters[0].Summary[0].Text, QStringLiteral("earlier"));
    EXPECT_EQ(m.Chapters[0].Summary[1].Text, QStringLiteral("later second line"));
    // The entries the numbers belong to (the graph's markers carry them).
    EXPECT_EQ(rec.Comments[std::size_t(m.Chapters[0].Summary[0].CommentIndex)].SampleIndex, 120);
    EXPECT_EQ(rec.Comments[std::size_t(m.Chapters[0].Summary[1].CommentIndex)].SampleIndex, 1500);
    for (std::size_t j = 0; j < 2; ++j)
        for (std::size_t k = 0; k < 2; ++k) EXPECT_EQ(m.Chapters[0].Summary[j].Values[k], table.RowValues[k][j]) << j << k;
    // The maximum over the samples nearest to -3 s and -0.1 s: 117 ... 120, i.e. 120 nT and 1.2 V/m.
    EXPECT_EQ(m.Chapters[0].Summary[0].Values[0], 120);
    EXPECT_EQ(m.Chapters[0].Summary[0].Classes, (std::vector<int>{2, 1}));
    EXPECT_EQ(m.Chapters[0].Summary[0].Class, 2);
    EXPECT_EQ(ReportLevelName(m.Chapters[0].Summary[0].Class), QStringLiteral("strong anomaly"));
    // The row's time is its window's start, as the value table prints it; the comment's beside it.
    EXPECT_EQ(m.Chapters[0].Summary[0].Time, rec.TimeAxis[117]);
    EXPECT_EQ(m.Chapters[0].Summary[0].CommentTime, rec.TimeAxis[120]);
    // 500 nT is a level itself: it belongs to the class above, as the graph's bands colour it.
    EXPECT_EQ(m.Chapters[0].Summary[1].Classes, (std::vector<int>{3, 2}));
    // Sections follow the same numbers and order.
    ASSERT_EQ(m.Chapters[0].CommentSections.size(), 2u);
    EXPECT_EQ(m.Chapters[0].CommentSections[0].FirstSample, 120);
    EXPECT_EQ(m.Chapters[0].CommentSections[0].LastSample, 720);  // capped at ten minutes
    EXPECT_EQ(m.Chapters[0].CommentSections[1].TextLines,
              (QStringList{QStringLiteral("later"), QStringLiteral("second line")}));

    in.FixedWindow = true;
    in.Delay = 0;
    in.Duration = 5;
    ASSERT_EQ(BuildReportModel(rec, view, in, m), QString());
    EXPECT_EQ(m.Chapters[0].CommentSections[0].FirstSample, 120);
    EXPECT_EQ(m.Chapters[0].CommentSections[0].LastSample, 125);
    EXPECT_EQ(m.Chapters[0].CommentSections[0].Figures[0].Maximum, 125);
}

TEST(SurveyReport, MultiPointMaximaAndRefusedFiles) {
    QTemporaryDir dir;
    TRecording rec;
    TViewState view;
    Fill(rec, view, 100);
    TReportInput in;
    in.MultiPointFiles = {QStringLiteral(KAV_EXAMPLES_DIR "/demo.4PM")};
    TReportModel m;
    ASSERT_EQ(BuildReportModel(rec, view, in, m), QString());
    ASSERT_EQ(m.MultiPoints.size(), 1u);
    const TReportMultiPoint& mp = m.MultiPoints[0];
    EXPECT_EQ(mp.FileName, QStringLiteral("demo.4PM"));
    // The total is named as the summary's column names it, not by the file's "3D".
    QStringList quantities;
    for (const auto& max : mp.Maxima) quantities << max.Quantity;
    EXPECT_TRUE(quantities.contains(QStringLiteral("Total [nT]"))) << quantities.join(u',').toStdString();
    EXPECT_FALSE(quantities.contains(QStringLiteral("3D [nT]")));
    ASSERT_EQ(mp.Maxima.size(), mp.DataSets->size());
    for (std::size_t i = 0; i < mp.Maxima.size(); ++i) {
        const TMPDataSet& set = *(*mp.DataSets)[i];
        for (int p = 0; p < set.PointCount; ++p) EXPECT_LE(std::fabs(set.Point(p)), std::fabs(mp.Maxima[i].Value));
        EXPECT_EQ(set.Point(mp.Maxima[i].Point - 1), mp.Maxima[i].Value);
        EXPECT_EQ(mp.Maxima[i].Class, EvaluationLevel(set.UnitCode, mp.Maxima[i].Value));
    }

    const struct {
        QStringList mp;
        QString gpx;
        const char* message;
    } refused[] = {
        {{kavtest::WriteFile(dir, QStringLiteral("bad.4PM"), "not a header\n")}, {}, "bad.4PM: "},
        {{dir.filePath(QStringLiteral("log.txt"))}, {}, "not a multi-point file"},
        {{}, dir.filePath(QStringLiteral("none.gpx")), "none.gpx"},
    };
    for (const auto& r : refused) {
        in.MultiPointFiles = r.mp;
        in.GpxFile = r.gpx;
        const QString error = BuildReportModel(rec, view, in, m);
        EXPECT_TRUE(error.contains(QLatin1String(r.message))) << error.toStdString();
    }
    in.MultiPointFiles.clear();
    in.GpxFile.clear();
    view.ViewTo = 0;
    EXPECT_TRUE(BuildReportModel(rec, view, in, m).contains(QStringLiteral("fewer than two samples")));
}

// The reference levels at 50 Hz: magnetic flux density in any of its units and electric field
// strength; nothing else.
TEST(SurveyReport, ReferenceSharesOfTheQuantitiesTheyCover) {
    const struct {
        TReportReference reference;
        char code;
        double value, share;  // NaN: not covered
    } cases[] = {
        {TReportReference::Eu1999, 'B', 1000, 0.01},                                                  // 1 µT of 100 µT
        {TReportReference::Icnirp2010, 'B', 1000, 0.005},                                             // of 200 µT
        {TReportReference::Eu1999, 'b', 10, 0.01},                                                    // 10 mG = 1 µT
        {TReportReference::Eu1999, 'm', 50, 0.5},         {TReportReference::Eu1999, 'E', 500, 0.1},  // of 5 kV/m
        {TReportReference::Icnirp2010, 'e', 5000, 1},     {TReportReference::Eu1999, 'D', 5000, 0.001},
        {TReportReference::Eu1999, 'U', 100, NAN},  // body voltage: no reference level
        {TReportReference::Eu1999, 'P', 1, NAN},          {TReportReference::None, 'B', 1000, NAN},
    };
    for (const auto& c : cases) {
        const double share = ReferenceShare(c.reference, c.code, c.value);
        if (std::isnan(c.share)) EXPECT_TRUE(std::isnan(share)) << c.code;
        else EXPECT_DOUBLE_EQ(share, c.share) << c.code << " " << c.value;
    }
    EXPECT_TRUE(ReferenceName(TReportReference::Eu1999).contains(QStringLiteral("1999/519/EC")));
    EXPECT_TRUE(ReferenceName(TReportReference::None).isEmpty());
}

TEST(SurveyReport, CalibrationWarningForARecordingAfterTheDueDate) {
    DateTimeParts p;
    p.year = 2012, p.month = 10, p.day = 17, p.hour = 23, p.minute = 59;
    const TDateTime end = EncodeDateTime(p);
    TReportInstrument in;
    EXPECT_TRUE(CalibrationWarning(in, end, QStringLiteral("a.txt")).isEmpty()) << "no due date given";
    in.CalibrationDue = QDate(2012, 10, 17);
    EXPECT_TRUE(CalibrationWarning(in, end, QStringLiteral("a.txt")).isEmpty()) << "due that very day";
    in.CalibrationDue = QDate(2012, 10, 16);
    const QString warning = CalibrationWarning(in, end, QStringLiteral("a.txt"));
    EXPECT_TRUE(warning.startsWith(QStringLiteral("a.txt: "))) << warning.toStdString();
    const auto date = [](int day) {
        const TLanguageLocaleScope locale(CurrentLanguage());
        return FullDateText(QDate(2012, 10, day));
    };
    EXPECT_TRUE(warning.contains(date(17)) && warning.contains(date(16))) << warning.toStdString();
    EXPECT_TRUE(date(17).contains(QStringLiteral("2012"))) << "the year in four digits";

    // The chapter carries it to the title page.
    TRecording rec;
    TViewState view;
    Fill(rec, view, 100);
    TReportInput input;
    input.Instrument.CalibrationDue = QDate(2012, 10, 1);
    TReportModel m;
    ASSERT_EQ(BuildReportModel(rec, view, input, m), QString());
    EXPECT_TRUE(m.Chapters[0].CalibrationWarning.contains(date(1)));
}
