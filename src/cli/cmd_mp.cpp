// kavsoft-cli mp-info and mp-chart: multi-point measurements read and drawn as the multi-point
// window reads and copies them.
#include "cli/arguments.h"
#include "cli/mpcli.h"
#include "cli/recordingcli.h"

#include "render/mpchart.h"
#include "core/base/filename.h"
#include "core/multipoint/mpfile.h"
#include "cli/picturecli.h"
#include "core/text/texts.h"

namespace kav::cli {
namespace {

// Reads path as the window does; on failure prints the window's message and returns false.
bool ReadForCommand(const QString& path, MPReadResult& r, Io& io) {
    // The result has two ways to fail, tested in this order: handled is false when the reader did
    // not take the file as a multi-point file at all, and error holds a message when it did but
    // could not finish.
    r = ReadMPFile(path);
    if (!r.handled) {
        io.err << Tr(TextId::CliNotAMultiPointFile).arg(path) << "\n";
        return false;
    }
    if (!r.error.isEmpty()) {
        PrintError(io, r.error);
        return false;
    }
    return true;
}

// The JSON writer is opened only after the file was read, so a refused file leaves no half-written
// object in the output.
int RunMPInfo(const QStringList& args, Io& io) {
    QCommandLineParser p;
    if (!ParseOrHelp(p, args, MPInfoCommand(), io)) return ExitOk;
    const QString path = Positionals(p, 1, MPInfoCommand()).at(0);
    MPReadResult r;
    if (!ReadForCommand(path, r, io)) return ExitFailed;

    // The keys of each object in QJsonObject's (sorted) order.
    JsonStreamWriter w = JsonOutput(io);
    w.BeginObject();
    w.StringField("Caption", DisplayFileName(r.caption));  // names the file, as messages do
    w.Key("DataSets");
    w.BeginArray();
    for (const auto& ds : r.dataSets) {
        // Fields are written in the order of these calls, so a new one belongs at its sorted place
        // among Limits, Name, PointCount, Points, RelativeMode and UnitCode.
        w.BeginObject();
        w.Key("Limits");
        w.BeginArray();
        // Limits are numbered from 1, unlike the points below, which are numbered from 0.
        for (int k = 1; k <= 3; ++k) w.Double(ds->Limit(k));
        w.EndArray();
        w.StringField("Name", ds->Name);
        w.IntegerField("PointCount", ds->PointCount);
        w.Key("Points");
        w.BeginArray();
        // All kMPMaxPoints slots are written whatever PointCount says, so the array has the same
        // length for every data set.
        for (int i = 0; i < kMPMaxPoints; ++i) w.Double(ds->Point(i));
        w.EndArray();
        w.IntegerField("RelativeMode", ds->GetRelativeMode());
        // The code is a single Latin-1 character and is written as a string of length one.
        w.StringField("UnitCode", QString(QChar::fromLatin1(ds->UnitCode)));
        w.EndObject();
    }
    w.EndArray();
    w.EndObject();
    return ExitOk;
}

// Works in three stages: the options are parsed, the relative modes are set on the data sets in
// memory, and then either one chart or all of them are painted. The measurement file itself is
// only read.
int RunMPChart(const QStringList& args, Io& io) {
    QCommandLineParser p;
    p.addOption(
        QCommandLineOption(QStringLiteral("mode"), QStringLiteral("relative mode of a data set"), QStringLiteral("I=M")));
    p.addOption(QCommandLineOption(QStringLiteral("single"), QStringLiteral("one data set's chart"), QStringLiteral("K")));
    if (!ParseOrHelp(p, args, MPChartCommand(), io)) return ExitOk;
    const QStringList pos = Positionals(p, 2, MPChartCommand());
    PictureOutputFormat(pos[1]);
    CheckOutput(pos[1], {pos[0]});

    // Every option is read before the file, so that wrong usage is told as such.
    std::vector<std::pair<int, int>> modes;
    for (const QString& m : p.values(QStringLiteral("mode"))) {
        // "1=2" gives the two parts for data set 1 and mode 2. "1" or "1=2=3" gives another number
        // of parts, leaves both flags false and is refused.
        const QStringList parts = m.split(u'=');
        bool okI = false, okM = false;
        const int i = parts.size() == 2 ? parts[0].trimmed().toInt(&okI) : 0;
        const int mode = parts.size() == 2 ? parts[1].trimmed().toInt(&okM) : 0;
        if (!okI || !okM || mode < 0 || mode > 3) throw UsageError{Tr(TextId::CliModeInvalid).arg(m)};
        modes.emplace_back(i, mode);
    }
    // Kept apart from k, because 0 is both the fallback of the option and the index of the first
    // data set.
    const bool single = p.isSet(QStringLiteral("single"));
    const int k = ParseIntOption(p, QStringLiteral("single"), 0);

    MPReadResult r;
    if (!ReadForCommand(pos[0], r, io)) return ExitFailed;
    const int count = int(r.dataSets.size());
    // Applied in the order given, so for a data set named twice the later mode is set last. An
    // index out of range stops the run before any picture is written.
    for (const auto& [i, mode] : modes) {
        if (i < 0 || i >= count) {
            io.err << "--mode: " << Tr(TextId::CliNoDataSet).arg(i).arg(count) << "\n";
            return ExitFailed;
        }
        // Done before the branch on single, so that --mode acts on the single chart as well as on
        // the full picture.
        r.dataSets[std::size_t(i)]->SetRelativeMode(mode);
    }
    if (single) {
        if (k < 0 || k >= count) {
            io.err << "--single: " << Tr(TextId::CliNoDataSet).arg(k).arg(count) << "\n";
            return ExitFailed;
        }
        TMPDataSet& ds = *r.dataSets[std::size_t(k)];
        // The data set is captured by reference and stays owned by r, which lives until the
        // function returns, past the end of WritePictureFile.
        const auto paint = [&ds](QPainter& painter) {
            PaintMPSingleChart(painter, ds);
            return QString();
        };
        return WritePictureFile(pos[1], MPSingleChartSize(), paint, io) ? ExitOk : ExitFailed;
    }
    const QSize size = MPCopyAllSize(count);
    // An empty size covers two cases, told apart by count: no data sets at all, or more charts
    // than one picture can take.
    if (size.isEmpty()) {
        io.err << (count ? Tr(TextId::CliTooManyChartsToWrite).arg(count) : Tr(TextId::CliNoDataSets)) << "\n";
        return ExitFailed;
    }
    // Plain pointers into r.dataSets, which keeps the ownership; r must neither be changed nor go
    // away until the picture is written.
    const std::vector<TMPDataSet*> sets = MPDataSetPointers(r.dataSets);
    const auto paint = [&sets](QPainter& painter) {
        PaintMPCopyAll(painter, sets);
        return QString();
    };
    return WritePictureFile(pos[1], size, paint, io) ? ExitOk : ExitFailed;
}

}  // namespace

// The static is built on first use and shared by all callers, among them RunMPInfo, which asks for
// its texts while parsing.
const Command& MPInfoCommand() {
    static const Command c{"mp-info", "FILE   the data sets of a multi-point measurement as JSON",
                           "Usage: kavsoft-cli mp-info FILE\n"
                           "Reads the multi-point measurement FILE (.4PM, .6PM, .9PM, ...) as the multi-point window does\n"
                           "and prints its caption and data sets: { \"Caption\", \"DataSets\": [ { \"Name\", \"UnitCode\",\n"
                           "\"PointCount\", \"Points\" (10 numbers), \"Limits\" (3 numbers), \"RelativeMode\" } ] }.\n"
                           "Exit status: 0 success, 1 the file was refused (its message is printed), 2 wrong usage.\n",
                           RunMPInfo};
    return c;
}

// Pairs the texts with RunMPChart in the same way. The ranges the usage text names, such as modes
// 0 to 3, are enforced in that function, so both have to change together.
const Command& MPChartCommand() {
    static const Command c{"mp-chart",
                           "FILE OUT.png|.svg|.pdf [--mode I=M ...] [--single K]   the charts of a multi-point measurement",
                           "Usage: kavsoft-cli mp-chart FILE OUT.png|OUT.svg|OUT.pdf [--mode I=M]... [--single K]\n"
                           "Reads the multi-point measurement FILE and writes the picture of the multi-point window's\n"
                           "Copy all (every chart, 500 x 500 each, in round(sqrt(count)) columns) to OUT as PNG, SVG or\n"
                           "PDF by its extension (in SVG and PDF the names are text, each chart's colour field a bitmap).\n"
                           "  --mode I=M   relative mode M of data set I first: 0 absolute, 1 relative to the average,\n"
                           "               2 to the maximum, 3 to the minimum; may be repeated\n"
                           "  --single K   the Copy single chart picture of data set K instead (500 x 500)\n"
                           "Exit status: 0 success, 1 the file was refused, there is no such data set or the picture\n"
                           "could not be written, 2 wrong usage.\n",
                           RunMPChart};
    return c;
}

}  // namespace kav::cli
