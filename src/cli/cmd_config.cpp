// kavsoft-cli config and presets: the settings editor's save button and its presets list, headless.
#include "cli/arguments.h"
#include "cli/configcli.h"

#include "core/config/configkav.h"
#include "core/config/presets.h"
#include "core/base/inputfile.h"
#include "core/model/datetime.h"
#include "cli/recordingcli.h"
#include "core/text/texts.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <optional>

namespace kav::cli {
namespace {

// The presets as the program holds them after start-up: the factory preset, then the file's.
// Skipped lines and a default file that cannot be read are told on standard error; false when
// a named file is missing or no regular file.
bool LoadPresetList(const QCommandLineParser& p, Io& io) {
    QStringList notes;
    if (p.isSet(QStringLiteral("presets"))) {
        const QString file = p.value(QStringLiteral("presets"));
        // A file named by the user must exist, and its absence ends the command. The default files
        // are treated more gently: InitPresets only returns notes about them.
        if (!QFileInfo::exists(file)) {
            io.err << Tr(TextId::CliNoSuchPresetsFile).arg(file) << "\n";
            return false;
        }
        RequireRegularFile(file);
        // Presets() is one list shared by the program. It is emptied first, so that the factory
        // preset stands at the front and nothing from an earlier load remains; the file's presets
        // follow it.
        Presets().clear();
        Presets().push_back(FactoryPreset());
        notes = LoadPresets(file);
    } else {
        notes = InitPresets();
    }
    // Notes are no failure: they go to standard error, apart from the JSON of the presets command,
    // and the command carries on.
    for (const QString& n : notes) io.err << n << "\n";
    return true;
}

// The setting a --set names: its key, its number (1 to 27) or its device number (256 to 283).
// A name shared by two settings is refused with the ways to choose one.
int SettingOfName(const QString& name, const QString& item) {
    // All matches are collected instead of stopping at the first, since a second match is what
    // shows that the name is ambiguous.
    std::vector<int> found;
    bool ok = false;
    // Whether the whole name is a number decides how it is compared: a number with setting and
    // device numbers, anything else with the keys. So 280 finds a device number, 8 a setting
    // number and eAPO a key.
    const int number = name.toInt(&ok);
    const auto& table = SettingTable();
    // Starts at 1 because entry 0 of the table is not a setting that can be named.
    for (int s = 1; s < kSettingCount; ++s) {
        const TSettingDef& def = table[std::size_t(s)];
        if (ok ? (number == s || number == def.DeviceNumber) : name == QLatin1String(def.Key)) found.push_back(s);
    }
    if (found.empty()) throw UsageError{Tr(TextId::CliSetNoKey).arg(item)};
    // For example eLogMitMax=maximum finds settings 8 and 13. The message lists both, then builds
    // a usable form from the first number and the text after '=', here 8 and maximum.
    if (found.size() > 1) {
        QStringList which;
        for (int s : found)
            which << Tr(TextId::CliSettingWithDeviceNumber)
                         .arg(s)
                         .arg(QLatin1String(table[std::size_t(s)].Key))
                         .arg(table[std::size_t(s)].DeviceNumber);
        throw UsageError{Tr(TextId::CliSetAmbiguous)
                             .arg(name, which.join(Tr(TextId::CliAnd)))
                             .arg(found.front())
                             .arg(item.mid(item.indexOf(u'=') + 1))};
    }
    return found.front();
}

// The values of a preset for its page, or the refusals of its values out of range on stderr.
bool ApplyPresetOrTell(const TPreset& preset, TConfigKAV& config, Io& io) {
    // Every refused value is told, not just the first, so a faulty preset can be corrected in one
    // go. Callers must stop on false, before config is written.
    const QStringList refused = ApplyPreset(preset, config.SettingValues);
    for (const QString& r : refused) io.err << QStringLiteral("preset \"%1\": %2\n").arg(preset.Name, r);
    return refused.isEmpty();
}

// "YYYY-MM-DD hh:mm:ss" as a date-time; UsageError when it is none.
TDateTime ParseDateTimeOption(const QCommandLineParser& p, const QString& name) {
    // The digit counts are fixed, so 2024-1-5 8:00:00 is refused. A T may stand in place of the
    // space between date and time, and white space around the whole is allowed.
    static const QRegularExpression pattern(QStringLiteral(R"(^\s*(\d{4})-(\d{2})-(\d{2})[ T](\d{2}):(\d{2}):(\d{2})\s*$)"));
    const QString text = p.value(name);
    const QRegularExpressionMatch m = pattern.match(text);
    TDateTime t = 0;
    // The captures are read only after a match, as || stops at the first true operand. The pattern
    // checks just the form; TryEncodeDateTime refuses what is no date, such as month 13. The
    // seventh field has no counterpart in the text and is 0.
    if (!m.hasMatch() || !TryEncodeDateTime({m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(),
                                             m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(), 0},
                                            t))
        throw UsageError{Tr(TextId::CliNotADateTime).arg(name, text)};
    return t;
}

// Works in two halves. First the whole command line is checked and kept in sets, clock, switchOn
// and switchOff; then the values are laid over each other, each layer replacing the one before:
// first presets of the pages, the named preset, the --set items. The file is written at the very
// end, so an earlier return leaves OUT as it was.
int RunConfig(const QStringList& args, Io& io) {
    QCommandLineParser p;
    p.addOption(QCommandLineOption(QStringLiteral("expert")));
    p.addOption(QCommandLineOption(QStringLiteral("preset"), QStringLiteral("preset name"), QStringLiteral("NAME")));
    p.addOption(QCommandLineOption(QStringLiteral("set"), QStringLiteral("setting"), QStringLiteral("KEY=VALUE")));
    p.addOption(QCommandLineOption(QStringLiteral("clock"), QStringLiteral("clock"), QStringLiteral("TIME")));
    p.addOption(QCommandLineOption(QStringLiteral("switch-on"), QStringLiteral("switch-on"), QStringLiteral("TIME")));
    p.addOption(QCommandLineOption(QStringLiteral("switch-off"), QStringLiteral("switch-off"), QStringLiteral("TIME")));
    p.addOption(QCommandLineOption(QStringLiteral("presets"), QStringLiteral("presets file"), QStringLiteral("FILE")));
    if (!ParseOrHelp(p, args, ConfigCommand(), io)) return ExitOk;
    const QString out = Positionals(p, 1, ConfigCommand())[0];
    // OUT is read too (its records of other kinds are kept); only another kind of file is refused.
    CheckOutput(out, {p.value(QStringLiteral("presets"))});
    const bool expert = p.isSet(QStringLiteral("expert"));

    // Wrong usage is found before anything is read or written.
    struct Assignment {
        int setting;
        int value;
        // The value as typed, kept beside the number so that a refusal can quote the user's own
        // words.
        QString text;
    };
    // Keeps the order of the command line, on which "a later one wins" rests.
    std::vector<Assignment> sets;
    for (const QString& item : p.values(QStringLiteral("set"))) {
        const qsizetype eq = item.indexOf(u'=');
        // Covers two cases: -1 when there is no '=' and 0 when the key is empty, as in "=5". Only
        // the first '=' divides, so a value may contain more of them.
        if (eq <= 0) throw UsageError{Tr(TextId::CliSetNotKeyValue).arg(item)};
        const QString key = item.left(eq);
        const int s = SettingOfName(key, item);
        // Without --expert that page is not written, so the assignment would have no effect; it is
        // refused instead of being dropped unnoticed.
        if (PageKindOfSetting(s) == kPageExpert && !expert) throw UsageError{Tr(TextId::CliSetExpertOnly).arg(key)};
        const QString valueText = item.mid(eq + 1);
        int value = 0;
        bool found = false;
        QStringList keys;
        // An option key goes before a number, so a key made of digits, as in eAPO=6015, gives its
        // option's value. The loop runs to the end because it also gathers the keys for the
        // message below.
        for (int o : OptionRowsOf(s)) {
            const TOptionDef& def = OptionTable()[std::size_t(o)];
            keys << QString::fromUtf8(def.Key);
            if (valueText == QLatin1String(def.Key)) {
                value = def.Value;
                found = true;
            }
        }
        // A whole number is taken even if no option has that value; whether it lies in the
        // setting's range is tested later, when the presets are in place.
        if (!found) {
            bool ok = false;
            value = valueText.toInt(&ok);
            if (!ok)
                throw UsageError{
                    // A setting without option rows has no keys to list, so the message asks for a
                    // number instead.
                    Tr(TextId::CliSetNoOption).arg(valueText, key, keys.isEmpty() ? Tr(TextId::CliANumber) : keys.join(u' '))};
        }
        sets.push_back({s, value, valueText});
    }
    // A missing --clock and "--clock now" both keep the current time taken here.
    TDateTime clock = NowDateTime();
    if (p.isSet(QStringLiteral("clock")) && p.value(QStringLiteral("clock")) != u"now")
        clock = ParseDateTimeOption(p, QStringLiteral("clock"));
    // Left empty unless given, so that the setters further down are not called for a time nobody
    // asked for.
    std::optional<TDateTime> switchOn, switchOff;
    if (p.isSet(QStringLiteral("switch-on"))) switchOn = ParseDateTimeOption(p, QStringLiteral("switch-on"));
    if (p.isSet(QStringLiteral("switch-off"))) switchOff = ParseDateTimeOption(p, QStringLiteral("switch-off"));

    if (!LoadPresetList(p, io)) return ExitFailed;

    // Every page starts with its first preset, as the window does; a named preset then replaces
    // its own page's values. A value out of its setting's range is refused, as in the window.
    TConfigKAV config;
    for (int kind : {kPageDevice, kPageExpert}) {
        if (kind == kPageExpert && !expert) continue;  // not written: its presets do not matter
        // The pointers lead into the shared preset list, so that list must not be changed while
        // they are used. A page without presets keeps the values config was constructed with.
        const std::vector<TPreset*> list = PresetsOfKind(kind);
        if (!list.empty() && !ApplyPresetOrTell(*list.front(), config, io)) return ExitFailed;
    }
    if (p.isSet(QStringLiteral("preset"))) {
        const QString name = TextOption(p, QStringLiteral("preset"));
        const TPreset* found = nullptr;
        for (const TPreset& pr : Presets())
            if ((pr.PageKind == kPageDevice || pr.PageKind == kPageExpert) && pr.Name == name) {
                // The first preset of that name wins. Presets of other kinds, deleted ones with
                // PageKind 0 among them, are passed over even if their name fits.
                found = &pr;
                break;
            }
        if (!found) {
            io.err << Tr(TextId::CliNoPresetNamed).arg(name) << "\n";
            return ExitFailed;
        }
        if (!ApplyPresetOrTell(*found, config, io)) return ExitFailed;
    }
    for (const Assignment& a : sets) {
        // An out-of-range value ends with status 1, not 2: the words were understood, but the
        // setting does not take the value.
        const QString problem = SettingValueProblem(a.setting, a.value, a.text);
        if (!problem.isEmpty()) {
            io.err << problem << "\n";
            return ExitFailed;
        }
        // A repeated setting simply overwrites its slot: after --set 280=3 --set 280=1 the value
        // is 1.
        config.SettingValues[std::size_t(a.setting)] = a.value;
    }
    // The window writes a setting it shows without a choice as 0.
    for (int& v : config.SettingValues)
        if (v == -1) v = 0;

    config.ClockTime = clock;
    if (switchOn) config.SetSwitchOn(*switchOn);
    if (switchOff) config.SetSwitchOff(*switchOff);
    // The flag must agree with the checks above, which passed over the expert page's first preset
    // and refused its --set items when it is false.
    config.WriteToFile(out, expert);
    return ExitOk;
}

int RunPresets(const QStringList& args, Io& io) {
    QCommandLineParser p;
    p.addOption(QCommandLineOption(QStringLiteral("presets"), QStringLiteral("presets file"), QStringLiteral("FILE")));
    if (!ParseOrHelp(p, args, PresetsCommand(), io)) return ExitOk;
    // Called for its check alone: any positional argument is wrong usage.
    Positionals(p, 0, PresetsCommand());
    if (!LoadPresetList(p, io)) return ExitFailed;
    // The same text as one indented document, written a preset at a time: a long presets file
    // would need many times its size as one JSON tree.
    io.out << "{\n    \"Presets\": [\n";
    bool first = true;
    for (const TPreset& pr : Presets()) {
        QJsonArray values;
        for (int v : pr.SettingValues) values.append(v);
        // QJsonObject keeps its keys sorted, so the text shows ID1, ID2, Name, PageKind,
        // SettingValues whatever the order here.
        const QJsonObject entry{{QStringLiteral("Name"), pr.Name},
                                {QStringLiteral("PageKind"), pr.PageKind},
                                {QStringLiteral("ID1"), pr.ID1},
                                {QStringLiteral("ID2"), pr.ID2},
                                {QStringLiteral("SettingValues"), values}};
        QByteArray text = QJsonDocument(entry).toJson(QJsonDocument::Indented);
        // Indented JSON ends with a line feed, which would otherwise push the comma onto a line of
        // its own.
        text.chop(1);  // its line end
        // Shifts the entry's further lines by 8 spaces to its depth in the document. Line breaks
        // within a name are escaped in JSON, so only the layout is touched.
        text.replace("\n", "\n        ");
        // The comma goes before each entry but the first, so none is left over after the last one.
        if (!first) io.out << ",\n";
        first = false;
        io.out << "        " << QString::fromUtf8(text);
    }
    io.out << "\n    ]\n}\n";
    return ExitOk;
}

}  // namespace

const Command& ConfigCommand() {
    static const Command c{
        "config", "OUT   write the analyser's configuration file as the settings editor saves it",
        "Usage: kavsoft-cli config OUT [--expert] [--preset NAME] [--set KEY=VALUE]...\n"
        "                          [--clock \"YYYY-MM-DD hh:mm:ss\" | --clock now]\n"
        "                          [--switch-on \"YYYY-MM-DD hh:mm:ss\"] [--switch-off \"YYYY-MM-DD hh:mm:ss\"]\n"
        "                          [--presets FILE]\n"
        "Writes CONFIG.KAV to OUT as the settings editor's save button does; records of type 0xA0\n"
        "already in OUT are kept (an OUT that is no regular file or is larger than 1 MB is refused).\n"
        "Settings start from the first preset of their page (the factory setting) or from the preset\n"
        "NAME of the presets file (default KAVsoft.ini in the working directory, else in\n"
        "$XDG_CONFIG_HOME/KAVsoft, else KAVset.set in the working directory).\n"
        "--set names a setting by its key as in the presets file (eAPO), by its setting number (1 to\n"
        "27) or by its device number (256 to 283), and gives an option key as in the presets file or a\n"
        "whole number (eAPO=6015, eMesMagFlussd=mG, 280=3); it may be repeated, a later one wins. A\n"
        "name shared by two settings is refused: the key eLogMitMax (settings 8 and 13) and the device\n"
        "number 270 (settings 8 and 15); name those by setting number (--set 8=maximum, --set 13=\"1 s\").\n"
        "A value outside -1 to the setting's range is refused, from --set or from a preset, as the\n"
        "settings window refuses it. --expert writes the expert page's settings too. The clock is the\n"
        "current time unless --clock gives one; a switch-off without a switch-on writes no timer record.\n"
        "OUT is replaced only when everything was written, and flushed to the device.\n"
        "Exit status: 0 success, 1 a value or time out of range or the file could not be read or\n"
        "written, 2 wrong usage.\n",
        RunConfig};
    return c;
}

const Command& PresetsCommand() {
    static const Command c{
        "presets", "[--presets FILE]   list the settings editor's presets as JSON",
        "Usage: kavsoft-cli presets [--presets FILE]\n"
        "Prints the presets list as the program holds it after start-up: the factory preset\n"
        "first, then those of FILE (default KAVsoft.ini in the working directory, else in\n"
        "$XDG_CONFIG_HOME/KAVsoft (~/.config/KAVsoft), else KAVset.set in the working\n"
        "directory), deleted ones (PageKind 0) included:\n"
        "{ \"Presets\": [ { \"Name\", \"PageKind\", \"ID1\", \"ID2\", \"SettingValues\": [28 integers] } ] }\n"
        "Items that name no setting are ignored, and lines that cannot be read are skipped; both\n"
        "are named on standard error (the program keeps them in the file). A default file that\n"
        "is no regular file or is larger than 16 MB is named there too and not read.\n"
        "Exit status: 0 success, 1 FILE does not exist or is no regular file, 2 wrong usage.\n",
        RunPresets};
    return c;
}

}  // namespace kav::cli
