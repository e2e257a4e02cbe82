#pragma once
// Helpers of the commands that work on a recording: loading it as the viewer does, the view
// options (--show, --from, --to) and the JSON forms of numbers and date-times.

#include "cli.h"
#include "model/recording.h"

#include <QJsonObject>
#include <QJsonValue>

namespace kav::cli {

// Loads path with the viewer's loader for a graph `width` pixels wide. On failure prints the
// message the window would show on standard error and returns false.
bool LoadForCommand(TRecording& rec, const QString& path, int width, Io& io);

// --show LIST, --from I, --to J.
void AddViewOptions(QCommandLineParser& parser);
// Applies --from/--to and --show to rec (without --show: all channels when showAll, else only
// channel 0, as after loading). Throws UsageError for unreadable values; prints and returns
// false for a range or channel the recording does not have.
bool ApplyViewOptions(const QCommandLineParser& p, TRecording& rec, Io& io, bool showAll);

// A double as JSON: null for NaN and infinities.
QJsonValue JsonNumber(double v);
// A float as JSON with the fewest digits that read back the same float.
QJsonValue JsonFloat(float v);
// "YYYY-MM-DDTHH:MM:SS.zzz"
QJsonValue JsonTime(TDateTime t);
void PrintJson(Io& io, const QJsonObject& doc);

const Command& InfoCommand();
const Command& StatsCommand();
const Command& SaveCommand();

}  // namespace kav::cli
