// kavsoft-cli histograms: the viewer's "Copy histograms" picture as PNG, SVG or PDF.
#include "cli/arguments.h"
#include "core/text/texts.h"
#include "cli/recordingcli.h"

#include "render/exports.h"
#include "cli/picturecli.h"

namespace kav::cli {
namespace {

// Writes the statistics boxes of the shown channels as one picture whose size follows from the
// view. The log is loaded, the view options are applied and the statistics are updated before the
// size is asked for. An empty size ends the command with a message; otherwise a callback paints
// the boxes into the output file.
int RunHistograms(const QStringList& args, Io& io) {
    QCommandLineParser p;
    AddViewOptions(p);
    AddStatsWidthOption(p);
    if (!ParseOrHelp(p, args, HistogramsCommand(), io)) return ExitOk;
    const QStringList pos = Positionals(p, 2, HistogramsCommand());
    PictureOutputFormat(pos[1]);
    CheckOutput(pos[1], {pos[0]});
    const int width = StatsWidth(p);

    TRecording rec;
    TViewState view;
    TStatsCache cache;
    LoadForCommand(rec, view, cache, pos[0], width, io);
    if (!ApplyViewOptions(p, rec, view, io, false)) return ExitFailed;
    // As the Copy histograms action: every channel's statistics first.
    const TViewStats stats = UpdateViewStats(rec, view, cache, true, width);
    // QSize counts as empty when either side is below 1, which is the case when no channel is
    // shown and the height comes to 0. The test needs the final view: three shown channels at 192
    // pixels each make a picture of 256 x 576.
    if (HistogramsSize(rec, view).isEmpty()) {
        io.err << Tr(TextId::CliPictureWouldBeEmpty) << "\n";
        return ExitFailed;
    }
    // The callback has to return a string; PaintHistograms has nothing to report, so it is empty.
    const auto paint = [&](QPainter& painter) {
        PaintHistograms(painter, rec, view, stats);
        return QString();
    };
    // Asks for the size again with the same recording and view as in the test above; nothing may
    // change either of them in between.
    return WritePictureFile(pos[1], HistogramsSize(rec, view), paint, io) ? ExitOk : ExitFailed;
}

}  // namespace

const Command& HistogramsCommand() {
    // Holds the texts and the entry point together; RunHistograms calls back for this object when
    // it parses its arguments.
    static const Command c{
        "histograms", "LOG OUT.png|.svg|.pdf [view options]   the Copy histograms picture (statistics boxes)",
        "Usage: kavsoft-cli histograms LOG OUT.png|OUT.svg|OUT.pdf [--show LIST] [--from I --to J] [--width W]\n"
        "Loads LOG and writes the picture of the viewer's Copy histograms to OUT, as PNG, SVG or PDF by\n"
        "its extension (SVG and PDF as vectors): 256 pixels wide, 192 per shown channel, each with the\n"
        "channel's name and statistics box.\n"
        "  --show LIST        shown channels: 'all', 'none' or indices such as 0,2,3 (default 0)\n"
        "  --from I, --to J   the view (sample indices, inclusive); default: the range the loader leaves\n"
        "  --width W          width of the viewer's graph for the statistics (default 1182, the graph\n"
        "                     of the viewer at its default window size)\n"
        "Exit status: 0 success, 1 the file was refused, no channel is shown or the picture could\n"
        "not be written, 2 wrong usage.\n",
        RunHistograms};
    return c;
}

}  // namespace kav::cli
