// kavsoft-cli value-table: the text of the viewer's value-table window.
#include "cli/arguments.h"
#include "cli/recordingcli.h"

#include "render/mpchart.h"
#include "core/ops/valuetable.h"
#include "core/text/numtext.h"
#include "core/text/texts.h"

#include <QIODevice>

namespace kav::cli {
namespace {

// Prints the value table of a log's view and, on request, writes a multi-point picture made from
// the same table. RunValueTable turns the option words into settings with Choice and Seconds,
// loads the log, settles the event source and lets WriteTable send the text out in pieces; the
// table it returns then decides whether a picture is possible. Choice returns a word's position in
// its list, so each list must keep the order of the enum or array its result is used with. Without
// the option it returns def unchecked, which lets -1 stand for "not given".
int Choice(const QCommandLineParser& p, const QString& name, const QStringList& words, int def) {
    if (!p.isSet(name)) return def;
    const qsizetype i = words.indexOf(p.value(name));
    if (i < 0) throw UsageError{Tr(TextId::CliNotOneOf).arg(name, p.value(name), words.join(u'|'))};
    return int(i);
}

double Seconds(const QCommandLineParser& p, const QString& name, double def, double min, double max) {
    const double v = ParseDoubleOption(p, name, def);
    // Written as a negated "inside" test so that NaN is refused too, since every comparison with
    // it is false. Both bounds are allowed. The default passes through the same test, so it must
    // lie in the range as well.
    if (!(v >= min && v <= max)) throw UsageError{Tr(TextId::CliMustLieIn).arg(name).arg(min).arg(max)};
    return v;
}

// The multi-point window's "Copy all" picture of the table's data sets, written to `path`.
bool WriteMultiPointPicture(const std::vector<TTablePointSet>& sets, const QString& path, Io& io) {
    const QImage picture = RenderMPCopyAll(MultiPointDataSets(sets));
    // A null image means that no picture came about; it is reported here and the false return
    // makes the command fail, with no file written by this function.
    if (picture.isNull()) {
        io.err << Tr(TextId::CliMultiPointPictureFailed).arg(path) << "\n";
        return false;
    }
    WritePng(picture, path);
    return true;
}

int RunValueTable(const QStringList& args, Io& io) {
    QCommandLineParser p;
    AddViewOptions(p);
    // The value name "X" is what makes the parser expect a value after each of these options; with
    // an empty one they would be plain switches.
    for (const char* name : {"source", "value", "delay", "duration", "separator", "decimal", "multipoint"})
        p.addOption(QCommandLineOption(QString::fromLatin1(name), QString(), QStringLiteral("X")));
    if (!ParseOrHelp(p, args, ValueTableCommand(), io)) return ExitOk;
    const QString path = Positionals(p, 1, ValueTableCommand()).at(0);
    // Checked before the load and before the first line of the table goes out, as the picture
    // itself is written last.
    if (p.isSet(QStringLiteral("multipoint"))) CheckOutput(p.value(QStringLiteral("multipoint")), {path});

    TValueTableSettings s;
    // -1 means that no source was asked for. The choice cannot be made yet, since it depends on
    // the events in the view, which exists only after the load.
    const int source = Choice(p, QStringLiteral("source"),
                              {QStringLiteral("comment"), QStringLiteral("audio-begin"), QStringLiteral("audio-middle"),
                               QStringLiteral("audio-end")},
                              -1);
    s.Kind = TValueKind(
        Choice(p, QStringLiteral("value"),
               {QStringLiteral("current"), QStringLiteral("max"), QStringLiteral("avg"), QStringLiteral("min")},
               int(TValueKind::Maximum)));
    s.Delay = Seconds(p, QStringLiteral("delay"), -3, -100, 100);
    s.Duration = Seconds(p, QStringLiteral("duration"), 2.9, 0, 100);
    static const QChar separators[3] = {u'\t', u',', u';'};
    // The position in the word list is the index into separators, so both need the same order and
    // length: "semicolon" is 2 and gives ';'.
    s.FieldSeparator = separators[Choice(p, QStringLiteral("separator"),
                                         {QStringLiteral("tab"), QStringLiteral("comma"), QStringLiteral("semicolon")}, 0)];
    // The default is a position in the word list of the next statement, 0 for comma and 1 for
    // point. A locale whose separator is not a comma therefore gets the point.
    const int decimalDefault = DecimalSeparator() == QStringLiteral(",") ? 0 : 1;
    s.DecimalSeparator = Choice(p, QStringLiteral("decimal"), {QStringLiteral("comma"), QStringLiteral("point")},
                                decimalDefault) == 0
                             ? u','
                             : u'.';
    TRecording rec;
    TViewState view;
    TStatsCache cache;
    LoadForCommand(rec, view, cache, path, kViewerGraphWidth, io);
    if (!ApplyViewOptions(p, rec, view, io, false)) return ExitFailed;
    // Has to follow ApplyViewOptions, because the choice is made for the view and --from and --to
    // may have changed it.
    s.Source = source >= 0 ? TEventSource(source) : ChooseEventSource(rec, view);

    // Written while it is made: a table of millions of rows holds no line.
    const TValueTable table = WriteTable(rec, view, s, [&io](const char* data, std::size_t size) {
        // The bytes go past the text stream straight to its device, so the stream is flushed
        // first; otherwise text still in its buffer would come out after the table. A stream
        // without a device, such as one on a string, gets the piece decoded from UTF-8. Each piece
        // is decoded by itself there, so it must not end in the middle of a character.
        if (QIODevice* device = io.out.device()) {
            io.out.flush();
            device->write(data, qint64(size));
        } else {
            io.out << QString::fromUtf8(data, qsizetype(size));
        }
    });
    if (p.isSet(QStringLiteral("multipoint"))) {
        // The text of the table is already out at this point, so the failed status concerns the
        // picture alone: a table of 5 rows is printed in full and then ends with this message and
        // status 1.
        if (!table.MultiPointOffered) {
            io.err << Tr(TextId::CliTableRowsNotMultiPoint).arg(table.Rows) << "\n";
            return ExitFailed;
        }
        if (!WriteMultiPointPicture(TablePointSets(rec, table), p.value(QStringLiteral("multipoint")), io))
            return ExitFailed;
    }
    return ExitOk;
}

}  // namespace

const Command& ValueTableCommand() {
    // The defaults and ranges in the usage text, such as -3 and 2.9 seconds or -100 to 100, are
    // typed again in RunValueTable, so the two have to be changed together.
    static const Command c{
        "value-table", "LOG [view options] [table options]   the value table's text",
        "Usage: kavsoft-cli value-table LOG [--show LIST] [--from I --to J]\n"
        "         [--source comment|audio-begin|audio-middle|audio-end] [--value current|max|avg|min]\n"
        "         [--delay S] [--duration S] [--separator tab|comma|semicolon] [--decimal comma|point]\n"
        "         [--multipoint OUT.png]\n"
        "Prints the text of the viewer's value table: a header with \"Datum Uhrzeit\" and the shown\n"
        "channels, then one line per comment (or audio comment) in the view with the channels' values\n"
        "in the window from DELAY to DELAY + DURATION seconds around it.\n"
        "  --show LIST        shown channels: 'all', 'none' or indices such as 0,2,3 (default 0)\n"
        "  --from I, --to J   the view (sample indices, inclusive); default: the range the loader leaves\n"
        "  --source           the events (default: audio comments when more of them than comments\n"
        "                     lie in the view, else comments)\n"
        "  --value            the value in the window (default max: the largest magnitude)\n"
        "  --delay S          -100 ... 100 seconds (default -3); --duration S  0 ... 100 (default 2.9)\n"
        "  --separator        field separator (default tab); --decimal  default: the locale's\n"
        "  --multipoint OUT   also writes the picture of the multi-point window the table's button\n"
        "                     opens; exit 1 when the table does not have 4, 6 or 9 rows\n"
        "Exit status: 0 success, 1 the file was refused or the table has no multi-point form,\n"
        "2 wrong usage.\n",
        RunValueTable};
    return c;
}

}  // namespace kav::cli
