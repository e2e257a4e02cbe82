// kavsoft-cli summary: many recordings evaluated in one run, one row per file and channel.
#include "cli/arguments.h"
#include "core/base/filename.h"
#include "cli/recordingcli.h"

#include "cli/longtermcli.h"

#include "core/base/atomicfile.h"
#include "core/model/datetime.h"
#include "core/base/parallelblocks.h"
#include "core/ops/preparerecording.h"
#include "core/ops/summary.h"
#include "core/text/texts.h"

#include <cstdio>
#include <unistd.h>

namespace kav::cli {
namespace {

// The keys of each object in QJsonObject's (sorted) order.
void WriteFile(JsonStreamWriter& w, const FileSummary& f) {
    // Takes its argument by value, so the replacement works on a copy and the summary keeps its
    // text for the table and the error list.
    const auto lines = [](QString msg) { return msg.replace(QStringLiteral("\r\n"), QStringLiteral("\n")); };
    w.BeginObject();
    // A file with an error gets an object of two keys and no Channels array, so a reader has to
    // look for Error before going through the channels.
    if (!f.Error.isEmpty()) {
        w.StringField("Error", lines(f.Error));
        w.StringField("FileName", DisplayFileName(f.FileName));
        w.EndObject();
        return;
    }
    w.Key("Channels");
    w.BeginArray();
    for (const ChannelSummary& c : f.Channels) {
        w.BeginObject();
        // This key is written in any case, as null for a channel without bands, whereas the
        // statistics below are left out altogether when they are not valid.
        w.Key("BandShare");
        if (c.HasBands) {
            w.BeginArray();
            for (double s : c.BandShare) w.Double(s);
            w.EndArray();
        } else {
            w.Null();
        }
        // StatsValid is tested again and again instead of once because the sorted key order puts
        // Name, StatsValid and the units between the figures. Here EdgesPerHour and Error share
        // one place in that order; a channel that is not valid and has no message gets neither.
        if (c.StatsValid) {
            w.DoubleField("EdgesPerHour", c.EdgesPerHour);
        } else if (!c.StatsError.isEmpty()) {
            w.StringField("Error", lines(c.StatsError));
        }
        if (c.StatsValid) {
            w.DoubleField("Maximum", c.Maximum);
            w.DoubleField("Mean", c.Mean);
            w.DoubleField("Minimum", c.Minimum);
        }
        w.StringField("Name", c.Name);
        if (c.StatsValid) {
            w.DoubleField("Percentile95", c.Percentile95);
        }
        w.BoolField("StatsValid", c.StatsValid);
        if (c.StatsValid) {
            w.DoubleField("StdDev", c.StdDev);
        }
        // The unit code is a single Latin-1 character and becomes a string of one character;
        // fromLatin1 maps the byte to the code point of the same number, so 0xB5 turns into
        // U+00B5.
        w.StringField("UnitCode", QString(QChar::fromLatin1(c.UnitCode)));
        w.StringField("UnitText", c.UnitText);
        if (c.HasWindow) {
            w.Key("Window");
            WriteWindowFigures(w, c.Window, false);
        }
        w.EndObject();
    }
    w.EndArray();
    w.StringField("FileName", DisplayFileName(f.FileName));
    w.Key("FirstTime");
    JsonTime(w, f.FirstTime);
    w.Key("LastTime");
    JsonTime(w, f.LastTime);
    w.IntegerField("SampleCount", f.SampleCount);
    w.EndObject();
}

// Six significant digits, so 0.1234567 becomes 0.123457 and 1234567 becomes 1.23457e+06. A figure
// that is not valid gives "-" and not an empty field, which keeps the columns countable.
QString Num(double v, bool valid) { return valid ? QString::number(v, 'g', 6) : QStringLiteral("-"); }

// A name in the table: one row per line and one column per tab, whatever the name holds, so a
// line break, a tab or another control character is written as an escape (a backslash as two).
QString Cell(const QString& text) {
    // Doubling the backslash keeps the escapes unambiguous: a name with a real line break shows
    // \n, one with a backslash followed by an n shows \\n.
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        switch (c.unicode()) {
        case u'\\': out += QStringLiteral("\\\\"); break;
        case u'\n': out += QStringLiteral("\\n"); break;
        case u'\r': out += QStringLiteral("\\r"); break;
        case u'\t': out += QStringLiteral("\\t"); break;
        default:
            // The remaining control characters get two hexadecimal digits, padded with a zero: 7
            // becomes \x07 and 127 becomes \x7f.
            if (c.unicode() < 32 || c.unicode() == 127) out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QChar(u'0'));
            else out += c;
        }
    }
    return out;
}

// Prints one tab-separated row per channel under a header of 13 columns, or 19 with a window. The
// fields of a row are written in the order of the header text, so a new column has to go into both
// at the same place.
void PrintTable(Io& io, const std::vector<FileSummary>& files, bool window) {
    io.out << "File\tChannel\tUnit\tFirst\tLast\tSamples\tMinimum\tMaximum\tMean\tStdDev\tP95\tEdges/h\tBands %";
    if (window) io.out << "\tWindow h\tW. median\tW. geo. mean\tW. P95\tW. time-wt. mean\tW. bands %";
    io.out << "\n";
    for (const FileSummary& f : files) {
        if (!f.Error.isEmpty()) {
            QString msg = f.Error;
            // Done before Cell, which would otherwise show each line end of the message as the
            // escapes \r\n. The row of a failed file has two fields, the name and the message.
            msg.replace(QStringLiteral("\r\n"), QStringLiteral(" / "));
            io.out << Cell(DisplayFileName(f.FileName)) << "\tERROR: " << Cell(msg) << "\n";
            continue;
        }
        for (const ChannelSummary& c : f.Channels) {
            QString bands = QStringLiteral("-");
            if (c.HasBands) {
                QStringList parts;
                // Shares are fractions of 1 and are shown as percentages: 0.5, 0.3 and 0.2 give
                // 50.0/30.0/20.0. Each is rounded by itself, so three equal thirds show as 33.3
                // and add up to 99.9.
                for (double s : c.BandShare) parts << QString::number(100.0 * s, 'f', 1);
                bands = parts.join(u'/');
            }
            io.out << Cell(DisplayFileName(f.FileName)) << '\t' << Cell(c.Name) << '\t' << Cell(c.UnitText) << '\t'
                   << IsoDateTimeText(f.FirstTime) << '\t' << IsoDateTimeText(f.LastTime) << '\t' << f.SampleCount << '\t'
                   << Num(c.Minimum, c.StatsValid) << '\t' << Num(c.Maximum, c.StatsValid) << '\t'
                   << Num(c.Mean, c.StatsValid) << '\t' << Num(c.StdDev, c.StatsValid) << '\t'
                   << Num(c.Percentile95, c.StatsValid) << '\t' << Num(c.EdgesPerHour, c.StatsValid) << '\t' << bands;
            if (window && c.HasWindow) {
                const LongTermFigures& w = c.Window;
                // With no sample in the window the median, percentile and bands show "-", so that
                // a zero is not taken for a measured value. The hours are printed even then. The
                // geometric mean goes by its own count, and the time-weighted mean also needs a
                // time above 0 to be weighted by.
                const bool any = w.Samples > 0;
                QString wb = QStringLiteral("-");
                if (w.HasLevels && any) {
                    QStringList parts;
                    for (double s : w.ShareByLevel) parts << QString::number(100.0 * s, 'f', 1);
                    wb = parts.join(u'/');
                }
                io.out << '\t' << QString::number(w.Hours(), 'f', 2) << '\t' << Num(w.Median, any) << '\t'
                       << Num(w.GeometricMean, w.GeometricMeanCount > 0) << '\t' << Num(w.Percentile95, any) << '\t'
                       << Num(w.TimeWeightedMean, any && w.Seconds > 0) << '\t' << wb;
            }
            io.out << "\n";
        }
    }
}

// Runs in four steps: settle the options, evaluate all files into one vector, write the CSV, JSON
// or table from it, then report the failed files. Because the vector is complete before the output
// starts, the rows follow that vector and not the progress of the evaluation.
int RunSummary(const QStringList& args, Io& io) {
    QCommandLineParser p;
    p.addOption(QCommandLineOption(QStringLiteral("csv"), QStringLiteral("CSV output"), QStringLiteral("OUT")));
    p.addOption(QCommandLineOption(QStringLiteral("json")));
    AddWindowOptions(p, false);
    if (!ParseOrHelp(p, args, SummaryCommand(), io)) return ExitOk;
    const std::optional<DailyWindowOptions> window = WindowOptions(p);
    const QStringList paths = p.positionalArguments();
    if (paths.isEmpty()) throw UsageError{Tr(TextId::CliExpectedLog)};
    // The output is checked against all the inputs, and before the evaluation, which may take
    // long.
    if (p.isSet(QStringLiteral("csv"))) CheckOutput(p.value(QStringLiteral("csv")), paths);
    // Only standard output is in conflict here, as CSV and JSON would run into each other. With a
    // file name for --csv both options work together, and the CSV is written first.
    if (p.isSet(QStringLiteral("json")) && p.value(QStringLiteral("csv")) == u"-")
        throw UsageError{Tr(TextId::CliCsvAndJsonToStdout)};

    // The progress line rewrites itself with a carriage return, which makes sense on a terminal
    // alone; with standard error sent to a file or a pipe it is left out.
    const bool progress = isatty(STDERR_FILENO) != 0;
    // The optional is passed on as a pointer, null when no window was asked for. It points into
    // the local variable window, which outlives the call.
    const std::vector<FileSummary> files = SummariseFiles(
        paths, kStatisticsWidth, ThreadBudget(),
        [&](int done, int total) {
            if (!progress) return;
            std::fprintf(stderr, "\r%d / %d", done, total);
            if (done == total) std::fputc('\n', stderr);
            std::fflush(stderr);
        },
        window ? &*window : nullptr);

    bool ok = true;
    if (p.isSet(QStringLiteral("csv"))) {
        const QString out = OutputPath(p.value(QStringLiteral("csv")));
        WriteFileAtomically(out, SummaryCsv(files, window.has_value()).toUtf8());
    }
    if (p.isSet(QStringLiteral("json"))) {
        JsonStreamWriter w = JsonOutput(io);
        w.BeginObject();
        w.Key("Files");
        w.BeginArray();
        for (const FileSummary& f : files) WriteFile(w, f);
        w.EndArray();
        w.EndObject();
    } else if (!p.isSet(QStringLiteral("csv"))) {
        // The table is the form used when neither --csv nor --json was given; either of them
        // replaces it.
        PrintTable(io, files, window.has_value());
    }
    // Failed files are reported once more after the output, and one of them is enough for the
    // failed status, although the rows of the others are already written. Only an error of the
    // file as a whole counts here, not the StatsError of a channel.
    for (const FileSummary& f : files) {
        if (f.Error.isEmpty()) continue;
        ok = false;
        PrintError(io, f.FileName + QStringLiteral(": ") + f.Error);
    }
    return ok ? ExitOk : ExitFailed;
}

}  // namespace

const Command& SummaryCommand() {
    // The usage text describes the class bounds, the CSV format and the exit codes in words;
    // nothing ties it to the code, so it has to be changed along with them.
    static const Command c{
        "summary",
        "LOG... [--csv OUT] [--json] [--window HH:MM-HH:MM]   evaluate many recordings, one row per file and channel",
        "Usage: kavsoft-cli summary LOG... [--csv OUT] [--json] [--window HH:MM-HH:MM [--levels V,V,...]]\n"
        "Evaluates every LOG as a whole, on all cores, one recording per core at a time, and prints one\n"
        "row per file and channel: first and last time, samples, minimum, maximum, mean, standard\n"
        "deviation, 95th percentile, edges per hour and the share of the samples in each class of the\n"
        "quantity's evaluation levels: below level 0, below level 1, below level 2, at or above level 2\n"
        "(a value on a level belongs to the class above it). A file that cannot be loaded gets its\n"
        "message in its row; the others are still evaluated.\n"
        "  --csv OUT   write the rows to OUT (';' between fields, decimal comma) instead of the table;\n"
        "              '-' is standard output\n"
        "  --json      print the rows as JSON\n"
        "  --window HH:MM-HH:MM  add the long-term figures over all nights of that daily window to\n"
        "              every row (as stats --window computes them)\n"
        "  --levels V,V,...      more levels for the window's time above (JSON)\n"
        "Exit status: 0 success, 1 a file could not be evaluated or OUT not written, 2 wrong usage.\n",
        RunSummary};
    return c;
}

}  // namespace kav::cli
