// kavsoft-cli save: a log written again with the viewer's Save.
#include "cli/arguments.h"
#include "core/text/texts.h"
#include "cli/recordingcli.h"

#include "core/base/filename.h"
#include "core/io/logwriter.h"
#include "core/ops/preparerecording.h"

namespace kav::cli {

// Loads one log and writes the recording to another path, turning the outcome into a message and
// an exit status. RunSave checks the output argument before the load, fills rec from the first
// argument and hands it on. SaveForCommand must set DocumentFileName before SaveRecording runs,
// because the recording is all that call receives and so has to carry the target path. The message
// for nothing to save names the source, the one for a failed write names the target.
int SaveForCommand(TRecording& rec, const QString& source, const QString& target, Io& io) {
    rec.DocumentFileName = target;
    switch (SaveRecording(rec)) {
    case SaveOutcome::Saved: return ExitOk;
    case SaveOutcome::NothingToSave:
        io.err << Tr(TextId::CliNothingToSave).arg(DisplayFileName(source)) << "\n";
        return ExitFailed;
    case SaveOutcome::Document:
        io.err << Tr(TextId::CliNothingWrittenKrd).arg(DisplayFileName(target)) << "\n";
        return ExitFailed;
    case SaveOutcome::Cancelled: return ExitFailed;  // never asked: the command has no one to ask
    }
    // Reached only by an outcome that has no case above; without it such a value would run off the
    // end of a function that must return a status.
    return ExitFailed;
}

namespace {

int RunSave(const QStringList& args, Io& io) {
    QCommandLineParser p;
    if (!ParseOrHelp(p, args, SaveCommand(), io)) return ExitOk;
    const QStringList pos = Positionals(p, 2, SaveCommand());
    CheckOutput(pos[1], {pos[0]}, TFileContent::Recording);
    TRecording rec;
    TViewState view;
    TStatsCache cache;
    LoadForCommand(rec, view, cache, pos[0], kStatisticsWidth, io);
    return SaveForCommand(rec, pos[0], OutputPath(pos[1]), io);
}

}  // namespace

const Command& SaveCommand() {
    // Built on the first call and kept until the program ends, so the reference stays valid.
    // RunSave calls SaveCommand and the object holds RunSave, which works because neither needs
    // the other before it is called.
    static const Command c{"save", "LOG OUT   load a log and write it with the viewer's Save",
                           "Usage: kavsoft-cli save LOG OUT\n"
                           "Loads LOG and writes it to OUT with the viewer's Save: the same log format with the\n"
                           "edge criteria, the view range and the title as directive lines. OUT is replaced only\n"
                           "when everything was written; '-' writes to standard output.\n"
                           "The sound files of the audio comments go along into OUT's folder (a file of the same\n"
                           "name with other content there stays: the copy gets a free name that the log then\n"
                           "names); one that cannot be copied fails the command before anything is written.\n"
                           "Exit status: 0 success, 1 the file was refused or could not be written, 2 wrong usage.\n",
                           RunSave};
    return c;
}

}  // namespace kav::cli
