#pragma once
// The long-term commands: figures over a daily window (stats --window, summary --window), the
// week's heat map and the before/after comparison.

#include "cli/cli.h"
#include "cli/jsonwriter.h"
#include "core/view/dailywindow.h"

namespace kav {
struct TReportOptions;
}

#include <functional>

namespace kav::cli {

// --window HH:MM-HH:MM, --per-night, --levels V,V,... for stats and summary.
void AddWindowOptions(QCommandLineParser& parser, bool perNight);
// The window and levels given; nothing without --window. Throws UsageError for an unreadable
// window or level, and for --per-night or --levels without --window.
std::optional<DailyWindowOptions> WindowOptions(const QCommandLineParser& p);

// stats LOG --window ...: the figures per channel of --show (default all), as JSON.
int RunWindowStats(const QCommandLineParser& p, const QString& path, Io& io);

// One group's figures as a JSON object (its keys in order); the date only for a night.
void WriteWindowFigures(JsonStreamWriter& w, const LongTermFigures& f, bool night);
// The daily window as a JSON object: {"From": "22:00", "To": "06:00"}.
void WriteDailyWindow(JsonStreamWriter& w, const DailyWindow& window);

// A progress callback that writes "NN %" to standard error when it is a terminal.
WindowProgress TerminalProgress();

// report: --long-term-window, --compare FILE, --compare-after, --compare-align.
void AddReportLongTermOptions(QCommandLineParser& parser);
// Sets o's long-term window and comparison; a compared recording is loaded into `compared`,
// which must live as long as o. Throws UsageError for wrong options and KavError for a file that
// cannot be loaded.
void ApplyReportLongTermOptions(const QCommandLineParser& p, TReportOptions& o, TRecording& compared, Io& io);

const Command& HeatmapCommand();
const Command& CompareCommand();

}  // namespace kav::cli
