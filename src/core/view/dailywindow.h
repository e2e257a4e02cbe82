#pragma once
// Long-term figures over a daily window of wall-clock time (the sleep window 22:00-06:00, a
// working day 08:00-18:00): per night and over all nights, each sample weighted by the time it
// stands for. Times are the analyser's wall clock as stored, to the millisecond.

#include "core/model/recording.h"

#include <QString>
#include <QStringView>
#include <QTimeZone>

#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace kav {

constexpr qint64 kWallMsPerDay = 86400000;

// The time of day From <= t < To; a window whose end is at or before its start crosses midnight
// (t >= From or t < To) and belongs to the date of its evening.
struct DailyWindow {
    int FromMinute = 22 * 60;  // 0..1439
    int ToMinute = 6 * 60;     // 0..1440 (24:00 ends a day window at midnight)
    bool CrossesMidnight() const { return ToMinute <= FromMinute; }
    bool Contains(qint64 msOfDay) const;
    friend bool operator==(const DailyWindow&, const DailyWindow&) = default;
};

// "HH:MM-HH:MM" (24:00 only as the end); nothing for another text or an empty window.
std::optional<DailyWindow> ParseDailyWindow(QStringView text);
QString MinuteOfDayText(int minute);            // "06:00"
QString DailyWindowText(const DailyWindow& w);  // "22:00-06:00"

// A stored date-time as whole milliseconds since 1899-12-30 00:00, rounded as its printed text
// rounds it (so a sample printed at 22:00:00.000 is inside a window from 22:00).
qint64 WallMs(TDateTime t);
inline qint64 DayOfMs(qint64 ms) { return ms >= 0 ? ms / kWallMsPerDay : -((-ms + kWallMsPerDay - 1) / kWallMsPerDay); }

// Consecutive sample indices Begin..End-1.
struct SampleRun {
    int Begin = 0;
    int End = 0;
};

// The samples of one night of a window (or of any part of a recording), in index order. Each
// sample stands for the time to the next sample of the same set; where that is more than twice
// the recording's median interval (a gap) or negative (a clock set back), and for the set's
// last sample, it stands for the median interval.
struct SampleSet {
    qint64 Date = 0;  // day number of the night's evening (days since 1899-12-30)
    std::vector<SampleRun> Runs;
    bool ClockChange = false;  // the clock changed in the night (summer time), or stepped back
    qint64 Count() const;
};

// The median of the differences between neighbouring time stamps in milliseconds (the mean of
// the two middle ones for an even count); 0 for fewer than two samples.
double MedianIntervalMs(const DoubleVec& timeAxis);

// The nights of window w in date order. A night holds a clock change when `zone` changes its
// offset inside the night's window or the time stamps step back inside it.
std::vector<SampleSet> WindowNights(const DoubleVec& timeAxis, const DailyWindow& w,
                                    const QTimeZone& zone = QTimeZone::systemTimeZone());

// The figures of one channel over a group of sample sets (one night, or every night).
struct LongTermFigures {
    qint64 Date = 0;  // of a single night; 0 for a group
    TDateTime First = 0, Last = 0;
    qint64 Samples = 0;
    double Seconds = 0;  // the time the samples stand for
    // NaN when there are no samples (GeometricMean also when none is above 0).
    double Minimum, Maximum, Mean, Median, GeometricMean, Percentile95, TimeWeightedMean;
    qint64 GeometricMeanCount = 0;  // samples above 0
    // Seconds whose value is above each level, for the levels in ascending order.
    std::vector<double> Levels;
    std::vector<double> TimeAbove;
    // Shares of the time of the unmarked samples in the four classes of the evaluation levels
    // (EvaluationBand), as the summary classes them; only for quantities with levels.
    bool HasLevels = false;
    std::array<double, 4> ShareByLevel{};
    bool ClockChange = false;
    double Hours() const { return Seconds / 3600.0; }
    LongTermFigures();
};

// Figures of ch over `sets` (their samples together; durations within each set); a sample that
// is not a finite number is left out of every figure and of the time. TimeAbove
// counts the quantity's evaluation levels and `extraLevels`. Percentile95 is the statistics'
// histogram estimate for these samples; when the first bin already holds 95 % of them, or the
// values are flat, it is their minimum.
LongTermFigures FiguresOf(const TKanal& ch, const DoubleVec& timeAxis, const std::vector<const SampleSet*>& sets,
                          double medianIntervalMs, const std::vector<double>& extraLevels);

// Called now and then with the fraction done (0..1) from the calling thread; false cancels.
using WindowProgress = std::function<bool(double fraction)>;

struct DailyWindowOptions {
    DailyWindow Window;
    std::vector<double> Levels;                    // more levels for TimeAbove, in the channel's unit
    bool PerNight = true;                          // the nights' own figures besides those over all nights
    QTimeZone Zone = QTimeZone::systemTimeZone();  // whose summer time marks a clock change
};

struct ChannelWindowFigures {
    int Channel = -1;
    std::vector<LongTermFigures> Nights;  // empty unless PerNight
    LongTermFigures All;
};

struct DailyWindowFigures {
    DailyWindow Window;
    double MedianIntervalMs = 0;
    std::vector<SampleSet> Nights;
    std::vector<ChannelWindowFigures> Channels;  // in the order asked for
};

// The figures of the channels `channels` of rec (indices) over the window, on the cores of the
// thread budget. Nothing when the progress callback cancelled. Throws KavError for an index
// that is not a channel.
std::optional<DailyWindowFigures> ComputeDailyWindowFigures(const TRecording& rec, const std::vector<int>& channels,
                                                            const DailyWindowOptions& opt,
                                                            const WindowProgress& progress = {});

}  // namespace kav
