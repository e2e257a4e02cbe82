#include "guitest.h"
#include "testutil.h"

#include "viewer/playfile.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A stand-in player that writes its argument count and first argument next to itself.
QString RecordingPlayer(const QTemporaryDir& dir, int exitCode) {
    const QString path = kavtest::WriteFile(
        dir, QStringLiteral("player.sh"),
        QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > \"$(dirname \"$0\")/args.txt\"\n"
                       "echo 'no default audio device' >&2\nexit %1\n")
            .arg(exitCode)
            .toUtf8());
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

}  // namespace

TEST(PlayFile, TheFileIsThePlayersOnlyArgumentWithoutAShell) {
    QTemporaryDir dir;
    const QString player = RecordingPlayer(dir, 0);
    const QString name = dir.filePath(QStringLiteral("a b;touch pwned $(x).wav"));
    EXPECT_EQ(kav::RunPlayer(player, name), QString());
    QFile args(dir.filePath(QStringLiteral("args.txt")));
    ASSERT_TRUE(args.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(args.readAll()), QStringLiteral("1\n") + name + u'\n');
    EXPECT_FALSE(QFile::exists(QStringLiteral("pwned")));
}

TEST(PlayFile, FailuresNameTheProgramAndTheReason) {
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("no-such-player"));
    const QString notStarted = kav::RunPlayer(missing, QStringLiteral("x.wav"));
    EXPECT_TRUE(notStarted.contains(missing)) << notStarted.toStdString();
    EXPECT_TRUE(notStarted.startsWith(QStringLiteral("Failed to execute")));

    const QString failed = kav::RunPlayer(RecordingPlayer(dir, 2), QStringLiteral("x.wav"));
    EXPECT_TRUE(failed.contains(QStringLiteral("exit code 2")));
    EXPECT_TRUE(failed.contains(QStringLiteral("no default audio device")));

    // Through PlayFile the report reaches the user as a message.
    kavtest::ScriptedPrompts prompts;
    const QString before = kav::PlayerProgram();
    kav::SetPlayerProgram(missing);
    kav::PlayFile(QStringLiteral("x.wav"));
    kav::SetPlayerProgram(before);
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_TRUE(prompts.messages[0].contains(missing));
    EXPECT_EQ(kav::PlayerProgram(), QStringLiteral("/usr/bin/play"));
}
