// kavsoft-cli heatmap: the week picture of one channel, days by hours, as PNG, SVG or PDF.
#include "cli/arguments.h"
#include "cli/longtermcli.h"

#include "cli/picturecli.h"
#include "cli/recordingcli.h"
#include "core/ops/preparerecording.h"
#include "render/heatmap.h"
#include "core/text/texts.h"

namespace kav::cli {
namespace {

// Reduces one channel of a log to a grid of days by hours and paints that grid as a picture. The
// options are checked first; the channel number can only be tested after the load, when the
// channel count is known. The grid then gives the default size, and the same grid is handed to the
// painter, so size and drawing agree. This constant is the largest side a user may ask for, in
// pixels.
constexpr int kMaxSide = 16384;

int RunHeatmap(const QStringList& args, Io& io) {
    QCommandLineParser p;
    p.addOption(QCommandLineOption(QStringLiteral("channel"), QStringLiteral("channel"), QStringLiteral("I")));
    p.addOption(QCommandLineOption(QStringLiteral("value"), QStringLiteral("max or mean"), QStringLiteral("max|mean")));
    p.addOption(QCommandLineOption(QStringLiteral("width"), QStringLiteral("picture width"), QStringLiteral("W")));
    p.addOption(QCommandLineOption(QStringLiteral("height"), QStringLiteral("picture height"), QStringLiteral("H")));
    if (!ParseOrHelp(p, args, HeatmapCommand(), io)) return ExitOk;
    const QStringList pos = Positionals(p, 2, HeatmapCommand());
    PictureOutputFormat(pos[1]);
    CheckOutput(pos[1], {pos[0]});
    const QString valueText = p.value(QStringLiteral("value"));
    // An empty text passes, as this is what value() returns for an option that was not given; the
    // line below then falls back to the maximum.
    if (!valueText.isEmpty() && valueText != u"max" && valueText != u"mean") throw UsageError{Tr(TextId::CliValueMaxOrMean)};
    const HeatMapValue value = valueText == u"mean" ? HeatMapValue::Mean : HeatMapValue::Maximum;
    const int channel = ParseIntOption(p, QStringLiteral("channel"), 0);
    // Here 0 stands for "not given" and is replaced by the default size once the grid exists.
    const int width = ParseIntOption(p, QStringLiteral("width"), 0);
    const int height = ParseIntOption(p, QStringLiteral("height"), 0);
    if ((p.isSet(QStringLiteral("width")) && (width < 1 || width > kMaxSide)) ||
        (p.isSet(QStringLiteral("height")) && (height < 1 || height > kMaxSide)))
        throw UsageError{Tr(TextId::CliWidthHeightBetween).arg(kMaxSide)};

    TRecording rec;

    TViewState view;

    TStatsCache cache;
    // The view and the cache are there because the load asks for them. This command takes no view
    // options, and the grid is computed from the recording without the view.
    LoadForCommand(rec, view, cache, pos[0], kStatisticsWidth, io);
    // Covers negative numbers as well as those past the last channel. It has to precede the lines
    // below, which dereference the results for this channel.
    if (!rec.Channel(channel)) {
        io.err << Tr(TextId::NoSuchChannel).arg(channel).arg(rec.ChannelCount()) << "\n";
        return ExitFailed;
    }
    const HeatMapGrid grid = *ComputeHeatMap(rec, channel);
    const QSize def = HeatMapDefaultSize(grid);
    // Each side falls back on its own: --width 800 alone gives a picture 800 wide with the default
    // height, so the proportions may change.
    const QSize size(width > 0 ? width : def.width(), height > 0 ? height : def.height());
    // A reference into rec, used by the paint callback, so rec has to stay alive and unchanged
    // until the picture is written.
    const TKanal& ch = *rec.Channel(channel);
    const auto paint = [&](QPainter& painter) {
        PaintHeatMap(painter, QRect(QPoint(0, 0), size), grid, ch, value);
        return QString();
    };
    return WritePictureFile(pos[1], size, paint, io) ? ExitOk : ExitFailed;
}

}  // namespace

const Command& HeatmapCommand() {
    // One shared object, set up on the first call; the reference returned stays valid for later
    // callers.
    static const Command c{
        "heatmap", "LOG OUT.png|.svg|.pdf [--channel I] [--value max|mean]   the week picture: days by hours",
        "Usage: kavsoft-cli heatmap LOG OUT.png|OUT.svg|OUT.pdf [--channel I] [--value max|mean] [--width W --height H]\n"
        "Loads LOG and draws one row per calendar day (labelled with its date) and one column per hour\n"
        "of the day; each cell has the colour of the evaluation class of the hour's maximum (or mean)\n"
        "and shows the value where it fits; hours without samples stay blank. Written as PNG, SVG or\n"
        "PDF by the extension of OUT.\n"
        "  --channel I        the channel (default 0)\n"
        "  --value max|mean   the hour's maximum (default) or mean\n"
        "  --width W, --height H  size of the picture in pixels (default: room for every value)\n"
        "Exit status: 0 success, 1 the file was refused or the picture could not be written,\n"
        "2 wrong usage.\n",
        RunHeatmap};
    return c;
}

}  // namespace kav::cli
