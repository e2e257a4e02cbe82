/*
 * Brings option texts, and files named by options, in as Unicode text, and refuses outputs that
 * clash with the inputs. Wrong use leaves as UsageError, an unreadable file as KavError.
 */
#include "cli/arguments.h"

#include "cli/cli.h"
#include "core/base/filename.h"
#include "core/base/inputfile.h"
#include "core/base/kavtypes.h"
#include "core/base/outsidetext.h"
#include "core/text/texts.h"

namespace kav::cli {

QString TextOption(const QCommandLineParser& p, const QString& name) { return TextFromArgument(p.value(name)); }

QString ReadTextFile(const QString& file, qint64 maxBytes, const QString& what) {
    try {
        return TextFromBytes(ReadFileLimited(file, maxBytes, what));
    } catch (const KavError& e) {
        // The inner reason becomes the last part of a message that also says which file was wanted
        // and as what.
        throw KavError(Tr(TextId::CliCannotReadAs).arg(DisplayFileName(file), what, e.message()));
    }
}

void CheckOutput(const QString& output, const QStringList& inputs, TFileContent writes) {
    // A descriptor the program was given is written as it is, never replaced.
    if (output == u"-" || output == u"/dev/stdout" || output.startsWith(u"/dev/fd/") || output.startsWith(u"/proc/self/fd/"))
        return;
    // An empty refusal means that the output may be written.
    if (const QString refusal = OutputRefusal(output, inputs, writes); !refusal.isEmpty()) throw UsageError{refusal};
}

}  // namespace kav::cli
