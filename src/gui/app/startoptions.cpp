#include "app/startoptions.h"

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
    // The parser wants the program name first.
    parser.parse(QStringList{QStringLiteral("kavsoft")} + args);
    opt.see = parser.isSet(see);
    opt.set = parser.isSet(set);
    opt.unknown = parser.unknownOptionNames();

    QStringList positional = parser.positionalArguments();
    if (args.size() >= 2 && args.first() == QStringLiteral("SL") && positional.size() >= 2 &&
        positional.first() == QStringLiteral("SL"))
        positional.remove(0, 2);  // the language choice
    for (const QString& a : positional)
        if (QFileInfo(a).isFile()) opt.files << a;
    return opt;
}

void LoadPresetsAtStart() {}

}  // namespace kav
