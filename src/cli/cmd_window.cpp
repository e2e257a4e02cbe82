// kavsoft-cli stats --window: long-term figures over a daily window, per night and over all.
#include "cli/longtermcli.h"

#include "cli/recordingcli.h"
#include "core/model/datetime.h"
#include "core/base/filekinds.h"
#include "core/ops/preparerecording.h"
#include "render/report.h"
#include "core/text/texts.h"

#include <QDate>

#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace kav::cli {

// The option is declared only for a command that asks for it, so elsewhere the parser refuses
// --per-night as unknown.
void AddWindowOptions(QCommandLineParser& parser, bool perNight) {
    parser.addOption(
        QCommandLineOption(QStringLiteral("window"), QStringLiteral("daily window"), QStringLiteral("HH:MM-HH:MM")));
    parser.addOption(QCommandLineOption(QStringLiteral("levels"), QStringLiteral("more levels"), QStringLiteral("V,V,...")));
    if (perNight) parser.addOption(QCommandLineOption(QStringLiteral("per-night")));
}

// Without --window the only valid outcome is nullopt; with it the result holds a parsed window and
// finite levels, in the order given.
std::optional<DailyWindowOptions> WindowOptions(const QCommandLineParser& p) {
    const bool window = p.isSet(QStringLiteral("window"));
    if (!window) {
        // optionNames() lists what was found on the command line, so it can be asked about
        // per-night even where AddWindowOptions did not declare it; isSet would make Qt print a
        // warning there.
        for (const char* o : {"per-night", "levels"})
            if (p.optionNames().contains(QString::fromLatin1(o)))
                throw UsageError{Tr(TextId::CliNeedsWindow).arg(QString::fromLatin1(o))};
        return std::nullopt;
    }
    DailyWindowOptions opt;
    const QString text = p.value(QStringLiteral("window"));
    const std::optional<DailyWindow> w = ParseDailyWindow(text);
    if (!w) throw UsageError{Tr(TextId::CliWindowNotDaily).arg(text)};
    opt.Window = *w;
    opt.PerNight = p.optionNames().contains(QStringLiteral("per-night"));
    if (p.isSet(QStringLiteral("levels"))) {
        // Empty parts are kept by split and fail the conversion: "55,60" gives two levels, while
        // "55,,60" or an empty value is a usage error.
        for (const QString& item : p.value(QStringLiteral("levels")).split(u',')) {
            bool ok = false;
            const double v = item.trimmed().toDouble(&ok);
            if (!ok || !std::isfinite(v)) throw UsageError{Tr(TextId::CliLevelsNotANumber).arg(item)};
            opt.Levels.push_back(v);
        }
    }
    return opt;
}

void AddReportLongTermOptions(QCommandLineParser& parser) {
    parser.addOption(QCommandLineOption(QStringLiteral("long-term-window"), QStringLiteral("nights' window"),
                                        QStringLiteral("HH:MM-HH:MM")));
    parser.addOption(
        QCommandLineOption(QStringLiteral("compare"), QStringLiteral("recording to compare with"), QStringLiteral("FILE")));
    parser.addOption(QCommandLineOption(QStringLiteral("compare-after")));
    parser.addOption(QCommandLineOption(QStringLiteral("compare-align"), QStringLiteral("alignment"),
                                        QStringLiteral("start|time-of-day|window")));
}

// o.MultiPointFiles must be filled before this call, because a multi-point file to compare with is
// accepted only when the report itself has such files.
void ApplyReportLongTermOptions(const QCommandLineParser& p, TReportOptions& o, TRecording& compared, Io& io) {
    if (p.isSet(QStringLiteral("long-term-window"))) {
        const QString text = p.value(QStringLiteral("long-term-window"));
        const std::optional<DailyWindow> w = ParseDailyWindow(text);
        if (!w) throw UsageError{Tr(TextId::CliLongTermWindowInvalid).arg(text)};
        o.LongTermWindow = *w;
    }
    const QString align = p.value(QStringLiteral("compare-align"));
    // Copied after --long-term-window has been read, so the comparison and the nights share one
    // window; without the option it takes whatever o already held.
    o.Compare.Window = o.LongTermWindow;
    // "start" and a missing option both leave Align as it was in o.
    if (align == u"time-of-day") o.Compare.Align = CompareAlign::TimeOfDay;
    else if (align == u"window") o.Compare.Align = CompareAlign::Window;
    else if (!align.isEmpty() && align != u"start") throw UsageError{Tr(TextId::CliCompareAlignChoices)};
    o.CompareIsBefore = !p.isSet(QStringLiteral("compare-after"));
    const QString file = p.value(QStringLiteral("compare"));
    if (file.isEmpty()) return;
    // A multi-point file is passed on by name only; `compared` stays untouched and
    // CompareRecording is not set.
    if (IsMultiPointName(file)) {
        if (o.MultiPointFiles.isEmpty()) throw UsageError{Tr(TextId::CliCompareMultiPoint).arg(file)};
        o.CompareMultiPointFile = file;
        return;
    }
    // Loading needs a view and a cache, but the report takes only the recording, so both end with
    // this function.
    TViewState view;
    const TStatsCache cache;
    LoadForCommand(compared, view, cache, file, kStatisticsWidth, io);
    // Set only once loading has succeeded: LoadForCommand throws otherwise, and o never points to
    // a recording that failed to load.
    o.CompareRecording = &compared;
    o.CompareFileName = file;
}

// Returns an empty function when standard error is no terminal, so redirected messages hold no
// percentages. The lambda carries the last percentage itself, and a copy of it counts on its own.
WindowProgress TerminalProgress() {
    if (!isatty(STDERR_FILENO)) return {};
    return [last = -1](double f) mutable {
        // Truncated, so 0.421 and 0.428 both give 42 and print once, and 0.999 is still 99: the
        // line feed waits for the full 1.0.
        const int pc = int(f * 100);
        if (pc != last) {
            last = pc;
            // The carriage return and the fixed width let each figure overwrite the one before on
            // the same line.
            std::fprintf(stderr, "\r%3d %%", pc);
            if (pc >= 100) std::fputc('\n', stderr);
            std::fflush(stderr);
        }
        return true;
    };
}

namespace {

// Day numbers count from 1899-12-30: 1 is 1899-12-31 and 45292 is 2024-01-01.
QString DateText(qint64 day) { return QDate(1899, 12, 30).addDays(day).toString(Qt::ISODate); }

QString LevelKey(double level) {
    char buf[40];
    return QString::fromLatin1(buf, FormatShortestDouble(level, buf) - buf);
}

}  // namespace

void WriteDailyWindow(JsonStreamWriter& w, const DailyWindow& window) {
    w.BeginObject();
    w.StringField("From", MinuteOfDayText(window.FromMinute));
    w.StringField("To", MinuteOfDayText(window.ToMinute));
    w.EndObject();
}

// The calls below follow the byte order of the keys, because Key throws on one out of order; a new
// field has to go in at its sorted place.
void WriteWindowFigures(JsonStreamWriter& w, const LongTermFigures& f, bool night) {
    w.BeginObject();
    // Written only when true, so readers must take a missing key as false.
    if (night && f.ClockChange) w.BoolField("ClockChange", true);
    if (night) w.StringField("Date", DateText(f.Date));
    // A group without samples has no first or last time, so both become null while their keys
    // stay.
    const bool any = f.Samples > 0;
    w.Key("First");
    if (any) JsonTime(w, f.First);
    else w.Null();
    w.DoubleField("GeometricMean", f.GeometricMean);
    w.IntegerField("GeometricMeanCount", f.GeometricMeanCount);
    w.DoubleField("Hours", f.Hours());
    w.Key("Last");
    if (any) JsonTime(w, f.Last);
    else w.Null();
    w.DoubleField("Maximum", f.Maximum);
    w.DoubleField("Mean", f.Mean);
    w.DoubleField("Median", f.Median);
    w.DoubleField("Minimum", f.Minimum);
    w.DoubleField("Percentile95", f.Percentile95);
    w.IntegerField("Samples", f.Samples);
    if (f.HasLevels) {
        w.Key("ShareByLevel");
        w.BeginArray();
        for (double s : f.ShareByLevel) w.Double(s);
        w.EndArray();
    }
    // The keys of an object go in byte order: "100" before "20".
    std::vector<std::pair<std::string, double>> above;
    // Levels and TimeAbove run in parallel: entry j of one belongs to entry j of the other.
    for (std::size_t j = 0; j < f.Levels.size(); ++j)
        above.emplace_back(LevelKey(f.Levels[j]).toStdString(), f.TimeAbove[j]);
    std::sort(above.begin(), above.end());
    w.Key("TimeAbove");
    w.BeginObject();
    for (const auto& [key, seconds] : above) w.DoubleField(key, seconds);
    w.EndObject();
    w.DoubleField("TimeWeightedMean", f.TimeWeightedMean);
    w.EndObject();
}

// Call it only with --window set: without it WindowOptions returns nullopt or throws, and there is
// no value to dereference.
int RunWindowStats(const QCommandLineParser& p, const QString& path, Io& io) {
    // Options that would narrow or change the evaluation are refused before the file is loaded,
    // rather than ignored.
    for (const char* o : {"from", "to", "width", "kind", "threshold", "all"})
        if (p.isSet(QString::fromLatin1(o)))
            throw UsageError{Tr(TextId::CliWindowWholeRecording).arg(QString::fromLatin1(o))};
    const DailyWindowOptions opt = *WindowOptions(p);
    TRecording rec;
    TViewState view;
    TStatsCache cache;
    LoadForCommand(rec, view, cache, path, kStatisticsWidth, io);
    // The last argument makes all channels the default here when --show is missing. The view can
    // be set only after loading, since the indices are checked against the recording.
    if (!ApplyViewOptions(p, rec, view, io, true)) return ExitFailed;
    const std::vector<int> channels = view.ShownChannels(rec.ChannelCount());
    // The figures are computed before the first JSON is written, and progress goes to standard
    // error, so the two do not mix in the output.
    const std::optional<DailyWindowFigures> r = ComputeDailyWindowFigures(rec, channels, opt, TerminalProgress());

    JsonStreamWriter w = JsonOutput(io);
    w.BeginObject();
    w.Key("Channels");
    w.BeginArray();
    for (const ChannelWindowFigures& c : r->Channels) {
        // c.Channel is an index into the recording, not a position in the result: with --show 2,5
        // the second entry looks up channel 5.
        const TKanal& ch = *rec.Channel(c.Channel);
        w.BeginObject();
        w.Key("All");
        WriteWindowFigures(w, c.All, false);
        w.StringField("Name", ch.Name);
        // Without --per-night the key is left out altogether instead of holding an empty array.
        if (opt.PerNight) {
            w.Key("Nights");
            w.BeginArray();
            for (const LongTermFigures& f : c.Nights) WriteWindowFigures(w, f, true);
            w.EndArray();
        }
        w.StringField("UnitText", ch.UnitText);
        w.EndObject();
    }
    w.EndArray();
    w.Key("Window");
    WriteDailyWindow(w, opt.Window);
    w.EndObject();
    return ExitOk;
}

}  // namespace kav::cli
