// kavsoft-cli kml: the viewer's KML export along a GPX track.
#include "cli/arguments.h"
#include "cli/recordingcli.h"

#include "core/gps/kmlexport.h"
#include "core/text/texts.h"

#include <QFileInfo>

#include <cmath>
#include <future>

namespace kav::cli {
namespace {

// "10", "10m", "0.0001m": one of the dialog's scalings, in metres per unit.
double Scaling(const QCommandLineParser& p) {
    if (!p.isSet(QStringLiteral("scaling"))) return 1;
    QString text = p.value(QStringLiteral("scaling"));
    if (text.endsWith(u'm')) text.chop(1);
    bool ok = false;
    const double v = text.toDouble(&ok);
    // Text that is not a number skips the loop and ends in the throw below. The tolerance is
    // relative, so it fits small and large scalings alike, and the listed scaling is returned
    // instead of the parsed value.
    for (int i = 0; ok && i < 9; ++i)
        if (std::fabs(v - KmlScalingOf(i)) <= 1e-9 * KmlScalingOf(i)) return KmlScalingOf(i);
    throw UsageError{Tr(TextId::CliScalingChoices).arg(p.value(QStringLiteral("scaling")))};
}

int RunKml(const QStringList& args, Io& io) {
    QCommandLineParser p;
    AddViewOptions(p);
    // The value name X is what makes QCommandLineParser expect a value after each of these
    // options.
    for (const char* name : {"channels", "scaling", "value", "step", "shift"})
        p.addOption(QCommandLineOption(QString::fromLatin1(name), QString(), QStringLiteral("X")));
    if (!ParseOrHelp(p, args, KmlCommand(), io)) return ExitOk;
    const QStringList pos = Positionals(p, 3, KmlCommand());
    CheckOutput(pos[2], {pos[0], pos[1]});

    TKmlSettings s;
    const QString channels = p.value(QStringLiteral("channels"));
    // The isSet test is needed because value() gives an empty string for an absent option, which
    // would be refused as neither word. Absent, the comparison below then yields all channels.
    if (p.isSet(QStringLiteral("channels")) && channels != u"all" && channels != u"shown")
        throw UsageError{Tr(TextId::CliChannelsAllOrShown).arg(channels)};
    s.AllChannels = channels != u"shown";
    s.Scaling = Scaling(p);
    // The position in the list is the number stored in ValueChoice: min 0, max 1, avg 2. Without
    // --value the default of TKmlSettings stays.
    const QStringList values = {QStringLiteral("min"), QStringLiteral("max"), QStringLiteral("avg")};
    if (p.isSet(QStringLiteral("value"))) {
        s.ValueChoice = int(values.indexOf(p.value(QStringLiteral("value"))));
        if (s.ValueChoice < 0) throw UsageError{Tr(TextId::CliValueMinMaxAvg).arg(p.value(QStringLiteral("value")))};
    }
    // Matched as text, not as a number, so "1.0" is refused although it equals "1". Index 2, the
    // 0.1 s step, stands for an absent option.
    const QStringList steps = {QStringLiteral("10"), QStringLiteral("1"), QStringLiteral("0.1")};
    const int step = p.isSet(QStringLiteral("step")) ? int(steps.indexOf(p.value(QStringLiteral("step")))) : 2;
    if (step < 0) throw UsageError{Tr(TextId::CliStepChoices).arg(p.value(QStringLiteral("step")))};
    s.TimeStep = KmlTimeStepOf(step);
    const double shift = ParseDoubleOption(p, QStringLiteral("shift"), 0);
    // Written as a negated comparison so that NaN, for which every comparison is false, is refused
    // as well.
    if (!(std::fabs(shift) <= 1000000)) throw UsageError{Tr(TextId::CliShiftRange)};

    // The track is read on a thread of its own while the log loads: reading it is serial work
    // that would otherwise wait for the load's end and hold up the export behind it.
    std::future<TPosDaten> reading = std::async(std::launch::async, [file = pos[1]] {
        TPosDaten t{QString()};
        // An exception thrown here is kept in the future and comes out at reading.get(), on the
        // thread that runs the command.
        t.LoadGPX(file);
        return t;
    });
    TRecording rec;
    TViewState view;
    TStatsCache cache;
    LoadForCommand(rec, view, cache, pos[0], kViewerGraphWidth, io);
    // Leaving before reading.get() destroys the future, and the destructor of one made by
    // std::async waits for its thread, so the read never outlives the command.
    if (!ApplyViewOptions(p, rec, view, io, false)) return ExitFailed;
    TPosDaten track = reading.get();
    // The track was created with an empty name on its thread; the log's file name is put in once
    // both are loaded.
    track.SetDocumentName(QFileInfo(rec.DocumentFileName).fileName());
    if (track.TrackPoints.size() < 2) {
        PrintError(io, Tr(TextId::ReportTrackTooShort).arg(pos[1]));
        return ExitFailed;
    }
    // An empty recording has no front() to read, so 0 stands in for its start, as it does for its
    // end below.
    const TDateTime start = rec.SampleCount() > 0 ? rec.TimeAxis.front() : 0;
    // The dialog shows the suggestion rounded to its one decimal.
    const double suggested = std::round(SuggestTimeDifference(track, start, AudioStartTimes(rec)) * 10) / 10;
    // A TDateTime counts days, so the seconds are divided by 86400: a shift of 43.2 s is stored as
    // 0.0005.
    s.TimeDifference = (p.isSet(QStringLiteral("shift")) ? shift : suggested) / 86400.0;
    for (const QString& note : track.Notes) PrintError(io, note);
    const TDateTime end = rec.SampleCount() > 0 ? rec.TimeAxis.back() : 0;
    const QString warning = TrackOverlapWarning(track, start, end, s.TimeDifference);
    if (!warning.isEmpty()) PrintError(io, pos[1] + QStringLiteral(": ") + warning);
    SaveKml(track, rec, view, s, pos[2]);
    return ExitOk;
}

}  // namespace

// The static is built on the first call and the same object is handed out ever after. It points to
// RunKml, which in turn calls this function for the texts that parsing and help need.
const Command& KmlCommand() {
    static const Command c{
        "kml", "LOG GPX OUT.kml [options]   the KML export along a GPS track",
        "Usage: kavsoft-cli kml LOG GPX OUT.kml [--show LIST] [--channels all|shown] [--scaling M]\n"
        "         [--value min|max|avg] [--step 10|1|0.1] [--shift SECONDS]\n"
        "Writes the viewer's KML export: per channel a line along the GPX track whose height is the\n"
        "measured value, and a pin per comment. OUT.kml is replaced only when everything was written.\n"
        "  --channels         all channels (default) or the shown ones (--show, default channel 0)\n"
        "  --scaling M        metres per unit of the value: 0.0001, 0.001, ... 10000 (default 1)\n"
        "  --value            the value of each step: min, max (default) or avg\n"
        "  --step             the time step in seconds: 10, 1 or 0.1 (default)\n"
        "  --shift SECONDS    device time less GPS time (default: the export dialog's suggestion)\n"
        "Notes on the track (points without a time left out) and a warning when less than half of the\n"
        "recording's time span lies inside the track's go to standard error; they do not change the exit status.\n"
        "Exit status: 0 success, 1 a file was refused, the track has fewer than two points or the\n"
        "output could not be written, 2 wrong usage.\n",
        RunKml};
    return c;
}

}  // namespace kav::cli
