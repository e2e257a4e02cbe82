/*
 * Runs an external program on a file, blocks until it ends and turns the outcome into text.
 * RunPlayer tells apart a program that did not start, one that crashed and one that returned an
 * error code; only for the last do PlayerReason and LastLines read its error output. PlayFile
 * shows whatever text comes back.
 */
#include "gui/viewer/playfile.h"

#include "core/text/texts.h"
#include "gui/app/prompts.h"

#include <QFile>
#include <QProcess>

#include <cerrno>
#include <unistd.h>

namespace kav {

namespace {
QString g_player = QStringLiteral("/usr/bin/play");
}

QString PlayerProgram() { return g_player; }
void SetPlayerProgram(const QString& program) { g_player = program; }

namespace {

// The player's own words, reduced to what a user can act on; the full text follows as details.
QString PlayerReason(const QString& err, int exitCode) {
    // The first match decides, so the order counts: the loose word "header" is tried last, and
    // text without a match falls back to the exit code.
    const QString lower = err.toLower();
    if (lower.contains(u"no default audio device") || lower.contains(u"alsa lib") || lower.contains(u"cannot find card") ||
        lower.contains(u"can't open output"))
        return Tr(TextId::NoSoundDevice);
    if (lower.contains(u"device or resource busy")) return Tr(TextId::TheSoundDeviceIsBusy);
    if (lower.contains(u"can't open input file") || lower.contains(u"no such file")) return Tr(TextId::TheFileCannotBeRead);
    if (lower.contains(u"no handler for") || lower.contains(u"header")) return Tr(TextId::PlayerDoesNotKnowTheFile);
    return Tr(TextId::PlayerExitCode).arg(exitCode);
}

// The last lines of the player's error output, whole lines only.
QString LastLines(const QString& text, qsizetype maxChars) {
    // Collects from the end, counting one extra character per line break. With a limit of 10,
    // "abcdef", "ghij", "klm" keeps the last two (4 + 5 = 9). The last line is kept even when too
    // long, but cut.
    QStringList lines = text.split(u'\n', Qt::SkipEmptyParts);
    QStringList kept;
    qsizetype size = 0;
    for (qsizetype i = lines.size() - 1; i >= 0; --i) {
        const QString line = lines[i].trimmed();
        if (!kept.isEmpty() && size + line.size() + 1 > maxChars) break;
        kept.prepend(line.left(maxChars));
        size += line.size() + 1;
    }
    return kept.join(u'\n');
}

}  // namespace

QString RunPlayer(const QString& program, const QString& fileName) {
    QProcess player;
    player.setProcessChannelMode(QProcess::SeparateChannels);
    player.start(program, {fileName});
    if (!player.waitForStarted(-1)) {
        // The system's code for why the program could not run (2: no such file, 13: not
        // permitted); QProcess reports only a text.
        const QByteArray path = QFile::encodeName(program);
        // A program that may be executed yet did not start is reported as ENOEXEC; otherwise errno
        // holds the reason access failed.
        const int code = ::access(path.constData(), X_OK) == 0 ? ENOEXEC : errno;
        return Tr(TextId::PlayerCannotBeStarted).arg(fileName, program).arg(code).arg(player.errorString());
    }
    player.waitForFinished(-1);
    // Checked first because the exit code means something only after a normal exit.
    if (player.exitStatus() != QProcess::NormalExit)
        return Tr(TextId::PlayerEndedAbnormally).arg(fileName, program, player.errorString());
    if (player.exitCode() != 0) {
        const QString err = QString::fromLocal8Bit(player.readAllStandardError());
        const QString detail = LastLines(err, 800);
        return Tr(TextId::CouldNotPlay)
            .arg(fileName, PlayerReason(err, player.exitCode()), program)
            .arg(player.exitCode())
            .arg(detail.isEmpty() ? QString() : QStringLiteral(":\n") + detail);
    }
    return {};
}

void PlayFile(const QString& fileName, QWidget* owner) {
    const QString error = RunPlayer(PlayerProgram(), fileName);
    if (!error.isEmpty()) Prompts().ShowMessage(owner, error);
}

}  // namespace kav
