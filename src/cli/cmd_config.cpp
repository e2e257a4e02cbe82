// kavsoft-cli config and presets: the settings editor's save button and its presets list, headless.
#include "configcli.h"

#include "config/configkav.h"
#include "config/presets.h"
#include "model/datetime.h"
#include "recordingcli.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>

#include <optional>

namespace kav::cli {
namespace {

// The presets as the program holds them after start-up: the factory preset, then the file's.
// Skipped lines are told on standard error; false when a named file is missing.
bool LoadPresetList(const QCommandLineParser& p, Io& io) {
    QStringList notes;
    if (p.isSet(QStringLiteral("presets"))) {
        const QString file = p.value(QStringLiteral("presets"));
        if (!QFileInfo(file).isFile()) {
            io.err << file << ": no such presets file\n";
            return false;
        }
        Presets().clear();
        Presets().push_back(FactoryPreset());
        notes = LoadPresets(file);
    } else {
        notes = InitPresets();
    }
    for (const QString& n : notes) io.err << n << "\n";
    return true;
}

// "YYYY-MM-DD hh:mm:ss" as a date-time; UsageError when it is none.
TDateTime ParseDateTimeOption(const QCommandLineParser& p, const QString& name) {
    static const QRegularExpression pattern(QStringLiteral(R"(^\s*(\d{4})-(\d{2})-(\d{2})[ T](\d{2}):(\d{2}):(\d{2})\s*$)"));
    const QString text = p.value(name);
    const QRegularExpressionMatch m = pattern.match(text);
    TDateTime t = 0;
    if (!m.hasMatch() || !TryEncodeDateTime({m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(),
                                             m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(), 0},
                                            t))
        throw UsageError{QStringLiteral("--%1: '%2' is not a date and time \"YYYY-MM-DD hh:mm:ss\"").arg(name, text)};
    return t;
}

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
    const bool expert = p.isSet(QStringLiteral("expert"));

    // Wrong usage is found before anything is read or written.
    struct Assignment {
        int setting;
        int value;
        QString text;
    };
    std::vector<Assignment> sets;
    for (const QString& item : p.values(QStringLiteral("set"))) {
        const qsizetype eq = item.indexOf(u'=');
        const QString key = eq > 0 ? item.left(eq) : item;
        const int s = SettingIndex(key);
        if (eq <= 0 || s == 0)
            throw UsageError{QStringLiteral("--set: '%1' is not KEY=VALUE with a setting key such as eAPO=6015").arg(item)};
        if (PageKindOfSetting(s) == kPageExpert && !expert)
            throw UsageError{QStringLiteral("--set: %1 belongs to the expert page; add --expert").arg(key)};
        const QString valueText = item.mid(eq + 1);
        int value = 0;
        bool found = false;
        QStringList keys;
        for (int o : OptionRowsOf(s)) {
            const TOptionDef& def = OptionTable()[std::size_t(o)];
            keys << QString::fromUtf8(def.Key);
            if (valueText == QLatin1String(def.Key)) {
                value = def.Value;
                found = true;
            }
        }
        if (!found) {
            bool ok = false;
            value = valueText.toInt(&ok);
            if (!ok)
                throw UsageError{QStringLiteral("--set: '%1' is no option of %2 (%3) nor a whole number")
                                     .arg(valueText, key, keys.isEmpty() ? QStringLiteral("a number") : keys.join(u' '))};
        }
        sets.push_back({s, value, valueText});
    }
    TDateTime clock = NowDateTime();
    if (p.isSet(QStringLiteral("clock")) && p.value(QStringLiteral("clock")) != u"now")
        clock = ParseDateTimeOption(p, QStringLiteral("clock"));
    std::optional<TDateTime> switchOn, switchOff;
    if (p.isSet(QStringLiteral("switch-on"))) switchOn = ParseDateTimeOption(p, QStringLiteral("switch-on"));
    if (p.isSet(QStringLiteral("switch-off"))) switchOff = ParseDateTimeOption(p, QStringLiteral("switch-off"));

    if (!LoadPresetList(p, io)) return ExitFailed;

    // Every page starts with its first preset, as the window does; a named preset then replaces
    // its own page's values.
    TConfigKAV config;
    for (int kind : {kPageDevice, kPageExpert}) {
        const std::vector<TPreset*> list = PresetsOfKind(kind);
        if (list.empty()) continue;
        for (int s = 1; s < kSettingCount; ++s)
            if (PageKindOfSetting(s) == kind) config.SettingValues[std::size_t(s)] = list.front()->SettingValues[std::size_t(s)];
    }
    if (p.isSet(QStringLiteral("preset"))) {
        const QString name = p.value(QStringLiteral("preset"));
        const TPreset* found = nullptr;
        for (const TPreset& pr : Presets())
            if ((pr.PageKind == kPageDevice || pr.PageKind == kPageExpert) && pr.Name == name) {
                found = &pr;
                break;
            }
        if (!found) {
            io.err << "no preset named \"" << name << "\"\n";
            return ExitFailed;
        }
        for (int s = 1; s < kSettingCount; ++s)
            if (PageKindOfSetting(s) == found->PageKind) config.SettingValues[std::size_t(s)] = found->SettingValues[std::size_t(s)];
    }
    for (const Assignment& a : sets) {
        const int range = SettingTable()[std::size_t(a.setting)].Range;
        if (a.value < -1 || a.value > range) {
            io.err << QStringLiteral("%1=%2: the value must lie between -1 and %3\n")
                          .arg(QLatin1String(SettingTable()[std::size_t(a.setting)].Key), a.text)
                          .arg(range);
            return ExitFailed;
        }
        config.SettingValues[std::size_t(a.setting)] = a.value;
    }
    // The window writes a setting it shows without a choice as 0.
    for (int& v : config.SettingValues)
        if (v == -1) v = 0;

    try {
        config.ClockTime = clock;
        if (switchOn) config.SetSwitchOn(*switchOn);
        if (switchOff) config.SetSwitchOff(*switchOff);
        config.WriteToFile(out, expert);
    } catch (const KavError& e) {
        PrintError(io, e.message());
        return ExitFailed;
    }
    return ExitOk;
}

int RunPresets(const QStringList& args, Io& io) {
    QCommandLineParser p;
    p.addOption(QCommandLineOption(QStringLiteral("presets"), QStringLiteral("presets file"), QStringLiteral("FILE")));
    if (!ParseOrHelp(p, args, PresetsCommand(), io)) return ExitOk;
    Positionals(p, 0, PresetsCommand());
    if (!LoadPresetList(p, io)) return ExitFailed;
    QJsonArray list;
    for (const TPreset& pr : Presets()) {
        QJsonArray values;
        for (int v : pr.SettingValues) values.append(v);
        list.append(QJsonObject{{QStringLiteral("Name"), pr.Name},
                                {QStringLiteral("PageKind"), pr.PageKind},
                                {QStringLiteral("ID1"), pr.ID1},
                                {QStringLiteral("ID2"), pr.ID2},
                                {QStringLiteral("SettingValues"), values}});
    }
    PrintJson(io, QJsonObject{{QStringLiteral("Presets"), list}});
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
        "already in OUT are kept. Settings start from the first preset of their page (the factory\n"
        "setting) or from the preset NAME of the presets file (default KAVsoft.ini in the working\n"
        "directory). --set takes a setting key and an option key or number as in the presets file\n"
        "(eAPO=6015, eMesMagFlussd=mG) and may be repeated; a later one wins. --expert writes the\n"
        "expert page's settings too. The clock is the current time unless --clock gives one; a\n"
        "switch-off without a switch-on writes no timer record.\n"
        "OUT is replaced only when everything was written, and flushed to the device.\n"
        "Exit status: 0 success, 1 a value or time out of range or the file could not be written,\n"
        "2 wrong usage.\n",
        RunConfig};
    return c;
}

const Command& PresetsCommand() {
    static const Command c{"presets", "[--presets FILE]   list the settings editor's presets as JSON",
                           "Usage: kavsoft-cli presets [--presets FILE]\n"
                           "Prints the presets list as the program holds it after start-up: the factory preset\n"
                           "first, then those of FILE (default KAVsoft.ini, else KAVset.set, in the working\n"
                           "directory), deleted ones (PageKind 0) included:\n"
                           "{ \"Presets\": [ { \"Name\", \"PageKind\", \"ID1\", \"ID2\", \"SettingValues\": [28 integers] } ] }\n"
                           "Lines that are no presets are skipped and named on standard error.\n"
                           "Exit status: 0 success, 1 FILE does not exist, 2 wrong usage.\n",
                           RunPresets};
    return c;
}

}  // namespace kav::cli
