#include "app/startoptions.h"

#include "config/presets.h"

#include <QCommandLineParser>
#include <QFileInfo>

namespace kav {

StartOptions ParseStartOptions(const QStringList& args) {
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsCompactedShortOptions);
    const QCommandLineOption see({QStringLiteral("e"), QStringLiteral("see")},
                                 QStringLiteral("Open a recording in the viewer at once."));
    const QCommandLineOption set({QStringLiteral("t"), QStringLiteral("set")},
                                 QStringLiteral("Open the settings editor at once."));
    const QCommandLineOption settime({QStringLiteral("s"), QStringLiteral("settime")},
                                     QStringLiteral("Save the device configuration to <file>."),
                                     QStringLiteral("file"));
    parser.addOption(see);
    parser.addOption(set);
    parser.addOption(settime);

    StartOptions opt;
    // -s/--settime may come without a file (the save dialog then asks): give it an empty one.
    QStringList given = args;
    for (qsizetype i = 0; i < given.size(); ++i)
        if ((given[i] == u"-s" || given[i] == u"--settime") && (i + 1 == given.size() || given[i + 1].startsWith(u'-')))
            given.insert(i + 1, QString());
    // The parser wants the program name first.
    parser.parse(QStringList{QStringLiteral("kavsoft")} + given);
    opt.see = parser.isSet(see);
    opt.set = parser.isSet(set);
    opt.settime = parser.isSet(settime);
    opt.settimeTarget = parser.value(settime);
    opt.unknown = parser.unknownOptionNames();

    QStringList positional = parser.positionalArguments();
    if (args.size() >= 2 && args.first() == QStringLiteral("SL") && positional.size() >= 2 &&
        positional.first() == QStringLiteral("SL"))
        positional.remove(0, 2);  // the language choice
    for (const QString& a : positional)
        if (QFileInfo(a).isFile()) opt.files << a;
    return opt;
}

void LoadPresetsAtStart() {
    for (const QString& note : InitPresets()) qWarning("%s", qUtf8Printable(note));
}

}  // namespace kav
