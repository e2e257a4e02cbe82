#pragma once
// Evaluation of many recordings at once: per file and channel the whole recording's statistics
// and how much of the time the values spent in each evaluation band.

#include "core/base/kavtypes.h"
#include "core/view/statscache.h"
#include "core/model/units.h"  // EvaluationBand
#include "core/view/dailywindow.h"

#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <vector>

namespace kav {

class TRecording;

struct ChannelSummary {
    QString Name;  // display name
    QString UnitText;
    char UnitCode = '_';
    bool StatsValid = false;
    QString StatsError;  // the statistics' message when they could not be computed
    double Minimum = 0, Maximum = 0, Mean = 0, StdDev = 0, Percentile95 = 0, EdgesPerHour = 0;
    // Share of the unmarked samples in each of the four classes of EvaluationLevel (below level 0,
    // below level 1, below level 2, at or above level 2); HasBands is false for quantities without levels.
    bool HasBands = false;
    std::array<double, 4> BandShare{};
    // With a daily window: the long-term figures over all its nights.
    bool HasWindow = false;
    LongTermFigures Window;
};

struct FileSummary {
    QString FileName;
    QString Error;  // empty when the file was evaluated
    int SampleCount = 0;
    TDateTime FirstTime = 0, LastTime = 0;
    std::vector<ChannelSummary> Channels;
};

// Statistics of every channel over the whole recording for a graph `width` pixels wide (the
// edge cells), as the viewer computes them. Changes the recording's view to the whole of it.
// With `window`, every channel also gets the figures over all nights of that daily window. The
// statistics come from `cache` (those of the preparation after loading, when given).
FileSummary SummariseRecording(TRecording& rec, int width, const DailyWindowOptions* window = nullptr,
                               const TStatsCache& cache = TStatsCache());

// Loads and evaluates one file; a file that cannot be loaded gives its message in Error.
FileSummary SummariseFile(const QString& path, int width, const DailyWindowOptions* window = nullptr);

// Evaluates the files on up to `workers` threads (this one and workers of the process's thread
// budget), one recording per thread at a time, so that memory stays bounded by one recording
// per worker. Results come in the order of `paths`.
// `done` is called (from the worker threads, serialised) after each file.
std::vector<FileSummary> SummariseFiles(const QStringList& paths, int width, int workers,
                                        const std::function<void(int finished, int total)>& done = {},
                                        const DailyWindowOptions* window = nullptr);

// The rows as a delimited text for spreadsheets: ';' between fields, decimal comma, one line per
// file and channel (one line with the message for a file that failed). With `window`, columns of
// the figures over that window follow.
QString SummaryCsv(const std::vector<FileSummary>& files, bool window = false);

}  // namespace kav
