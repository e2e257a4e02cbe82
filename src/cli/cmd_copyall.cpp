// kavsoft-cli copy-all: the viewer's "Copy all" picture (statistics boxes and graph) as PNG, SVG or PDF.
#include "cli/arguments.h"
#include "core/text/texts.h"
#include "cli/recordingcli.h"

#include "render/exports.h"
#include "cli/picturecli.h"

#include <algorithm>

namespace kav::cli {
namespace {

// Turns one log into one fixed-size picture of statistics boxes and graph. The command line is
// read in full before the recording is loaded, so a usage error found there costs no load. After
// that each step builds on the one before: the load fills rec, view and cache, the options change
// the view, and the statistics are computed from that changed view. The paint callback only draws
// what these steps left, and WritePictureFile decides the exit status.
int RunCopyAll(const QStringList& args, Io& io) {
    QCommandLineParser p;
    AddViewOptions(p);
    AddGraphStateOptions(p);
    AddStatsWidthOption(p);
    if (!ParseOrHelp(p, args, CopyAllCommand(), io)) return ExitOk;
    const QStringList pos = Positionals(p, 2, CopyAllCommand());
    PictureOutputFormat(pos[1]);
    CheckOutput(pos[1], {pos[0]});
    const int width = StatsWidth(p);

    TRecording rec;
    TViewState view;
    TStatsCache cache;
    LoadForCommand(rec, view, cache, pos[0], width, io);
    GraphOptions opt;
    // The || stops at the first failure, so the graph state options are applied only to a view
    // whose own options were accepted.
    if (!ApplyViewOptions(p, rec, view, io, false) || !ApplyGraphStateOptions(p, rec, view, io, opt)) return ExitFailed;
    // The copy uses the statistics as the last screen paint of this view left them.
    const TViewStats stats = UpdateViewStats(rec, view, cache, opt.showEdges, width);
    // none_of is also true for an empty list, so a recording without channels ends here as well as
    // one where every channel is hidden.
    if (std::none_of(view.ChannelShown.begin(), view.ChannelShown.end(), [](bool b) { return b; })) {
        io.err << Tr(TextId::CliNothingToCopy) << "\n";
        return ExitFailed;
    }
    const auto paint = [&](QPainter& painter) {
        PaintCopyAll(painter, rec, view, stats, opt);
        return QString();
    };
    // The size does not depend on --width: a W of 800 changes the statistics drawn in the boxes,
    // while the picture keeps CopyAllSize().
    return WritePictureFile(pos[1], CopyAllSize(), paint, io) ? ExitOk : ExitFailed;
}

}  // namespace

const Command& CopyAllCommand() {
    // Built on the first call and shared by later ones. The initializer only takes the address of
    // RunCopyAll, so that function can call back here for its help text without re-entering the
    // initialization.
    static const Command c{
        "copy-all", "LOG OUT.png|.svg|.pdf [view options]   the Copy all picture (statistics boxes and graph)",
        "Usage: kavsoft-cli copy-all LOG OUT.png|OUT.svg|OUT.pdf [--show LIST] [--from I --to J] [--width W]\n"
        "                            [--selected I] [--edges] [--white] [--top N]\n"
        "Loads LOG and writes the picture of the viewer's Copy all to OUT, as PNG, SVG or PDF by its\n"
        "extension (SVG and PDF as vectors): 1500 x 1000 pixels, the name and statistics box of every\n"
        "shown channel at the left, the graph at the right.\n"
        "The statistics are those of the view for a graph W pixels wide, as the viewer shows them.\n"
        "  --show LIST        shown channels: 'all', 'none' or indices such as 0,2,3 (default 0)\n"
        "  --from I, --to J   the view (sample indices, inclusive); default: the range the loader leaves\n"
        "  --width W          width of the viewer's graph for the statistics (default 1182, the graph\n"
        "                     of the viewer at its default window size)\n"
        "  --selected I       the selected channel (default 0, -1 for none)\n"
        "  --edges            the edge display on: the strip of edge marks above the plot\n"
        "  --white            white background instead of the evaluation bands\n"
        "  --top N            manual top of the value axis (0 or less: automatic)\n"
        "Exit status: 0 success, 1 the file was refused, no channel is shown or the picture could\n"
        "not be written, 2 wrong usage.\n",
        RunCopyAll};
    return c;
}

}  // namespace kav::cli
