/*
 * Checks the path from two typed date-time texts to the range of samples a view shows, and back
 * again. The texts are read by a fixed mask, each time is matched to its nearest sample, and the
 * two indices become ViewFrom and ViewTo. NearestSample is held against the plain
 * NearestSampleScan, whose answer also counts where the time axis does not ascend. Prepare lays
 * samples one second apart, so in the tests that use it an index equals the seconds after
 * 14:00:00.
 */
#include "core/view/timerange.h"

#include "core/model/datetime.h"
#include "core/text/messages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace kav;

namespace {

// Times are counted in days, so a second is this fraction; sums of it are rounded, which is why
// the tests look for nearest samples instead of equal times.
constexpr double kSecond = 1.0 / 86400.0;

TDateTime At(int y, int mo, int d, int h, int mi, int s, int ms = 0) { return EncodeDateTime({y, mo, d, h, mi, s, ms}); }

// n samples one second apart from 2012-03-05 14:00:00, viewing from..to.
void Prepare(TRecording& rec, TViewState& view, int n, int from, int to) {
    rec.TimeAxis.resize(std::size_t(n));
    for (int i = 0; i < n; ++i) rec.TimeAxis[std::size_t(i)] = At(2012, 3, 5, 14, 0, 0) + i * kSecond;
    view.ViewFrom = from;
    view.ViewTo = to;
}

}  // namespace

TEST(TimeRange, MaskTexts) {
    EXPECT_EQ(FormatMaskDateTime(At(2012, 3, 5, 14, 22, 51, 999)), QStringLiteral("2012-03-05 14:22:51"))
        << "milliseconds are dropped, not rounded";
    EXPECT_EQ(FormatMaskDateTime(At(987, 12, 31, 0, 0, 0)), QStringLiteral("0987-12-31 00:00:00"));
    EXPECT_EQ(ParseMaskDateTime(QStringLiteral("2012-03-05 14:22:51")), At(2012, 3, 5, 14, 22, 51));
    EXPECT_EQ(ParseMaskDateTime(QStringLiteral("2012/03/05-14.22.51")), At(2012, 3, 5, 14, 22, 51))
        << "separators are not checked";

    // Each text breaks one rule of the mask. Both parsers must refuse it: one returns false, the
    // other throws an error that quotes the text.
    const char* invalid[] = {
        "2012-13-05 14:22:51",  // month 13
        "2012-02-31 14:22:51",  // 31 February
        "2012-03-05 24:00:00",  // hour 24
        "2012-03-05 14:60:00",  // minute 60
        "0000-03-05 14:22:51",  // year 0
        "____-03-05 14:22:51",  // blank digits
        "2012-03-_5 14:22:51",
        "2012-03-05 14:22:5",   // too short
        "2012-03-+5 14:22:51",  // a sign is not a digit
        "",
    };
    for (const char* s : invalid) {
        TDateTime t = 0;
        EXPECT_FALSE(TryParseMaskDateTime(QString::fromLatin1(s), t)) << s;
        try {
            ParseMaskDateTime(QString::fromLatin1(s));
            ADD_FAILURE() << "no error for " << s;
        } catch (const KavError& e) {
            EXPECT_TRUE(e.message().contains(QString::fromLatin1(s))) << e.what();
        }
    }
}

TEST(TimeRange, NearestSampleMatchesTheForwardScan) {
    std::mt19937 gen(12345);
    for (int round = 0; round < 200; ++round) {
        // an ascending axis with runs of equal times and irregular gaps
        DoubleVec axis(std::size_t(gen() % 40));
        double t = 40000.0 + (gen() % 1000) * kSecond;
        for (double& v : axis) {
            // Equal times arise in two ways: one pass in three skips the step, and a step may
            // itself be 0 seconds.
            if (gen() % 3 != 0) t += (gen() % 5) * kSecond;
            v = t;
        }
        // Times before and after every sample, and one that is not a number, must also agree with
        // the scan. An axis of length 0 can occur too, and then the fallback 7 is expected from
        // both.
        std::vector<double> queries = {39000.0, 50000.0, std::nan("")};
        for (std::size_t i = 0; i < axis.size(); ++i) {
            queries.push_back(axis[i]);
            queries.push_back(axis[i] + 0.5 * kSecond);  // exact midpoints between whole seconds
            queries.push_back(axis[i] - 0.3 * kSecond);
        }
        for (double q : queries)
            ASSERT_EQ(NearestSample(axis, q, 7), NearestSampleScan(axis, q, 7)) << "round " << round << " query " << q;
    }
    // 1.0 lies one away from both 0.0 and 2.0, so index 0 wins. 3.0 lies one away from indices 1,
    // 2 and 3, so 1 wins.
    const DoubleVec ties = {0.0, 2.0, 2.0, 4.0};
    EXPECT_EQ(NearestSample(ties, 1.0, -1), 0) << "equally near: the earlier";
    EXPECT_EQ(NearestSample(ties, 3.0, -1), 1) << "the first of equal times";
    EXPECT_EQ(NearestSample(DoubleVec{}, 3.0, 5), 5);
}

TEST(TimeRange, SelectTimeRange) {
    struct Case {
        const char* name;
        int samples;
        double from, to;  // seconds after the first sample
        int expFrom, expTo;
    };
    // A range that is too narrow becomes 50 samples either side of its later end: 500 to 503 gives
    // 503 - 50 = 453 and 503 + 50 = 553. Near an edge the window is cut, not shifted: 5 - 50
    // becomes 0 while the end stays 55.
    const Case cases[] = {
        {"60 samples, first to last: 100-sample window cut at the end", 60, 0, 59, 9, 59},
        {"reversed times", 60, 59, 0, 9, 59},
        {"before and after the recording", 1000, -3600, 1e6, 0, 999},
        {"reversed and outside", 1000, 1e6, -3600, 0, 999},
        {"a few seconds apart", 1000, 500, 503, 453, 553},
        {"a few seconds apart near the start", 1000, 2, 5, 0, 55},
        {"wide enough", 1000, 100.4, 700.6, 100, 701},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TRecording rec;
        TViewState view;
        // The view starts at 1..2, which no case expects, so a selection that did nothing would
        // show.
        Prepare(rec, view, c.samples, 1, 2);
        const double t0 = rec.TimeAxis[0];
        SelectTimeRange(rec, view, t0 + c.from * kSecond, t0 + c.to * kSecond);
        EXPECT_EQ(view.ViewFrom, c.expFrom);
        EXPECT_EQ(view.ViewTo, c.expTo);
    }
}

TEST(TimeRange, FieldTexts) {
    TRecording rec;
    TViewState view;
    Prepare(rec, view, 1000, 10, 20);
    TDateTime from = 0, to = 0;
    TimeRangeOfView(rec, view, from, to);
    EXPECT_EQ(FormatMaskDateTime(from), QStringLiteral("2012-03-05 14:00:10"));
    EXPECT_EQ(FormatMaskDateTime(to), QStringLiteral("2012-03-05 14:00:20"));

    EXPECT_TRUE(SelectTimeRange(rec, view, QStringLiteral("2012-03-05 14:01:40"), QStringLiteral("2012-03-05 14:15:00")));
    EXPECT_EQ(view.ViewFrom, 100);
    EXPECT_EQ(view.ViewTo, 900);

    // one invalid field changes nothing, not even the valid start
    struct Bad {
        const char* from;
        const char* to;
        int field;  // message row of the field named in the error
    };
    // With both fields invalid the start is the one named, as the last row shows. In the first row
    // the start alone is valid and would have moved ViewFrom to 0.
    const Bad bad[] = {
        {"2012-03-05 14:00:00", "2012-03-05 14:99:00", 151},
        {"2012-13-05 14:00:00", "2012-03-05 14:10:00", 150},
        {"____-__-__ __:__:__", "____-__-__ __:__:__", 150},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.from);
        try {
            SelectTimeRange(rec, view, QString::fromLatin1(b.from), QString::fromLatin1(b.to));
            ADD_FAILURE() << "no error";
        } catch (const KavError& e) {
            EXPECT_TRUE(e.message().endsWith(QStringLiteral("\r\n") + Msg(b.field))) << e.what();
        }
        EXPECT_EQ(view.ViewFrom, 100);
        EXPECT_EQ(view.ViewTo, 900);
    }

    TRecording empty;
    TViewState emptyView;
    EXPECT_FALSE(CanSelectTimeRange(empty));
    EXPECT_FALSE(SelectTimeRange(empty, emptyView, 40000.0, 40001.0));
    EXPECT_EQ(emptyView.ViewFrom, 0);
    EXPECT_EQ(emptyView.ViewTo, -1);
}

// A clock set back during logging: 0...599 s, then 300...899 s. Bisection would land in the
// second run; the scan takes the earliest of the equally near samples.
TEST(TimeRange, ClockSetBackIsScanned) {
    TRecording rec;
    TViewState view;
    const double t0 = At(2012, 3, 5, 14, 0, 0);
    // The time 450 s occurs twice, at samples 450 and 750, and the earlier must win. 880 s exists
    // in the second run only, at 880 + 300 = 1180.
    for (int i = 0; i < 1200; ++i) rec.TimeAxis.push_back(t0 + (i < 600 ? i : i - 300) * kSecond);
    view.ViewFrom = 0;
    view.ViewTo = 1199;
    rec.TimeAxisAscending = false;  // as the loader notes it for this axis
    SelectTimeRange(rec, view, t0 + 450 * kSecond, t0 + 880 * kSecond);
    EXPECT_EQ(view.ViewFrom, 450);
    EXPECT_EQ(view.ViewTo, 1180);
    EXPECT_EQ(NearestSampleScan(rec.TimeAxis, t0 + 450 * kSecond, -1), 450);
    EXPECT_EQ(NearestSampleScan({}, t0, -1), -1);
}
