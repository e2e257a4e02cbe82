#pragma once
// kavsoft-cli: command table and the helpers every command uses.

#include <QCommandLineParser>
#include <QString>
#include <QStringList>
#include <QTextStream>

namespace kav::cli {

enum ExitCode { ExitOk = 0, ExitFailed = 1, ExitUsage = 2 };

// Thrown by option helpers for wrong usage (unknown option, missing argument, unreadable number).
struct UsageError {
    QString message;
};

struct Io {
    QTextStream& out;
    QTextStream& err;
};

// Prints a message the way the window would show it, its CR LF line breaks as plain line feeds.
void PrintError(Io& io, QString message);
// Whether --lang chose the language of this run (else the locale did).
bool LanguageChosen();

struct Command {
    const char* name;
    const char* synopsis;  // one line for the command list
    const char* help;      // the text of COMMAND --help
    int (*run)(const QStringList& args, Io& io);
};

// All commands, in the order --help lists them.
const std::vector<Command>& Commands();

// Runs the program on argv without the program name; returns the exit status.
int Main(const QStringList& args, QTextStream& out, QTextStream& err);

// Parses `args` (the command's arguments) with the options added by the caller plus --help and
// --lang; throws UsageError. Returns false when --help was given (the help is then printed).
bool ParseOrHelp(QCommandLineParser& parser, const QStringList& args, const Command& cmd, Io& io);
int ParseIntOption(const QCommandLineParser& p, const QString& name, int def);
double ParseDoubleOption(const QCommandLineParser& p, const QString& name, double def);
// The file a text output goes to: "-" is standard output (written directly, never replaced).
QString OutputPath(const QString& arg);
// Exactly n positional arguments, else UsageError.
QStringList Positionals(const QCommandLineParser& p, int n, const Command& cmd);

}  // namespace kav::cli
