// The viewer's Save as with a recording that has spoken notes: the sound files go along, and a
// missing one is reported at the load and asked about before the save.
#include "tests/gui/guitest.h"
#include "tests/common/testutil.h"

#include "core/io/wavefile.h"
#include "gui/viewer/qumaform.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using kav::TQUMAForm;

namespace {

QByteArray Wave(int n) { return kavtest::WaveFile(QByteArray(n, char(90))); }

using kavtest::ReadAll;

QByteArray Log(const char* reference) {
    return QByteArray(
               "BB Date;X;Y;User\n"
               "05.03.2012 14:22:51,300;1;2;\n"
               "05.03.2012 14:22:52,300;3;4;") +
           reference + "\n05.03.2012 14:22:53,300;5;6;\n";
}

}  // namespace

TEST(ViewerSaveAs, SoundFilesGoAlongAndMissingOnesAreAskedAbout) {
    kavtest::ScriptedPrompts prompts;
    QTemporaryDir a, b, c;
    const QByteArray wave = Wave(800);
    kavtest::WriteFile(a, QStringLiteral("0001.WAV"), wave);
    const QString logA = kavtest::WriteFile(a, QStringLiteral("log.txt"), Log("A0001.WAV"));
    TQUMAForm v;
    v.LoadFile(logA);
    EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join(u'\n').toStdString();

    const QString logB = b.filePath(QStringLiteral("kopie.txt"));
    prompts.saveNames.push_back(logB);
    v.A_SaveAsExecute();
    EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join(u'\n').toStdString();
    EXPECT_EQ(ReadAll(b.filePath(QStringLiteral("0001.WAV"))), wave);
    EXPECT_TRUE(ReadAll(logB).contains(";A0001.WAV\n"));
    EXPECT_EQ(v.windowTitle(), QStringLiteral("KAV: ") + logB + QStringLiteral("[*]"));
    ASSERT_EQ(v.Recording().AudioComments.size(), 1);
    EXPECT_EQ(v.Recording().AudioComments[0]->FileName, b.filePath(QStringLiteral("0001.WAV")));

    // The sound file gone from B: reopening says so once and keeps the note.
    ASSERT_TRUE(QFile::remove(b.filePath(QStringLiteral("0001.WAV"))));
    v.LoadFile(logB);
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_TRUE(prompts.messages[0].contains(u"0001.WAV")) << prompts.messages[0].toStdString();
    ASSERT_EQ(v.Recording().AudioComments.size(), 1);
    EXPECT_FALSE(v.Recording().AudioComments[0]->HasSound);

    // Save as into C: asked first; No writes nothing and leaves the recording where it was.
    const QString logC = c.filePath(QStringLiteral("weiter.txt"));
    prompts.saveNames.push_back(logC);
    prompts.confirmAnswers.push_back(false);
    v.A_SaveAsExecute();
    ASSERT_EQ(prompts.confirmTexts.size(), 1);
    EXPECT_TRUE(prompts.confirmTexts[0].contains(b.filePath(QStringLiteral("0001.WAV"))))
        << prompts.confirmTexts[0].toStdString();
    EXPECT_TRUE(QDir(c.path()).entryList(QDir::Files).isEmpty());
    EXPECT_EQ(v.Recording().DocumentFileName, logB);
    EXPECT_EQ(v.windowTitle(), QStringLiteral("KAV: ") + logB + QStringLiteral("[*]"));

    // Yes: the log is written with its reference, which the next load reports again.
    prompts.saveNames.push_back(logC);
    prompts.confirmAnswers.push_back(true);
    v.A_SaveAsExecute();
    EXPECT_EQ(prompts.confirmTexts.size(), 2);
    EXPECT_EQ(prompts.messages.size(), 1);
    EXPECT_TRUE(ReadAll(logC).contains(";A0001.WAV\n"));
    EXPECT_EQ(v.Recording().DocumentFileName, logC);
    v.LoadFile(logC);
    EXPECT_EQ(prompts.messages.size(), 2);
    EXPECT_EQ(v.Recording().AudioComments.size(), 1);
}

// The file keeps the range the window shows when it is saved, and opens on it again; a save that
// writes nothing leaves the recording's saved range as it was.
TEST(ViewerSaveAs, TheShownRangeIsSavedWithTheFile) {
    kavtest::ScriptedPrompts prompts;
    QTemporaryDir dir;
    const QString log = kavtest::WriteFile(dir, QStringLiteral("log.txt"), Log(""));
    TQUMAForm v;
    v.LoadFile(log);
    ASSERT_EQ(v.Recording().SampleCount(), 3);
    EXPECT_EQ(v.View().ViewTo, 2);
    v.View().ViewFrom = 1;
    v.View().ViewTo = 2;
    const QString copy = dir.filePath(QStringLiteral("copy.txt"));
    prompts.saveNames.push_back(copy);
    v.A_SaveAsExecute();
    EXPECT_TRUE(ReadAll(copy).contains("\n#R1 2\n")) << ReadAll(copy).toStdString();
    EXPECT_EQ(v.Recording().SavedViewFrom, 1);

    v.View().ViewFrom = 0;
    v.Saver = [](kav::TRecording&, const kav::SaveProgress&) -> kav::SaveOutcome {
        throw kav::KavError(QStringLiteral("disk full"));
    };
    EXPECT_FALSE(v.A_SaveExecute());
    EXPECT_EQ(v.Recording().SavedViewFrom, 1) << "nothing was written";

    TQUMAForm again;
    again.LoadFile(copy);
    EXPECT_EQ(again.View().ViewFrom, 1);
    EXPECT_EQ(again.View().ViewTo, 2);
}
