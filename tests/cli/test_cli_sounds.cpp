// kavsoft-cli save and convert into another folder take the sound files along, as the viewer's
// Save as does; a sound file that cannot go along fails the command before anything is written.
#include "tests/cli/clirun.h"

#include <QDir>
#include <QJsonArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace clitest;

namespace {

// Runs the command-line program through Cli and compares the folders and JSON it leaves behind
// with the demo log and its sound file. Audio reads a log back through the info command, so a
// reference counts as kept when info reports the same AudioComments for the copy as for the demo.
// The first test chains its copies, each command reading a log written before it, so a loss in an
// early step also shows in the later ones. The second deletes the sound file beside a saved log
// and then saves within that folder and into another.
QStringList FilesIn(const QTemporaryDir& dir) { return QDir(dir.path()).entryList(QDir::Files, QDir::Name); }

// ASSERT_EQ cannot be used in a function that returns a value, so a failing info is only recorded
// here and the caller goes on.
QJsonArray Audio(const QString& log) {
    const Result r = Cli({QStringLiteral("info"), log});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    return r.json()[QStringLiteral("AudioComments")].toArray();
}

}  // namespace

TEST(CliSounds, SaveAndConvertTakeTheSoundFilesAlong) {
    QTemporaryDir b, c, d, e;
    const QByteArray wave = ReadAll(QStringLiteral(KAV_EXAMPLES_DIR "/0001.WAV"));
    const QString logB = b.filePath(QStringLiteral("demo.txt"));
    Result r = Cli({QStringLiteral("save"), Demo(), logB});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // Exit code 0 does not rule out a warning, as the test with the missing file shows.
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
    EXPECT_EQ(ReadAll(b.filePath(QStringLiteral("0001.WAV"))), wave);
    const QJsonArray fromDemo = Audio(Demo());
    EXPECT_EQ(Audio(logB), fromDemo);

    const QString logC = c.filePath(QStringLiteral("mg.txt"));
    r = Cli({QStringLiteral("convert"), logB, logC, QStringLiteral("--nt-mg")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // The whole list has to match, so a leftover or a second copy of the sound would fail too.
    EXPECT_EQ(FilesIn(c), (QStringList{QStringLiteral("0001.WAV"), QStringLiteral("mg.txt")}));
    EXPECT_EQ(Audio(logC), fromDemo);

    // Another note of that name in the new folder stays; the copy takes a free name.
    kavtest::WriteFile(d, QStringLiteral("0001.WAV"), "another note");
    const QString logD = d.filePath(QStringLiteral("demo.txt"));
    ASSERT_EQ(Cli({QStringLiteral("save"), logC, logD}).code, 0);
    EXPECT_EQ(ReadAll(d.filePath(QStringLiteral("0001.WAV"))), QByteArray("another note"));
    EXPECT_EQ(ReadAll(d.filePath(QStringLiteral("0001_2.WAV"))), wave);
    const QJsonArray inD = Audio(logD);
    // An index past the end of a const QJsonArray gives an undefined value and no error, so the
    // size is settled first.
    ASSERT_EQ(inD.size(), 1);
    EXPECT_EQ(inD[0].toObject()[QStringLiteral("FileName")].toString(), QStringLiteral("0001_2.WAV"));
    // With a new FileName the arrays can no longer be compared whole, but the envelope must still
    // be the demo's.
    EXPECT_EQ(inD[0].toObject()[QStringLiteral("EnvelopeCells")], fromDemo[0].toObject()[QStringLiteral("EnvelopeCells")]);
}

TEST(CliSounds, MissingSoundFileWarnsKeepsItsReferenceAndStopsACopy) {
    QTemporaryDir b, c;
    const QString logB = b.filePath(QStringLiteral("demo.txt"));
    ASSERT_EQ(Cli({QStringLiteral("save"), Demo(), logB}).code, 0);
    ASSERT_TRUE(QFile::remove(b.filePath(QStringLiteral("0001.WAV"))));

    Result r = Cli({QStringLiteral("info"), logB});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(QString::fromUtf8(r.err).count(QStringLiteral("0001.WAV")), 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.startsWith("Sound files not found in ")) << r.err.toStdString();
    EXPECT_EQ(r.json()[QStringLiteral("AudioComments")].toArray().size(), 1);

    // The same folder: saved with the reference.
    const QString again = b.filePath(QStringLiteral("again.txt"));
    r = Cli({QStringLiteral("save"), logB, again});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    // Byte for byte: the reference to the absent file survives and nothing else in the log
    // changes.
    EXPECT_EQ(ReadAll(again), ReadAll(logB));

    // Another folder: refused with the file's name, nothing written.
    for (const QStringList& args :
         {QStringList{QStringLiteral("save"), logB, c.filePath(QStringLiteral("x.txt"))},
          QStringList{QStringLiteral("convert"), logB, c.filePath(QStringLiteral("x.txt")), QStringLiteral("--nt-mg")}}) {
        r = Cli(args);
        EXPECT_EQ(r.code, 1) << args.join(u' ').toStdString();
        const QString err = QString::fromUtf8(r.err);
        EXPECT_TRUE(err.contains(QStringLiteral("These sound files cannot be copied to \"%1\":\n").arg(c.path())) &&
                    err.contains(b.filePath(QStringLiteral("0001.WAV"))) &&
                    err.contains(QStringLiteral("Nothing was written.")))
            << err.toStdString();
        // Checked after each command, so convert starts with an empty folder as well.
        EXPECT_TRUE(FilesIn(c).isEmpty());
    }
}
