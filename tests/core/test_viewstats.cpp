#include "core/model/minmaxpyramid.h"
#include "core/base/parallelblocks.h"
#include "core/view/viewstats.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

using namespace kav;

namespace {

// While it lives, only `starts` more worker threads may start; the next start fails as on a
// system that has no thread to give.
class RefusedThreads {
public:
    explicit RefusedThreads(int starts) { WorkerStartsLeft() = starts; }
    ~RefusedThreads() { WorkerStartsLeft() = -1; }
};

// Channels long enough for the statistics to be spread over threads.
void Fill(TRecording& rec, TViewState& view, int channels, int samples) {
    for (int i = 0; i < samples; ++i) rec.TimeAxis.push_back(40973.0 + i / 86400.0);
    for (int c = 0; c < channels; ++c) {
        auto ch = std::make_unique<TKanal>(QStringLiteral("K%1").arg(c), 'B');
        for (int i = 0; i < samples; ++i)
            ch->WriteSamples().Values().push_back(float(std::sin(i * 0.001 * (c + 1)) * 100 + c));
        ch->WriteSamples().EventMarks().assign(std::size_t(samples), 0);
        ch->ValuesChanged();
        rec.Channels.push_back(std::move(ch));
    }
    view.ViewFrom = 0;
    view.ViewTo = samples - 1;
}

}  // namespace

// The statistics come out the same when no thread can be had.
TEST(ViewStats, RefusedThreadsGiveTheSameStatistics) {
    TRecording threaded, alone;
    TViewState threadedView, aloneView;
    const TStatsCache threadedCache, aloneCache;
    Fill(threaded, threadedView, 4, 120000);
    Fill(alone, aloneView, 4, 120000);
    TViewStats t, a;
    {
        // The statistics threads start through the starter whose refusal falls back to this thread.
        const RefusedThreads counted(100);
        t = makestats(threaded, threadedView, threadedCache, true, 800);
        if (ThreadBudget() > 1) {
            EXPECT_LT(WorkerStartsLeft().load(), 100);
        }
    }
    {
        const RefusedThreads refused(0);
        ASSERT_NO_THROW(a = makestats(alone, aloneView, aloneCache, true, 800));
    }
    for (int c = 0; c < 4; ++c) {
        ASSERT_TRUE(t.Of(c) && a.Of(c));
        const TKanalstats& x = t.Of(c)->Stats;
        const TKanalstats& y = a.Of(c)->Stats;
        EXPECT_TRUE(a.Valid(c));
        EXPECT_EQ(y.Params, ViewStatParams(*alone.Channel(c), aloneView, 800));
        EXPECT_EQ(x.Mean, y.Mean);
        EXPECT_EQ(x.StdDev, y.StdDev);
        EXPECT_EQ(x.Percentile95, y.Percentile95);
        EXPECT_EQ(x.Histogram, y.Histogram);
    }
}

namespace {

// Random walks with spikes, an offset far above the spread (the hard case for a deviation from
// sums), negative values and event marks; one channel constant (no histogram pass at all).
void FillWalks(TRecording& rec, TViewState& view, int samples) {
    std::mt19937 rng(11);
    std::normal_distribution<double> step(0.0, 1.0);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    for (int i = 0; i < samples; ++i) rec.TimeAxis.push_back(40973.0 + i * 0.02 / 86400.0);
    const double offsets[] = {30, 50000, -20, 7};
    for (int c = 0; c < 4; ++c) {
        auto ch = std::make_unique<TKanal>(QStringLiteral("W%1").arg(c), 'B');
        ch->SetSampleCount(samples);
        double v = offsets[c];
        for (int i = 0; i < samples; ++i) {
            v += c == 3 ? 0.0 : step(rng);
            double x = v;
            if (c != 3 && u(rng) < 0.001) x += 300 * u(rng);
            ch->WriteSamples().Values()[std::size_t(i)] = float(x);
            if (u(rng) < 0.0005) ch->WriteSamples().EventMarks()[std::size_t(i)] = 1;
        }
        ch->ValuesChanged();
        ch->Criterion.Kind = TFlankenSchwellenArt(c);
        ch->Criterion.Threshold = c == 1 ? 1.00001 : 2.0 + c;
        view.ChannelShown[std::size_t(c)] = true;
        rec.Channels.push_back(std::move(ch));
    }
}

// The shown channels' statistics of from..to computed afresh (a cache of their own); a channel
// left out gives empty figures. *stats gets them as makestats returned them.
std::vector<TKanalstats> StatsOfView(TRecording& rec, TViewState& view, int from, int to,
                                     const TMinMaxPyramidCache* pyramids = nullptr, TViewStats* stats = nullptr) {
    view.ViewFrom = from;
    view.ViewTo = to;
    const TStatsCache fresh;
    const TViewStats s = makestats(rec, view, fresh, false, 700, pyramids);
    std::vector<TKanalstats> out;
    for (int c = 0; c < rec.ChannelCount(); ++c) out.push_back(s.StatsOf(c) ? *s.StatsOf(c) : TKanalstats());
    if (stats) *stats = s;
    return out;
}

}  // namespace

// A zoom step takes minimum, maximum and the sums of whole blocks from the pyramid. Against the
// pass over every sample (what runs without a pyramid, as the command line does) every figure is
// the same to the bit, so the window shows what the command line prints. Views inside one block,
// across and on block edges, random ones and the whole recording; with threads and on one
// thread; and random views of a log of a million lines, long enough to be split among threads.
TEST(ViewStats, ZoomStepsFromThePyramidMatchThePassOverTheSamples) {
    constexpr int B = int(TMinMaxPyramid::kMomentBlock);
    auto compare = [](TRecording& rec, TViewState& view, const std::vector<std::pair<int, int>>& views) {
        for (const auto& [from, to] : views) {
            SCOPED_TRACE(testing::Message() << "view " << from << ".." << to);
            TMinMaxPyramidCache pyramids;
            const std::vector<TKanalstats> before = StatsOfView(rec, view, from, to, &pyramids);
            for (auto& k : rec.Channels) ASSERT_TRUE(pyramids.Of(*k));
            TViewStats stats;
            const std::vector<TKanalstats> after = StatsOfView(rec, view, from, to, &pyramids, &stats);
            for (std::size_t c = 0; c < before.size(); ++c) {
                const TKanalstats& o = before[c];
                const TKanalstats& n = after[c];
                EXPECT_EQ(o.Minimum, n.Minimum) << c;
                EXPECT_EQ(o.Maximum, n.Maximum) << c;
                EXPECT_EQ(o.Mean, n.Mean) << c;
                EXPECT_EQ(o.StdDev, n.StdDev) << c;
                EXPECT_EQ(o.Histogram, n.Histogram) << c;
                EXPECT_EQ(o.EdgeMarks, n.EdgeMarks) << c;
                EXPECT_EQ(o.Percentile95, n.Percentile95) << c;
                EXPECT_EQ(o.BinWidth, n.BinWidth) << c;
                EXPECT_EQ(o.EdgesPerHour, n.EdgesPerHour) << c;
                EXPECT_EQ(o.MeanPeak, n.MeanPeak) << c;
                EXPECT_EQ(o.Params, n.Params) << c;
            }
            for (int c = 0; c < rec.ChannelCount(); ++c) EXPECT_TRUE(stats.Valid(c) || rec.Channel(c)->Name == u"W3");
        }
    };
    constexpr int kSamples = 5 * B + 1234;
    TRecording rec;
    TViewState view;
    FillWalks(rec, view, kSamples);
    std::vector<std::pair<int, int>> views = {
        {0, kSamples - 1},
        {10, 20},
        {B - 3, B + 2},
        {B, 2 * B - 1},
        {B, 2 * B},
        {B - 1, 3 * B},
        {2 * B, 4 * B - 1},
        {0, B - 1},
        {0, 5 * B},
        {5 * B - 1, kSamples - 1},
        {5 * B, kSamples - 1},
        {kSamples - 2, kSamples - 1},
        {1, kSamples - 2},
    };
    std::mt19937 rng(5);
    auto randomViews = [&](int samples, int count) {
        std::vector<std::pair<int, int>> out;
        for (int i = 0; i < count; ++i) {
            const int a = int(rng() % unsigned(samples - 1));
            out.emplace_back(a, a + 1 + int(rng() % unsigned(samples - 1 - a)));
        }
        return out;
    };
    for (const auto& v : randomViews(kSamples, 40)) views.push_back(v);
    for (int budget : {0, 1}) {
        SCOPED_TRACE(testing::Message() << "budget " << budget);
        SetThreadBudget(budget);
        compare(rec, view, views);
    }
    SetThreadBudget(4);
    TRecording million;
    TViewState millionView;
    FillWalks(million, millionView, 1000000);
    compare(million, millionView, randomViews(1000000, 12));
    SetThreadBudget(0);
}

// A sample that is not a number reaches the pass over the samples, which reports it as before.
TEST(ViewStats, NotANumberInAZoomStepIsReportedAsWithoutThePyramid) {
    TRecording rec;
    TViewState view;
    FillWalks(rec, view, 3 * int(TMinMaxPyramid::kMomentBlock));
    rec.Channels[0]->WriteSamples().Values()[5000] = std::numeric_limits<float>::quiet_NaN();
    rec.Channels[0]->ValuesChanged();
    for (bool pyramid : {false, true}) {
        TMinMaxPyramidCache pyramids;
        if (pyramid) pyramids.Of(*rec.Channels[0]);
        const TStatsCache cache;
        view.ViewFrom = 100;
        view.ViewTo = 9000;
        EXPECT_THROW(makestats(rec, view, cache, false, 700, &pyramids), KavError) << pyramid;
        EXPECT_FALSE(cache.Cached(*rec.Channels[0], ViewStatParams(*rec.Channels[0], view, 700)))
            << "a failure keeps nothing";
        EXPECT_NO_THROW(StatsOfView(rec, view, 5001, 9000, &pyramids)) << pyramid;
    }
}

// The statistics of a range apart from the channels (a report's windows) are what makestats
// finds for that range, and the recording stays as it was: no statistics, criteria or view change.
TEST(ViewStats, RangeStatisticsMatchMakestatsAndLeaveTheRecordingAlone) {
    for (const auto& [from, to] : std::vector<std::pair<int, int>>{{100, 9000}, {0, 19999}, {5, 5}, {-1, 3}}) {
        SCOPED_TRACE(testing::Message() << from << ".." << to);
        TRecording rec;
        TViewState view;
        FillWalks(rec, view, 20000);
        view.ChannelShown[2] = false;
        rec.Channels[1]->Criterion.Threshold = -1;  // no criterion yet: chosen as makestats chooses it
        TViewState range = view;
        range.ViewFrom = from;
        range.ViewTo = to;
        const TViewStats apart = RangeStatistics(rec, range, false, 700);
        ASSERT_EQ(apart.Channels.size(), rec.Channels.size());
        EXPECT_EQ(rec.Channels[1]->Criterion.Threshold, -1);
        EXPECT_FALSE(apart.Valid(2)) << "a hidden channel is left out";
        if (to <= from || from < 0) {
            for (int c = 0; c < rec.ChannelCount(); ++c) EXPECT_FALSE(apart.Valid(c));
            continue;
        }
        TViewStats stats;
        const std::vector<TKanalstats> viewed = StatsOfView(rec, view, from, to, nullptr, &stats);
        for (int c : {0, 1, 3}) {
            ASSERT_TRUE(apart.Of(c)) << c;
            const TKanalstats& r = apart.Of(c)->Stats;
            EXPECT_EQ(apart.Valid(c), stats.Valid(c)) << c;
            EXPECT_EQ(r.Minimum, viewed[std::size_t(c)].Minimum) << c;
            EXPECT_EQ(r.Maximum, viewed[std::size_t(c)].Maximum) << c;
            EXPECT_EQ(r.Mean, viewed[std::size_t(c)].Mean) << c;
            EXPECT_EQ(r.Histogram, viewed[std::size_t(c)].Histogram) << c;
            if (!apart.Valid(c)) continue;  // the flat channel
            EXPECT_EQ(r.StdDev, viewed[std::size_t(c)].StdDev) << c;
            EXPECT_EQ(r.EdgeMarks, viewed[std::size_t(c)].EdgeMarks) << c;
            EXPECT_EQ(r.EdgesPerHour, viewed[std::size_t(c)].EdgesPerHour) << c;
            EXPECT_EQ(r.Params, viewed[std::size_t(c)].Params) << c;
        }
    }
}

// The view's statistics are a cache of the samples: asked again they are the same figures, a
// changed sample or another range gives new ones, and a channel's first figures choose its
// criterion, which the recording then keeps (so later ranges do not choose again).
TEST(ViewStats, CacheFollowsTheSamplesAndTheRangeAndKeepsTheChosenCriterion) {
    TRecording rec;
    TViewState view;
    FillWalks(rec, view, 20000);
    rec.Channels[0]->Criterion.Threshold = -1;
    view.ViewFrom = 0;
    view.ViewTo = 19999;
    const TStatsCache cache;
    const TViewStats first = makestats(rec, view, cache, false, 700);
    ASSERT_TRUE(first.Valid(0));
    const TEdgeCriterion chosen = first.Of(0)->Stats.Params.Criterion();
    EXPECT_EQ(chosen.Kind, fs_schwelle);
    EXPECT_EQ(rec.Channels[0]->Criterion, chosen) << "the first figures' criterion is the channel's";
    EXPECT_EQ(makestats(rec, view, cache, false, 700).Channels[0], first.Channels[0]) << "asked again";

    view.ViewFrom = 1000;
    const TViewStats zoomed = makestats(rec, view, cache, false, 700);
    EXPECT_NE(zoomed.Channels[0], first.Channels[0]);
    EXPECT_EQ(zoomed.Of(0)->Stats.Params.Criterion(), chosen) << "no second choice";

    rec.Channels[1]->WriteSamples().Values()[5000] += 1000;
    const TViewStats changed = makestats(rec, view, cache, false, 700);
    EXPECT_EQ(changed.Channels[0], zoomed.Channels[0]) << "the other channels' figures stay";
    EXPECT_NE(changed.Channels[1], zoomed.Channels[1]);
    EXPECT_EQ(changed.Of(1)->Stats.Maximum, rec.Channels[1]->Values()[5000]);

    view.ViewFrom = view.ViewTo;
    EXPECT_FALSE(makestats(rec, view, cache, false, 700).Of(0)) << "an empty view has none";
}
