#include "tests/gui/guitest.h"
#include "tests/common/testutil.h"

#include "gui/viewer/playfile.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>

namespace {

// A stand-in player that writes its argument count and first argument next to itself.
QString RecordingPlayer(const QTemporaryDir& dir, int exitCode) {
    // The exit code replaces %1, the only place marker QString sees here; %s is left for printf.
    // The script finds its own folder through $0, so args.txt lands there whatever the working
    // directory is.
    const QString path = kavtest::WriteFile(
        dir, QStringLiteral("player.sh"),
        QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > \"$(dirname \"$0\")/args.txt\"\n"
                       "echo 'no default audio device' >&2\nexit %1\n")
            .arg(exitCode)
            .toUtf8());
    // The script needs execute permission to be started and read permission for the shell that
    // interprets it.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

}  // namespace

TEST(PlayFile, TheFileIsThePlayersOnlyArgumentWithoutAShell) {
    QTemporaryDir dir;
    const QString player = RecordingPlayer(dir, 0);
    // A shell would split this name at the blank and the semicolon and run touch. Passed directly,
    // it arrives as one unchanged argument, hence the count of 1 in args.txt.
    const QString name = dir.filePath(QStringLiteral("a b;touch pwned $(x).wav"));
    // The script also writes to stderr, yet exit code 0 alone makes this a success with an empty
    // result.
    EXPECT_EQ(kav::RunPlayer(player, name), QString());
    QFile args(dir.filePath(QStringLiteral("args.txt")));
    ASSERT_TRUE(args.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(args.readAll()), QStringLiteral("1\n") + name + u'\n');
    EXPECT_FALSE(QFile::exists(QStringLiteral("pwned")));
}

TEST(PlayFile, FailuresSayWhatFailedInOneLineWithTheDetailsAfterIt) {
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("no-such-player"));
    // A player that cannot be started: "Failed to execute", its path and the system's error code
    // in the first line, the toolkit's words after a blank line.
    const QString notExecutable = kavtest::WriteFile(dir, QStringLiteral("not-executable"), "#!/bin/sh\n");
    const struct {
        QString program;
        int code;
    } unstartable[] = {{missing, ENOENT}, {notExecutable, EACCES}};
    for (const auto& c : unstartable) {
        const QStringList notStarted = kav::RunPlayer(c.program, QStringLiteral("x.wav")).split(u'\n');
        ASSERT_GE(notStarted.size(), 3);
        EXPECT_EQ(
            notStarted[0],
            QStringLiteral("Could not play \"x.wav\": Failed to execute \"%1\", error code %2").arg(c.program).arg(c.code));
        EXPECT_TRUE(notStarted[1].isEmpty());
        EXPECT_FALSE(notStarted[2].isEmpty());
    }

    // A player that fails the way sox does without a sound card: ALSA's lines, then its own.
    QString alsa;
    for (int i = 0; i < 40; ++i)
        alsa += QStringLiteral(
            "echo 'ALSA lib conf.c:5180:(_snd_config_evaluate) function snd_func_card_inum returned error' >&2\n");
    const QString player = kavtest::WriteFile(
        dir, QStringLiteral("alsa.sh"),
        (QStringLiteral("#!/bin/sh\n") + alsa +
         "echo 'play FAIL sox: Sorry, there is no default audio device configured' >&2\nexit 2\n")
            .toUtf8());
    QFile::setPermissions(player, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString failed = kav::RunPlayer(player, QStringLiteral("x.wav"));
    const QStringList lines = failed.split(u'\n');
    EXPECT_EQ(lines[0], QStringLiteral("Could not play \"x.wav\": no sound device")) << failed.toStdString();
    EXPECT_TRUE(lines[1].isEmpty());
    EXPECT_TRUE(failed.contains(QStringLiteral("exit code 2")));
    EXPECT_TRUE(failed.endsWith(QStringLiteral("play FAIL sox: Sorry, there is no default audio device configured")));
    // Details are whole lines: none of them is cut at its start.
    for (const QString& line : lines.mid(3))
        EXPECT_TRUE(line.startsWith(u"ALSA lib ") || line.startsWith(u"play FAIL")) << line.toStdString();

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
