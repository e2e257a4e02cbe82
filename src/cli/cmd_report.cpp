// kavsoft-cli report: the viewer's survey report of a log as a multi-page PDF.
#include "recordingcli.h"

#include "report.h"

#include "gps/kmlexport.h"

#include <QFileInfo>

#include <cmath>

namespace kav::cli {
namespace {

// --window DELAY,DURATION in seconds, the value table's limits.
void ParseWindow(const QCommandLineParser& p, TReportOptions& o) {
    if (!p.isSet(QStringLiteral("window"))) return;
    const QString text = p.value(QStringLiteral("window"));
    const QStringList parts = text.split(u',');
    bool ok1 = false, ok2 = false;
    const double delay = parts.size() == 2 ? parts[0].trimmed().toDouble(&ok1) : 0;
    const double duration = parts.size() == 2 ? parts[1].trimmed().toDouble(&ok2) : 0;
    if (!ok1 || !ok2) throw UsageError{QStringLiteral("--window: '%1' is not DELAY,DURATION in seconds (e.g. -3,2.9)").arg(text)};
    if (!(delay >= -100 && delay <= 100 && duration >= 0 && duration <= 100))
        throw UsageError{QStringLiteral("--window: the delay must lie in -100 ... 100, the duration in 0 ... 100 seconds")};
    o.Delay = delay;
    o.Duration = duration;
}

// What the KML export says about the track: points left out, a recording mostly outside the
// track's time. A file that cannot be read is left to the report, which names the fault.
void PrintTrackNotes(const TRecording& rec, const QString& gpxFile, Io& io) {
    TPosDaten track(QFileInfo(rec.DocumentFileName).fileName());
    try {
        track.LoadGPX(gpxFile);
    } catch (const KavError&) {
        return;
    }
    if (track.TrackPoints.size() < 2) return;
    for (const QString& note : track.Notes) PrintError(io, note);
    const TDateTime start = rec.SampleCount() > 0 ? rec.TimeAxis.front() : 0;
    const TDateTime end = rec.SampleCount() > 0 ? rec.TimeAxis.back() : 0;
    // The report uses the difference the export suggests, rounded as its dialog shows it.
    const double shift = std::round(SuggestTimeDifference(track, start, AudioStartTimes(rec)) * 10) / 10 / 86400.0;
    const QString warning = TrackOverlapWarning(track, start, end, shift);
    if (!warning.isEmpty()) PrintError(io, gpxFile + QStringLiteral(": ") + warning);
}

int RunReport(const QStringList& args, Io& io) {
    QCommandLineParser p;
    AddViewOptions(p);
    AddGraphStateOptions(p);
    p.addOption(QCommandLineOption(QStringLiteral("gpx"), QStringLiteral("GPX track"), QStringLiteral("FILE")));
    p.addOption(QCommandLineOption(QStringLiteral("mp"), QStringLiteral("multi-point file"), QStringLiteral("FILE")));
    p.addOption(QCommandLineOption(QStringLiteral("window"), QStringLiteral("comment window"), QStringLiteral("DELAY,DURATION")));
    if (!ParseOrHelp(p, args, ReportCommand(), io)) return ExitOk;
    const QStringList pos = Positionals(p, 2, ReportCommand());
    if (!pos[1].endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
        throw UsageError{QStringLiteral("%1: the report is a PDF; name it *.pdf").arg(pos[1])};
    TReportOptions o;
    ParseWindow(p, o);
    o.GpxFile = p.value(QStringLiteral("gpx"));
    o.MultiPointFiles = p.values(QStringLiteral("mp"));

    TRecording rec;
    if (!LoadForCommand(rec, pos[0], kReportGraphWidth, io)) return ExitFailed;
    if (!ApplyViewOptions(p, rec, io, false)) return ExitFailed;
    if (!ApplyGraphStateOptions(p, rec, io, o.Graph)) return ExitFailed;
    if (!o.GpxFile.isEmpty()) PrintTrackNotes(rec, o.GpxFile, io);
    const QString error = WriteSurveyReport(rec, o, pos[1]);
    if (!error.isEmpty()) {
        PrintError(io, error);
        return ExitFailed;
    }
    return ExitOk;
}

}  // namespace

const Command& ReportCommand() {
    static const Command c{
        "report", "LOG OUT.pdf [view options] [--gpx FILE] [--mp FILE]... [--window DELAY,DURATION]   the survey report",
        "Usage: kavsoft-cli report LOG OUT.pdf [--show LIST] [--from I --to J] [--selected I] [--edges]\n"
        "         [--white] [--top N] [--gpx FILE] [--mp FILE]... [--window DELAY,DURATION]\n"
        "Writes the viewer's survey report as a multi-page A4 PDF: a title page with the channels and\n"
        "the evaluation levels, the graph of the view, a section per comment in the view (the graph of\n"
        "the window around it and the shown channels' values there), the statistics of the shown\n"
        "channels, the charts of the multi-point files and the track of the GPX file with the comments.\n"
        "OUT.pdf is replaced only when the whole report was written.\n"
        "  --show LIST        shown channels: 'all', 'none' or indices such as 0,2,3 (default 0)\n"
        "  --from I, --to J   the view (sample indices, inclusive); default: the range the loader leaves\n"
        "  --selected, --edges, --white, --top   the graph's state, as for 'graph'\n"
        "  --gpx FILE         adds the track of FILE with a pin per comment; notes on the track and a\n"
        "                     warning when the recording lies mostly outside its time go to standard error\n"
        "  --mp FILE          adds the charts of a multi-point file (may be repeated)\n"
        "  --window D,L       the window around a comment: from D to D + L seconds (default -3,2.9)\n"
        "Exit status: 0 success, 1 a file was refused or the report could not be written, 2 wrong usage.\n",
        RunReport};
    return c;
}

}  // namespace kav::cli
