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
void Fill(TRecording& rec, int channels, int samples) {
    for (int i = 0; i < samples; ++i) rec.TimeAxis.push_back(40973.0 + i / 86400.0);
    for (int c = 0; c < channels; ++c) {
        auto ch = std::make_unique<TKanal>(QStringLiteral("K%1").arg(c), 'B');
        for (int i = 0; i < samples; ++i) ch->WriteSamples().Values().push_back(float(std::sin(i * 0.001 * (c + 1)) * 100 + c));
        ch->WriteSamples().EventMarks().assign(std::size_t(samples), 0);
        ch->ValuesChanged();
        rec.Channels.push_back(std::move(ch));
    }
    rec.ViewFrom = 0;
    rec.ViewTo = samples - 1;
}

}  // namespace

// The statistics come out the same when no thread can be had.
TEST(ViewStats, RefusedThreadsGiveTheSameStatistics) {
    TRecording threaded, alone;
    Fill(threaded, 4, 120000);
    Fill(alone, 4, 120000);
    {
        // The statistics threads start through the starter whose refusal falls back to this thread.
        const RefusedThreads counted(100);
        makestats(threaded, true, 800);
        if (ThreadBudget() > 1) {
            EXPECT_LT(WorkerStartsLeft().load(), 100);
        }
    }
    {
        const RefusedThreads refused(0);
        ASSERT_NO_THROW(makestats(alone, true, 800));
    }
    for (int c = 0; c < 4; ++c) {
        const TKanal& a = *threaded.Channels[std::size_t(c)];
        const TKanal& b = *alone.Channels[std::size_t(c)];
        EXPECT_TRUE(b.StatsValid());
        EXPECT_EQ(b.Stats.Params, b.Criterion);
        EXPECT_EQ(a.Stats.Mean, b.Stats.Mean);
        EXPECT_EQ(a.Stats.StdDev, b.Stats.StdDev);
        EXPECT_EQ(a.Stats.Percentile95, b.Stats.Percentile95);
        EXPECT_EQ(a.Stats.Histogram, b.Stats.Histogram);
    }
}

namespace {

// Random walks with spikes, an offset far above the spread (the hard case for a deviation from
// sums), negative values and event marks; one channel constant (no histogram pass at all).
void FillWalks(TRecording& rec, int samples) {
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
        rec.ChannelShown[std::size_t(c)] = true;
        rec.Channels.push_back(std::move(ch));
    }
}

std::vector<TKanalstats> StatsOfView(TRecording& rec, int from, int to, const TMinMaxPyramidCache* pyramids = nullptr) {
    rec.ViewFrom = from;
    rec.ViewTo = to;
    for (auto& k : rec.Channels) k->InvalidateStats();
    makestats(rec, false, 700, pyramids);
    std::vector<TKanalstats> out;
    for (auto& k : rec.Channels) out.push_back(k->Stats);
    return out;
}

}  // namespace

// A zoom step takes minimum, maximum, mean and deviation of whole blocks from the pyramid. Against
// the pass over every sample (what runs without a pyramid): everything but mean and deviation is
// the same to the bit; those two come from another order of summation and may differ in the last
// places only. Views inside one block, across and on block edges, random ones and the whole
// recording; with threads and on one thread.
TEST(ViewStats, ZoomStepsFromThePyramidMatchThePassOverTheSamples) {
    constexpr int kSamples = 5 * int(TMinMaxPyramid::kMomentBlock) + 1234;
    constexpr int B = int(TMinMaxPyramid::kMomentBlock);
    TRecording rec;
    FillWalks(rec, kSamples);
    std::vector<std::pair<int, int>> views = {
        {0, kSamples - 1}, {10, 20},        {B - 3, B + 2},       {B, 2 * B - 1},  {B, 2 * B},
        {B - 1, 3 * B},    {2 * B, 4 * B - 1}, {0, B - 1},        {0, 5 * B},      {5 * B - 1, kSamples - 1},
        {5 * B, kSamples - 1}, {kSamples - 2, kSamples - 1}, {1, kSamples - 2},
    };
    std::mt19937 rng(5);
    for (int i = 0; i < 40; ++i) {
        const int a = int(rng() % unsigned(kSamples - 1));
        views.emplace_back(a, a + 1 + int(rng() % unsigned(kSamples - 1 - a)));
    }
    for (int budget : {0, 1}) {
        SetThreadBudget(budget);
        for (const auto& [from, to] : views) {
            SCOPED_TRACE(testing::Message() << "budget " << budget << ", view " << from << ".." << to);
            TMinMaxPyramidCache pyramids;
            const std::vector<TKanalstats> before = StatsOfView(rec, from, to, &pyramids);
            for (auto& k : rec.Channels) ASSERT_TRUE(pyramids.Of(*k));
            const std::vector<TKanalstats> after = StatsOfView(rec, from, to, &pyramids);
            for (std::size_t c = 0; c < before.size(); ++c) {
                const TKanalstats& o = before[c];
                const TKanalstats& n = after[c];
                EXPECT_EQ(o.Minimum, n.Minimum) << c;
                EXPECT_EQ(o.Maximum, n.Maximum) << c;
                EXPECT_EQ(o.Histogram, n.Histogram) << c;
                EXPECT_EQ(o.EdgeMarks, n.EdgeMarks) << c;
                EXPECT_EQ(o.Percentile95, n.Percentile95) << c;
                EXPECT_EQ(o.BinWidth, n.BinWidth) << c;
                EXPECT_EQ(o.EdgesPerHour, n.EdgesPerHour) << c;
                EXPECT_EQ(o.MeanPeak, n.MeanPeak) << c;
                EXPECT_EQ(o.Params, n.Params) << c;
                const double scale = std::max(std::fabs(o.Minimum), std::fabs(o.Maximum));
                EXPECT_NEAR(o.Mean, n.Mean, 1e-12 * scale) << c;
                EXPECT_NEAR(o.StdDev, n.StdDev, 1e-9 * o.StdDev + 1e-12 * scale) << c;
            }
            for (auto& k : rec.Channels) EXPECT_TRUE(k->StatsValid() || k->Name == u"W3");
        }
    }
    SetThreadBudget(0);
}

// A sample that is not a number reaches the pass over the samples, which reports it as before.
TEST(ViewStats, NotANumberInAZoomStepIsReportedAsWithoutThePyramid) {
    TRecording rec;
    FillWalks(rec, 3 * int(TMinMaxPyramid::kMomentBlock));
    rec.Channels[0]->WriteSamples().Values()[5000] = std::numeric_limits<float>::quiet_NaN();
    rec.Channels[0]->ValuesChanged();
    for (bool pyramid : {false, true}) {
        TMinMaxPyramidCache pyramids;
        if (pyramid) pyramids.Of(*rec.Channels[0]);
        EXPECT_THROW(StatsOfView(rec, 100, 9000, &pyramids), KavError) << pyramid;
        EXPECT_FALSE(rec.Channels[0]->StatsValid());
        EXPECT_NO_THROW(StatsOfView(rec, 5001, 9000, &pyramids)) << pyramid;
    }
}

// The statistics of a range apart from the channels (a report's windows) are what makestats
// finds for that range, and the recording stays as it was: no statistics, criteria or view change.
TEST(ViewStats, RangeStatisticsMatchMakestatsAndLeaveTheRecordingAlone) {
    for (const auto& [from, to] : std::vector<std::pair<int, int>>{{100, 9000}, {0, 19999}, {5, 5}, {-1, 3}}) {
        SCOPED_TRACE(testing::Message() << from << ".." << to);
        TRecording rec;
        FillWalks(rec, 20000);
        rec.ChannelShown[2] = false;
        rec.Channels[1]->Criterion.Threshold = -1;  // no criterion yet: chosen as makestats chooses it
        rec.ViewFrom = 0;
        rec.ViewTo = 19999;
        const std::vector<TKanal::RangeStats> range = RangeStatistics(rec, from, to, false, 700);
        ASSERT_EQ(range.size(), rec.Channels.size());
        for (const auto& k : rec.Channels) EXPECT_FALSE(k->StatsValid());
        EXPECT_EQ(rec.Channels[1]->Criterion.Threshold, -1);
        EXPECT_EQ(rec.ViewFrom, 0);
        EXPECT_FALSE(range[2].Valid) << "a hidden channel is left out";
        if (to <= from || from < 0) {
            for (const auto& r : range) EXPECT_FALSE(r.Valid);
            continue;
        }
        const std::vector<TKanalstats> viewed = StatsOfView(rec, from, to);
        for (std::size_t c : {0u, 1u, 3u}) {
            EXPECT_EQ(range[c].Valid, rec.Channels[c]->StatsValid()) << c;
            EXPECT_EQ(range[c].Stats.Minimum, viewed[c].Minimum) << c;
            EXPECT_EQ(range[c].Stats.Maximum, viewed[c].Maximum) << c;
            EXPECT_EQ(range[c].Stats.Mean, viewed[c].Mean) << c;
            EXPECT_EQ(range[c].Stats.Histogram, viewed[c].Histogram) << c;
            if (!range[c].Valid) continue;  // the flat channel
            EXPECT_EQ(range[c].Stats.StdDev, viewed[c].StdDev) << c;
            EXPECT_EQ(range[c].Stats.EdgeMarks, viewed[c].EdgeMarks) << c;
            EXPECT_EQ(range[c].Stats.EdgesPerHour, viewed[c].EdgesPerHour) << c;
            EXPECT_EQ(range[c].Stats.Params, viewed[c].Params) << c;
        }
    }
}
