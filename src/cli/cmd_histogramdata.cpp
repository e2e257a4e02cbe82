// kavsoft-cli histogram-data: the text of the viewer's "Copy histogram data".
#include "cli/recordingcli.h"

#include "core/ops/histogramtext.h"

namespace kav::cli {
namespace {

// Prints the histogram figures of the shown channels to the standard output stream instead of
// writing a file. The log is loaded, the view options are applied, and the statistics are updated
// for the chosen width before the text is made from them. Recording, view and statistics must
// belong together, so the text comes last.
int RunHistogramData(const QStringList& args, Io& io) {
    QCommandLineParser p;
    AddViewOptions(p);
    AddStatsWidthOption(p);
    if (!ParseOrHelp(p, args, HistogramDataCommand(), io)) return ExitOk;
    const QString path = Positionals(p, 1, HistogramDataCommand()).at(0);
    const int width = StatsWidth(p);

    TRecording rec;
    TViewState view;
    TStatsCache cache;
    LoadForCommand(rec, view, cache, path, width, io);
    // Must precede the statistics: --from, --to and --show change the view they are computed for.
    if (!ApplyViewOptions(p, rec, view, io, false)) return ExitFailed;
    // The text uses the statistics as the last screen paint of this view left them.
    const TViewStats stats = UpdateViewStats(rec, view, cache, false, width);
    // With no channel shown the text is empty and the command still succeeds, unlike the
    // histograms picture, which fails in that case.
    io.out << HistogramDataText(rec, view, stats);
    return ExitOk;
}

}  // namespace

const Command& HistogramDataCommand() {
    static const Command c{
        "histogram-data", "LOG [view options]   the Copy histogram data text",
        "Usage: kavsoft-cli histogram-data LOG [--show LIST] [--from I --to J] [--width W]\n"
        "Loads LOG and prints the text of the viewer's Copy histogram data: per shown channel its name,\n"
        "then one line per histogram bin with the lower and upper bin edge, the count and the\n"
        "cumulative count. No shown channel prints nothing.\n"
        "  --show LIST        shown channels: 'all', 'none' or indices such as 0,2,3 (default 0)\n"
        "  --from I, --to J   the view (sample indices, inclusive); default: the range the loader leaves\n"
        "  --width W          width of the viewer's graph for the statistics (default 1182, the graph\n"
        "                     of the viewer at its default window size)\n"
        "Exit status: 0 success, 1 the file was refused, 2 wrong usage.\n",
        RunHistogramData};
    return c;
}

}  // namespace kav::cli
