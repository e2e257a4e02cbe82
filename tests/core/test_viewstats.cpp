#include "model/parallelblocks.h"
#include "model/viewstats.h"

#include <gtest/gtest.h>

#include <cmath>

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
        for (int i = 0; i < samples; ++i) ch->Values.push_back(float(std::sin(i * 0.001 * (c + 1)) * 100 + c));
        ch->EventMarks.assign(std::size_t(samples), 0);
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
        EXPECT_TRUE(b.StatsValid);
        EXPECT_EQ(b.Stats.Params, b.StatParams);
        EXPECT_EQ(a.Stats.Mean, b.Stats.Mean);
        EXPECT_EQ(a.Stats.StdDev, b.Stats.StdDev);
        EXPECT_EQ(a.Stats.Percentile95, b.Stats.Percentile95);
        EXPECT_EQ(a.Stats.Histogram, b.Stats.Histogram);
    }
}
