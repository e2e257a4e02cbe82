/*
 * Computes statistics of channels over a daily time window, for each night and for all nights
 * together. WindowNights groups the samples by wall clock time, PiecesOf cuts the groups into
 * tasks, and three passes run over them. The first sums values and durations, the second fills
 * histograms laid out from the first's minimum and maximum, and the third uses the second's counts
 * to pin down the exact median without sorting. Each pass must be finished and merged before the
 * next begins. ComputeDailyWindowFigures runs the tasks in parallel, FiguresOf in a plain loop.
 */
#include "core/view/dailywindow.h"

#include "core/base/parallelblocks.h"
#include "core/model/units.h"
#include "core/text/texts.h"

#include <QDateTime>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <mutex>
#include <thread>

namespace kav {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Days from 1899-12-30 to 1970-01-01: the stored wall clock against Qt's epoch.
constexpr qint64 kUnixEpochDay = 25569;
// A night's samples are worked in pieces of at most this many, so that one long night (a day
// window over a single long day) still spreads over the cores.
constexpr qint64 kPieceSamples = qint64(1) << 19;

// Floats in the order of their values as unsigned keys (negative ones reversed).
inline std::uint32_t OrderedKey(float v) {
    std::uint32_t u;
    std::memcpy(&u, &v, sizeof u);
    return (u & 0x80000000u) ? ~u : (u | 0x80000000u);
}
// The exact inverse of OrderedKey: a set top bit means the value was positive and only that bit is
// cleared, otherwise all bits are inverted back.
inline float KeyValue(std::uint32_t k) {
    const std::uint32_t u = (k & 0x80000000u) ? (k & 0x7fffffffu) : ~k;
    float v;
    std::memcpy(&v, &u, sizeof v);
    return v;
}

// The position of rank r in a histogram: the bucket and the rank within it.
std::pair<int, qint64> BucketOfRank(const std::vector<std::uint32_t>& hist, qint64 r) {
    qint64 before = 0;
    for (std::size_t b = 0; b < hist.size(); ++b) {
        if (r < before + qint64(hist[b])) return {int(b), r - before};
        before += hist[b];
    }
    return {int(hist.size()) - 1, 0};
}

// A piece of one set: some of its samples and the sample of the set that follows them.
struct Piece {
    std::vector<SampleRun> Runs;
    int Next = -1;  // -1: the piece ends its set
    // Samples in Runs, finite or not; it limits the piece's size and measures the progress.
    qint64 Count = 0;
};

// Walks the runs in order and fills one piece until it holds kPieceSamples, so a piece may span
// several short runs and a long run may be split over several pieces. The cuts depend only on the
// set and the channel's length, not on the number of threads.
std::vector<Piece> PiecesOf(const SampleSet& s, int channelSamples) {
    std::vector<Piece> out;
    Piece cur;
    for (const SampleRun& r0 : s.Runs) {
        // A channel may hold fewer values than the time axis; a run that starts beyond its end is
        // left empty here and adds nothing.
        SampleRun r{r0.Begin, std::min(r0.End, channelSamples)};
        int at = r.Begin;
        while (at < r.End) {
            // The sum is formed in 64 bits because a start near the top of the int range plus the
            // remaining room could overflow; the minimum with r.End fits an int again.
            const int end = int(std::min<qint64>(r.End, at + (kPieceSamples - cur.Count)));
            cur.Runs.push_back({at, end});
            cur.Count += end - at;
            at = end;
            if (cur.Count >= kPieceSamples) {
                cur.Next = at;  // fixed below if the set ends here
                out.push_back(std::move(cur));
                cur = Piece{};
            }
        }
    }
    if (cur.Count > 0) out.push_back(std::move(cur));
    // Each piece is followed by the first sample of the next one; the last by none.
    for (std::size_t i = 0; i < out.size(); ++i) out[i].Next = i + 1 < out.size() ? out[i + 1].Runs.front().Begin : -1;
    return out;
}

// Calls f(i, ms of i, duration in ms) for the samples of a piece in order.
template <typename F>
void ForEachTimed(const Piece& p, const DoubleVec& t, double medianMs, F&& f) {
    const double gap = 2 * medianMs;
    for (std::size_t r = 0; r < p.Runs.size(); ++r) {
        const SampleRun run = p.Runs[r];
        if (run.Begin >= run.End) continue;
        qint64 ms = WallMs(t[std::size_t(run.Begin)]);
        for (int i = run.Begin; i < run.End; ++i) {
            int next = i + 1;
            if (next >= run.End) next = r + 1 < p.Runs.size() ? p.Runs[r + 1].Begin : p.Next;
            double d = medianMs;
            qint64 nextMs = 0;
            if (next >= 0) {
                nextMs = WallMs(t[std::size_t(next)]);
                const double diff = double(nextMs - ms);
                if (!(diff > gap) && diff >= 0) d = diff;
            }
            f(i, ms, d);
            // Carries the converted time over to the next sample, so that each time within a run
            // is converted once.
            ms = nextMs;
        }
    }
}

template <typename F>
void ForEachIndex(const Piece& p, F&& f) {
    for (const SampleRun& run : p.Runs)
        for (int i = run.Begin; i < run.End; ++i) f(i);
}

// The sums of the first pass over some samples; merged in sample order.
struct Sums {
    // Finite values only, unlike Piece::Count.
    qint64 Count = 0;
    double Min = kNaN, Max = kNaN;
    double Sum = 0;
    double LnSum = 0;
    qint64 PositiveCount = 0;
    // The total duration of the finite samples and the sum of value times duration; their quotient
    // is the time-weighted mean.
    double Ms = 0, ValueMs = 0;
    // One duration per entry of the ascending level list; a sample counts for each level it
    // exceeds.
    std::vector<double> AboveMs;
    std::array<double, 4> ClassMs{};
    // The sum of ClassMs. It can be less than Ms, because samples with an event mark are kept out
    // of the classes.
    double ClassTotalMs = 0;
    qint64 FirstMs = 0, LastMs = 0;
    TDateTime First = 0, Last = 0;
    bool HasFirst = false;

    // Must be called in sample order: First stays that of the earliest part with values, while
    // Last is overwritten by each later one. A fixed order also adds the floating-point sums the
    // same way each time, whichever thread finished first.
    void Merge(const Sums& o) {
        if (o.Count == 0 && !o.HasFirst) return;
        if (!HasFirst) {
            First = o.First;
            HasFirst = o.HasFirst;
        }
        if (o.HasFirst) Last = o.Last;
        if (o.Count > 0) {
            // While Count is still 0 the own Min and Max are NaN, so the other part's values are
            // taken over instead of compared. Count must therefore be raised only after these two
            // lines.
            Min = Count > 0 ? std::min(Min, o.Min) : o.Min;
            Max = Count > 0 ? std::max(Max, o.Max) : o.Max;
        }
        Count += o.Count;
        Sum += o.Sum;
        LnSum += o.LnSum;
        PositiveCount += o.PositiveCount;
        Ms += o.Ms;
        ValueMs += o.ValueMs;
        if (AboveMs.size() < o.AboveMs.size()) AboveMs.resize(o.AboveMs.size(), 0);
        for (std::size_t j = 0; j < o.AboveMs.size(); ++j) AboveMs[j] += o.AboveMs[j];
        for (std::size_t k = 0; k < 4; ++k) ClassMs[k] += o.ClassMs[k];
        ClassTotalMs += o.ClassTotalMs;
    }
};

Sums FirstPass(const TKanal& ch, const DoubleVec& t, const Piece& p, double medianMs, const std::vector<double>& levels) {
    Sums s;
    s.AboveMs.assign(levels.size(), 0);
    const float* v = ch.Values().data();
    const std::uint8_t* marks = ch.EventMarks().data();
    const char code = ch.UnitCode;
    // Units without a first limit have no classes, and their samples must not be passed to
    // EvaluationLevel.
    const bool bands = EvaluationLimit(code, 0) > 0;
    const std::size_t nl = levels.size();
    double mn = std::numeric_limits<double>::infinity(), mx = -mn;
    ForEachTimed(p, t, medianMs, [&](int i, qint64, double d) {
        const double x = v[i];
        if (!std::isfinite(x)) return;  // not a measurement: left out of every figure
        ++s.Count;
        s.Sum += x;
        mn = x < mn ? x : mn;
        mx = x > mx ? x : mx;
        if (x > 0) {
            s.LnSum += std::log(x);
            ++s.PositiveCount;
        }
        s.Ms += d;
        s.ValueMs += x * d;
        // The levels ascend, so the loop can stop at the first one not exceeded. With levels 10,
        // 20 and 30, a value of 25 adds its duration to the first two; a value equal to a level
        // does not count as above it.
        for (std::size_t j = 0; j < nl && x > levels[j]; ++j) s.AboveMs[j] += d;
        if (bands && !marks[i]) {
            s.ClassMs[std::size_t(EvaluationLevel(code, x))] += d;
            s.ClassTotalMs += d;
        }
    });
    // A piece without finite values keeps HasFirst false, and Merge then skips it. Otherwise First
    // and Last are the times of the piece's outer samples, even if those two are not finite
    // themselves.
    if (s.Count > 0) {
        s.Min = mn;
        s.Max = mx;
        s.HasFirst = true;
        s.First = t[std::size_t(p.Runs.front().Begin)];
        s.Last = t[std::size_t(p.Runs.back().End - 1)];
    }
    return s;
}

// The second and third passes' state of one group (a night, or all of them).
struct GroupHist {
    int Bins = 0;
    double Min = 0, Max = 0;
    bool Flat = true;
    std::vector<qint64> Histogram;    // the statistics' bins
    std::vector<std::uint32_t> High;  // the median's first pass: upper 16 bits of the keys
    // The median's ranks (one, or two for an even count) and, after the second pass, the upper
    // halves of their keys and their ranks within those buckets.
    qint64 Rank[2] = {0, 0};
    int HighOf[2] = {0, 0};
    qint64 RankIn[2] = {0, 0};
    std::vector<std::uint32_t> Low[2];  // the lower 16 bits within HighOf[k]

    // Lays out the tables for the second pass and needs the group's fully merged sums, since the
    // bins span its final minimum and maximum. With no finite values it leaves all tables empty.
    void Prepare(const Sums& s) {
        if (s.Count == 0) return;
        Min = s.Min;
        Max = s.Max;
        // A range of 0.01 or less is not worth binning; the second pass then skips the bins and
        // Finish reports the minimum as the 95th percentile. The median's tables are filled all
        // the same.
        Flat = !(Max > Min + 0.01);
        Bins = StatsBinCount(Max - Min);
        Histogram.assign(std::size_t(Bins), 0);
        High.assign(65536, 0);
        // Both ranks are equal for an odd count and are the two middle ones for an even count: 5
        // samples give 2 and 2, 6 samples give 2 and 3.
        Rank[0] = (s.Count - 1) / 2;
        Rank[1] = s.Count / 2;
    }
    // Finds the upper key half that holds each median rank and creates the tables for the lower
    // halves. It has to run when High is complete and before the third pass, which compares with
    // HighOf and counts into Low.
    void AfterHigh() {
        for (int k = 0; k < 2; ++k) {
            const auto [b, r] = BucketOfRank(High, Rank[k]);
            HighOf[k] = b;
            RankIn[k] = r;
            Low[k].assign(65536, 0);
        }
    }
    // Joins the upper half found after the second pass with the lower half found in Low, which
    // restores the full 32-bit key and so the exact sample value. Two passes over 65536 counters
    // replace a sort of all values.
    double Median() const {
        double m[2];
        for (int k = 0; k < 2; ++k) {
            const auto [lo, r] = BucketOfRank(Low[k], RankIn[k]);
            m[k] = KeyValue((std::uint32_t(HighOf[k]) << 16) | std::uint32_t(lo));
        }
        return (m[0] + m[1]) / 2;
    }
};

// Adds a piece's samples to the histograms of its groups (the night and, when given, all nights).
void SecondPass(const TKanal& ch, const Piece& p, GroupHist& a, GroupHist* b, std::mutex* bLock) {
    const float* v = ch.Values().data();
    std::vector<qint64> hb;
    if (b) hb.assign(b->Histogram.size(), 0);
    ForEachIndex(p, [&](int i) {
        const float x = v[i];
        if (!std::isfinite(x)) return;
        if (!a.Flat) ++a.Histogram[std::size_t(StatsBinOf(x, a.Min, a.Max - a.Min, a.Bins))];
        const std::uint32_t k = OrderedKey(x);
        ++a.High[k >> 16];
        if (b && !b->Flat) ++hb[std::size_t(StatsBinOf(x, b->Min, b->Max - b->Min, b->Bins))];
    });
    // The upper halves over all nights are the nights' own added up later.
    if (!b) return;
    std::lock_guard<std::mutex> lock(*bLock);
    for (std::size_t j = 0; j < hb.size(); ++j) b->Histogram[j] += hb[j];
}

// Counts the lower key halves of just those samples whose upper half matches a median rank. Both
// ranks often share one upper half, and then both tables receive the same counts. Locking works as
// in SecondPass.
void ThirdPass(const TKanal& ch, const Piece& p, GroupHist& a, GroupHist* b, std::mutex* bLock) {
    const float* v = ch.Values().data();
    std::vector<std::uint32_t> lowB[2];
    if (b)
        for (auto& l : lowB) l.assign(65536, 0);
    ForEachIndex(p, [&](int i) {
        if (!std::isfinite(v[i])) return;
        const std::uint32_t k = OrderedKey(v[i]);
        const int hi = int(k >> 16), lo = int(k & 0xffff);
        for (int r = 0; r < 2; ++r)
            if (hi == a.HighOf[r]) ++a.Low[r][std::size_t(lo)];
        if (b)
            for (int r = 0; r < 2; ++r)
                if (hi == b->HighOf[r]) ++lowB[r][std::size_t(lo)];
    });
    if (!b) return;
    std::lock_guard<std::mutex> lock(*bLock);
    for (int r = 0; r < 2; ++r)
        for (std::size_t j = 0; j < 65536; ++j) b->Low[r][j] += lowB[r][j];
}


// Turns merged sums and completed histograms into the reported figures, with durations converted
// from milliseconds to seconds.
LongTermFigures Finish(const Sums& s, const GroupHist& h, const std::vector<double>& levels, bool hasLevels) {
    LongTermFigures f;
    f.Levels = levels;
    f.TimeAbove.assign(levels.size(), 0);
    f.HasLevels = hasLevels;
    f.Samples = s.Count;
    f.Seconds = s.Ms / 1000.0;
    for (std::size_t j = 0; j < s.AboveMs.size() && j < levels.size(); ++j) f.TimeAbove[j] = s.AboveMs[j] / 1000.0;
    if (s.ClassTotalMs > 0)
        for (std::size_t k = 0; k < 4; ++k) f.ShareByLevel[k] = s.ClassMs[k] / s.ClassTotalMs;
    // Without finite values the remaining figures keep the NaN set by the constructor, and Median
    // must not be called because its tables were never created.
    if (s.Count == 0) return f;
    f.First = s.First;
    f.Last = s.Last;
    // Adding 0.0 turns a negative zero into a plain zero, so that no "-0" can be shown.
    f.Minimum = s.Min + 0.0;
    f.Maximum = s.Max + 0.0;
    f.Mean = s.Sum / double(s.Count);
    f.GeometricMeanCount = s.PositiveCount;
    if (s.PositiveCount > 0) f.GeometricMean = std::exp(s.LnSum / double(s.PositiveCount));
    if (s.Ms > 0) f.TimeWeightedMean = s.ValueMs / s.Ms;
    f.Median = h.Median();
    // The rank counts from 0 and is rounded to a whole number: 101 samples give 100 * 0.95 = 95.
    f.Percentile95 = h.Flat ? s.Min
                            : HistogramPercentile95(h.Histogram, std::nearbyint(double(s.Count - 1) * 0.95), s.Min,
                                                    s.Max - s.Min);
    return f;
}

// Joins the unit's three limits, if it has them, with the caller's finite levels. The result must
// be ascending, since FirstPass stops at the first level not exceeded; sorting also brings
// duplicates together, which std::unique needs.
std::vector<double> LevelsOf(const TKanal& ch, const std::vector<double>& extra) {
    std::vector<double> levels;
    if (EvaluationLimit(ch.UnitCode, 0) > 0)
        for (int k = 0; k < 3; ++k) levels.push_back(EvaluationLimit(ch.UnitCode, k));
    for (double l : extra)
        if (std::isfinite(l)) levels.push_back(l);
    std::sort(levels.begin(), levels.end());
    levels.erase(std::unique(levels.begin(), levels.end()), levels.end());
    return levels;
}

// The window figures' work: one task per piece of a night and channel, and per channel the
// sums and histograms of each night and of all nights.
struct WindowTask {
    std::size_t channel, night;
    Piece piece;
};
// Held through unique_ptr, because the mutex makes the struct impossible to move when the vector
// of channels grows.
struct ChannelGroups {
    std::vector<double> levels;
    std::vector<Sums> nightSums;
    std::vector<GroupHist> nightHist;
    Sums allSums;
    GroupHist allHist;
    std::mutex allLock;
};

// The tasks and groups of the channels over the nights; returns the samples the tasks hold.
qint64 PlanWindowTasks(const TRecording& rec, const std::vector<int>& channels, const std::vector<double>& extraLevels,
                       const std::vector<SampleSet>& nights, std::vector<WindowTask>& tasks,
                       std::vector<std::unique_ptr<ChannelGroups>>& per) {
    qint64 samples = 0;
    for (std::size_t c = 0; c < channels.size(); ++c) {
        const TKanal& ch = *rec.Channel(channels[c]);
        auto pc = std::make_unique<ChannelGroups>();
        pc->levels = LevelsOf(ch, extraLevels);
        pc->nightSums.resize(nights.size());
        pc->nightHist.resize(nights.size());
        const int channelSamples = std::min(ch.SampleCount(), rec.SampleCount());
        for (std::size_t n = 0; n < nights.size(); ++n) {
            pc->nightSums[n].AboveMs.assign(pc->levels.size(), 0);
            for (Piece& p : PiecesOf(nights[n], channelSamples)) {
                samples += p.Count;
                tasks.push_back({c, n, std::move(p)});
            }
        }
        per.push_back(std::move(pc));
    }
    return samples;
}

// A channel's figures from its groups once the three passes are done.
ChannelWindowFigures WindowFiguresOf(const ChannelGroups& pc, int channel, bool hasLevels,
                                     const std::vector<SampleSet>& nights, bool perNight) {
    ChannelWindowFigures cf;
    cf.Channel = channel;
    if (perNight) {
        for (std::size_t n = 0; n < nights.size(); ++n) {
            LongTermFigures f = Finish(pc.nightSums[n], pc.nightHist[n], pc.levels, hasLevels);
            f.Date = nights[n].Date;
            f.ClockChange = nights[n].ClockChange;
            cf.Nights.push_back(std::move(f));
        }
    }
    // The figures for all nights are made even when single nights are not wanted. They carry the
    // clock change mark as soon as one night has it.
    cf.All = Finish(pc.allSums, pc.allHist, pc.levels, hasLevels);
    for (const SampleSet& s : nights) cf.All.ClockChange |= s.ClockChange;
    return cf;
}

}  // namespace

LongTermFigures::LongTermFigures()
    : Minimum(kNaN),
      Maximum(kNaN),
      Mean(kNaN),
      Median(kNaN),
      GeometricMean(kNaN),
      Percentile95(kNaN),
      TimeWeightedMean(kNaN) {}

// The start belongs to the window and the end does not. For 22:00-06:00 the times 23:00 and 05:59
// are inside and 06:00 is outside; across midnight one of the two conditions is enough, as no time
// of day can meet both.
bool DailyWindow::Contains(qint64 msOfDay) const {
    const qint64 from = qint64(FromMinute) * 60000, to = qint64(ToMinute) * 60000;
    return CrossesMidnight() ? (msOfDay >= from || msOfDay < to) : (msOfDay >= from && msOfDay < to);
}

// Accepts two times of exactly the form HH:MM around a dash, with spaces around each allowed, so
// "9:00-17:00" is refused. The length is tested before the characters are read, which keeps the
// indexing within the text.
std::optional<DailyWindow> ParseDailyWindow(QStringView text) {
    const auto minute = [](QStringView s, int& out) {
        if (s.size() != 5 || s[2] != u':') return false;
        for (int i : {0, 1, 3, 4})
            if (s[i] < u'0' || s[i] > u'9') return false;
        const int h = (s[0].unicode() - '0') * 10 + (s[1].unicode() - '0');
        const int m = (s[3].unicode() - '0') * 10 + (s[4].unicode() - '0');
        if (m > 59 || h > 24 || (h == 24 && m != 0)) return false;
        out = h * 60 + m;
        return true;
    };
    const qsizetype dash = text.indexOf(u'-');
    if (dash < 0) return std::nullopt;
    DailyWindow w;
    if (!minute(text.left(dash).trimmed(), w.FromMinute) || !minute(text.mid(dash + 1).trimmed(), w.ToMinute))
        return std::nullopt;
    // 24:00 only ends a window; a window from a time to the same time holds no time at all.
    if (w.FromMinute == 24 * 60 || w.FromMinute == w.ToMinute) return std::nullopt;
    return w;
}

// Pads both parts with zeros: 65 gives "01:05", and 1440 gives "24:00", which ParseDailyWindow
// accepts as an end.
QString MinuteOfDayText(int minute) {
    return QStringLiteral("%1:%2").arg(minute / 60, 2, 10, QChar(u'0')).arg(minute % 60, 2, 10, QChar(u'0'));
}

QString DailyWindowText(const DailyWindow& w) { return MinuteOfDayText(w.FromMinute) + u'-' + MinuteOfDayText(w.ToMinute); }

// Gives milliseconds since day 0 of the stored calendar, still in wall clock time. For negative
// values the fraction counts forwards within the day, so -1.25 is day -1 plus a quarter of a day,
// not day -1 minus one.
qint64 WallMs(TDateTime t) {
    if (!std::isfinite(t) || std::fabs(t) > 3.0e6) return 0;  // outside the calendar: treated as its start
    // As DecodeDateTime splits it: whole days towards zero, the fraction counting forwards.
    const double days = std::trunc(t);
    qint64 day = qint64(days);
    qint64 ms = qint64(std::llround(std::fabs(t - days) * double(kWallMsPerDay)));
    // Rounding can fill up the whole day: 2.9999999999 yields a full day of milliseconds, which
    // becomes day 3 at 0 ms.
    if (ms >= kWallMsPerDay) {
        ms -= kWallMsPerDay;
        day += t >= 0 ? 1 : -1;
    }
    return day * kWallMsPerDay + ms;
}

qint64 SampleSet::Count() const {
    qint64 n = 0;
    for (const SampleRun& r : Runs) n += r.End - r.Begin;
    return n;
}

// Finds the median step between neighbouring samples by counting instead of sorting; fewer than
// two samples give 0. In sorted order the negative steps come first, then those counted directly,
// then the long ones, and rankValue maps a rank to one of these three ranges.
double MedianIntervalMs(const DoubleVec& t) {
    const qint64 n = qint64(t.size()) - 1;
    if (n < 1) return 0;
    // Differences below 65.536 s are counted directly (nearly every log); others are gathered.
    constexpr qint64 kDirect = 65536;
    const std::size_t blocks = ParallelBlockCount(std::size_t(n));
    std::vector<std::vector<std::uint32_t>> hist(blocks);
    std::vector<qint64> below(blocks, 0), above(blocks, 0);
    ParallelBlocks(std::size_t(n), [&](std::size_t b, std::size_t begin, std::size_t end) {
        auto& h = hist[b];
        h.assign(kDirect, 0);
        if (begin >= end) return;
        qint64 prev = WallMs(t[begin]);
        for (std::size_t i = begin; i < end; ++i) {
            // Reads one sample past the block's last index, so the step between two blocks is
            // counted too. The index stays valid because n is one less than the number of samples.
            const qint64 cur = WallMs(t[i + 1]);
            const qint64 d = cur - prev;
            prev = cur;
            if (d < 0) ++below[b];
            else if (d >= kDirect) ++above[b];
            else ++h[std::size_t(d)];
        }
    });
    std::vector<std::uint32_t> direct(kDirect, 0);
    qint64 nBelow = 0;
    for (std::size_t b = 0; b < blocks; ++b) {
        nBelow += below[b];
        for (qint64 d = 0; d < kDirect; ++d) direct[std::size_t(d)] += hist[b][std::size_t(d)];
    }
    qint64 nDirect = 0;
    for (auto c : direct) nDirect += c;
    std::vector<qint64> outside;  // the differences of the ranks not counted directly, on demand
    const auto rankValue = [&](qint64 r) -> double {
        // Each bucket stands for one millisecond value, so the bucket number is the step itself.
        if (r >= nBelow && r < nBelow + nDirect) return double(BucketOfRank(direct, r - nBelow).first);
        if (outside.empty()) {
            for (qint64 i = 0; i < n; ++i) {
                const qint64 d = WallMs(t[std::size_t(i + 1)]) - WallMs(t[std::size_t(i)]);
                if (d < 0 || d >= kDirect) outside.push_back(d);
            }
            std::sort(outside.begin(), outside.end());
        }
        // The list holds the negative steps followed by the long ones, so ranks behind the direct
        // range skip its count. For steps -5, 10, 10 and 70000, rank 3 becomes index 3 - 2 = 1,
        // which is 70000.
        const qint64 k = r < nBelow ? r : r - nDirect;
        return double(outside[std::size_t(k)]);
    };
    return (rankValue((n - 1) / 2) + rankValue(n / 2)) / 2;
}

// Each block lists its own runs of neighbouring samples, and these are then joined by date.
// Samples belong to a date by their wall clock time, so after a clock set back a night can consist
// of several runs.
std::vector<SampleSet> WindowNights(const DoubleVec& t, const DailyWindow& w, const QTimeZone& zone) {
    struct Entry {
        qint64 date;
        SampleRun run;
    };
    const std::size_t n = t.size();
    const std::size_t blocks = ParallelBlockCount(n);
    std::vector<std::vector<Entry>> parts(blocks);
    const qint64 to = qint64(w.ToMinute) * 60000;
    const bool crosses = w.CrossesMidnight();
    ParallelBlocks(n, [&](std::size_t b, std::size_t begin, std::size_t end) {
        auto& out = parts[b];
        for (std::size_t i = begin; i < end; ++i) {
            const qint64 ms = WallMs(t[i]);
            qint64 date = DayOfMs(ms);
            const qint64 tod = ms - date * kWallMsPerDay;
            if (!w.Contains(tod)) continue;
            // The hours after midnight belong to the night that began the evening before: with
            // 22:00-06:00, a sample at 02:00 on the 11th goes to the 10th.
            if (crosses && tod < to) --date;
            if (!out.empty() && out.back().date == date && out.back().run.End == int(i)) ++out.back().run.End;
            else out.push_back({date, {int(i), int(i) + 1}});
        }
    });
    // The map puts the nights in ascending date order, which the search for zone transitions below
    // needs for its first and last night. The parts are read in block order, so runs stay in
    // sample order.
    std::map<qint64, SampleSet> byDate;
    for (const auto& part : parts) {
        for (const Entry& e : part) {
            SampleSet& s = byDate[e.date];
            s.Date = e.date;
            // Joins a run that was cut at a block boundary, where one part ends exactly at the
            // sample at which the next begins.
            if (!s.Runs.empty() && s.Runs.back().End == e.run.Begin) s.Runs.back().End = e.run.End;
            else s.Runs.push_back(e.run);
        }
    }
    std::vector<SampleSet> nights;
    nights.reserve(byDate.size());
    for (auto& [date, s] : byDate) nights.push_back(std::move(s));

    // A clock set back shows as a step back between samples of the night; summer time as a
    // change of the zone's offset inside the night's window.
    for (SampleSet& s : nights) {
        // Starts at the lowest value so that the first sample cannot look like a step back. It is
        // kept from run to run, so a step between two runs is noticed as well.
        qint64 prev = std::numeric_limits<qint64>::min();
        for (const SampleRun& r : s.Runs) {
            for (int i = r.Begin; i < r.End && !s.ClockChange; ++i) {
                const qint64 ms = WallMs(t[std::size_t(i)]);
                if (ms < prev) s.ClockChange = true;
                prev = ms;
            }
        }
    }
    if (!nights.empty() && zone.isValid() && zone.hasTransitions()) {
        const auto utc = [](qint64 wallMs) {
            return QDateTime::fromMSecsSinceEpoch(wallMs - kUnixEpochDay * kWallMsPerDay, QTimeZone::utc());
        };
        const auto nightStart = [&](const SampleSet& s) { return s.Date * kWallMsPerDay + qint64(w.FromMinute) * 60000; };
        const auto nightEnd = [&](const SampleSet& s) {
            return (s.Date + (crosses ? 1 : 0)) * kWallMsPerDay + qint64(w.ToMinute) * 60000;
        };
        // The limits are wall times passed off as UTC and can be off by the zone's offset; a day
        // added on both sides covers that.
        const auto transitions = zone.transitions(utc(nightStart(nights.front()) - kWallMsPerDay),
                                                  utc(nightEnd(nights.back()) + kWallMsPerDay));
        for (const QTimeZone::OffsetData& tr : transitions) {
            // The wall time at which the clock jumps, as the clock showed it just before.
            const qint64 atUtc = tr.atUtc.toMSecsSinceEpoch();
            const int before = zone.offsetFromUtc(QDateTime::fromMSecsSinceEpoch(atUtc - 1, QTimeZone::utc()));
            // A transition can change other zone data while the offset stays the same; the clock
            // does not jump then.
            if (before == tr.offsetFromUtc) continue;
            // The offset just before the jump gives the time the clock showed: a change at 01:00
            // UTC with an offset of 3600 s is at 02:00 wall time, which a window of 22:00-06:00
            // assigns to the night begun the day before.
            const qint64 wall = atUtc + qint64(before) * 1000 + kUnixEpochDay * kWallMsPerDay;
            for (SampleSet& s : nights)
                if (wall >= nightStart(s) && wall < nightEnd(s)) s.ClockChange = true;
        }
    }
    return nights;
}


// Runs the three passes one after the other over all sets as a single group, so no second group or
// lock is passed. The sets should come in time order, because Merge takes First and Last from the
// order of the pieces. A date is given only for a single set, as several sets have no common one.
LongTermFigures FiguresOf(const TKanal& ch, const DoubleVec& t, const std::vector<const SampleSet*>& sets,
                          double medianIntervalMs, const std::vector<double>& extraLevels) {
    const std::vector<double> levels = LevelsOf(ch, extraLevels);
    const int channelSamples = std::min(ch.SampleCount(), int(t.size()));
    std::vector<Piece> pieces;
    for (const SampleSet* s : sets)
        for (Piece& p : PiecesOf(*s, channelSamples)) pieces.push_back(std::move(p));
    Sums sums;
    sums.AboveMs.assign(levels.size(), 0);
    for (const Piece& p : pieces) sums.Merge(FirstPass(ch, t, p, medianIntervalMs, levels));
    GroupHist h;
    h.Prepare(sums);
    if (sums.Count > 0) {
        for (const Piece& p : pieces) SecondPass(ch, p, h, nullptr, nullptr);
        h.AfterHigh();
        for (const Piece& p : pieces) ThirdPass(ch, p, h, nullptr, nullptr);
    }
    LongTermFigures f = Finish(sums, h, levels, EvaluationLimit(ch.UnitCode, 0) > 0);
    for (const SampleSet* s : sets) f.ClockChange |= s->ClockChange;
    if (sets.size() == 1) f.Date = sets.front()->Date;
    return f;
}

// Throws KavError for an unknown channel before any work or progress call, and returns nullopt as
// soon as a cancel is noticed. The flag is set when the progress function returns false, after
// which report does not call it again.
std::optional<DailyWindowFigures> ComputeDailyWindowFigures(const TRecording& rec, const std::vector<int>& channels,
                                                            const DailyWindowOptions& opt, const WindowProgress& progress) {
    for (int c : channels)
        if (!rec.Channel(c)) throw KavError(Tr(TextId::NoSuchChannel).arg(c).arg(rec.ChannelCount()));
    DailyWindowFigures out;
    out.Window = opt.Window;
    const std::thread::id caller = std::this_thread::get_id();
    std::atomic<bool> cancelled{false};
    std::atomic<qint64> done{0};
    // Stands at 1 until the tasks are planned, so that an early report divides 0 by 1.
    qint64 total = 1;
    const auto report = [&]() {
        if (progress && !cancelled.load() && !progress(std::min(1.0, double(done.load()) / double(total)))) cancelled = true;
    };
    if (progress && !progress(0)) return std::nullopt;

    out.MedianIntervalMs = MedianIntervalMs(rec.TimeAxis);
    out.Nights = WindowNights(rec.TimeAxis, opt.Window, opt.Zone);
    report();
    if (cancelled) return std::nullopt;

    // Three passes over the tasks: the sums (merged per night and then over all nights in night
    // order), the histograms, the medians' lower halves.
    std::vector<WindowTask> tasks;
    std::vector<std::unique_ptr<ChannelGroups>> per;
    const qint64 samples = PlanWindowTasks(rec, channels, opt.Levels, out.Nights, tasks, per);
    // Each sample is visited once per pass, hence the factor 3; the lower bound of 1 avoids
    // dividing by zero when no night has samples.
    total = std::max<qint64>(1, 3 * samples);

    // Each task writes only its own slot, so the first pass needs no lock.
    std::vector<Sums> pieceSums(tasks.size());
    const auto run = [&](const auto& work) {
        RunTasks(
            tasks.size(),
            [&](std::size_t i) {
                // After a cancel the remaining tasks return without working, which leaves the
                // results incomplete. That is why the flag is checked after every pass before its
                // results are used.
                if (cancelled.load()) return;
                work(i);
                done += tasks[i].piece.Count;
                if (std::this_thread::get_id() == caller) report();
            },
            kAnyWorkers, report);
    };
    run([&](std::size_t i) {
        const WindowTask& k = tasks[i];
        pieceSums[i] = FirstPass(*rec.Channel(channels[k.channel]), rec.TimeAxis, k.piece, out.MedianIntervalMs,
                                 per[k.channel]->levels);
    });
    if (cancelled) return std::nullopt;
    // Merging by task index rather than by time of completion keeps each night's pieces in sample
    // order, as Merge requires.
    for (std::size_t i = 0; i < tasks.size(); ++i) per[tasks[i].channel]->nightSums[tasks[i].night].Merge(pieceSums[i]);
    for (auto& pc : per) {
        pc->allSums.AboveMs.assign(pc->levels.size(), 0);
        for (const Sums& s : pc->nightSums) pc->allSums.Merge(s);
        for (std::size_t n = 0; n < pc->nightSums.size(); ++n) pc->nightHist[n].Prepare(pc->nightSums[n]);
        pc->allHist.Prepare(pc->allSums);
    }

    // The pieces of one night share its histograms: they run one after the other within a
    // night's tasks, so each night's pieces go to one task group.
    std::vector<std::mutex> nightLocks(out.Nights.size() * std::max<std::size_t>(1, channels.size()));
    run([&](std::size_t i) {
        const WindowTask& k = tasks[i];
        ChannelGroups& pc = *per[k.channel];
        // The task counts into its own group, which must have the night's bin layout so that the
        // counters can be added one to one.
        GroupHist local;
        GroupHist& night = pc.nightHist[k.night];
        local.Bins = night.Bins;
        local.Min = night.Min;
        local.Max = night.Max;
        local.Flat = night.Flat;
        local.Histogram.assign(night.Histogram.size(), 0);
        local.High.assign(65536, 0);
        SecondPass(*rec.Channel(channels[k.channel]), k.piece, local, &pc.allHist, &pc.allLock);
        std::lock_guard<std::mutex> lock(nightLocks[k.channel * out.Nights.size() + k.night]);
        for (std::size_t j = 0; j < local.Histogram.size(); ++j) night.Histogram[j] += local.Histogram[j];
        for (std::size_t j = 0; j < 65536; ++j) night.High[j] += local.High[j];
    });
    if (cancelled) return std::nullopt;
    for (auto& pc : per) {
        // The upper halves over all nights are the nights' together.
        if (pc->allSums.Count > 0) {
            for (const GroupHist& h : pc->nightHist)
                if (!h.High.empty())
                    for (std::size_t j = 0; j < 65536; ++j) pc->allHist.High[j] += h.High[j];
            // Has to follow the summing above, because SecondPass does not count the upper halves
            // for the group of all nights.
            pc->allHist.AfterHigh();
        }
        for (std::size_t n = 0; n < pc->nightHist.size(); ++n)
            if (pc->nightSums[n].Count > 0) pc->nightHist[n].AfterHigh();
    }

    run([&](std::size_t i) {
        const WindowTask& k = tasks[i];
        ChannelGroups& pc = *per[k.channel];
        GroupHist& night = pc.nightHist[k.night];
        // ThirdPass reads only HighOf and writes only Low of this group, so nothing else is copied
        // from the night.
        GroupHist local;
        for (int r = 0; r < 2; ++r) {
            local.HighOf[r] = night.HighOf[r];
            local.Low[r].assign(65536, 0);
        }
        ThirdPass(*rec.Channel(channels[k.channel]), k.piece, local, &pc.allHist, &pc.allLock);
        std::lock_guard<std::mutex> lock(nightLocks[k.channel * out.Nights.size() + k.night]);
        for (int r = 0; r < 2; ++r)
            for (std::size_t j = 0; j < 65536; ++j) night.Low[r][j] += local.Low[r][j];
    });
    if (cancelled) return std::nullopt;

    for (std::size_t c = 0; c < channels.size(); ++c) {
        const bool hasLevels = EvaluationLimit(rec.Channel(channels[c])->UnitCode, 0) > 0;
        out.Channels.push_back(WindowFiguresOf(*per[c], channels[c], hasLevels, out.Nights, opt.PerNight));
    }
    // Even the last progress call can cancel, and the finished figures are then discarded.
    if (progress && !progress(1.0)) return std::nullopt;
    return out;
}

}  // namespace kav
