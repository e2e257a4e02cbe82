/*
 * Pairs the channels of two recordings, or the data sets of two multi-point files, and turns each
 * pair into reductions, classes and finally rows of text. For recordings the order is fixed: check
 * the chosen indices, pair, pick the sample sets by the alignment, compute the figures in parallel
 * tasks, and derive reductions and classes once both sides are there. Multi-point files go
 * straight from pairing to the points, with no alignment and no tasks. A missing reduction travels
 * as NaN and a missing class as -1, until the text functions turn them into an empty cell and a
 * dash.
 */
#include "core/ops/comparison.h"

#include "core/base/parallelblocks.h"
#include "core/model/units.h"
#include "core/ops/longtermtable.h"
#include "core/text/messages.h"
#include "core/text/texts.h"

#include <atomic>
#include <thread>

#include <cmath>
#include <limits>

namespace kav {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The hours of the day (wall clock as stored) that hold at least one sample.
std::array<bool, 24> HoursHeld(const DoubleVec& t) {
    // Taking the whole days off the wall milliseconds leaves the time of day, and 3600000 ms make
    // an hour: 13:30 is 48600000 ms, so index 13.
    std::array<bool, 24> h{};
    for (double x : t) {
        const qint64 ms = WallMs(x);
        h[std::size_t((ms - DayOfMs(ms) * kWallMsPerDay) / 3600000)] = true;
    }
    return h;
}

// Uses the same hour arithmetic as HoursHeld, so a sample is judged by the very hour it was
// counted under there.
SampleSet SamplesInHours(const DoubleVec& t, const std::array<bool, 24>& hours) {
    SampleSet s;
    for (int i = 0; i < int(t.size()); ++i) {
        const qint64 ms = WallMs(t[std::size_t(i)]);
        if (!hours[std::size_t((ms - DayOfMs(ms) * kWallMsPerDay) / 3600000)]) continue;
        // Runs are half-open, so a sample directly after the last run extends it by one: kept
        // samples 0, 1, 2 and 5 give {0, 3} and {5, 6}.
        if (!s.Runs.empty() && s.Runs.back().End == i) ++s.Runs.back().End;
        else s.Runs.push_back({i, i + 1});
    }
    return s;
}

// An empty axis counts as day 0, because front() must not be called on it.
qint64 FirstDay(const DoubleVec& t) { return t.empty() ? 0 : DayOfMs(WallMs(t.front())); }

}  // namespace

CompareFigures::CompareFigures() : Minimum(kNaN), Maximum(kNaN), Mean(kNaN), Median(kNaN), Percentile95(kNaN) {}

// The minimum has no index here, so it gets no reduction; an index outside CompareFigure gives
// NaN.
double CompareFigureValue(const CompareFigures& f, int figure) {
    switch (figure) {
    case CmpMaximum: return f.Maximum;
    case CmpMean: return f.Mean;
    case CmpMedian: return f.Median;
    case CmpPercentile95: return f.Percentile95;
    default: return kNaN;
    }
}

// 50 before and 30 after give 40; 30 before and 45 after give -50. The test for 0 keeps the
// division from yielding an infinity.
double ReductionPercent(double before, double after) {
    if (!std::isfinite(before) || !std::isfinite(after) || before == 0) return kNaN;
    return 100.0 * (before - after) / before;
}

std::optional<RecordingComparison> CompareRecordings(const TRecording& before, const TRecording& after,
                                                     const std::vector<int>& beforeChannels, const CompareOptions& opt,
                                                     const WindowProgress& progress) {
    RecordingComparison out;
    out.Options = opt;
    std::vector<int> chosen = beforeChannels;
    if (chosen.empty())
        for (int i = 0; i < before.ChannelCount(); ++i) chosen.push_back(i);
    // Checked for the whole list before the first progress call, so a bad index throws before any
    // work; the loops below may then dereference Channel(c) unchecked.
    for (int c : chosen)
        if (!before.Channel(c)) throw KavError(Tr(TextId::NoSuchChannel).arg(c).arg(before.ChannelCount()));
    if (progress && !progress(0)) return std::nullopt;

    // Pairs by name and unit, each channel of the after recording used once.
    std::vector<bool> used(std::size_t(after.ChannelCount()), false);
    const auto same = [](const TKanal& a, const TKanal& b) { return a.Name == b.Name && a.UnitText == b.UnitText; };
    // First come, first served: with two channels of the same name and unit on both sides, the
    // first pairs with the first and the second with the second. An index given twice in
    // beforeChannels needs a second partner too, or ends up in Unpaired.
    for (int c : chosen) {
        const TKanal& b = *before.Channel(c);
        int partner = -1;
        for (int j = 0; j < after.ChannelCount() && partner < 0; ++j)
            if (!used[std::size_t(j)] && same(b, *after.Channel(j))) partner = j;
        if (partner < 0) {
            out.Unpaired << b.DisplayName();
            continue;
        }
        used[std::size_t(partner)] = true;
        ChannelComparison cc;
        cc.Before = c;
        cc.After = partner;
        cc.Name = b.Name;
        cc.DisplayName = b.DisplayName();
        cc.UnitText = b.UnitText;
        cc.UnitCode = b.UnitCode;
        out.Channels.push_back(cc);
    }
    // Looks through all channels of the before recording, not just the chosen ones: a channel
    // whose counterpart was merely not selected is not reported as unpaired.
    for (int j = 0; j < after.ChannelCount(); ++j) {
        if (used[std::size_t(j)]) continue;
        bool anyPartner = false;
        for (int i = 0; i < before.ChannelCount() && !anyPartner; ++i)
            anyPartner = same(*before.Channel(i), *after.Channel(j));
        if (!anyPartner) out.Unpaired << after.Channel(j)->DisplayName();
    }

    // The samples each side compares.
    std::vector<SampleSet> setsB, setsA;
    switch (opt.Align) {
    case CompareAlign::Start:
        // One set with a single run over the whole recording. OffsetDays stays 0 when either time
        // axis is empty.
        setsB.push_back({0, {{0, before.SampleCount()}}, false});
        setsA.push_back({0, {{0, after.SampleCount()}}, false});
        if (!before.TimeAxis.empty() && !after.TimeAxis.empty())
            out.OffsetDays = after.TimeAxis.front() - before.TimeAxis.front();
        break;
    case CompareAlign::TimeOfDay: {
        const std::array<bool, 24> hb = HoursHeld(before.TimeAxis), ha = HoursHeld(after.TimeAxis);
        // Both recordings' hours must be known before either side's samples are picked: with 8 to
        // 11 held before and 10 to 14 after, both sides compare only hours 10 and 11.
        for (std::size_t h = 0; h < 24; ++h) out.Hours[h] = hb[h] && ha[h];
        setsB.push_back(SamplesInHours(before.TimeAxis, out.Hours));
        setsA.push_back(SamplesInHours(after.TimeAxis, out.Hours));
        // A difference of whole days, so that equal times of day still lie on top of each other
        // after the shift.
        out.OffsetDays = double(FirstDay(after.TimeAxis) - FirstDay(before.TimeAxis));
        break;
    }
    case CompareAlign::Window:
        // The stamps are wall clock times as stored; UTC has no daylight saving changes that could
        // shift them against the window.
        setsB = WindowNights(before.TimeAxis, opt.Window, QTimeZone::utc());
        setsA = WindowNights(after.TimeAxis, opt.Window, QTimeZone::utc());
        // Aligns the first night of each side; when one side has no night, the first days of the
        // recordings serve instead.
        out.OffsetDays = !setsB.empty() && !setsA.empty() ? double(setsA.front().Date - setsB.front().Date)
                                                          : double(FirstDay(after.TimeAxis) - FirstDay(before.TimeAxis));
        break;
    }
    // These point into setsB and setsA, which must not change until the tasks have finished.
    std::vector<const SampleSet*> pb, pa;
    for (const SampleSet& s : setsB) pb.push_back(&s);
    for (const SampleSet& s : setsA) pa.push_back(&s);

    const auto figures = [](const TKanal& ch, const DoubleVec& t, const std::vector<const SampleSet*>& sets) {
        // The durations do not enter these figures: no median interval is needed.
        const LongTermFigures f = FiguresOf(ch, t, sets, 0, {});
        CompareFigures c;
        c.Samples = f.Samples;
        c.Minimum = f.Minimum;
        c.Maximum = f.Maximum;
        c.Mean = f.Mean;
        c.Median = f.Median;
        c.Percentile95 = f.Percentile95;
        return c;
    };
    // Both sides of every pair on the cores; the calling thread reports between its tasks and
    // while it waits for the others.
    const std::thread::id caller = std::this_thread::get_id();
    std::atomic<int> done{0};
    std::atomic<bool> cancelled{false};
    const int tasks = int(out.Channels.size()) * 2;
    // Once cancelled, the callback is not called again. The max avoids 0 / 0 when no channel was
    // paired.
    const auto report = [&]() {
        if (progress && !cancelled.load() && !progress(double(done.load()) / std::max(1, tasks))) cancelled = true;
    };
    // Two tasks per pair, even for before and odd for after: task 5 computes the after side of
    // pair 2. Each task writes only its own member of a pair and out.Channels does not grow
    // meanwhile, so no lock is needed. After a cancel the remaining tasks return at once.
    RunTasks(
        std::size_t(tasks),
        [&](std::size_t i) {
            if (cancelled.load()) return;
            ChannelComparison& cc = out.Channels[i / 2];
            if (i % 2 == 0) cc.BeforeFigures = figures(*before.Channel(cc.Before), before.TimeAxis, pb);
            else cc.AfterFigures = figures(*after.Channel(cc.After), after.TimeAxis, pa);
            ++done;
            if (std::this_thread::get_id() == caller) report();
        },
        kAnyWorkers, report);
    // Skipped tasks leave figures unset, so a cancelled run returns nothing rather than a partial
    // result.
    if (cancelled) return std::nullopt;
    // Needs both sides of a pair, hence after the tasks. Without samples a class keeps its -1.
    for (ChannelComparison& cc : out.Channels) {
        for (int f = 0; f < kCompareFigureCount; ++f)
            cc.Reduction[std::size_t(f)] = ReductionPercent(CompareFigureValue(cc.BeforeFigures, f),
                                                            CompareFigureValue(cc.AfterFigures, f));
        if (cc.BeforeFigures.Samples > 0) cc.ClassBefore = EvaluationLevel(cc.UnitCode, cc.BeforeFigures.Percentile95);
        if (cc.AfterFigures.Samples > 0) cc.ClassAfter = EvaluationLevel(cc.UnitCode, cc.AfterFigures.Percentile95);
    }
    if (progress && !progress(1.0)) return std::nullopt;
    return out;
}

// Pairs as CompareRecordings does, but by unit code instead of unit text; null entries on either
// side are passed over.
MultiPointComparison CompareMultiPoint(const TMPDataSetList& before, const TMPDataSetList& after) {
    MultiPointComparison out;
    std::vector<bool> used(after.size(), false);
    for (const auto& b : before) {
        if (!b) continue;
        // after.size() stands for "no partner" and also ends the search loop.
        std::size_t partner = after.size();
        for (std::size_t j = 0; j < after.size() && partner == after.size(); ++j)
            if (!used[j] && after[j] && after[j]->Name == b->Name && after[j]->UnitCode == b->UnitCode) partner = j;
        if (partner == after.size()) {
            out.Unpaired << b->Name;
            continue;
        }
        used[partner] = true;
        const TMPDataSet& a = *after[partner];
        QuantityComparison q;
        q.Name = b->Name;
        q.UnitCode = b->UnitCode;
        // Only points both sets have are compared: 5 before and 3 after give at most 3. Point(i)
        // counts from 0, the stored number from 1.
        const int points = std::min({b->PointCount, a.PointCount, kMPMaxPoints});
        for (int i = 0; i < points; ++i) {
            PointComparison pc;
            pc.Point = i + 1;
            pc.Before = b->Point(i);
            pc.After = a.Point(i);
            pc.Reduction = ReductionPercent(pc.Before, pc.After);
            // A point has a single value, so that value itself is classed, not a percentile.
            pc.ClassBefore = EvaluationLevel(q.UnitCode, pc.Before);
            pc.ClassAfter = EvaluationLevel(q.UnitCode, pc.After);
            q.Points.push_back(pc);
        }
        out.Quantities.push_back(std::move(q));
    }
    for (std::size_t j = 0; j < after.size(); ++j)
        if (!used[j] && after[j]) {
            bool any = false;
            for (const auto& b : before) any |= b && b->Name == after[j]->Name && b->UnitCode == after[j]->UnitCode;
            if (!any) out.Unpaired << after[j]->Name;
        }
    return out;
}

QString ComparisonTable::Text(QChar separator) const {
    QString out;
    out += Header.join(separator) + QStringLiteral("\r\n");
    for (const QStringList& r : Rows) out += r.join(separator) + QStringLiteral("\r\n");
    return out;
}

QString ReductionText(double percent, const QLocale& locale) {
    if (!std::isfinite(percent)) return {};
    QLocale loc = locale;
    // Set on a copy, since the caller's locale is const.
    loc.setNumberOptions(QLocale::OmitGroupSeparator);
    // Negative zero compares equal to 0 and is replaced, so an unchanged negative value (0 / -5)
    // reads "0.0 %" without a minus sign.
    return loc.toString(percent == 0 ? 0.0 : percent, 'f', 1) + QStringLiteral(" %");
}

namespace {

QString ClassText(int c, const ClassNamer& name) {
    if (c < 0) return QStringLiteral("–");
    return name ? name(c) : QString::number(c);
}

}  // namespace

ComparisonTable BuildComparisonTable(const RecordingComparison& c, const QLocale& locale, const ClassNamer& className) {
    ComparisonTable t;
    const QString before = Tr(TextId::CompareBefore), after = Tr(TextId::CompareAfter),
                  reduction = Tr(TextId::CompareReduction);
    t.Header << Msg(MsgId::Channel);
    // Must follow the order of CompareFigure, because the rows below fetch their values by the
    // same index. With three columns per figure, the channel and the classes, header and rows each
    // have 14 cells.
    const QString names[kCompareFigureCount] = {Msg(MsgId::Maximum), Msg(MsgId::Average), Tr(TextId::LongTermMedian),
                                                Msg(MsgId::N95thPercentile)};
    for (const QString& n : names) t.Header << n + u' ' + before << n + u' ' + after << n + u' ' + reduction;
    t.Header << Tr(TextId::CompareClasses);
    for (const ChannelComparison& cc : c.Channels) {
        QStringList r;
        r << NameWithUnit(cc.DisplayName, cc.UnitText);
        for (int f = 0; f < kCompareFigureCount; ++f)
            r << LongTermValueText(CompareFigureValue(cc.BeforeFigures, f), locale)
              << LongTermValueText(CompareFigureValue(cc.AfterFigures, f), locale)
              << ReductionText(cc.Reduction[std::size_t(f)], locale);
        r << ClassText(cc.ClassBefore, className) + QStringLiteral(" → ") + ClassText(cc.ClassAfter, className);
        t.Rows.push_back(r);
    }
    return t;
}

ComparisonTable BuildComparisonTable(const MultiPointComparison& c, const QLocale& locale, const ClassNamer& className) {
    ComparisonTable t;
    // Six columns, in the order the rows below fill them; a quantity without common points adds no
    // row.
    t.Header << Msg(MsgId::Channel) << Tr(TextId::ComparePoint) << Tr(TextId::CompareBefore) << Tr(TextId::CompareAfter)
             << Tr(TextId::CompareReduction) << Tr(TextId::CompareClasses);
    for (const QuantityComparison& q : c.Quantities) {
        // A data set's name already ends with its unit: "X [nT]".
        for (const PointComparison& p : q.Points)
            t.Rows.push_back(
                {q.Name, QString::number(p.Point), LongTermValueText(p.Before, locale), LongTermValueText(p.After, locale),
                 ReductionText(p.Reduction, locale),
                 ClassText(p.ClassBefore, className) + QStringLiteral(" → ") + ClassText(p.ClassAfter, className)});
    }
    return t;
}

}  // namespace kav
