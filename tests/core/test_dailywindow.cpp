// Figures over a daily window: parsing the window, nights and clock changes, the statistics'
// percentile, long nights split over threads against a plain recomputation, cancelling.
#include "core/model/datetime.h"
#include "core/view/dailywindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

using namespace kav;

namespace {

TDateTime At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
    return EncodeDateTime({y, mo, d, h, mi, s, ms});
}

// A recording of one channel with samples every `stepMs` from `start`, values from f(i).
template <typename F>
void Fill(TRecording& rec, char code, TDateTime start, qint64 stepMs, int n, F&& f) {
    auto ch = std::make_unique<TKanal>(QStringLiteral("X"), code);
    {
        auto w = ch->WriteSamples();
        for (int i = 0; i < n; ++i) {
            rec.TimeAxis.push_back(start + double(i * stepMs) / 86400000.0);
            w.Values().push_back(float(f(i)));
            w.EventMarks().push_back(0);
        }
    }
    rec.Channels.push_back(std::move(ch));
}

}  // namespace

TEST(DailyWindow, ParsesWindowsAndTellsWhatTheyHold) {
    struct Case {
        const char* text;
        bool ok;
        int from, to;
    } cases[] = {
        {"22:00-06:00", true, 1320, 360},
        {"08:00-18:00", true, 480, 1080},
        {"00:00-24:00", true, 0, 1440},
        {" 21:30 - 07:15 ", true, 1290, 435},
        {"06:00-06:00", false, 0, 0},
        {"24:00-06:00", false, 0, 0},
        {"22:00-6:00", false, 0, 0},
        {"22:00-06:60", false, 0, 0},
        {"25:00-06:00", false, 0, 0},
        {"22:00", false, 0, 0},
        {"", false, 0, 0},
    };
    for (const Case& c : cases) {
        const auto w = ParseDailyWindow(QString::fromLatin1(c.text));
        ASSERT_EQ(w.has_value(), c.ok) << c.text;
        if (!c.ok) continue;
        EXPECT_EQ(w->FromMinute, c.from) << c.text;
        EXPECT_EQ(w->ToMinute, c.to) << c.text;
    }
    const DailyWindow night = *ParseDailyWindow(u"22:00-06:00");
    EXPECT_TRUE(night.Contains(22 * 3600000));
    EXPECT_TRUE(night.Contains(6 * 3600000 - 1));
    EXPECT_FALSE(night.Contains(6 * 3600000));
    EXPECT_FALSE(night.Contains(22 * 3600000 - 1));
    EXPECT_EQ(DailyWindowText(night), QStringLiteral("22:00-06:00"));
    // A stored time a hair below 22:00 prints as 22:00:00.000 and is inside.
    EXPECT_EQ(WallMs(At(2024, 1, 5, 22) - 1e-12) % kWallMsPerDay, 22 * 3600000);
}

TEST(DailyWindow, MedianIntervalOfShortAndLongSteps) {
    struct Case {
        std::vector<qint64> steps;  // ms between neighbouring samples
        double median;
    } cases[] = {
        {{100, 100, 100, 200}, 100}, {{100, 300}, 200},           {{600000, 600000, 5, 900000}, 600000},
        {{70000, 80000}, 75000},     {{-3600000, 100, 100}, 100}, {{}, 0},
    };
    for (const Case& c : cases) {
        DoubleVec t{At(2024, 1, 5)};
        for (qint64 s : c.steps) t.push_back(t.back() + double(s) / 86400000.0);
        EXPECT_DOUBLE_EQ(MedianIntervalMs(t), c.median) << c.steps.size();
    }
}

// Spring forward in Berlin: the night of 30 March 2024 has an hour less, which the zone's rules
// tell; in UTC nothing changes.
TEST(DailyWindow, NightsByEveningAndClockChangesOfTheZone) {
    DoubleVec t;
    for (TDateTime x = At(2024, 3, 29, 20); x < At(2024, 4, 1, 8); x += 1.0 / 24) {
        const DateTimeParts p = DecodeDateTime(x);
        if (p.year == 2024 && p.month == 3 && p.day == 31 && p.hour == 2) continue;  // 02:00 does not exist
        t.push_back(x);
    }
    const DailyWindow w = *ParseDailyWindow(u"22:00-06:00");
    const std::vector<SampleSet> berlin = WindowNights(t, w, QTimeZone("Europe/Berlin"));
    ASSERT_EQ(berlin.size(), 3u);
    EXPECT_EQ(berlin[0].Date, qint64(At(2024, 3, 29)));
    EXPECT_EQ(berlin[0].Count(), 8);  // 22:00 .. 05:00
    EXPECT_EQ(berlin[1].Count(), 7);
    EXPECT_FALSE(berlin[0].ClockChange);
    EXPECT_TRUE(berlin[1].ClockChange);
    EXPECT_FALSE(berlin[2].ClockChange);
    for (const SampleSet& s : WindowNights(t, w, QTimeZone::utc())) EXPECT_FALSE(s.ClockChange);
}

// The percentile is the statistics' own for the same samples.
TEST(DailyWindow, PercentileIsTheStatisticsEstimate) {
    struct Case {
        int n;
        double (*value)(int);
    } cases[] = {
        {100, [](int i) { return double(i + 1); }},
        {5000, [](int i) { return 30 + 20 * std::sin(i * 0.01) + (i % 97 == 0 ? 800 : 0); }},
        {777, [](int i) { return i % 3 * 0.4; }},
    };
    for (const Case& c : cases) {
        TRecording rec;
        Fill(rec, 'B', At(2024, 1, 5, 0), 1000, c.n, c.value);
        const SampleSet all{0, {{0, c.n}}, false};
        const LongTermFigures f = FiguresOf(*rec.Channels[0], rec.TimeAxis, {&all}, 1000, {});
        TKanalStatParams params;
        params.FromIndex = 0;
        params.ToIndex = c.n - 1;
        params.MarkSlots = 100;
        params.Threshold = 1;
        const TKanal::RangeStats s = rec.Channels[0]->StatsOf(params, 1.0 / 86400);
        ASSERT_TRUE(s.Valid);
        EXPECT_DOUBLE_EQ(f.Percentile95, s.Stats.Percentile95) << c.n;
        EXPECT_DOUBLE_EQ(f.Minimum, s.Stats.Minimum);
        EXPECT_NEAR(f.Mean, s.Stats.Mean, 1e-9 * std::fabs(s.Stats.Mean));
    }
    // Flat values, and a first bin that holds 95 % of them, give the minimum.
    TRecording flat;
    Fill(flat, 'B', At(2024, 1, 5), 1000, 50, [](int i) { return i < 49 ? 5.0 : 900.0; });
    const SampleSet all{0, {{0, 50}}, false};
    EXPECT_DOUBLE_EQ(FiguresOf(*flat.Channels[0], flat.TimeAxis, {&all}, 1000, {}).Percentile95, 5.0);
}

// A night longer than a piece is worked in pieces on several threads; its figures are those of a
// plain walk over the samples.
TEST(DailyWindow, LongNightsGiveThePlainFigures) {
    TRecording rec;
    // 0.04 s apart from 21:00 on: about 900 000 samples up to 07:00, a gap of five minutes at 01:00.
    const int n = 900000;
    Fill(rec, 'B', At(2024, 2, 1, 21), 40, n,
         [](int i) { return 15 + 10 * std::sin(i * 1e-4) + (i % 5003 == 0 ? 300 : 0) - (i % 7919 == 0 ? 30 : 0); });
    for (int i = 360000; i < n; ++i) rec.TimeAxis[std::size_t(i)] += 300.0 / 86400;
    DailyWindowOptions opt;
    opt.Window = *ParseDailyWindow(u"22:00-06:00");
    opt.Levels = {25};
    opt.Zone = QTimeZone::utc();
    const auto r = ComputeDailyWindowFigures(rec, {0}, opt);
    ASSERT_TRUE(r);
    ASSERT_EQ(r->Nights.size(), 1u);
    const LongTermFigures& f = r->Channels[0].Nights[0];

    // The plain walk.
    std::vector<int> idx;
    for (int i = 0; i < n; ++i) {
        const qint64 tod = WallMs(rec.TimeAxis[std::size_t(i)]) % kWallMsPerDay;
        if (tod >= 22 * 3600000 || tod < 6 * 3600000) idx.push_back(i);
    }
    const float* v = rec.Channels[0]->Values().data();
    double sec = 0, vsec = 0, above25 = 0, above500 = 0;
    std::vector<double> values;
    for (std::size_t k = 0; k < idx.size(); ++k) {
        double d = 0.04;
        if (k + 1 < idx.size()) {
            const double diff = double(WallMs(rec.TimeAxis[std::size_t(idx[k + 1])]) -
                                       WallMs(rec.TimeAxis[std::size_t(idx[k])])) /
                                1000;
            if (diff <= 0.08) d = diff;
        }
        const double x = v[idx[k]];
        sec += d;
        vsec += x * d;
        if (x > 25) above25 += d;
        if (x > 500) above500 += d;
        values.push_back(x);
    }
    std::sort(values.begin(), values.end());
    const std::size_t m = values.size();
    EXPECT_EQ(f.Samples, qint64(m));
    EXPECT_NEAR(f.Seconds, sec, 1e-6);
    EXPECT_NEAR(f.Seconds, 8 * 3600 - 300, 1e-6);
    EXPECT_DOUBLE_EQ(f.Median, m % 2 ? values[m / 2] : (values[m / 2 - 1] + values[m / 2]) / 2);
    EXPECT_DOUBLE_EQ(f.Minimum, values.front());
    EXPECT_DOUBLE_EQ(f.Maximum, values.back());
    EXPECT_NEAR(f.TimeWeightedMean, vsec / sec, 1e-9);
    ASSERT_EQ(f.Levels, (std::vector<double>{20, 25, 100, 500}));
    EXPECT_NEAR(f.TimeAbove[1], above25, 1e-6);
    EXPECT_NEAR(f.TimeAbove[3], above500, 1e-6);
    // The night is all there is: its figures are those over all nights.
    EXPECT_DOUBLE_EQ(r->Channels[0].All.Median, f.Median);
    EXPECT_DOUBLE_EQ(r->Channels[0].All.Percentile95, f.Percentile95);
    EXPECT_DOUBLE_EQ(r->Channels[0].All.Seconds, f.Seconds);
}

TEST(DailyWindow, ProgressRunsUpAndACancelGivesNothing) {
    TRecording rec;
    Fill(rec, 'B', At(2024, 2, 1, 12), 100, 3 * 864000, [](int i) { return i % 1000; });
    DailyWindowOptions opt;
    std::vector<double> seen;
    const auto r = ComputeDailyWindowFigures(rec, {0}, opt, [&](double f) {
        seen.push_back(f);
        return true;
    });
    ASSERT_TRUE(r);
    ASSERT_GE(seen.size(), 2u);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_DOUBLE_EQ(seen.back(), 1.0);
    int calls = 0;
    EXPECT_FALSE(ComputeDailyWindowFigures(rec, {0}, opt, [&](double) { return ++calls < 3; }));
    EXPECT_THROW(ComputeDailyWindowFigures(rec, {1}, opt), KavError);
}

// A sample that is not a number (a broken conversion) is left out of every figure and the time.
TEST(DailyWindow, NonNumbersAreLeftOut) {
    TRecording rec;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float values[] = {5, nan, 7, std::numeric_limits<float>::infinity(), 9};
    Fill(rec, 'B', At(2024, 1, 5, 23), 1000, 5, [&](int i) { return values[i]; });
    const SampleSet all{0, {{0, 5}}, false};
    const LongTermFigures f = FiguresOf(*rec.Channels[0], rec.TimeAxis, {&all}, 1000, {});
    EXPECT_EQ(f.Samples, 3);
    EXPECT_DOUBLE_EQ(f.Seconds, 3);
    EXPECT_DOUBLE_EQ(f.Median, 7);
    EXPECT_DOUBLE_EQ(f.Maximum, 9);
    EXPECT_DOUBLE_EQ(f.Mean, 7);
}
