// Sound files going along with a log saved into another folder, and notes whose sound file is
// missing kept through load and save.
#include "core/base/filename.h"
#include "core/io/logreader.h"
#include "core/io/logwriter.h"
#include "core/io/wavefile.h"
#include "tests/common/testutil.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace kav;

namespace {

// An 8-bit mono sound file of n samples at 8 kHz, its samples all `level`.
QByteArray Wave(int n, char level = 100) { return kavtest::WaveFile(QByteArray(n, level)); }

using kavtest::ReadAll;

QStringList FilesIn(const QTemporaryDir& dir) {
    return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// A log of five samples; `trailing` holds the trailing text of samples 1..4.
QByteArray Log(const char* t1, const char* t2 = "", const char* t3 = "", const char* t4 = "") {
    QByteArray text = "BB Date;X;Y;User\n05.03.2012 14:22:51,300;1;2;\n";
    const char* trailing[] = {t1, t2, t3, t4};
    for (int j = 0; j < 4; ++j) text += "05.03.2012 14:22:5" + QByteArray::number(j + 2) + ",300;1;2;" + trailing[j] + "\n";
    return text;
}

LoadResult Load(TRecording& rec, const QString& path) {
    const LoadResult r = LoadFile(rec, path);
    EXPECT_EQ(r.outcome, LoadOutcome::Loaded) << path.toStdString();
    return r;
}

// Each audio comment as "sample:file name:has sound".
QStringList Notes(const TRecording& rec) {
    QStringList notes;
    for (const auto& w : rec.AudioComments)
        notes << QStringLiteral("%1:%2:%3").arg(w->SampleIndex).arg(w->FileName).arg(w->HasSound ? 1 : 0);
    return notes;
}

}  // namespace

// Save as into B takes the sound file along and B's log finds it; saved from B into C it goes
// along again; saving into the log's own folder adds no file.
TEST(SoundFiles, SaveAsCarriesTheSoundAlongAndBack) {
    QTemporaryDir a, b, c;
    const QByteArray wave = Wave(800);
    kavtest::WriteFile(a, QStringLiteral("0001.WAV"), wave);
    const QString logA = kavtest::WriteFile(a, QStringLiteral("log.txt"), Log("A0001.WAV", "", "A0001.WAV;CDazu"));
    TRecording rec;
    EXPECT_TRUE(Load(rec, logA).warnings.isEmpty());
    ASSERT_EQ(rec.AudioComments.size(), 2);

    rec.DocumentFileName = b.filePath(QStringLiteral("neu.txt"));
    ASSERT_EQ(SaveRecording(rec), SaveOutcome::Saved);
    EXPECT_EQ(FilesIn(b), (QStringList{QStringLiteral("0001.WAV"), QStringLiteral("neu.txt")}));
    EXPECT_EQ(ReadAll(b.filePath(QStringLiteral("0001.WAV"))), wave);
    EXPECT_EQ(ReadAll(a.filePath(QStringLiteral("0001.WAV"))), wave);  // the original stays
    // The open recording now plays the copy.
    const QString inB = b.filePath(QStringLiteral("0001.WAV"));
    EXPECT_EQ(Notes(rec), (QStringList{QStringLiteral("1:%1:1").arg(inB), QStringLiteral("3:%1:1").arg(inB)}));

    TRecording fromB;
    EXPECT_TRUE(Load(fromB, rec.DocumentFileName).warnings.isEmpty());
    EXPECT_EQ(Notes(fromB), Notes(rec));
    ASSERT_EQ(fromB.Comments.size(), 1);
    EXPECT_EQ(fromB.Comments[0].Text(), QStringLiteral("CDazu"));

    fromB.DocumentFileName = c.filePath(QStringLiteral("weiter.txt"));
    ASSERT_EQ(SaveRecording(fromB), SaveOutcome::Saved);
    TRecording fromC;
    EXPECT_TRUE(Load(fromC, fromB.DocumentFileName).warnings.isEmpty());
    ASSERT_EQ(fromC.AudioComments.size(), 2);
    EXPECT_EQ(fromC.AudioComments[0]->FileName, c.filePath(QStringLiteral("0001.WAV")));
    EXPECT_EQ(fromC.AudioComments[0]->Envelope.size(), fromB.AudioComments[0]->Envelope.size());
    EXPECT_EQ(ReadAll(c.filePath(QStringLiteral("0001.WAV"))), wave);

    fromC.DocumentFileName = c.filePath(QStringLiteral("nochmal.txt"));
    ASSERT_EQ(SaveRecording(fromC), SaveOutcome::Saved);
    EXPECT_EQ(FilesIn(c),
              (QStringList{QStringLiteral("0001.WAV"), QStringLiteral("nochmal.txt"), QStringLiteral("weiter.txt")}));
    EXPECT_EQ(ReadAll(c.filePath(QStringLiteral("nochmal.txt"))), ReadAll(c.filePath(QStringLiteral("weiter.txt"))));
}

// A file of the same name in the new folder: kept when its content differs (the copy takes a free
// name and the log follows it), used as it is when it is the same.
TEST(SoundFiles, NameClashesInTheNewFolder) {
    const QByteArray wave = Wave(800), other = Wave(400, 50);
    const struct {
        const char* what;
        std::vector<std::pair<const char*, QByteArray>> there;  // in the new folder before the save
        const char* reference;                                  // what the saved log names
        QStringList files;                                      // in the new folder afterwards
    } cases[] = {
        {"free", {}, "A0001.WAV", {"0001.WAV", "log.txt"}},
        {"same content", {{"0001.WAV", wave}}, "A0001.WAV", {"0001.WAV", "log.txt"}},
        {"other content", {{"0001.WAV", other}}, "A0001_2.WAV", {"0001.WAV", "0001_2.WAV", "log.txt"}},
        {"taken twice",
         {{"0001.WAV", other}, {"0001_2.WAV", other}},
         "A0001_3.WAV",
         {"0001.WAV", "0001_2.WAV", "0001_3.WAV", "log.txt"}},
        {"a folder of that name", {{"0001.WAV/", {}}}, "A0001_2.WAV", {"0001_2.WAV", "log.txt"}},
    };
    for (const auto& c : cases) {
        QTemporaryDir a, b;
        kavtest::WriteFile(a, QStringLiteral("0001.WAV"), wave);
        TRecording rec;
        Load(rec, kavtest::WriteFile(a, QStringLiteral("log.txt"), Log("A0001.WAV", "A0001.WAV")));
        for (const auto& [name, bytes] : c.there) {
            const QString n = QString::fromUtf8(name);
            if (n.endsWith(u'/')) QDir(b.path()).mkdir(n.chopped(1));
            else kavtest::WriteFile(b, n, bytes);
        }
        rec.DocumentFileName = b.filePath(QStringLiteral("log.txt"));
        ASSERT_EQ(SaveRecording(rec), SaveOutcome::Saved) << c.what;
        EXPECT_EQ(FilesIn(b), c.files) << c.what;
        const QString copy = b.filePath(QString::fromUtf8(c.reference + 1));
        EXPECT_EQ(ReadAll(copy), wave) << c.what;
        for (const auto& [name, bytes] : c.there) {
            if (!QByteArray(name).endsWith('/')) {
                EXPECT_EQ(ReadAll(b.filePath(QString::fromUtf8(name))), bytes) << c.what;
            }
        }
        const QByteArray saved = ReadAll(rec.DocumentFileName);
        EXPECT_EQ(saved.count(QByteArray(";") + c.reference + "\n"), 2) << c.what << "\n" << saved.toStdString();

        TRecording back;
        EXPECT_TRUE(Load(back, rec.DocumentFileName).warnings.isEmpty()) << c.what;
        EXPECT_EQ(Notes(back), (QStringList{QStringLiteral("1:%1:1").arg(copy), QStringLiteral("2:%1:1").arg(copy)}))
            << c.what;
    }
}

// A sound file that is missing: the load says so once for all such files and keeps the notes;
// a save into the same folder writes the references again; a save into another folder names
// the files before anything is written, and writes only when the caller agrees.
TEST(SoundFiles, MissingSoundFilesAreReportedOnceAndKept) {
    QTemporaryDir a, b;
    kavtest::WriteFile(a, QStringLiteral("0001.WAV"), Wave(800));
    const QString logA = kavtest::WriteFile(a, QStringLiteral("log.txt"),
                                            Log("A0004.WAV", "A0001.WAV", "A0004.WAV;CNotiz", "A0005.WAV"));
    TRecording rec;
    const LoadResult r = Load(rec, logA);
    ASSERT_EQ(r.warnings.size(), 1) << r.warnings.join(u'\n').toStdString();
    EXPECT_TRUE(
        r.warnings[0].startsWith(QStringLiteral("Sound files not found in \"%1\": 0004.WAV, 0005.WAV\r\n").arg(a.path())))
        << r.warnings[0].toStdString();
    const QString missing4 = a.filePath(QStringLiteral("0004.WAV"));
    EXPECT_EQ(Notes(rec), (QStringList{QStringLiteral("1:%1:0").arg(missing4),
                                       QStringLiteral("2:%1:1").arg(a.filePath(QStringLiteral("0001.WAV"))),
                                       QStringLiteral("3:%1:0").arg(missing4),
                                       QStringLiteral("4:%1:0").arg(a.filePath(QStringLiteral("0005.WAV")))}));
    for (const auto& w : rec.AudioComments) {
        if (!w->HasSound) {
            EXPECT_TRUE(w->EndTime == w->StartTime && w->Envelope.empty());
        }
    }
    ASSERT_EQ(rec.Comments.size(), 1);
    EXPECT_EQ(rec.Comments[0].Text(), QStringLiteral("CNotiz"));

    // The same folder: nothing to copy, nothing asked, every reference written again.
    rec.DocumentFileName = a.filePath(QStringLiteral("again.txt"));
    ASSERT_EQ(SaveRecording(rec), SaveOutcome::Saved);
    const QByteArray again = ReadAll(rec.DocumentFileName);
    for (const char* line : {";A0004.WAV\n", ";A0001.WAV\n", ";A0004.WAV;CNotiz\n", ";A0005.WAV\n"})
        EXPECT_TRUE(again.contains(line)) << line << "\n" << again.toStdString();
    TRecording back;
    EXPECT_EQ(Load(back, rec.DocumentFileName).warnings.size(), 1);
    EXPECT_EQ(back.AudioComments.size(), 4);

    // Another folder: refused before anything is written, unless the caller agrees.
    rec.DocumentFileName = b.filePath(QStringLiteral("log.txt"));
    rec.Modified = true;
    try {
        SaveRecording(rec);
        ADD_FAILURE() << "saved without the sound files";
    } catch (const KavError& e) {
        const QString text = e.message();
        EXPECT_TRUE(text.startsWith(QStringLiteral("These sound files cannot be copied to \"%1\":\r\n").arg(b.path())))
            << text.toStdString();
        EXPECT_TRUE(text.contains(missing4) && text.contains(u"0005.WAV") && !text.contains(u"0001.WAV"))
            << text.toStdString();
        EXPECT_TRUE(text.endsWith(QStringLiteral("Nothing was written."))) << text.toStdString();
    }
    EXPECT_TRUE(FilesIn(b).isEmpty());
    QStringList asked;
    SaveProgress hooks;
    hooks.confirmUncopiedSounds = [&asked](const QString& text) {
        asked << text;
        return false;
    };
    EXPECT_EQ(SaveRecording(rec, hooks), SaveOutcome::Cancelled);
    EXPECT_EQ(asked.size(), 1);
    EXPECT_TRUE(FilesIn(b).isEmpty());
    EXPECT_TRUE(rec.Modified);
    EXPECT_EQ(rec.AudioComments[1]->FileName, a.filePath(QStringLiteral("0001.WAV")));

    hooks.confirmUncopiedSounds = [](const QString&) { return true; };
    ASSERT_EQ(SaveRecording(rec, hooks), SaveOutcome::Saved);
    EXPECT_EQ(FilesIn(b), (QStringList{QStringLiteral("0001.WAV"), QStringLiteral("log.txt")}));
    EXPECT_EQ(ReadAll(rec.DocumentFileName).count("A000"), 4);
    // The notes now belong to B: a save there asks nothing.
    ASSERT_EQ(SaveRecording(rec), SaveOutcome::Saved);
    TRecording inB;
    const LoadResult rb = Load(inB, rec.DocumentFileName);
    ASSERT_EQ(rb.warnings.size(), 1);
    EXPECT_TRUE(rb.warnings[0].contains(u"0004.WAV, 0005.WAV"));
    EXPECT_EQ(inB.AudioComments.size(), 4);
}

// Copies that cannot be written fail the save with the file's name and leave no file behind;
// copies made for a log that then cannot be written are removed again.
TEST(SoundFiles, FailedSavesLeaveNoCopies) {
    QTemporaryDir a, b;
    kavtest::WriteFile(a, QStringLiteral("0001.WAV"), Wave(800));
    TRecording rec;
    Load(rec, kavtest::WriteFile(a, QStringLiteral("log.txt"), Log("A0001.WAV")));
    const QStringList before = Notes(rec);

    {
        const kavtest::RefusedWrites refused(b.path());
        rec.DocumentFileName = b.filePath(QStringLiteral("log.txt"));
        try {
            SaveRecording(rec);
            ADD_FAILURE() << "the copy could not be written";
        } catch (const KavError& e) {
            EXPECT_TRUE(e.message().contains(b.filePath(QStringLiteral("0001.WAV")))) << e.message().toStdString();
        }
    }
    EXPECT_TRUE(FilesIn(b).isEmpty());
    EXPECT_EQ(Notes(rec), before);

    // The log's name is refused by the writer after the sound file was copied.
    rec.DocumentFileName = b.filePath(FileNameFromBytes("log\xff.txt"));
    EXPECT_THROW(SaveRecording(rec), KavError);
    EXPECT_TRUE(FilesIn(b).isEmpty());
    EXPECT_EQ(Notes(rec), before);
}
