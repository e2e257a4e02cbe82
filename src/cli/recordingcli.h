#pragma once
// Helpers of the commands that work on a recording: loading it as the viewer does, the view
// options (--show, --from, --to) and the JSON forms of numbers and date-times.

#include "cli/cli.h"
#include "render/graphpainter.h"
#include "cli/jsonwriter.h"
#include "core/model/recording.h"
#include "core/model/viewstate.h"
#include "core/view/viewstats.h"
#include "core/view/viewdefaults.h"

#include <QImage>

namespace kav::cli {

// Loads path with the viewer's loader and prepares it and the command's view as the viewer does
// (PrepareRecording, statistics into `cache`) for a graph `width` pixels wide; its warnings go
// to standard error. A file that cannot be loaded throws KavError with the message the window
// would show.
void LoadForCommand(TRecording& rec, TViewState& view, const TStatsCache& cache, const QString& path, int width, Io& io);

// --show LIST ('all', 'none' or channel indices such as 0,2,3), --from I, --to J.
void AddViewOptions(QCommandLineParser& parser);
// Applies --from/--to and --show to the view (without --show: all channels when showAll, else
// only channel 0, as after loading). Throws UsageError for unreadable values; prints and returns
// false for a range or channel the recording does not have.
bool ApplyViewOptions(const QCommandLineParser& p, const TRecording& rec, TViewState& view, Io& io, bool showAll);

// --width W for the statistics of the picture and text commands (default kViewerGraphWidth);
// throws UsageError for a width below 1.
void AddStatsWidthOption(QCommandLineParser& parser);
int StatsWidth(const QCommandLineParser& p);

// --selected I, --edges, --white, --top N: the rest of the graph's view state.
void AddGraphStateOptions(QCommandLineParser& parser);
// Applies --selected (default 0, -1 for none) and --top to the view and returns the drawing
// options for --edges and --white. Throws UsageError for unreadable values; prints and returns
// false for a channel the recording does not have.
bool ApplyGraphStateOptions(const QCommandLineParser& p, const TRecording& rec, TViewState& view, Io& io, GraphOptions& opt);

// Writes rec to target with the viewer's Save (atomically); prints why nothing was written and
// returns the exit status.
int SaveForCommand(TRecording& rec, const QString& source, const QString& target, Io& io);

// The view's statistics as the viewer's screen paint computes them (makestats); throws KavError
// on failure.
TViewStats UpdateViewStats(TRecording& rec, const TViewState& view, const TStatsCache& cache, bool allChannels, int width);

// Writes img as a PNG file atomically; throws KavError with the reason on failure.
void WritePng(const QImage& img, const QString& path);

// A JSON document written to standard output while it is produced.
JsonStreamWriter JsonOutput(Io& io);
// A date-time as JSON: "YYYY-MM-DDTHH:MM:SS.zzz".
void JsonTime(JsonStreamWriter& w, TDateTime t);

const Command& InfoCommand();
const Command& StatsCommand();
const Command& SaveCommand();
const Command& GraphCommand();
const Command& CopyAllCommand();
const Command& HistogramsCommand();
const Command& HistogramDataCommand();
const Command& SummaryCommand();
const Command& ConvertCommand();
const Command& ValueTableCommand();
const Command& KmlCommand();
const Command& ExportCommand();
const Command& ReportCommand();

}  // namespace kav::cli
