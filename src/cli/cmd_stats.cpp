// kavsoft-cli stats: the statistics the viewer shows for a view of a log.
#include "cli/recordingcli.h"

#include "cli/longtermcli.h"

#include "core/ops/preparerecording.h"
#include "core/text/texts.h"

namespace kav::cli {
namespace {

// Brings the statistics of one view up to date and streams them as JSON, one object per channel.
// RunStats settles the options first, then loads the log, applies the view, overrides the edge
// criteria and has UpdateViewStats compute, so the output is opened after the last check that can
// refuse the run. With a daily window RunWindowStats takes over before any of this. WriteParams
// serves two places per channel: StatParams, worked out from the channel and the view as they are
// now, and Params, stored with the figures themselves, so the two can be compared.
void WriteParams(JsonStreamWriter& w, const TKanalStatParams& p) {
    w.BeginObject();
    w.IntegerField("FromIndex", p.FromIndex);
    w.IntegerField("Kind", int(p.Kind));
    w.IntegerField("MarkSlots", p.MarkSlots);
    w.DoubleField("Threshold", p.Threshold);
    w.IntegerField("ToIndex", p.ToIndex);
    w.EndObject();
}

int RunStats(const QStringList& args, Io& io) {
    QCommandLineParser p;
    AddViewOptions(p);
    p.addOption(QCommandLineOption(QStringLiteral("width"), QStringLiteral("graph width"), QStringLiteral("W")));
    p.addOption(QCommandLineOption(QStringLiteral("kind"), QStringLiteral("edge criterion"), QStringLiteral("K")));
    p.addOption(QCommandLineOption(QStringLiteral("threshold"), QStringLiteral("edge threshold"), QStringLiteral("T")));
    p.addOption(QCommandLineOption(QStringLiteral("all")));
    AddWindowOptions(p, true);
    if (!ParseOrHelp(p, args, StatsCommand(), io)) return ExitOk;
    const QString path = Positionals(p, 1, StatsCommand()).at(0);
    // The window figures get the path and not a recording, so this branch has to leave before the
    // load below, or the log would be read twice.
    if (WindowOptions(p)) return RunWindowStats(p, path, io);
    const int width = ParseIntOption(p, QStringLiteral("width"), kStatisticsWidth);
    // Checked before the load, so a width of 0 or less ends as wrong usage without the log being
    // read.
    if (width < 1) throw UsageError{Tr(TextId::CliWidthAtLeastOne)};
    // Whether an option was given is kept apart from its value: 0 is both the fallback and a valid
    // kind or threshold, so the number alone could not tell "--kind 0" from no option at all.
    const bool setKind = p.isSet(QStringLiteral("kind"));
    const bool setThreshold = p.isSet(QStringLiteral("threshold"));
    const int kind = ParseIntOption(p, QStringLiteral("kind"), 0);
    // The cast to TFlankenSchwellenArt further down checks nothing, so this test is what keeps
    // other numbers out of the criteria: 3 passes, 4 and -1 end as wrong usage.
    if (setKind && (kind < 0 || kind > 3)) throw UsageError{Tr(TextId::CliKindChoices)};
    const double threshold = ParseDoubleOption(p, QStringLiteral("threshold"), 0);

    TRecording rec;
    TViewState view;
    TStatsCache cache;
    LoadForCommand(rec, view, cache, path, width, io);
    if (!ApplyViewOptions(p, rec, view, io, true)) return ExitFailed;
    // Has to come before UpdateViewStats and ViewStatParams, which both work from the channels'
    // criteria. The two options act separately: with --threshold alone each channel keeps the kind
    // it was loaded with.
    for (auto& ch : rec.Channels) {
        if (setKind) ch->Criterion.Kind = TFlankenSchwellenArt(kind);
        if (setThreshold) ch->Criterion.Threshold = threshold;
    }
    const TViewStats stats = UpdateViewStats(rec, view, cache, p.isSet(QStringLiteral("all")), width);

    // Written as it is produced, the keys of each object in QJsonObject's (sorted) order.
    JsonStreamWriter w = JsonOutput(io);
    w.BeginObject();
    w.Key("Channels");
    w.BeginArray();
    // Takes the place of the figures for a channel without statistics, so that its object has the
    // same keys as the others. It is declared outside the loop because s refers to it. A reader
    // has to go by StatsValid, as the figures alone do not show that they are defaults.
    const TKanalstats none;
    for (int i = 0; i < rec.ChannelCount(); ++i) {
        const TKanal* ch = rec.Channel(i);
        const TKanalstats& s = stats.StatsOf(i) ? *stats.StatsOf(i) : none;
        w.BeginObject();
        w.StringField("Name", ch->Name);
        // One value for the whole view, repeated in each channel's object.
        w.DoubleField("SampleInterval", stats.SampleInterval);
        w.Key("StatParams");
        WriteParams(w, ViewStatParams(*ch, view, width));
        w.Key("Stats");
        w.BeginObject();
        w.DoubleField("BinWidth", s.BinWidth);
        w.Key("EdgeMarks");
        w.BeginArray();
        // The marks are flags per slot, but what is written are the positions of the set ones:
        // flags 0, 1, 0, 1 give [1, 3], and no set flag gives an empty array.
        for (std::size_t k = 0; k < s.EdgeMarks.size(); ++k)
            if (s.EdgeMarks[k]) w.Integer(qint64(k));
        w.EndArray();
        w.DoubleField("EdgesPerHour", s.EdgesPerHour);
        w.Key("Histogram");
        w.BeginArray();
        for (auto h : s.Histogram) w.Integer(h);
        w.EndArray();
        w.DoubleField("Maximum", s.Maximum);
        w.DoubleField("Mean", s.Mean);
        w.DoubleField("MeanPeak", s.MeanPeak);
        w.DoubleField("Minimum", s.Minimum);
        w.Key("Params");
        WriteParams(w, s.Params);
        w.DoubleField("Percentile95", s.Percentile95);
        w.DoubleField("StdDev", s.StdDev);
        w.EndObject();
        w.BoolField("StatsValid", stats.Valid(i));
        w.EndObject();
    }
    w.EndArray();
    w.EndObject();
    // A channel whose statistics are not valid does not change the exit status; its StatsValid
    // field is where that shows.
    return ExitOk;
}

}  // namespace

const Command& StatsCommand() {
    // The usage text repeats limits that the code holds elsewhere: the kinds 0 to 3 are tested in
    // RunStats and the default width comes from kStatisticsWidth, so a change there needs one
    // here.
    static const Command c{
        "stats", "LOG [--from I --to J] [--width W] [--kind K --threshold T] [--all]   statistics of a view (JSON)",
        "Usage: kavsoft-cli stats LOG [--from I --to J] [--width W] [--kind K --threshold T] [--all] [--show LIST]\n"
        "       kavsoft-cli stats LOG --window HH:MM-HH:MM [--per-night] [--levels V,V,...] [--show LIST]\n"
        "Loads LOG and brings the statistics up to date as the viewer does for its visible range and a\n"
        "graph W pixels wide; prints them per channel as JSON.\n"
        "  --from I, --to J   the view (sample indices, inclusive); default: the range the loader leaves\n"
        "  --width W          graph width in pixels (default 1000)\n"
        "  --kind K           edge criterion of every channel: 0 abs. increment, 1 rel. increment,\n"
        "                     2 slope, 3 abs. threshold\n"
        "  --threshold T      edge threshold of every channel\n"
        "  --show LIST        channels to compute: 'all' or indices such as 0,2,3 (default all)\n"
        "  --all              every channel, as with the edge display on\n"
        "With --window HH:MM-HH:MM (such as 22:00-06:00 or 08:00-18:00) it prints instead the long-term\n"
        "figures of the whole recording over that daily window, per channel of --show (default all):\n"
        "samples, hours, minimum, maximum, mean, median, geometric mean, 95th percentile, time-weighted\n"
        "mean, the seconds strictly above each evaluation level and the share of the time in each class\n"
        "(below level 0, below level 1, below level 2, at or above level 2: a value on a level belongs\n"
        "to the class above it).\n"
        "  --per-night        also the figures of every night (a window over midnight belongs to the\n"
        "                     date of its evening)\n"
        "  --levels V,V,...   more levels for the time above, in the channel's unit\n"
        "Exit status: 0 success, 1 the file was refused (the message is printed), 2 wrong usage.\n",
        RunStats};
    return c;
}

}  // namespace kav::cli
