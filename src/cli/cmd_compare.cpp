// kavsoft-cli compare: the remediation check of two recordings (or two multi-point files) of the
// same place, with the reduction per figure and the class before and after.
#include "cli/arguments.h"
#include "cli/longtermcli.h"

#include "cli/picturecli.h"
#include "cli/recordingcli.h"
#include "core/base/filekinds.h"
#include "core/model/units.h"
#include "core/multipoint/mpfile.h"
#include "core/ops/comparison.h"
#include "core/ops/preparerecording.h"
#include "core/text/texts.h"
#include "render/exports.h"
#include "render/overlay.h"

#include <QFileInfo>

namespace kav::cli {
namespace {

// A negative class means that there is none and is written as null, so the key stands in the
// object in either case: c = -1 gives null, c = 0 gives the number 0.
void WriteClass(JsonStreamWriter& w, std::string_view key, int c) {
    w.Key(key);
    if (c < 0) w.Null();
    else w.Integer(c);
}

// The keys go out in alphabetical order, as in the other objects this command prints. A new figure
// belongs at its place in that order, and the minimum is given here although it has no reduction
// further down.
void WriteFigures(JsonStreamWriter& w, const CompareFigures& f) {
    w.BeginObject();
    w.DoubleField("Maximum", f.Maximum);
    w.DoubleField("Mean", f.Mean);
    w.DoubleField("Median", f.Median);
    w.DoubleField("Minimum", f.Minimum);
    w.DoubleField("Percentile95", f.Percentile95);
    w.EndObject();
}

// Takes the names that found no partner in the other file. With no names the key is still written,
// with an empty array, so a reader of the JSON need not test for it.
void WriteUnpaired(JsonStreamWriter& w, const QStringList& names) {
    w.Key("Unpaired");
    w.BeginArray();
    for (const QString& n : names) w.String(n);
    w.EndArray();
}

// The path for two multi-point files, which needs no view, channel list or picture. Both files are
// read and compared before the JSON output is opened, so a file with a read error ends in KavError
// with nothing printed.
int CompareMultiPointFiles(const QString& before, const QString& after, Io& io) {
    MPReadResult files[2] = {ReadMPFile(before), ReadMPFile(after)};
    for (const MPReadResult& r : files)
        if (!r.error.isEmpty()) throw KavError(r.error);
    // The order of the arguments carries the meaning: index 0 is the before file and index 1 the
    // after file. Swapped, the reductions would change their sign and their base.
    const MultiPointComparison c = CompareMultiPoint(files[0].dataSets, files[1].dataSets);
    JsonStreamWriter w = JsonOutput(io);
    w.BeginObject();
    w.Key("Quantities");
    w.BeginArray();
    for (const QuantityComparison& q : c.Quantities) {
        w.BeginObject();
        w.StringField("Name", q.Name);
        w.Key("Points");
        w.BeginArray();
        for (const PointComparison& pc : q.Points) {
            w.BeginObject();
            w.DoubleField("After", pc.After);
            w.DoubleField("Before", pc.Before);
            WriteClass(w, "ClassAfter", pc.ClassAfter);
            WriteClass(w, "ClassBefore", pc.ClassBefore);
            w.IntegerField("Point", pc.Point);
            w.DoubleField("Reduction", pc.Reduction);
            w.EndObject();
        }
        w.EndArray();
        w.StringField("UnitText", UnitTextOf(q.UnitCode));
        w.EndObject();
    }
    w.EndArray();
    WriteUnpaired(w, c.Unpaired);
    w.EndObject();
    return ExitOk;
}

// --align start|time-of-day|window [HH:MM-HH:MM]: the window may follow as its own word (then the
// third positional argument, taken from pos) or after '='. alignName gets the alignment's word.
CompareOptions AlignOptions(const QString& align, QStringList& pos, QString& alignName) {
    // An empty align means that the option was not given. It is treated like "start": opt keeps
    // the alignment it was constructed with, and only alignName is filled, for the JSON.
    CompareOptions opt;
    alignName = QStringLiteral("start");
    if (align == u"time-of-day") {
        opt.Align = CompareAlign::TimeOfDay;
        alignName = align;
    } else if (align == u"window" || align.startsWith(u"window=")) {
        opt.Align = CompareAlign::Window;
        alignName = QStringLiteral("window");
        // "window=" has 7 characters, so "window=22:00-06:00" leaves "22:00-06:00". The bare word
        // "window" has 6, and mid beyond the end gives an empty string, which leads to the next
        // line.
        QString text = align.mid(7);
        // The third word is taken out of pos, since the caller then insists on exactly two files.
        // It is taken only when the text after '=' is empty, so "window=22:00-06:00" with a third
        // word still fails that check.
        if (text.isEmpty() && pos.size() == 3) text = pos.takeLast();
        if (!text.isEmpty()) {
            // Without any text the window of the default options stays. A text that cannot be
            // parsed is wrong usage and does not fall back to that default.
            const std::optional<DailyWindow> w = ParseDailyWindow(text);
            if (!w) throw UsageError{Tr(TextId::CliAlignWindowInvalid).arg(text)};
            opt.Window = *w;
        }
    } else if (!align.isEmpty() && align != u"start") {
        throw UsageError{Tr(TextId::CliAlignChoices)};
    }
    return opt;
}

// Both recordings over the after one's time axis as aligned, the before one lighter and dashed.
bool WriteComparisonPicture(const QString& picture, const QSize& size, const TRecording& before, const QString& beforeFile,
                            TRecording& after, TViewState& afterView, const TStatsCache& afterCache,
                            const RecordingComparison& r, Io& io) {
    // Everything is hidden first, because loading may have left channels shown that have no
    // partner. The loop below then turns on just the paired channels of the after recording.
    afterView.HideAll();
    GraphOverlay overlay;
    // The overlay holds a pointer and no copy, so the before recording must live until the picture
    // is painted. It belongs to RunCompare, which outlasts this call.
    overlay.Other = &before;
    overlay.OffsetDays = r.OffsetDays;
    overlay.Label = Tr(TextId::CompareBeforeLabel).arg(QFileInfo(beforeFile).fileName());
    for (const ChannelComparison& c : r.Channels) {
        afterView.ChannelShown[std::size_t(c.After)] = true;
        // Each pair is (index in after, index in before). The two can differ, as channels are
        // paired by name and unit: channel 0 of the after file may belong to channel 2 of the
        // before file.
        overlay.Pairs.emplace_back(c.After, c.Before);
    }
    // With no pairs there is no front element to read, so -1 selects no channel.
    afterView.SelectedChannel = r.Channels.empty() ? -1 : r.Channels.front().After;
    afterView.ViewFrom = 0;
    afterView.ViewTo = after.LastIndex();
    // The statistics depend on the view, so they are computed after the shown channels, the
    // selection and the range are set. They get the picture's width, the same one the painting
    // below uses.
    const TViewStats stats = UpdateViewStats(after, afterView, afterCache, false, size.width());
    GraphOptions g;
    g.overlay = &overlay;
    // Captures by reference, the local overlay, options and statistics included, so it may be
    // called only while this function is running.
    const auto paint = [&](QPainter& painter) {
        return PaintGraphView(painter, size.width(), size.height(), after, afterView, stats, g);
    };
    return WritePictureFile(picture, size, paint, io);
}

// Checks the words of the command line first, then loads both recordings, compares them, writes
// the picture and prints the JSON last. Multi-point files leave this path early. Keep cheap checks
// ahead of the loading, which can take long for large recordings.
int RunCompare(const QStringList& args, Io& io) {
    QCommandLineParser p;
    p.addOption(QCommandLineOption(QStringLiteral("align"), QStringLiteral("alignment"),
                                   QStringLiteral("start|time-of-day|window")));
    AddViewOptions(p);
    p.addOption(QCommandLineOption(QStringLiteral("picture"), QStringLiteral("picture file"), QStringLiteral("OUT")));
    p.addOption(QCommandLineOption(QStringLiteral("width"), QStringLiteral("picture width"), QStringLiteral("W")));
    p.addOption(QCommandLineOption(QStringLiteral("height"), QStringLiteral("picture height"), QStringLiteral("H")));
    if (!ParseOrHelp(p, args, CompareCommand(), io)) return ExitOk;
    QStringList pos = p.positionalArguments();
    QString alignName;
    // Must come before the count of the positional arguments, since it may remove the daily window
    // from pos.
    const CompareOptions opt = AlignOptions(p.value(QStringLiteral("align")), pos, alignName);
    if (pos.size() != 2) throw UsageError{Tr(TextId::CliExpectedBeforeAfter)};
    // The span that is compared follows from --align, so a range given by --from or --to is
    // refused rather than silently ignored.
    if (p.isSet(QStringLiteral("from")) || p.isSet(QStringLiteral("to"))) throw UsageError{Tr(TextId::CliCompareNoFromTo)};
    // The kind is told by the file name. Either both files are multi-point files or neither is; a
    // mixed pair has nothing in common to compare and is wrong usage.
    const bool mp0 = IsMultiPointName(pos[0]), mp1 = IsMultiPointName(pos[1]);
    if (mp0 || mp1) {
        if (!(mp0 && mp1)) throw UsageError{Tr(TextId::CliCompareSameKind)};
        return CompareMultiPointFiles(pos[0], pos[1], io);
    }
    const QString picture = p.value(QStringLiteral("picture"));
    if (!picture.isEmpty()) {
        // Both checks stand before the loading, so a picture name they refuse costs no reading.
        // The input files are passed along so that the picture is checked against them.
        PictureOutputFormat(picture);
        CheckOutput(picture, pos);
    }
    const int width = ParseIntOption(p, QStringLiteral("width"), kViewerWidth);
    const int height = ParseIntOption(p, QStringLiteral("height"), 740);
    // Both ends are allowed: 1 and 16384 pass, 0 and 16385 do not. The check also applies when no
    // picture is asked for.
    if (width < 1 || width > 16384 || height < 1 || height > 16384) throw UsageError{Tr(TextId::CliWidthHeight16384)};

    TRecording before, after;
    TViewState beforeView, afterView;
    const TStatsCache beforeCache, afterCache;
    LoadForCommand(before, beforeView, beforeCache, pos[0], kStatisticsWidth, io);
    LoadForCommand(after, afterView, afterCache, pos[1], kStatisticsWidth, io);
    // Left empty when --show is not given, which stands for all channels of the before recording.
    std::vector<int> chosen;
    if (p.isSet(QStringLiteral("show"))) {
        if (!ApplyViewOptions(p, before, beforeView, io, true)) return ExitFailed;
        chosen = beforeView.ShownChannels(before.ChannelCount());
        // An empty list would be taken as "all" by the comparison, the opposite of a selection
        // that leaves no channel, so it must not get through.
        if (chosen.empty()) throw UsageError{Tr(TextId::CliShowNamesNoChannel)};
    }
    const std::optional<RecordingComparison> r = CompareRecordings(before, after, chosen, opt, TerminalProgress());

    // The picture comes before the JSON, so when it cannot be written the command ends with status
    // 1 and standard output holds no result that looks complete.
    if (!picture.isEmpty() &&
        !WriteComparisonPicture(picture, QSize(width, height), before, pos[0], after, afterView, afterCache, *r, io))
        return ExitFailed;

    JsonStreamWriter w = JsonOutput(io);
    w.BeginObject();
    w.StringField("Align", alignName);
    w.Key("Channels");
    w.BeginArray();
    for (const ChannelComparison& c : r->Channels) {
        w.BeginObject();
        w.Key("After");
        WriteFigures(w, c.AfterFigures);
        w.Key("Before");
        WriteFigures(w, c.BeforeFigures);
        WriteClass(w, "ClassAfter", c.ClassAfter);
        WriteClass(w, "ClassBefore", c.ClassBefore);
        w.StringField("Name", c.Name);
        w.Key("Reduction");
        w.BeginObject();
        // By the formula in the help, 200 before and 50 after give 100 x (200 - 50) / 200 = 75,
        // while 250 after gives -25: a negative value is an increase.
        w.DoubleField("Maximum", c.Reduction[CmpMaximum]);
        w.DoubleField("Mean", c.Reduction[CmpMean]);
        w.DoubleField("Median", c.Reduction[CmpMedian]);
        w.DoubleField("Percentile95", c.Reduction[CmpPercentile95]);
        w.EndObject();
        w.StringField("UnitText", c.UnitText);
        w.EndObject();
    }
    w.EndArray();
    WriteUnpaired(w, r->Unpaired);
    // The key is present for this alignment only, and it shows the window really used, also when
    // it was the default one.
    if (opt.Align == CompareAlign::Window) {
        w.Key("Window");
        WriteDailyWindow(w, opt.Window);
    }
    w.EndObject();
    return ExitOk;
}

}  // namespace

// The static is built on the first call and lives to the end of the program, so the reference
// stays valid. RunCompare calls back here to hand its own help to ParseOrHelp.
const Command& CompareCommand() {
    static const Command c{
        "compare", "BEFORE AFTER [--align start|time-of-day|window HH:MM-HH:MM] [--picture OUT]   before / after",
        "Usage: kavsoft-cli compare BEFORE AFTER [--align start|time-of-day|window HH:MM-HH:MM] [--show LIST]\n"
        "                           [--picture OUT.png|OUT.svg|OUT.pdf [--width W --height H]]\n"
        "The remediation check of two recordings of the same place: channels are paired by name and\n"
        "unit and compared by minimum, maximum, mean, median and 95th percentile; the reduction is\n"
        "100 x (before - after) / before (null where before is 0); the class (0-3 of the evaluation\n"
        "levels, a value on a level in the class above it) is that of the 95th percentile. Prints JSON.\n"
        "  --align start         whole recordings, drawn from their starts on (default)\n"
        "  --align time-of-day   the hours of the day that both recordings hold\n"
        "  --align window HH:MM-HH:MM  the samples in the nights' daily window (default 22:00-06:00)\n"
        "  --show LIST           channels of BEFORE to compare: 'all' or indices (default all)\n"
        "  --picture OUT         both over one time axis as aligned: AFTER in the channel colours,\n"
        "                        BEFORE lighter and dashed (PNG, SVG or PDF by the extension;\n"
        "                        --width, --height default 1432 x 740)\n"
        "Two multi-point files (BEFORE.9PM AFTER.9PM) compare per quantity and point.\n"
        "Exit status: 0 success, 1 a file was refused or the picture not written, 2 wrong usage.\n",
        RunCompare};
    return c;
}

}  // namespace kav::cli
