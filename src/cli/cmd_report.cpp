// kavsoft-cli report: the viewer's survey report of a log as PDF or OpenDocument text.
#include "cli/arguments.h"
#include "cli/recordingcli.h"

#include "cli/longtermcli.h"

#include "render/report.h"
#include "core/text/texts.h"

#include "core/gps/kmlexport.h"

#include <QDate>
#include <QFileInfo>
#include <QRegularExpression>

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
    if (!ok1 || !ok2) throw UsageError{Tr(TextId::CliWindowNotDelayDuration).arg(text)};
    if (!(delay >= -100 && delay <= 100 && duration >= 0 && duration <= 100))
        throw UsageError{Tr(TextId::CliWindowRange)};
    o.Delay = delay;
    o.Duration = duration;
    o.FixedWindow = true;
}

// --sections LIST: the parts after the title page, by name; the others are left out.
TReportSections Sections(const QCommandLineParser& p) {
    if (!p.isSet(QStringLiteral("sections"))) return {};
    TReportSections s;
    s.Summary = s.Graph = s.Comments = s.Statistics = s.MultiPoint = s.Track = false;
    s.LongTerm = s.HeatMap = s.Comparison = false;
    const std::pair<const char*, bool*> names[] = {{"summary", &s.Summary},       {"graph", &s.Graph},
                                                   {"comments", &s.Comments},     {"statistics", &s.Statistics},
                                                   {"mp", &s.MultiPoint},         {"track", &s.Track},
                                                   {"longterm", &s.LongTerm},     {"heatmap", &s.HeatMap},
                                                   {"compare", &s.Comparison}};
    for (const QString& word : p.value(QStringLiteral("sections")).split(u',', Qt::SkipEmptyParts)) {
        bool known = false;
        for (const auto& [name, flag] : names)
            if (word.trimmed() == QLatin1String(name)) *flag = known = true;
        if (!known)
            throw UsageError{Tr(TextId::CliSectionsUnknown).arg(word)};
    }
    return s;
}

// --calibrated / --calibration-due YYYY-MM-DD.
QDate DateOption(const QCommandLineParser& p, const char* name) {
    const QString option = QString::fromLatin1(name);
    if (!p.isSet(option)) return {};
    const QString text = p.value(option).trimmed();
    static const QRegularExpression iso(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    const QDate date = iso.match(text).hasMatch() ? QDate::fromString(text, Qt::ISODate) : QDate();
    if (!date.isValid()) throw UsageError{Tr(TextId::CliNotADate).arg(option, text)};
    return date;
}

TReportInstrument Instrument(const QCommandLineParser& p) {
    TReportInstrument in;
    in.Device = TextOption(p, QStringLiteral("device"));
    in.Serial = TextOption(p, QStringLiteral("serial"));
    in.Uncertainty = TextOption(p, QStringLiteral("uncertainty"));
    in.Calibrated = DateOption(p, "calibrated");
    in.CalibrationDue = DateOption(p, "calibration-due");
    if (in.Calibrated.isValid() && in.CalibrationDue.isValid() && in.CalibrationDue < in.Calibrated)
        throw UsageError{Tr(TextId::CliDueBeforeCalibrated)};
    return in;
}

TReportReference Reference(const QCommandLineParser& p) {
    const QString value = p.value(QStringLiteral("reference"));
    if (value.isEmpty() || value == u"none") return TReportReference::None;
    if (value == u"eu1999") return TReportReference::Eu1999;
    if (value == u"icnirp2010") return TReportReference::Icnirp2010;
    throw UsageError{Tr(TextId::CliReferenceChoices).arg(value)};
}

TValueKind ValueKind(const QCommandLineParser& p) {
    if (!p.isSet(QStringLiteral("value"))) return TValueKind::Maximum;
    const QStringList words{QStringLiteral("current"), QStringLiteral("max"), QStringLiteral("avg"), QStringLiteral("min")};
    const qsizetype i = words.indexOf(p.value(QStringLiteral("value")));
    if (i < 0) throw UsageError{Tr(TextId::CliValueNotOneOf).arg(p.value(QStringLiteral("value")), words.join(u'|'))};
    return TValueKind(i);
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
    for (const char* name : {"client", "address", "consultant", "remarks", "logo", "value", "sections", "device", "serial",
                             "calibrated", "calibration-due", "uncertainty", "reference"})
        p.addOption(QCommandLineOption(QString::fromLatin1(name), QString(), QStringLiteral("X")));
    AddReportLongTermOptions(p);
    if (!ParseOrHelp(p, args, ReportCommand(), io)) return ExitOk;
    const QStringList pos = Positionals(p, 2, ReportCommand());
    if (ReportFormatOf(pos[1]) == TReportFormat::Unknown)
        throw UsageError{Tr(TextId::CliReportExtension).arg(pos[1])};
    TReportOptions o;
    ParseWindow(p, o);
    o.Kind = ValueKind(p);
    o.Sections = Sections(p);
    o.LogoFile = p.value(QStringLiteral("logo"));
    o.GpxFile = p.value(QStringLiteral("gpx"));
    o.MultiPointFiles = p.values(QStringLiteral("mp"));
    CheckOutput(pos[1], QStringList{pos[0], o.GpxFile, o.LogoFile, p.value(QStringLiteral("remarks"))} + o.MultiPointFiles);
    o.Client = TextOption(p, QStringLiteral("client"));
    o.Address = TextOption(p, QStringLiteral("address"));
    o.Consultant = TextOption(p, QStringLiteral("consultant"));
    // A page of text, not a book.
    if (p.isSet(QStringLiteral("remarks"))) o.Remarks = ReadTextFile(p.value(QStringLiteral("remarks")), 64 * 1024, Tr(TextId::WhatRemarksFile));
    if (!o.LogoFile.isEmpty()) {
        // Refused before a long log is read; the report reads it again where it lays out the page.
        TReportLogo logo;
        if (const QString failure = ReadReportLogo(o.LogoFile, logo); !failure.isEmpty()) throw KavError(failure);
    }
    o.Instrument = Instrument(p);
    o.Reference = Reference(p);

    TRecording rec;
    TViewState view;
    TStatsCache cache;
    LoadForCommand(rec, view, cache, pos[0], kReportGraphWidth, io);
    if (!ApplyViewOptions(p, rec, view, io, false)) return ExitFailed;
    if (!ApplyGraphStateOptions(p, rec, view, io, o.Graph)) return ExitFailed;
    TRecording compared;
    ApplyReportLongTermOptions(p, o, compared, io);
    if (!o.GpxFile.isEmpty()) PrintTrackNotes(rec, o.GpxFile, io);
    // Written all the same: the consultant decides what a late calibration means for the survey.
    const QString overdue = CalibrationWarning(o.Instrument, rec.TimeAxis.back(), QFileInfo(rec.DocumentFileName).fileName());
    if (!overdue.isEmpty()) PrintError(io, overdue);
    const QString error = WriteSurveyReport(rec, view, o, pos[1]);
    if (!error.isEmpty()) {
        PrintError(io, error);
        return ExitFailed;
    }
    return ExitOk;
}

}  // namespace

const Command& ReportCommand() {
    static const Command c{
        "report", "LOG OUT.pdf|.odt|.html [view options] [title fields] [--gpx FILE] [--mp FILE]... [--window D,L]   the survey report",
        "Usage: kavsoft-cli report LOG OUT.pdf|OUT.odt|OUT.html [--show LIST] [--from I --to J] [--selected I] [--edges]\n"
        "         [--white] [--top N] [--client TEXT] [--address TEXT] [--consultant TEXT] [--remarks FILE]\n"
        "         [--logo FILE] [--value current|max|avg|min] [--sections LIST] [--gpx FILE]\n"
        "         [--mp FILE]... [--window DELAY,DURATION] [--device TEXT] [--serial TEXT]\n"
        "         [--calibrated YYYY-MM-DD] [--calibration-due YYYY-MM-DD] [--uncertainty TEXT]\n"
        "         [--reference eu1999|icnirp2010|none]\n"
        "Writes the survey report as an A4 PDF, as an OpenDocument text that a word processor edits or as\n"
        "one HTML file with its pictures inside (by OUT's extension), in the language of --lang: a title\n"
        "page with the client's data, the instrument, the channels and the evaluation levels (the\n"
        "classes of the building-biology guideline values SBM-2015); a summary table with a row per comment in time\n"
        "order (the value of each shown channel as\n"
        "'value-table' gives it, coloured by its evaluation level) and the maximum of each quantity of\n"
        "the multi-point files; the graph of the view; a section per comment (the graph of its window and\n"
        "the shown channels' minimum, maximum, mean and 95th percentile there); the statistics of the\n"
        "shown channels; the charts of the multi-point files and the track of the GPX file.\n"
        "OUT is replaced only when the whole report was written.\n"
        "  --show LIST        shown channels: 'all', 'none' or indices such as 0,2,3 (default 0)\n"
        "  --from I, --to J   the view (sample indices, inclusive); default: the range the loader leaves\n"
        "  --selected, --edges, --white, --top   the graph's state, as for 'graph'\n"
        "  --client, --address, --consultant TEXT   fields of the title page\n"
        "  --remarks FILE     the remarks of the title page, UTF-8 text (at most 64 KiB)\n"
        "  --logo FILE        an image (PNG, JPEG or SVG) at the top right of the title page, at most\n"
        "                     64 x 25 mm; a file that cannot be read is refused before anything is written\n"
        "  --value KIND       the summary's value: current, max (default), avg or min, as 'value-table'\n"
        "  --sections LIST    the parts after the title page, e.g. summary,graph (default: all of\n"
        "                     summary, graph, comments, statistics, mp, track)\n"
        "  --gpx FILE         adds the track of FILE with a pin per comment; notes on the track and a\n"
        "                     warning when the recording lies mostly outside its time go to standard error\n"
        "  --mp FILE          adds the charts and maxima of a multi-point file (may be repeated)\n"
        "  --device, --serial, --uncertainty TEXT   the measuring instrument on the title page\n"
        "  --calibrated, --calibration-due YYYY-MM-DD   its last calibration and the next one due; a\n"
        "                     recording made after the due date is named in a warning on standard error\n"
        "                     and on the title page\n"
        "  --reference R      adds to the summary each value as a share of a reference level for the\n"
        "                     general public at 50 Hz: eu1999 (Council Recommendation 1999/519/EC,\n"
        "                     100 uT, 5 kV/m), icnirp2010 (200 uT, 5 kV/m) or none (default)\n"
        "  --window D,L       the value window of the summary, from D to D + L seconds (default -3,2.9);\n"
        "                     given, the comment sections show this window too instead of the time from\n"
        "                     each comment to the next (at most 10 minutes)\n"
        "  --long-term-window HH:MM-HH:MM  the nights' window of the long-term figures (default 22:00-06:00);\n"
        "                     a recording over more than a day gets them and its week pictures\n"
        "  --compare FILE     a 'Before / after' section: FILE (a recording, or a multi-point file compared\n"
        "                     with the first --mp) measured before this one, or after it with --compare-after\n"
        "  --compare-align start|time-of-day|window  how the recordings are aligned (default start;\n"
        "                     window: the nights of --long-term-window)\n"
        "Exit status: 0 success, 1 a file was refused or the report could not be written, 2 wrong usage.\n",
        RunReport};
    return c;
}

}  // namespace kav::cli
