/*
 * Turns the command line into a description of what to do at start, and loads the presets.
 * EarlyRequestOf scans the raw arguments for help and version without any Qt parser, while
 * ParseStartOptions uses QCommandLineParser and sorts its findings into flags, a target file,
 * existing files and unknown options.
 */
#include "gui/app/startoptions.h"

#include "core/config/presets.h"
#include "core/base/filename.h"

#include <QCommandLineParser>
#include <QFileInfo>

namespace kav {

QString StartHelpText() {
    return QStringLiteral(
        "Usage: kavsoft [SL de|en|fr|es] [-e | -t | -s [FILE]] [FILE...]\n"
        "The launcher of the field analyser's programs: the viewer KAVsee, the multi-point window\n"
        "and the settings editor KAVset. Files named on the command line open in the viewer\n"
        "(logs; a survey, .kavsurvey, with its first recording and the report dialog) or the\n"
        "multi-point window (.4PM, .6PM, .9PM).\n\n"
        "Options:\n"
        "  SL LANG          language of the windows (de, en, fr, es), before anything else\n"
        "  -e, --see        open the viewer's file dialog at once\n"
        "  -t, --set [FILE] open the settings editor at once; it proposes to save to FILE\n"
        "  -s, --settime [FILE]  open the settings editor and save CONFIG.KAV (to FILE) by itself\n"
        "  -h, --help       this text\n"
        "  -v, --version    the program's version\n\n"
        "Files: presets in KAVsoft.ini of the working folder when it holds one, else in\n"
        "~/.config/KAVsoft/KAVsoft.ini; the remembered window state in ~/.config/KAVsoft/KAVsoft.conf.\n"
        "kavsoft-cli does the same work without a display; see kavsoft-cli --help.\n");
}

QString StartVersionText() { return QStringLiteral("kavsoft %1\n").arg(KAV_VERSION_NUMBER); }

EarlyRequest EarlyRequestOf(int argc, const char* const* argv) {
    // Index 0 is the program name. The first request found wins, so "-v --help" answers with the
    // version.
    for (int i = 1; i < argc; ++i) {
        const QByteArray a(argv[i]);
        // What follows "--" is a name and not an option, so a file called -h does not ask for
        // help.
        if (a == "--") break;
        if (a == "--help" || a == "-h") return EarlyRequest::Help;
        if (a == "--version" || a == "-v") return EarlyRequest::Version;
    }
    return EarlyRequest::None;
}

StartOptions ParseStartOptions(const QStringList& args) {
    QCommandLineParser parser;
    // Short options may be joined: -et sets both see and set.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsCompactedShortOptions);
    const QCommandLineOption see({QStringLiteral("e"), QStringLiteral("see")},
                                 QStringLiteral("Open a recording in the viewer at once."));
    const QCommandLineOption set({QStringLiteral("t"), QStringLiteral("set")},
                                 QStringLiteral("Open the settings editor at once."));
    const QCommandLineOption settime({QStringLiteral("s"), QStringLiteral("settime")},
                                     QStringLiteral("Save the device configuration to <file>."), QStringLiteral("file"));
    parser.addOption(see);
    parser.addOption(set);
    parser.addOption(settime);

    StartOptions opt;
    // -s/--settime may come without a file (the save dialog then asks): give it an empty one.
    QStringList given = args;
    // The parser would take the next argument as the file: "-s -e" becomes "-s", "", "-e", so that
    // -e stays an option. The size is read anew on each pass because the list grows.
    for (qsizetype i = 0; i < given.size(); ++i)
        if ((given[i] == u"-s" || given[i] == u"--settime") && (i + 1 == given.size() || given[i + 1].startsWith(u'-')))
            given.insert(i + 1, QString());
    // The parser wants the program name first.
    parser.parse(QStringList{QStringLiteral("kavsoft")} + given);
    opt.see = parser.isSet(see);
    opt.set = parser.isSet(set);
    opt.settime = parser.isSet(settime);
    opt.settimeTarget = parser.value(settime);
    // parse only collects unknown options, where process would print an error and end the program.
    opt.unknown = parser.unknownOptionNames();

    QStringList positional = parser.positionalArguments();
    // The first argument itself must be SL, so an SL further back is not taken for the language
    // choice. "SL de a.4PM" leaves a.4PM.
    if (args.size() >= 2 && args.first() == QStringLiteral("SL") && positional.size() >= 2 &&
        positional.first() == QStringLiteral("SL"))
        positional.remove(0, 2);  // the language choice
    for (const QString& a : positional)
        if (IsRegularFileName(a)) opt.files << a;  // by its bytes: a name that is not UTF-8 opens too
    return opt;
}

void LoadPresetsAtStart() {
    // The note is passed as an argument to "%s", so a percent sign in it is not read as a format.
    for (const QString& note : InitPresets()) qWarning("%s", qUtf8Printable(note));
}

}  // namespace kav
