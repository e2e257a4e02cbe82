/*
 * Condenses recordings into one record of figures per channel and writes these records as
 * semicolon-separated text. SummariseFiles spreads the paths over tasks; each task runs
 * SummariseFile, which loads and prepares a recording of its own and passes it to
 * SummariseRecording together with the cache the preparation filled. Load failures travel as text
 * in FileSummary::Error and failures of single channels in StatsError, so one bad file or channel
 * does not end the batch. SummaryCsv later turns both kinds of message into cells of the same
 * column.
 */
#include "core/ops/summary.h"

#include "core/base/delimited.h"
#include "core/base/filename.h"
#include "core/io/logreader.h"
#include "core/model/datetime.h"
#include "core/base/parallelblocks.h"
#include "core/model/recording.h"
#include "core/model/units.h"
#include "core/view/viewstats.h"
#include "core/ops/preparerecording.h"
#include "core/text/texts.h"

#include <QLocale>

#include <cmath>
#include <mutex>

namespace kav {

// Works on a view of its own that spans sample 0 to LastIndex(), so a range saved with the
// recording does not narrow the figures. Statistics, band shares and the daily window are computed
// one after the other and are independent: a channel without valid statistics can still have
// bands.
FileSummary SummariseRecording(TRecording& rec, int width, const DailyWindowOptions* window, const TStatsCache& cache) {
    FileSummary s;
    s.FileName = rec.DocumentFileName;
    s.SampleCount = rec.SampleCount();
    if (s.SampleCount > 0) {
        s.FirstTime = rec.TimeAxis.front();
        s.LastTime = rec.TimeAxis.back();
    }
    TViewState view;
    view.ViewFrom = 0;
    view.ViewTo = rec.LastIndex();
    // The viewer's statistics for the whole recording; a channel that fails (flat, non-finite)
    // gets its own message and does not hide the others' figures.
    TViewStats stats;
    // A failure here leaves `stats` empty. The loop below then finds no result for its channels
    // and asks the cache for each one separately.
    try {
        stats = makestats(rec, view, cache, true, width);
    } catch (const KavError&) {
    }
    const double interval = RangeInterval(rec, view.ViewFrom, view.ViewTo);
    for (int index = 0; index < rec.ChannelCount(); ++index) {
        const TKanal* ch = rec.Channel(index);
        TStatsCache::Result r = index < int(stats.Channels.size()) ? stats.Channels[std::size_t(index)] : nullptr;
        ChannelSummary c;
        c.Name = ch->DisplayName();
        c.UnitText = ch->UnitText;
        c.UnitCode = ch->UnitCode;
        // Only a channel without a valid result is computed again, on its own, so that a KavError
        // can be tied to it. With an invalid range nothing is tried, and the channel ends with
        // StatsValid false and no message.
        if (!(r && r->Valid) && view.RangeValid(rec)) {
            try {
                r = cache.Of(*ch, ViewStatParams(*ch, view, width), interval);
            } catch (const KavError& e) {
                c.StatsError = e.message();
            }
        }
        c.StatsValid = r && r->Valid && c.StatsError.isEmpty();
        if (c.StatsValid) {
            const TKanalstats& st = r->Stats;
            c.Minimum = st.Minimum;
            c.Maximum = st.Maximum;
            c.Mean = st.Mean;
            c.StdDev = st.StdDev;
            c.Percentile95 = st.Percentile95;
            c.EdgesPerHour = st.EdgesPerHour;
        }
        // A level 0 limit of zero marks a unit without evaluation levels.
        c.HasBands = EvaluationLimit(ch->UnitCode, 0) != 0;
        if (c.HasBands) {
            std::array<qint64, 4> counts{};
            qint64 total = 0;
            const qsizetype n = std::min<qsizetype>(ch->Values().size(), rec.SampleCount());
            for (qsizetype i = 0; i < n; ++i) {
                // Marked samples count neither in a class nor in the total. The list of marks may
                // be shorter than the values; samples past its end count as unmarked.
                if (i < qsizetype(ch->EventMarks().size()) && ch->EventMarks()[i]) continue;
                const int band = EvaluationLevel(ch->UnitCode, ch->Values()[i]);
                // A negative level belongs to no class and must not be used as an index.
                if (band < 0) continue;
                ++counts[std::size_t(band)];
                ++total;
            }
            // Counts of 6, 2, 1 and 1 give a total of 10 and shares of 0.6, 0.2, 0.1 and 0.1.
            // Without a counted sample all four stay 0 instead of dividing by zero.
            for (std::size_t k = 0; k < 4; ++k) c.BandShare[k] = total > 0 ? double(counts[k]) / double(total) : 0.0;
        }
        s.Channels.push_back(std::move(c));
    }
    if (window) {
        // The caller's options stay untouched; single nights are switched off in the copy because
        // only the `All` figures are read below.
        DailyWindowOptions opt = *window;
        opt.PerNight = false;
        // Every channel is requested in index order, which is what lets entry i of the result be
        // stored in s.Channels[i]. When no figures come back the loop does not run and HasWindow
        // stays false.
        std::vector<int> all(std::size_t(rec.ChannelCount()));
        for (int i = 0; i < rec.ChannelCount(); ++i) all[std::size_t(i)] = i;
        const std::optional<DailyWindowFigures> r = ComputeDailyWindowFigures(rec, all, opt);
        for (std::size_t i = 0; r && i < r->Channels.size(); ++i) {
            s.Channels[i].HasWindow = true;
            s.Channels[i].Window = r->Channels[i].All;
        }
    }
    return s;
}

FileSummary SummariseFile(const QString& path, int width, const DailyWindowOptions* window) {
    FileSummary s;
    s.FileName = path;
    try {
        TRecording rec;
        TViewState view;
        TStatsCache cache;
        const LoadResult r = LoadFile(rec, path);
        switch (r.outcome) {
        // An empty ShownChannels asks for no earlier selection. The view is dropped afterwards;
        // what carries over to the summary is the recording without its reserved columns and the
        // filled cache.
        case LoadOutcome::Loaded: PrepareRecording(rec, view, cache, ShownChannels{}, width); break;
        case LoadOutcome::InvalidFile: s.Error = r.message; return s;
        case LoadOutcome::MultiPoint: s.Error = Tr(TextId::SummaryMultiPointFile); return s;
        case LoadOutcome::Document: s.Error = Tr(TextId::SummaryDocument); return s;
        }
        if (rec.SampleCount() == 0) {
            s.Error = Tr(TextId::SummaryNoSamples);
            return s;
        }
        FileSummary r2 = SummariseRecording(rec, width, window, cache);
        // The caller gets back the path it passed in, whatever document name the recording
        // carries.
        r2.FileName = path;
        return r2;
    } catch (const KavError& e) {
        s.Error = e.message();
    } catch (const std::bad_alloc&) {
        s.Error = Tr(TextId::NotEnoughMemoryFor).arg(path);
    }
    return s;
}

// `workers` includes the calling thread, so RunTasks is told one less; 0 and 1 both mean no
// additional thread.
std::vector<FileSummary> SummariseFiles(const QStringList& paths, int width, int workers,
                                        const std::function<void(int, int)>& done, const DailyWindowOptions* window) {
    // Sized before the tasks start: each task writes only its own slot, which needs no lock and
    // keeps the order of `paths` whichever file finishes first.
    std::vector<FileSummary> out(std::size_t(paths.size()));
    std::mutex doneMutex;
    int finished = 0;
    // One file per task: the workers this borrows leave none to the loads inside, which then
    // read on their own thread.
    RunTasks(
        std::size_t(paths.size()),
        [&](std::size_t i) {
            out[i] = SummariseFile(paths[qsizetype(i)], width, window);
            if (done) {
                // The lock covers the increment and the call together, so three files report 1, 2,
                // 3 in that order. A slow callback holds up the other workers.
                std::lock_guard<std::mutex> lock(doneMutex);
                done(++finished, int(paths.size()));
            }
        },
        std::size_t(std::max(1, workers) - 1));
    return out;
}

namespace {

QString CsvNumber(double v) {
    // Infinite and NaN values become an empty cell; 1234.5 becomes "1234,5".
    if (!std::isfinite(v)) return QString();
    QString t = QString::number(v, 'g', 10);
    t.replace(u'.', u',');
    return t;
}

QString CsvTime(TDateTime t) { return ToQDateTime(t).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); }

}  // namespace

// Each channel row must fill the header's 17 fixed columns in the same order, with empty cells
// where a figure is absent. The window columns come last, so rows without them can simply end
// early.
QString SummaryCsv(const std::vector<FileSummary>& files, bool window) {
    QStringList header = {QStringLiteral("File"),        QStringLiteral("Channel"),      QStringLiteral("Unit"),
                          QStringLiteral("First"),       QStringLiteral("Last"),         QStringLiteral("Samples"),
                          QStringLiteral("Minimum"),     QStringLiteral("Maximum"),      QStringLiteral("Mean"),
                          QStringLiteral("StdDev"),      QStringLiteral("Percentile95"), QStringLiteral("EdgesPerHour"),
                          QStringLiteral("BelowLevel0"), QStringLiteral("UpToLevel1"),   QStringLiteral("UpToLevel2"),
                          QStringLiteral("AboveLevel2"), QStringLiteral("Error")};
    if (window)
        header << QStringLiteral("WindowSamples") << QStringLiteral("WindowHours") << QStringLiteral("WindowMinimum")
               << QStringLiteral("WindowMaximum") << QStringLiteral("WindowMean") << QStringLiteral("WindowMedian")
               << QStringLiteral("WindowGeometricMean") << QStringLiteral("WindowPercentile95")
               << QStringLiteral("WindowTimeWeightedMean") << QStringLiteral("WindowBelowLevel0")
               << QStringLiteral("WindowUpToLevel1") << QStringLiteral("WindowUpToLevel2")
               << QStringLiteral("WindowAboveLevel2");
    QString out;
    auto line = [&out](const QStringList& items) { out += JoinDelimited(items, u';') + QStringLiteral("\r\n"); };
    line(header);
    for (const FileSummary& f : files) {
        if (!f.Error.isEmpty()) {
            // A line break inside a message would split the record, so it becomes a blank.
            QString msg = f.Error;
            msg.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
            // Sixteen cells, all but the file name empty, put the message in the 17th column,
            // under "Error".
            QStringList row(16);
            row[0] = SpreadsheetText(DisplayFileName(f.FileName));
            row << SpreadsheetText(msg);
            line(row);
            continue;
        }
        for (const ChannelSummary& c : f.Channels) {
            // File, channel and unit names come from outside: text cells, never formulas.
            QStringList row = {SpreadsheetText(DisplayFileName(f.FileName)),
                               SpreadsheetText(c.Name),
                               SpreadsheetText(c.UnitText),
                               CsvTime(f.FirstTime),
                               CsvTime(f.LastTime),
                               QString::number(f.SampleCount)};
            if (c.StatsValid)
                row << CsvNumber(c.Minimum) << CsvNumber(c.Maximum) << CsvNumber(c.Mean) << CsvNumber(c.StdDev)
                    << CsvNumber(c.Percentile95) << CsvNumber(c.EdgesPerHour);
            else row << QString() << QString() << QString() << QString() << QString() << QString();
            // BandShare has four entries even without bands, so four cells are written either way.
            for (double share : c.BandShare) row << (c.HasBands ? CsvNumber(share) : QString());
            QString msg = c.StatsError;
            msg.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
            row << SpreadsheetText(msg);
            if (window && c.HasWindow) {
                const LongTermFigures& w = c.Window;
                row << QString::number(w.Samples) << CsvNumber(w.Hours()) << CsvNumber(w.Minimum) << CsvNumber(w.Maximum)
                    << CsvNumber(w.Mean) << CsvNumber(w.Median) << CsvNumber(w.GeometricMean) << CsvNumber(w.Percentile95)
                    << CsvNumber(w.TimeWeightedMean);
                for (double share : w.ShareByLevel) row << (w.HasLevels ? CsvNumber(share) : QString());
            }
            line(row);
        }
    }
    return out;
}

}  // namespace kav
