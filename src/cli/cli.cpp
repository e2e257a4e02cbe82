/*
 * Takes one command line from its arguments to an exit status. Main removes the language option,
 * answers the general questions itself and passes the remaining words to the table entry with the
 * matching name. The parsing helpers report wrong use by throwing UsageError, which Main turns
 * into a message and the usage status; KavError and exhausted memory become the failure status.
 * The shell completion is answered from the same command table, help texts and parsers, so it
 * needs no list of its own.
 */
#include "cli/cli.h"

#include "core/base/filename.h"
#include "core/base/kavtypes.h"
#include "core/text/messages.h"
#include "core/text/texts.h"

#include <QHash>

#include <new>

namespace kav::cli {
namespace {

QString GeneralHelp() {
    QString s = QStringLiteral(
        "Usage: kavsoft-cli COMMAND ARGS... [OPTIONS]\n"
        "Checks, converts, draws and exports recordings of the field analyser without a display,\n"
        "with the same code as the windows.\n\n"
        "Commands:\n");
    // Both texts go in with one arg call, so a percent sign in a synopsis is not taken for a place
    // marker.
    for (const Command& c : Commands())
        s += QStringLiteral("  %1%2\n").arg(QString::fromLatin1(c.name).leftJustified(16), QString::fromUtf8(c.synopsis));
    s += QStringLiteral(
        "\nOptions:\n"
        "  --help           this text; COMMAND --help describes one command\n"
        "  --version        the program's version\n"
        "  --lang de|en|fr|es  language of the messages (default: from the locale)\n\n"
        "A file argument '-' as OUT of save, convert, export and summary --csv is standard output.\n"
        "An output that is one of the command's inputs, or that would replace a recording, a GPX track,\n"
        "a multi-point or a sound file by a file of another kind, is refused (exit status 2).\n"
        "Texts of options that are not UTF-8 are read as Latin-1.\n\n"
        "Exit status: 0 success, 1 the input was refused, an operation failed or memory ran out,\n"
        "2 wrong usage.\n");
    return s;
}

// Set only by --lang, not by the choice from the locale, so that the two can be told apart.
bool g_languageChosen = false;

// --lang is accepted anywhere on the line; it is applied before the command runs.
bool ApplyLanguage(QStringList& args, Io& io) {
    // Each --lang found is applied and removed, so the command's parser does not meet it. Given
    // twice, the last one wins; a bad one stops with a message in the language in force at that
    // point.
    for (qsizetype i = 0; i < args.size(); ++i) {
        QString value;
        qsizetype take = 0;
        if (args[i] == u"--lang") {
            if (i + 1 >= args.size()) {
                io.err << "kavsoft-cli: " << Tr(TextId::CliLangNeedsValue) << "\n";
                return false;
            }
            value = args[i + 1];
            take = 2;
        } else if (args[i].startsWith(u"--lang=")) {
            value = args[i].mid(7);
            take = 1;
        } else {
            continue;
        }
        // The index is the language number handed to SetCurrentLanguage, so the order matters.
        static const QStringList codes = {QStringLiteral("de"), QStringLiteral("en"), QStringLiteral("fr"),
                                          QStringLiteral("es")};
        const qsizetype lang = codes.indexOf(value);
        // The match is exact, so "--lang=" with nothing after it is refused as well.
        if (lang < 0) {
            io.err << "kavsoft-cli: " << Tr(TextId::CliUnknownLanguage).arg(value) << "\n";
            return false;
        }
        SetCurrentLanguage(int(lang));
        g_languageChosen = true;
        args.remove(i, take);
        // After the removal the next word stands at the same index. In "save --lang fr A" the
        // removal at 1 leaves "save A", and without the step back "A" would be skipped.
        --i;
    }
    return true;
}

}  // namespace

bool LanguageChosen() { return g_languageChosen; }

void PrintError(Io& io, QString message) {
    // A file name that is not UTF-8 shows its stray bytes as \xNN, never as "?".
    message = DisplayFileName(message);
    // Message texts may hold CR LF; a terminal or a log gets plain line feeds.
    message.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    io.err << message << "\n";
}

int Main(const QStringList& argsIn, QTextStream& out, QTextStream& err) {
    Io io{out, err};
    QStringList args = argsIn;
    // The locale's language comes first, so that a complaint about --lang itself already has one.
    ChooseLanguage({});
    if (!ApplyLanguage(args, io)) return ExitUsage;

    // Missing arguments are wrong use, so the help goes to the error stream; when asked for, it
    // goes to standard output with success.
    if (args.isEmpty()) {
        err << GeneralHelp();
        return ExitUsage;
    }
    // Only the first word is tested: --help after a command's name is left to that command.
    const QString first = args.first();
    if (first == u"--help" || first == u"-h" || first == u"help") {
        out << GeneralHelp();
        return ExitOk;
    }
    // For the shell completion: the commands, one a line (not in the help; a machine's question).
    if (first == u"--completion-commands") {
        for (const Command& c : Commands()) out << c.name << "\n";
        return ExitOk;
    }
    if (first == u"--version") {
        out << "kavsoft-cli " << KAV_VERSION_NUMBER;
        const QString build = QStringLiteral(KAV_BUILD_ID);
        if (!build.isEmpty()) out << " (" << build << ")";
        out << "\n";
        return ExitOk;
    }
    // The try stands inside the loop so that its messages can name the command. Exceptions of
    // other types pass through to the caller.
    for (const Command& c : Commands()) {
        if (first == QLatin1String(c.name)) {
            try {
                // The command sees only the words after its own name.
                return c.run(args.mid(1), io);
            } catch (const UsageError& e) {
                err << "kavsoft-cli " << c.name << ": " << DisplayFileName(e.message) << "\n";
                err << Tr(TextId::CliTryHelp)
                           .arg(QStringLiteral("kavsoft-cli ") + QLatin1String(c.name) + QStringLiteral(" --help"))
                    << "\n";
                return ExitUsage;
            } catch (const KavError& e) {
                // The one place a command's failure becomes its message and exit status 1.
                PrintError(io, e.message());
                return ExitFailed;
            } catch (const std::bad_alloc&) {
                // What was built is freed by now; outputs are replaced only on success, so the
                // files are as they were.
                err << "kavsoft-cli " << c.name << ": " << Tr(TextId::CliNotEnoughMemory) << "\n";
                return ExitFailed;
            }
        }
    }
    // Reached only when no name matched, since a match returns in every branch above.
    err << "kavsoft-cli: " << Tr(TextId::CliUnknownCommand).arg(DisplayFileName(first)) << "\n"
        << Tr(TextId::CliTryHelp).arg(QStringLiteral("kavsoft-cli --help")) << "\n";
    return ExitUsage;
}

namespace {

// The words of a command's usage: its first help line and the indented lines that go on with it.
QStringList UsageWords(const Command& cmd) {
    // An empty line or one that starts at the margin ends the usage, so descriptions further down
    // add no words.
    const QStringList lines = QString::fromUtf8(cmd.help).split(u'\n');
    QStringList words;
    for (qsizetype i = 0; i < lines.size() && (i == 0 || lines[i].startsWith(u' ')); ++i)
        words << lines[i].split(u' ', Qt::SkipEmptyParts);
    return words;
}

// The answer to COMMAND --completion-options, for the shell completion: "args" and the usage
// line's positional arguments ("LOG OUT.png|OUT.svg|OUT.pdf"), then every option of the
// command's own parser with its value as the usage writes it ("--separator tab|comma|semicolon"),
// else with the parser's name of it. Qt lists a parser's options only in its help text.
void PrintCompletionOptions(const QCommandLineParser& parser, const Command& cmd, Io& io) {
    const QStringList words = UsageWords(cmd);
    const auto bare = [](QString w) {
        // The dots go first: in "FILE]..." the bracket is the last character only once they are
        // gone.
        if (w.endsWith(QStringLiteral("..."))) w.chop(3);
        while (!w.isEmpty() && QStringLiteral("[(").contains(w.front())) w.remove(0, 1);
        while (!w.isEmpty() && QStringLiteral("])").contains(w.back())) w.chop(1);
        return w;
    };
    QStringList positional;
    // Positional arguments stand between the command's name and the first bracketed word: "draw
    // LOG OUT [--width N]" gives "args LOG OUT". If the usage does not hold the name, the list
    // stays empty.
    const qsizetype at = words.indexOf(QString::fromLatin1(cmd.name));
    for (qsizetype i = at + 1; at >= 0 && i < words.size(); ++i) {
        if (words[i].startsWith(u'[') || words[i].startsWith(u'(')) break;
        positional << words[i];
    }
    io.out << "args " << positional.join(u' ') << "\n";
    QHash<QString, QString> usageValue;
    // Pairs an option with the word after it: "[--separator" and "tab|comma|semicolon]" give the
    // value "tab|comma|semicolon". A word that closes its bracket at once, as "[--force]", takes
    // none, and neither does one followed by another option, a quoted text or a lone bar. The
    // first mention wins.
    for (qsizetype i = 0; i + 1 < words.size(); ++i) {
        const QString name = bare(words[i]);
        const QString value = bare(words[i + 1]);
        if (name.startsWith(QStringLiteral("--")) && !words[i].endsWith(u']') && !value.isEmpty() &&
            !value.startsWith(u'-') && !value.startsWith(u'"') && value != u"|" && !usageValue.contains(name))
            usageValue.insert(name, value);
    }
    bool inOptions = false;
    for (const QString& line : parser.helpText().split(u'\n')) {
        if (line.startsWith(QStringLiteral("Options:"))) {
            inOptions = true;
            continue;
        }
        // Option lines are indented by two spaces; the continuation of a description is indented
        // further and is passed over.
        if (!inOptions || !line.startsWith(QStringLiteral("  -"))) continue;
        // Two spaces part the names from the description. From "-s, --separator <sep>  The
        // separator" remain the names "-s" and "--separator" and the value "sep".
        const QString column = line.trimmed().section(QStringLiteral("  "), 0, 0);
        const QString value = column.section(u'<', 1, 1).section(u'>', 0, 0);
        for (QString name : column.section(u'<', 0, 0).split(u',', Qt::SkipEmptyParts)) {
            name = name.trimmed();
            io.out << name;
            // The parser decides whether an option takes a value, the usage only how it is
            // written, so a wrong pair from the usage does no harm to a plain switch.
            if (!value.isEmpty()) io.out << ' ' << usageValue.value(name, value);
            io.out << "\n";
        }
    }
    // Added by hand, because ApplyLanguage takes this option before a command's parser is asked.
    io.out << "--lang de|en|fr|es\n";
}

}  // namespace

// False means that the question has been answered and the command has nothing left to do. The
// caller must have added its options before, since the completion lists what the parser holds by
// then.
bool ParseOrHelp(QCommandLineParser& parser, const QStringList& args, const Command& cmd, Io& io) {
    // Makes "-help" mean "--help" instead of four one-letter options.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addOption(QCommandLineOption(QStringLiteral("help")));
    // Looked for before parsing, because the parser does not know this word and would refuse it.
    if (args.contains(QStringLiteral("--completion-options"))) {
        PrintCompletionOptions(parser, cmd, io);
        return false;
    }
    QStringList full = args;
    // The parser skips the first entry as the program's name; without this one it would swallow a
    // real argument.
    full.prepend(QStringLiteral("kavsoft-cli"));
    // parse() reports an error by its result, where process() would end the whole program.
    if (!parser.parse(full)) throw UsageError{parser.errorText()};
    if (parser.isSet(QStringLiteral("help"))) {
        io.out << QString::fromUtf8(cmd.help);
        return false;
    }
    return true;
}

int ParseIntOption(const QCommandLineParser& p, const QString& name, int def) {
    if (!p.isSet(name)) return def;
    bool ok = false;
    // Base 10 and the whole text: "1.5", an empty value or a number beyond the range of int is
    // refused, not cut down.
    const int v = p.value(name).toInt(&ok);
    if (!ok) throw UsageError{Tr(TextId::CliNotAWholeNumber).arg(name, p.value(name))};
    return v;
}

double ParseDoubleOption(const QCommandLineParser& p, const QString& name, double def) {
    if (!p.isSet(name)) return def;
    bool ok = false;
    // Read in the C locale whatever the system's is: "1.5" is taken, "1,5" refused.
    const double v = p.value(name).toDouble(&ok);
    if (!ok) throw UsageError{Tr(TextId::CliNotANumber).arg(name, p.value(name))};
    return v;
}

// With a path for standard output, code that opens files by name needs no special case.
// CheckOutput lets both spellings pass, so it may run before or after this.
QString OutputPath(const QString& arg) { return arg == u"-" ? QStringLiteral("/dev/stdout") : arg; }

QStringList Positionals(const QCommandLineParser& p, int n, const Command& cmd) {
    const QStringList pos = p.positionalArguments();
    // The count must be exact, so surplus arguments are refused too. The synopsis is filled in
    // last, so that a percent sign in it cannot catch one of the numbers.
    if (pos.size() != n)
        throw UsageError{Tr(TextId::CliArgumentCount).arg(n).arg(pos.size()).arg(QString::fromUtf8(cmd.synopsis))};
    return pos;
}

}  // namespace kav::cli
