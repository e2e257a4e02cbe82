#include "viewer/playfile.h"

#include "app/prompts.h"

#include <QProcess>

namespace kav {

namespace {
QString g_player = QStringLiteral("/usr/bin/play");
}

QString PlayerProgram() { return g_player; }
void SetPlayerProgram(const QString& program) { g_player = program; }

QString RunPlayer(const QString& program, const QString& fileName) {
    QProcess player;
    player.setProcessChannelMode(QProcess::SeparateChannels);
    player.start(program, {fileName});
    if (!player.waitForStarted(-1))
        return QStringLiteral("Failed to execute \"%1\": %2").arg(program, player.errorString());
    player.waitForFinished(-1);
    if (player.exitStatus() != QProcess::NormalExit)
        return QStringLiteral("\"%1\" ended abnormally: %2").arg(program, player.errorString());
    if (player.exitCode() != 0) {
        QString detail = QString::fromLocal8Bit(player.readAllStandardError()).trimmed();
        if (detail.size() > 500) detail = detail.right(500);
        return QStringLiteral("\"%1\" could not play \"%2\" (exit code %3)%4")
            .arg(program, fileName)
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
