// kavsoft-cli export: the values of a recording as delimited text for spreadsheets.
#include "cli/arguments.h"
#include "cli/recordingcli.h"

#include "core/ops/csvexport.h"
#include "core/ops/xlsxexport.h"
#include "core/text/texts.h"

namespace kav::cli {
namespace {

// The value of a choice option among `choices` (the first is the default).
int Choice(const QCommandLineParser& p, const QString& name, const QStringList& choices) {
    // Index 0 doubles as the answer for a missing option, so whatever a caller lists first becomes
    // its default.
    if (!p.isSet(name)) return 0;
    // The match is exact and case-sensitive: 'tab' is found, while 'Tab' gives -1 and ends as a
    // usage error that lists the accepted words.
    const qsizetype i = choices.indexOf(p.value(name));
    if (i < 0) throw UsageError{Tr(TextId::CliNotOneOf).arg(name, p.value(name), choices.join(u'|'))};
    return int(i);
}

// Fills a CsvExportOptions in two stages and passes it to one of two exporters. The text form and
// the period come from the command line alone and are settled before the load; channels and sample
// range need the loaded recording and the applied view, so they follow it. The name of the output
// picks the exporter, and both receive the same options.
int RunExport(const QStringList& args, Io& io) {
    QCommandLineParser p;
    AddViewOptions(p);
    p.addOption(QCommandLineOption(QStringLiteral("all-samples")));
    p.addOption(QCommandLineOption(QStringLiteral("separator"), QStringLiteral("field separator"), QStringLiteral("S")));
    p.addOption(QCommandLineOption(QStringLiteral("decimal"), QStringLiteral("decimal separator"), QStringLiteral("D")));
    p.addOption(QCommandLineOption(QStringLiteral("bom")));
    p.addOption(QCommandLineOption(QStringLiteral("time"), QStringLiteral("time form"), QStringLiteral("T")));
    p.addOption(QCommandLineOption(QStringLiteral("aggregate"), QStringLiteral("period"), QStringLiteral("P")));
    if (!ParseOrHelp(p, args, ExportCommand(), io)) return ExitOk;
    const QStringList pos = Positionals(p, 2, ExportCommand());
    // Done ahead of the load and well ahead of the export, while nothing has been written yet.
    CheckOutput(pos[1], {pos[0]});
    static const QChar separators[] = {u';', u'\t', u','};
    static const QChar decimals[] = {u',', u'.'};
    CsvExportOptions opt;
    // Choice returns a position in the word list, which is used directly as an index into the
    // table above, so both must keep the same order and length. For example, 'tab' is word 1 and
    // separators[1] is the tab character. A word added to one list needs its character at the same
    // place in the other.
    opt.Separator = separators[Choice(p, QStringLiteral("separator"),
                                      {QStringLiteral("semicolon"), QStringLiteral("tab"), QStringLiteral("comma")})];
    opt.Decimal = decimals[Choice(p, QStringLiteral("decimal"), {QStringLiteral("comma"), QStringLiteral("point")})];
    // The index serves as a truth value here: 'iso' or no option gives 0 and so Iso, 'local' gives
    // 1 and so Local. A third word would also count as true and need a real selection.
    opt.Time = Choice(p, QStringLiteral("time"), {QStringLiteral("iso"), QStringLiteral("local")}) ? CsvTimeForm::Local
                                                                                                   : CsvTimeForm::Iso;
    opt.Bom = p.isSet(QStringLiteral("bom"));
    // Without the option opt.Aggregate keeps its initial value. A period that ExportPeriodOf does
    // not know is a usage error and is raised before the log is read.
    if (p.isSet(QStringLiteral("aggregate"))) {
        const std::optional<ExportPeriod> period = ExportPeriodOf(p.value(QStringLiteral("aggregate")));
        if (!period) throw UsageError{Tr(TextId::CliAggregateChoices).arg(p.value(QStringLiteral("aggregate")))};
        opt.Aggregate = *period;
    }

    TRecording rec;
    TViewState view;
    TStatsCache cache;
    // This command has no width option, so the load gets the constant for the viewer's graph.
    LoadForCommand(rec, view, cache, pos[0], kViewerGraphWidth, io);
    // The last argument is true here and false in the picture commands, matching the documented
    // default of --show: all channels for an export, channel 0 for a picture.
    if (!ApplyViewOptions(p, rec, view, io, true)) return ExitFailed;
    // Has to come after the view options, since --show decides which channels the view reports as
    // shown.
    opt.Channels = view.ShownChannels(rec.ChannelCount());
    const bool all = p.isSet(QStringLiteral("all-samples"));
    // Both ends are inclusive, so the whole recording runs from 0 to LastIndex(), not to the
    // sample count. With --all-samples the view's range is ignored for the rows, even if --from
    // and --to were given; the choice of channels still comes from the view.
    opt.From = all ? 0 : view.ViewFrom;
    opt.To = all ? rec.LastIndex() : view.ViewTo;
    const QString out = OutputPath(pos[1]);
    // The test uses the resolved path, the same string that is then written to, so the format
    // always fits the name of the real output.
    if (IsXlsxName(out)) {
        // The exporter gathers its remarks here, such as a switch to a coarser period. They are
        // printed after the workbook is done and do not change the exit status.
        QStringList notes;
        ExportXlsxFile(out, rec, opt, {}, &notes);
        for (const QString& note : notes) PrintError(io, note);
    } else {
        ExportCsvFile(out, rec, opt);
    }
    return ExitOk;
}

}  // namespace

const Command& ExportCommand() {
    static const Command c{
        "export", "LOG OUT.csv|.xlsx [view options] [--all-samples] [...]   the values for spreadsheets",
        "Usage: kavsoft-cli export LOG OUT.csv|OUT.xlsx [--show LIST] [--from I --to J] [--all-samples]\n"
        "                          [--separator tab|comma|semicolon] [--decimal comma|point] [--bom]\n"
        "                          [--time iso|local] [--aggregate 1s|10s|1min|10min|1h]\n"
        "Loads LOG and writes the values of the shown channels for the view as delimited text to\n"
        "OUT.csv: a header line with \"Time\", each channel's name and unit in brackets and \"Comment\",\n"
        "then one line per sample with its time, the values (empty where a channel has no value) and\n"
        "the comments at that sample. Items holding a blank, a control character, a double quote or\n"
        "the separator are quoted, inner quotes doubled. Values keep every digit of the recording.\n"
        "Names and comments that begin with =, +, -, @, a tab or a carriage return get a leading '\n"
        "so that a spreadsheet shows them as text. OUT '-' writes to standard output.\n"
        "OUT.xlsx: a workbook instead, with the same columns: times as date-times, values as numbers\n"
        "rounded to the digits a log holds (3, 2, 1 or 0 decimals by size), each value cell filled in\n"
        "the colour of its evaluation level, the header row frozen, and a sheet \"Chart\" with a line\n"
        "per channel in its colour; the texts follow --lang. A range of more samples than a sheet\n"
        "holds (1048575) is written by the shortest period below whose rows fit, said on standard\n"
        "error; a comment longer than a cell holds keeps its first 32767 characters, also said there.\n"
        "The text options do not apply to it.\n"
        "  --aggregate P      a row per period P (1s, 10s, 1min, 10min or 1h of the clock): its start,\n"
        "                     and per channel its minimum, mean and maximum (\"NAME [UNIT] min\",\n"
        "                     \"... mean\", \"... max\"), the period's comments joined by \" | \"\n"
        "  --show LIST        channels written: 'all', 'none' or indices such as 0,2,3 (default all)\n"
        "  --from I, --to J   the view (sample indices, inclusive); default: the range the loader leaves\n"
        "  --all-samples      every sample of the recording instead of the view\n"
        "  --separator S      tab, comma or semicolon (default semicolon)\n"
        "  --decimal D        comma or point (default comma)\n"
        "  --bom              start with a UTF-8 byte-order mark\n"
        "  --time T           iso (YYYY-MM-DDTHH:MM:SS.zzz, the default) or local (the locale's date\n"
        "                     and HH:MM:SS with the decimal separator and milliseconds)\n"
        "Exit status: 0 success, 1 the file was refused or OUT could not be written, 2 wrong usage.\n",
        RunExport};
    return c;
}

}  // namespace kav::cli
