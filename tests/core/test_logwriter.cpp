/*
 * Builds small recordings in memory, writes them into a temporary folder and checks the result
 * either as exact bytes or by loading it back. WriteLogFile takes a path and writes straight away,
 * while SaveRecording takes its target from DocumentFileName, reports an outcome and clears
 * Modified on success. A recording must be complete before either call: channels with one value
 * per entry of TimeAxis, and SavedViewTo as the index of the last sample to be shown. Since the
 * text format rounds values and merges some comments, the round trips compare with what the file
 * can hold, not always with what was put in.
 */
#include "core/io/logparse.h"
#include "core/io/logreader.h"
#include "core/io/logwriter.h"
#include "core/io/wavefile.h"
#include "core/model/datetime.h"
#include "tests/common/testutil.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace kav;

namespace {

// The n bytes all have the value 100; the tests need a readable sound file, not a particular
// sound.
QByteArray Wave(int n) { return kavtest::WaveFile(QByteArray(n, char(100))); }

using kavtest::ReadAll;

// The date is fixed at 5 March 2012, so expected lines can spell out "05.03.2012" and only the
// time of day varies.
TDateTime At(int h, int m, int s, int ms) { return EncodeDateTime({2012, 3, 5, h, m, s, ms}); }

// Event marks get the same length as the values, all zero, so a test can set a mark by sample
// index without resizing. TimeAxis is left alone: the caller must fill it with as many entries as
// there are values.
void AddChannel(TRecording& rec, const QString& name, char code, std::vector<float> values) {
    auto ch = std::make_unique<TKanal>(name, code);
    ch->WriteSamples().Values().assign(values.begin(), values.end());
    ch->WriteSamples().EventMarks().assign(values.size(), 0);
    rec.Channels.push_back(std::move(ch));
}

}  // namespace

// The number of decimals follows the size of the value before rounding: three below 10, two below
// 100, one below 1000, then none. So 9.9996 keeps three and becomes "10,000", and 99.996 becomes
// "100,00". Negative values have three decimals whatever their size, as in "-123,400". Halves
// round away from zero (1.0625 gives "1,063", 1234.5 gives "1235"), and a negative value that
// rounds to zero loses its sign. The 1e20 case is beyond the range of a 64-bit integer.
TEST(LogWriter, ValueFormats) {
    const struct {
        float v;
        const char* text;
    } cases[] = {
        {1.5f, "1,500"},
        {9.9996f, "10,000"},
        {99.996f, "100,00"},
        {-123.4f, "-123,400"},
        {1.0625f, "1,063"},
        {-1.0625f, "-1,063"},
        {1234.5f, "1235"},
        {12.345f, "12,35"},
        {123.5f, "123,5"},
        {999.96f, "1000,0"},
        {0.0f, "0,000"},
        {-0.0001f, "0,000"},
        {0.0005f, "0,001"},
        {1e10f, "10000000000"},
        {-5.0f, "-5,000"},
        {1e20f, "100000002004087734272"},
        {-3e17f, "-299999995292024832,000"},
        {std::numeric_limits<float>::quiet_NaN(), "NAN"},
        {std::numeric_limits<float>::infinity(), "INF"},
    };
    // The string is built from the returned length, so the check does not depend on a terminating
    // zero in the buffer.
    for (const auto& c : cases) {
        char buf[kLogFieldMax];
        EXPECT_EQ(std::string(buf, std::size_t(FormatLogValue(c.v, buf))), c.text) << c.v;
    }
    // The second timestamp is there for the padding: midnight and 5 ms must give "00:00:00,005",
    // with the milliseconds filled to three digits.
    char buf[kLogFieldMax];
    EXPECT_EQ(std::string(buf, std::size_t(FormatLogTimestamp(At(14, 22, 51, 300), buf))), "05.03.2012 14:22:51,300");
    EXPECT_EQ(std::string(buf, std::size_t(FormatLogTimestamp(At(0, 0, 0, 5), buf))), "05.03.2012 00:00:00,005");
}

TEST(LogWriter, FileLayout) {
    QTemporaryDir dir;
    TRecording rec;
    AddChannel(rec, QStringLiteral("X"), 'B', {1.5f, 1234.5f});
    AddChannel(rec, QStringLiteral("Y"), 'B', {12.345f, -123.4f});
    // As a float 123.45 lies just below the half, so one decimal gives "123,4" and not "123,5".
    AddChannel(rec, QStringLiteral("Z"), 'E', {123.45f, 9.9996f});
    rec.TimeAxis = {At(14, 22, 51, 300), At(14, 22, 52, 300)};
    // Index 1 is the second sample, so the text lands in the User column of the second data line
    // while the first line ends in an empty field.
    rec.Comments.Add(QStringLiteral("CHallo Welt"), 1);
    rec.SavedViewFrom = 0;
    rec.SavedViewTo = 1;
    // The leading blank belongs to the title: it follows "#T" directly, with no separator added by
    // the writer.
    rec.Title = QStringLiteral(" Messung");
    const QString path = dir.filePath(QStringLiteral("out.txt"));
    WriteLogFile(rec, path);
    // The header starts with one unit code per channel, here "BBE". The criteria were never set,
    // so the #C lines show the defaults, kind 0 and threshold -1, with a three-digit exponent.
    EXPECT_EQ(ReadAll(path), QByteArray("BBE Date;\"X\";\"Y\";\"Z\";User\n"
                                        "05.03.2012 14:22:51,300;1,500;12,35;123,4;\n"
                                        "05.03.2012 14:22:52,300;1235;-123,400;10,000;CHallo Welt\n"
                                        "#C0 X,X,0,-1.00000000000000E+000\n"
                                        "#C1 Y,Y,0,-1.00000000000000E+000\n"
                                        "#C2 Z,Z,0,-1.00000000000000E+000\n"
                                        "#R0 1\n"
                                        "#T Messung\n"));
}

// Everything the user added comes back, including what a plain concatenation would lose.
TEST(LogWriter, RoundTripKeepsWhatTheUserAdded) {
    QTemporaryDir dir;
    kavtest::WriteFile(dir, QStringLiteral("0001.WAV"), Wave(400));
    kavtest::WriteFile(dir, QStringLiteral("my note.wav"), Wave(200));
    TRecording rec;
    // The three series run through the different number formats: a stays positive, b is zero or
    // negative, and c climbs from 0.0625 to above 35000, from three decimals down to none. Samples
    // are half a second apart, so j = 5 is 10:00:02,500.
    std::vector<float> a, b, c;
    for (int j = 0; j < 20; ++j) {
        a.push_back(float(j) * 1.37f);
        b.push_back(-float(j) * 12.3456f);
        c.push_back(float(j * j) * 97.5f + 0.0625f);
        rec.TimeAxis.push_back(At(10, 0, j / 2, 500 * (j % 2)));
    }
    AddChannel(rec, QStringLiteral("X"), 'B', a);
    // Names stand in quotes in the header, so a name that itself contains quotes, and one with a
    // blank and non-ASCII letters, must survive that.
    AddChannel(rec, QStringLiteral("Say \"hi\""), 'B', b);
    AddChannel(rec, QStringLiteral("Ä Ö"), 'E', c);
    rec.Channels[0]->WriteSamples().EventMarks()[4] = 1;  // the device's mark comes back on every channel
    rec.Channels[0]->Criterion.Kind = fs_steigung;
    rec.Channels[0]->Criterion.Threshold = 3.5;
    rec.Channels[1]->Criterion.Kind = fs_relAnst;
    rec.Channels[1]->Criterion.Threshold = 0.25;
    rec.Channels[2]->Criterion.Kind = fs_schwelle;
    rec.Channels[2]->Criterion.Threshold = 1e-5;
    auto comment = [&](const char* text, int j) { rec.Comments.Add(QString::fromUtf8(text), j); };
    comment("CHallo Welt", 3);
    comment("CEins", 5);
    comment("CZwei", 5);  // two at one sample come back as one
    comment("CZeile 1\r\nZeile 2\nZeile 3", 7);
    comment("AAudio-Notiz", 9);  // would be read as an audio reference in the data line
    comment("ELeading E", 10);   // would be read as an event mark
    comment("C\"Zitat\"; mit Semikolon", 11);
    comment("", 12);  // a deleted entry
    comment("CZur Notiz", 8);
    // Sample 8 already has a comment, so its line must carry both the audio reference and the
    // text. The second file name contains a blank.
    for (auto [name, j] : {std::pair{"0001.WAV", 8}, std::pair{"my note.wav", 13}}) {
        auto w = ReadWaveFile(dir.filePath(QString::fromUtf8(name)), rec.TimeAxis[std::size_t(j)]);
        w->SampleIndex = j;
        rec.AudioComments.push_back(std::move(w));
    }
    rec.Title = QStringLiteral(" Titel\r\nZweite Zeile");
    rec.SavedViewFrom = 2;
    rec.SavedViewTo = 17;
    // The recording is saved beside its sound files; the full paths expected after loading lie in
    // this same folder.
    rec.DocumentFileName = dir.filePath(QStringLiteral("saved.txt"));
    rec.Modified = true;
    ASSERT_EQ(SaveRecording(rec), SaveOutcome::Saved);
    EXPECT_FALSE(rec.Modified);

    TRecording back;
    ASSERT_EQ(LoadFile(back, rec.DocumentFileName).outcome, LoadOutcome::Loaded);
    ASSERT_EQ(back.ChannelCount(), 3);
    ASSERT_EQ(back.SampleCount(), 20);
    EXPECT_TRUE(back.TimeAxis == rec.TimeAxis);
    for (int k = 0; k < 3; ++k) {
        const TKanal& o = *rec.Channels[std::size_t(k)];
        const TKanal& n = *back.Channels[std::size_t(k)];
        EXPECT_EQ(n.Name, o.Name);
        EXPECT_EQ(n.UnitCode, o.UnitCode);
        EXPECT_EQ(n.Criterion.Kind, o.Criterion.Kind);
        // Thresholds are compared exactly, which works because the chosen numbers survive the 15
        // significant digits written to the file.
        EXPECT_EQ(n.Criterion.Threshold, o.Criterion.Threshold);
        for (int j = 0; j < 20; ++j) {
            char buf[kLogFieldMax];
            // The expected value is the original passed through the same format and parse steps,
            // because the file rounds: -12.3456 is written as "-12,346" and comes back as that.
            const float written = logparse::ParseValue(
                std::string_view(buf, std::size_t(FormatLogValue(o.Values()[std::size_t(j)], buf))));
            EXPECT_EQ(n.Values()[std::size_t(j)], written);
            EXPECT_EQ(n.EventMarks()[std::size_t(j)], j == 4 ? 1 : 0);
        }
    }
    // Nine comments went in and seven come back: the two at sample 5 are joined without a
    // separator and the empty one disappears. CR LF becomes LF. The order is the order of reading,
    // so the texts for samples 9 and 10, which cannot stand in the data line, follow those of the
    // data lines.
    const std::vector<std::pair<int, QString>> comments = {{3, QStringLiteral("CHallo Welt")},
                                                           {5, QStringLiteral("CEinsCZwei")},
                                                           {7, QStringLiteral("CZeile 1\nZeile 2\nZeile 3")},
                                                           {8, QStringLiteral("CZur Notiz")},
                                                           {11, QStringLiteral("C\"Zitat\"; mit Semikolon")},
                                                           {9, QStringLiteral("AAudio-Notiz")},
                                                           {10, QStringLiteral("ELeading E")}};
    ASSERT_EQ(std::size_t(back.Comments.size()), comments.size());
    for (int k = 0; k < int(comments.size()); ++k) {
        EXPECT_EQ(back.Comments[k].SampleIndex, comments[std::size_t(k)].first);
        EXPECT_EQ(back.Comments[k].Text(), comments[std::size_t(k)].second);
    }
    ASSERT_EQ(back.AudioComments.size(), 2);
    EXPECT_EQ(back.AudioComments[0]->SampleIndex, 8);
    EXPECT_EQ(back.AudioComments[0]->FileName, dir.filePath(QStringLiteral("0001.WAV")));
    EXPECT_EQ(back.AudioComments[1]->SampleIndex, 13);
    EXPECT_EQ(back.AudioComments[1]->FileName, dir.filePath(QStringLiteral("my note.wav")));
    EXPECT_EQ(back.Title, QStringLiteral(" Titel\nZweite Zeile"));
    EXPECT_EQ(back.SavedViewFrom, 2);
    EXPECT_EQ(back.SavedViewTo, 17);

    // Saved again, the recording gives the same file.
    const QString again = dir.filePath(QStringLiteral("again.txt"));
    // Joined comments and changed line ends must not change again on a second save. Comparing the
    // whole file works here because each channel was given its own criterion.
    WriteLogFile(back, again);
    EXPECT_EQ(ReadAll(again), ReadAll(rec.DocumentFileName));
}

TEST(LogWriter, LongTitleAndCriteriaSurvive) {
    QTemporaryDir dir;
    TRecording rec;
    // Name and title are far longer than usual, so a length limit in either the writer or the
    // reader would show up as a cut string.
    const QString longName = QString(300, u'N');
    AddChannel(rec, longName, 'B', {1, 2, 3});
    rec.Channels[0]->Criterion.Kind = fs_absAnst;
    rec.Channels[0]->Criterion.Threshold = 7.25;
    rec.TimeAxis = {At(1, 0, 0, 0), At(1, 0, 1, 0), At(1, 0, 2, 0)};
    rec.SavedViewTo = 2;
    rec.Title = QString(400, u'T');
    const QString path = dir.filePath(QStringLiteral("long.txt"));
    WriteLogFile(rec, path);
    TRecording back;
    LoadFile(back, path);
    EXPECT_EQ(back.Title, rec.Title);
    EXPECT_EQ(back.Channels[0]->Name, longName);
    EXPECT_EQ(back.Channels[0]->Criterion.Threshold, 7.25);
}

TEST(LogWriter, SaveWritesNothingWithoutARecordingOrForADocument) {
    QTemporaryDir dir;
    TRecording rec;
    rec.DocumentFileName = dir.filePath(QStringLiteral("empty.txt"));
    EXPECT_EQ(SaveRecording(rec), SaveOutcome::NothingToSave);  // no channels, no samples (ViewTo -1)
    AddChannel(rec, QStringLiteral("X"), 'B', {1, 2});
    rec.TimeAxis = {At(1, 0, 0, 0), At(1, 0, 1, 0)};
    // From and to on the same sample leave no range to save, although the recording now has a
    // channel and two samples.
    rec.SavedViewFrom = rec.SavedViewTo = 0;
    EXPECT_EQ(SaveRecording(rec), SaveOutcome::NothingToSave);
    // The view is made valid first, so that the Document outcome can come only from the .krd name.
    rec.SavedViewTo = 1;
    rec.DocumentFileName = dir.filePath(QStringLiteral("doc.krd"));
    EXPECT_EQ(SaveRecording(rec), SaveOutcome::Document);
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

TEST(LogWriter, FailedSaveLeavesTheTargetAndModified) {
    QTemporaryDir dir;
    TRecording rec;
    AddChannel(rec, QStringLiteral("X"), 'B', {1, 2});
    rec.TimeAxis = {At(1, 0, 0, 0), At(1, 0, 1, 0)};
    rec.SavedViewTo = 1;
    rec.Modified = true;
    // The parent folder does not exist, so the file cannot be created and the save throws before
    // Modified is cleared.
    rec.DocumentFileName = dir.filePath(QStringLiteral("missing/dir/out.txt"));
    EXPECT_THROW(SaveRecording(rec), KavError);
    EXPECT_TRUE(rec.Modified);
    // A target that cannot be replaced: nothing of it is touched, no temporary file stays.
    QDir(dir.path()).mkdir(QStringLiteral("taken.txt"));
    // The target name belongs to a folder with a file in it, which a file cannot replace. The file
    // inside shows whether the folder was touched.
    kavtest::WriteFile(dir, QStringLiteral("taken.txt/inside"), "keep");
    rec.DocumentFileName = dir.filePath(QStringLiteral("taken.txt"));
    EXPECT_THROW(SaveRecording(rec), KavError);
    EXPECT_EQ(ReadAll(dir.filePath(QStringLiteral("taken.txt/inside"))), QByteArray("keep"));
    // The listing leaves out folders, so "taken.txt" does not appear and any entry would be a
    // leftover of the failed save.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList());
    EXPECT_TRUE(rec.Modified);
}

TEST(LogWriter, ProgressEvery5000Samples) {
    QTemporaryDir dir;
    TRecording rec;
    AddChannel(rec, QStringLiteral("X"), 'B', std::vector<float>(12000, 1.0f));
    // Times count in days, so j / 86400.0 puts the samples one second apart.
    for (int j = 0; j < 12000; ++j) rec.TimeAxis.push_back(At(1, 0, 0, 0) + j / 86400.0);
    rec.SavedViewTo = 11999;
    QString caption;
    std::vector<double> seen;
    SaveProgress p;
    p.begin = [&](const QString& c, const QString&) { caption = c; };
    p.update = [&](double f) { seen.push_back(f); };
    WriteLogFile(rec, dir.filePath(QStringLiteral("p.txt")), p);
    EXPECT_EQ(caption, QStringLiteral("Saving"));
    // After the initial 0.0 a report follows each full block of 5000 samples, as the index of its
    // last sample over the total: 4999 / 12000, then 9999 / 12000. The remaining 2000 samples give
    // no report, so a caller must not wait for 1.0.
    EXPECT_EQ(seen, (std::vector<double>{0.0, 4999.0 / 12000, 9999.0 / 12000}));
}

// A comment keeps the device's unquoted form wherever the reader gives it back unchanged.
TEST(LogWriter, CommentsAreQuotedOnlyWhenTheReaderWouldAlterThem) {
    // Quoting puts the text in quotes and doubles those inside, so CSag "hi" ends in three: two
    // for the inner quote and one that closes the field. An empty field means that the comment is
    // not on the data line, yet it must still load unchanged.
    const struct {
        const char* text;
        const char* field;  // as written on the data line
    } cases[] = {
        {"CHallo Welt", "CHallo Welt"},
        {"Cdrei W\xC3\xB6rter hier", "Cdrei W\xC3\xB6rter hier"},
        {"CZitat\"innen\" ok", "CZitat\"innen\" ok"},  // a quote inside a word stays
        {"CZwei  Blanks", "\"CZwei  Blanks\""},
        {"CEnde ", ""},  // the reader trims the trailing text: on a line of its own
        {"CTab\there", "\"CTab\there\""},
        {"CSemi;kolon", "\"CSemi;kolon\""},
        {"CSag \"hi\"", "\"CSag \"\"hi\"\"\""},  // a word that begins with a quote
        {"\"Zitat am Anfang", "\"\"\"Zitat am Anfang\""},
    };
    for (const auto& c : cases) {
        QTemporaryDir dir;
        TRecording rec;
        AddChannel(rec, QStringLiteral("X"), 'B', {1, 2});
        rec.TimeAxis = {At(1, 0, 0, 0), At(1, 0, 1, 0)};
        rec.SavedViewTo = 1;
        const QString text = QString::fromUtf8(c.text);
        rec.Comments.Add(text, 1);
        rec.DocumentFileName = dir.filePath(QStringLiteral("c.txt"));
        ASSERT_EQ(SaveRecording(rec), SaveOutcome::Saved);
        const QList<QByteArray> lines = ReadAll(rec.DocumentFileName).split('\n');
        ASSERT_GE(lines.size(), 3);
        EXPECT_EQ(lines[2], "05.03.2012 01:00:01,000;2,000;" + QByteArray(c.field)) << c.text;
        TRecording back;
        LoadFile(back, rec.DocumentFileName);
        ASSERT_EQ(back.Comments.size(), 1) << c.text;
        EXPECT_EQ(back.Comments[0].Text(), text);
    }
}

// Event marks, comments and audio references at one sample all come back, and a reader that
// knows only the device's format still reads what it read before.
TEST(LogWriter, EventMarksSurviveWithCommentsAndAudio) {
    QTemporaryDir dir;
    kavtest::WriteFile(dir, QStringLiteral("n.wav"), Wave(400));
    TRecording rec;
    AddChannel(rec, QStringLiteral("X"), 'B', {1, 2, 3, 4, 5});
    AddChannel(rec, QStringLiteral("Y"), 'E', {1, 2, 3, 4, 5});
    for (int j = 0; j < 5; ++j) rec.TimeAxis.push_back(At(1, 0, j, 0));
    // The five samples cover the combinations: 0 has a mark alone, 1 a mark and a comment, 2 a
    // mark, a comment and audio, 3 a comment without a mark, and 4 nothing.
    for (int j : {0, 1, 2})
        rec.Channels[0]->WriteSamples().EventMarks()[std::size_t(j)] =
            rec.Channels[1]->WriteSamples().EventMarks()[std::size_t(j)] = 1;
    rec.Comments.Add(QStringLiteral("CBemerkung dazu"), 1);
    rec.Comments.Add(QStringLiteral("CMit Ton"), 2);
    rec.Comments.Add(QStringLiteral("CUnmarkiert"), 3);
    auto w = ReadWaveFile(dir.filePath(QStringLiteral("n.wav")), rec.TimeAxis[2]);
    w->SampleIndex = 2;
    rec.AudioComments.push_back(std::move(w));
    rec.SavedViewTo = 4;
    rec.DocumentFileName = dir.filePath(QStringLiteral("m.txt"));
    ASSERT_EQ(SaveRecording(rec), SaveOutcome::Saved);

    const QList<QByteArray> lines = ReadAll(rec.DocumentFileName).split('\n');
    ASSERT_GE(lines.size(), 13);
    // A mark with nothing beside it is written as "E" in the data line. At samples 1 and 2 the
    // comment or audio reference takes that place, so their marks go to the #E lines at the end.
    EXPECT_TRUE(lines[1].endsWith(";E"));
    EXPECT_TRUE(lines[2].endsWith(";CBemerkung dazu"));
    EXPECT_TRUE(lines[3].endsWith(";An.wav;CMit Ton"));
    EXPECT_TRUE(lines[4].endsWith(";CUnmarkiert"));
    EXPECT_TRUE(lines[5].endsWith(";5,000;"));
    // The title line is written even when the title is empty.
    EXPECT_EQ(lines[9], "#T");
    EXPECT_EQ(lines[10], "#E1");
    EXPECT_EQ(lines[11], "#E2");

    TRecording back;
    ASSERT_EQ(LoadFile(back, rec.DocumentFileName).outcome, LoadOutcome::Loaded);
    for (int c = 0; c < 2; ++c)
        for (int j = 0; j < 5; ++j)
            EXPECT_EQ(back.Channels[std::size_t(c)]->EventMarks()[std::size_t(j)], j < 3 ? 1 : 0) << c << j;
    ASSERT_EQ(back.Comments.size(), 3);
    EXPECT_EQ(back.Comments[0].Text(), QStringLiteral("CBemerkung dazu"));
    EXPECT_EQ(back.Comments[1].Text(), QStringLiteral("CMit Ton"));
    EXPECT_EQ(back.Comments[1].SampleIndex, 2);
    ASSERT_EQ(back.AudioComments.size(), 1);
    EXPECT_EQ(back.AudioComments[0]->SampleIndex, 2);
    // Saved again, the data lines and the marks are the same (the loader's statistics run has
    // set the edge criteria meanwhile).
    WriteLogFile(back, dir.filePath(QStringLiteral("again.txt")));
    const QList<QByteArray> again = ReadAll(dir.filePath(QStringLiteral("again.txt"))).split('\n');
    ASSERT_EQ(again.size(), lines.size());
    // Indexes 6 and 7 are left out because they hold the #C lines of the two channels, whose
    // criteria differ after loading.
    for (qsizetype k : {0, 1, 2, 3, 4, 5, 8, 9, 10, 11}) EXPECT_EQ(again[k], lines[k]) << k;
}
