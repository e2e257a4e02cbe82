// kavsoft-cli graph: the viewer's graph of a view as a PNG, SVG or PDF picture.
#include "cli/arguments.h"
#include "cli/recordingcli.h"

#include "render/exports.h"
#include "cli/picturecli.h"
#include "core/text/texts.h"

namespace kav::cli {
namespace {

// Far beyond any screen; keeps a mistyped size from asking for gigabytes.
constexpr int kMaxPictureSide = 16384;

int PictureSide(const QCommandLineParser& p, const QString& name, int def) {
    // The default runs through the same range test as a typed value, so a default passed in must
    // itself lie within the limits, as 740 does.
    const int v = ParseIntOption(p, name, def);
    // Both limits are allowed: 1 and 16384 pass, 0 and 16385 are usage errors.
    if (v < 1 || v > kMaxPictureSide) throw UsageError{Tr(TextId::CliMustBeBetween).arg(name).arg(kMaxPictureSide)};
    return v;
}

// Draws the graph of one view at a size the user chooses. The sizes are checked first, then the
// log is loaded, the view and graph options are applied, and the statistics are brought up to
// date. Painting comes last because it reads the recording, the view, the statistics and the
// options together.
int RunGraph(const QStringList& args, Io& io) {
    QCommandLineParser p;
    AddViewOptions(p);
    AddGraphStateOptions(p);
    p.addOption(QCommandLineOption(QStringLiteral("width"), QStringLiteral("picture width"), QStringLiteral("W")));
    p.addOption(QCommandLineOption(QStringLiteral("height"), QStringLiteral("picture height"), QStringLiteral("H")));
    p.addOption(QCommandLineOption(QStringLiteral("screen")));
    // A false result ends the run with ExitOk before the positional arguments are looked at, so
    // help can be asked for without naming LOG and OUT.
    if (!ParseOrHelp(p, args, GraphCommand(), io)) return ExitOk;
    const QStringList pos = Positionals(p, 2, GraphCommand());
    PictureOutputFormat(pos[1]);
    CheckOutput(pos[1], {pos[0]});
    const int width = PictureSide(p, QStringLiteral("width"), kViewerWidth);
    const int height = PictureSide(p, QStringLiteral("height"), 740);

    TRecording rec;
    TViewState view;
    TStatsCache cache;
    // The picture's width also serves as the width for the statistics, which is why this command
    // has no separate option for it. The same value goes to the load, to UpdateViewStats and to
    // the painter; different values would pair a graph of one width with statistics made for
    // another.
    LoadForCommand(rec, view, cache, pos[0], width, io);
    GraphOptions opt;
    if (!ApplyViewOptions(p, rec, view, io, false) || !ApplyGraphStateOptions(p, rec, view, io, opt)) return ExitFailed;
    // Set after ApplyGraphStateOptions, which receives opt to fill in, so that call cannot
    // overwrite the choice made here.
    opt.onScreen = p.isSet(QStringLiteral("screen"));
    // As the viewer paints: the view's statistics for this width first.
    const TViewStats stats = UpdateViewStats(rec, view, cache, opt.showEdges, width);
    // Unlike the callbacks that return an empty string, this one passes on what PaintGraphView
    // reports. It holds references to locals, so it may only be run while this function is still
    // active.
    const auto paint = [&](QPainter& painter) { return PaintGraphView(painter, width, height, rec, view, stats, opt); };
    // The size must be the one given to the painter above, or the drawing would not fit its
    // picture.
    return WritePictureFile(pos[1], QSize(width, height), paint, io) ? ExitOk : ExitFailed;
}

}  // namespace

const Command& GraphCommand() {
    // Created once, on the first call. RunGraph is stored as a pointer and not run here, so its
    // own use of GraphCommand() finds the object complete.
    static const Command c{
        "graph", "LOG OUT.png|.svg|.pdf [--width W --height H] [...]   the graph of a view as a picture",
        "Usage: kavsoft-cli graph LOG OUT.png|OUT.svg|OUT.pdf [--width 1432 --height 740] [--show LIST] [--from I --to J]\n"
        "                         [--selected I] [--edges] [--white] [--top N] [--screen]\n"
        "Loads LOG and draws the graph of the view as the viewer paints it into a picture of that size,\n"
        "with the statistics brought up to date for that width; writes it to OUT as PNG, SVG or PDF\n"
        "by its extension (SVG and PDF as vectors, the PDF one page of the picture's size).\n"
        "  --width W, --height H  size of the picture in pixels (default 1432 x 740)\n"
        "  --show LIST        shown channels: 'all', 'none' or indices such as 0,2,3 (default 0)\n"
        "  --from I, --to J   the view (sample indices, inclusive); default: the range the loader leaves\n"
        "  --selected I       the selected channel (default 0, -1 for none)\n"
        "  --edges            the edge display on: the strip of edge marks above the plot\n"
        "  --white            white background instead of the evaluation bands\n"
        "  --top N            manual top of the value axis (0 or less: automatic)\n"
        "  --screen           the screen's form (thin curves but for the selected channel, play\n"
        "                     buttons); otherwise the form of the clipboard copies\n"
        "Exit status: 0 success, 1 the file was refused or the picture could not be written,\n"
        "2 wrong usage.\n",
        RunGraph};
    return c;
}

}  // namespace kav::cli
