// kavsoft-cli convert: one operation of the Channel menu, then the viewer's Save.
#include "cli/arguments.h"
#include "cli/recordingcli.h"

#include "core/io/logwriter.h"
#include "core/ops/channelops.h"
#include "core/ops/hffactor.h"
#include "core/text/texts.h"

#include <cmath>

namespace kav::cli {
namespace {

// "A,B,C,D" as four finite numbers (full stop as decimal point).
TFormula ParseFormula(const QString& text) {
    // Empty parts are kept by split, so "1,2,,4" has four parts and fails at the third, while
    // "1,2,3" fails by its count.
    const QStringList parts = text.split(u',');
    double v[4] = {};
    bool ok = parts.size() == 4;
    // The test of ok in the loop condition guards parts[i]: with a wrong count the loop is never
    // entered, and after a bad number it ends.
    for (qsizetype i = 0; ok && i < 4; ++i) {
        v[i] = parts[i].trimmed().toDouble(&ok);
        ok = ok && std::isfinite(v[i]);
    }
    if (!ok) throw UsageError{Tr(TextId::CliFormulaNotFour).arg(text)};
    // The order is a, b, c, d of the formula in the help: "2,0,1,0" turns x = 3 into 2 x 9 + 0 + 1
    // + 0 = 19.
    return TFormula{v[0], v[1], v[2], v[3]};
}

// "RANGE,VOLTS": the HF dialog's range index 0..6 and output-voltage index 0..1.
void ParseHF(const QString& text, int& range, int& volts) {
    const QStringList parts = text.split(u',');
    // Both stay false when there are not exactly two parts, so one test below covers a wrong
    // count, unreadable numbers and indices out of range.
    bool okR = false, okV = false;
    if (parts.size() == 2) {
        range = parts[0].trimmed().toInt(&okR);
        volts = parts[1].trimmed().toInt(&okV);
    }
    if (!okR || !okV || range < 0 || range >= kHFRangeCount || volts < 0 || volts >= kHFVoltageCount)
        throw UsageError{Tr(TextId::CliHfNotRangeVolts).arg(text).arg(kHFRangeCount - 1).arg(kHFVoltageCount - 1)};
}

// The channels of --sum: 'all' or indices; false (printed) for one the recording lacks.
bool ApplySumList(const QString& list, const TRecording& rec, TViewState& view, Io& io) {
    // Loading may have left channels shown. They are cleared because the shown channels are what
    // SumChannels gets to know of the list.
    view.ChannelShown.fill(false);
    if (list == u"all") {
        for (int i = 0; i < rec.ChannelCount(); ++i) view.ChannelShown[std::size_t(i)] = true;
        return true;
    }
    for (const QString& item : list.split(u',')) {
        bool ok = false;
        const int i = item.trimmed().toInt(&ok);
        // Text that is no number is wrong usage and throws; an index the recording lacks depends
        // on the file and returns false, which gives status 1.
        if (!ok) throw UsageError{Tr(TextId::CliSumNotList).arg(list)};
        if (i < 0 || i >= rec.ChannelCount()) {
            io.err << Tr(TextId::NoSuchChannel).arg(i).arg(rec.ChannelCount()) << "\n";
            return false;
        }
        // A flag and not a count, so a repeated index changes nothing: "0,1,1" sums the same
        // channels as "0,1".
        view.ChannelShown[std::size_t(i)] = true;
    }
    return true;
}

// Everything that can be judged without the recording is checked first. Then one conversion is
// applied in memory, and the save at the end is the only step that writes OUT, so a refused
// operation leaves it untouched.
int RunConvert(const QStringList& args, Io& io) {
    QCommandLineParser p;
    p.addOption(QCommandLineOption(QStringLiteral("channel"), QStringLiteral("the selected channel"), QStringLiteral("I")));
    p.addOption(QCommandLineOption(QStringLiteral("nt-mg"), QStringLiteral("nT <-> mG")));
    p.addOption(QCommandLineOption(QStringLiteral("formula"), QStringLiteral("formula"), QStringLiteral("A,B,C,D")));
    p.addOption(
        QCommandLineOption(QStringLiteral("unit"), QStringLiteral("unit of the formula's result"), QStringLiteral("TEXT")));
    p.addOption(QCommandLineOption(QStringLiteral("hf"), QStringLiteral("HF conversion"), QStringLiteral("RANGE,VOLTS")));
    p.addOption(QCommandLineOption(QStringLiteral("sum"), QStringLiteral("sum of channels"), QStringLiteral("LIST")));
    if (!ParseOrHelp(p, args, ConvertCommand(), io)) return ExitOk;
    const QStringList pos = Positionals(p, 2, ConvertCommand());
    CheckOutput(pos[1], {pos[0]}, TFileContent::Recording);

    int ops = 0;
    // Counts the conversions given: none gives 0 and --nt-mg with --hf gives 2, and both are
    // refused, as the branches below would carry out just one.
    for (const char* name : {"nt-mg", "formula", "hf", "sum"}) ops += p.isSet(QString::fromLatin1(name)) ? 1 : 0;
    if (ops != 1) throw UsageError{Tr(TextId::CliExactlyOneConversion)};
    const bool formula = p.isSet(QStringLiteral("formula"));
    // The two belong together. The comparison refuses --formula without --unit and also --unit
    // beside any other conversion.
    if (formula != p.isSet(QStringLiteral("unit"))) throw UsageError{Tr(TextId::CliFormulaWithUnit)};
    TFormula f;
    if (formula) f = ParseFormula(p.value(QStringLiteral("formula")));
    int range = 0, volts = 0;
    if (p.isSet(QStringLiteral("hf"))) ParseHF(p.value(QStringLiteral("hf")), range, volts);
    const int channel = ParseIntOption(p, QStringLiteral("channel"), 0);

    TRecording rec;
    TViewState view;
    TStatsCache cache;
    LoadForCommand(rec, view, cache, pos[0], kViewerGraphWidth, io);
    // Null when the recording has no channel of that index, a negative one included, so it is
    // tested before the unit is read. This holds for --sum too, whose channels must have this
    // channel's unit.
    const TKanal* selected = rec.Channel(channel);
    if (!selected) {
        io.err << Tr(TextId::NoSuchChannel).arg(channel).arg(rec.ChannelCount()) << "\n";
        return ExitFailed;
    }
    view.SelectedChannel = channel;
    const char code = selected->UnitCode;
    // The Channel menu offers each conversion only for the units it applies to.
    const auto notOffered = [&](const QString& what) {
        // Returns the exit status, so that a branch can report and leave in one statement.
        io.err << Tr(TextId::CliConversionNotOffered).arg(channel).arg(selected->DisplayName(), selected->UnitText, what)
               << "\n";
        return ExitFailed;
    };

    if (p.isSet(QStringLiteral("nt-mg"))) {
        // Either unit code is accepted, since the conversion goes both ways.
        if (code != 'B' && code != 'b') return notOffered(Tr(TextId::CliTeslaGaussConversion));
        ConvertTeslaGauss(rec, view);
        // The values were changed in place, so the statistics from loading no longer fit this
        // channel and are computed again.
        UpdateStatsForView(rec, view, cache, channel, kViewerGraphWidth);
    } else if (formula) {
        // Voltage channels are turned away here and sent to --hf, whose branch accepts exactly
        // these two codes.
        if (code == 'U' || code == 'u') return notOffered(Tr(TextId::CliFormulaConversionUseHf));
        ConvertByFormula(rec, view, f, TextOption(p, QStringLiteral("unit")));
    } else if (p.isSet(QStringLiteral("hf"))) {
        if (code != 'U' && code != 'u') return notOffered(Tr(TextId::CliHfConversion));
        ConvertHF(rec, view, GetFactor(range, volts));
    } else {
        if (!ApplySumList(p.value(QStringLiteral("sum")), rec, view, io)) return ExitFailed;
        // SumChannels runs first, as an argument, and its result names the channel whose
        // statistics are computed.
        UpdateStatsForView(rec, view, cache, SumChannels(rec, view), kViewerGraphWidth);
    }

    // The input path goes along because the sound files of the comments are found from it and
    // copied to OUT's folder.
    return SaveForCommand(rec, pos[0], OutputPath(pos[1]), io);
}

}  // namespace

// RunConvert fetches its own entry through this function as well, so the help and the usage errors
// share one text.
const Command& ConvertCommand() {
    static const Command c{
        "convert",
        "LOG OUT (--nt-mg | --formula A,B,C,D --unit TEXT | --hf R,V | --sum LIST)   one Channel-menu operation, then Save",
        "Usage: kavsoft-cli convert LOG OUT [--channel I] (--nt-mg | --formula A,B,C,D --unit TEXT |\n"
        "                                   --hf RANGE,VOLTS | --sum LIST)\n"
        "Loads LOG, applies one operation of the viewer's Channel menu to the selected channel and\n"
        "writes the result with the viewer's Save to OUT (written only when everything succeeded;\n"
        "'-' writes to standard output). The sound files of the audio comments go along into OUT's\n"
        "folder, as with 'kavsoft-cli save'.\n"
        "  --channel I          the selected channel (default 0)\n"
        "  --nt-mg              converts an nT channel to mG or an mG channel to nT, in place\n"
        "  --formula A,B,C,D    adds \"<name> in <unit>\" with the values a*x^2 + b*x + c + d*sqrt(|x|)\n"
        "  --unit TEXT          the unit of the formula's result (V/m, uW/m^2, mV/m, ...)\n"
        "  --hf RANGE,VOLTS     adds \"HF\" in uW/m^2 from a mV or V channel: the HF analyser's range\n"
        "                       0..6 (2 uW/m^2 .. 2000 mW/m^2) and its output voltage 0 (2 V) or 1 (1 V)\n"
        "  --sum LIST           adds the root of the sum of squares of the channels in LIST ('all' or\n"
        "                       indices such as 0,1,2); they must have the selected channel's unit\n"
        "Exit status: 0 success, 1 the file or the operation was refused (OUT is not written), 2 wrong usage.\n",
        RunConvert};
    return c;
}

}  // namespace kav::cli
