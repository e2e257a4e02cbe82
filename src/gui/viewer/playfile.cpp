#include "gui/viewer/playfile.h"

#include "core/text/captions.h"
#include "gui/app/prompts.h"

#include <QProcess>

namespace kav {

namespace {
QString g_player = QStringLiteral("/usr/bin/play");
}

QString PlayerProgram() { return g_player; }
void SetPlayerProgram(const QString& program) { g_player = program; }

namespace {

// The player's own words, reduced to what a user can act on; the full text follows as details.
QString PlayerReason(const QString& err, int exitCode) {
    const QString lower = err.toLower();
    if (lower.contains(u"no default audio device") || lower.contains(u"alsa lib") ||
        lower.contains(u"cannot find card") || lower.contains(u"can't open output"))
        return Caption("no sound device");
    if (lower.contains(u"device or resource busy")) return Caption("the sound device is busy");
    if (lower.contains(u"can't open input file") || lower.contains(u"no such file"))
        return Caption("the file cannot be read");
    if (lower.contains(u"no handler for") || lower.contains(u"header"))
        return Caption("the file is no sound file the player knows");
    return Caption("the player ended with exit code %1").arg(exitCode);
}

// The last lines of the player's error output, whole lines only.
QString LastLines(const QString& text, qsizetype maxChars) {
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
    if (!player.waitForStarted(-1))
        return Caption("Could not play \"%1\": the player \"%2\" cannot be started\n\n%3")
            .arg(fileName, program, player.errorString());
    player.waitForFinished(-1);
    if (player.exitStatus() != QProcess::NormalExit)
        return Caption("Could not play \"%1\": the player \"%2\" ended abnormally\n\n%3")
            .arg(fileName, program, player.errorString());
    if (player.exitCode() != 0) {
        const QString err = QString::fromLocal8Bit(player.readAllStandardError());
        const QString detail = LastLines(err, 800);
        return Caption("Could not play \"%1\": %2\n\n%3 (exit code %4)%5")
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
