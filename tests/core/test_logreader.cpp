#include "core/io/logparse.h"
#include "core/io/logreader.h"
#include "core/io/wavefile.h"
#include "core/model/datetime.h"
#include "core/ops/preparerecording.h"
#include "tests/common/testutil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <random>
#include <thread>

using namespace kav;

namespace {

// An 8-bit mono sound file of n samples at rate Hz.
QByteArray Wave(int n, int rate = 8000) {
    QByteArray data(n, char(128));
    for (int i = 0; i < n; ++i) data[i] = char(128 + int(100 * std::sin(i * 0.3)));
    return kavtest::WaveFile(data, rate);
}

// A file loaded as the windows load it: read, then prepared.
struct Loaded {
    QTemporaryDir dir;
    TRecording rec;
    TViewState view;
    TStatsCache cache;
    TViewStats stats;  // those the preparation computed
    LoadResult result;
    QString error;  // the message of a load that threw

    void Load(const QByteArray& text, const QString& name = QStringLiteral("log.txt")) {
        const QString path = kavtest::WriteFile(dir, name, text);
        error.clear();
        try {
            const ShownChannels before = ShownChannelsOf(rec, view);
            result = LoadFile(rec, path);
            if (result.outcome == LoadOutcome::Loaded) stats = PrepareRecording(rec, view, cache, before, 500);
        } catch (const KavError& e) {
            error = e.message();
        }
    }
    TKanal& ch(int i) { return *rec.Channels[std::size_t(i)]; }
};

const QByteArray kTwoChannels = "BB Date;X;Y;User\n";

QByteArray Line(const char* time, const char* rest) { return QByteArray("05.03.2012 ") + time + ";" + rest + "\n"; }

}  // namespace

TEST(LogReader, HeaderGivesChannelsNamesAndUnits) {
    const struct {
        const char* header;
        std::vector<const char*> names;
        const char* codes;
    } cases[] = {
        {"BBE;Date;X;Y;Z;User;Res", {"X", "Y", "Z"}, "BBE"},
        {"BB;Date;X;Y;Z", {"X", "Y"}, "BB"},    // no "User": fields - 3
        {"B;Date;X;Y;User", {"X", "Y"}, "B_"},  // short code field padded with '_'
        {"BE Date;\"X Achse\";\"Say \"\"hi\"\"\";user;more", {"X Achse", "Say \"hi\""}, "BE"},
        {"\xEF\xBB\xBF"
         "U Date;K\xC3\xB6rper;User",
         {"Körper"},
         "U"},                                       // byte order mark, UTF-8
        {"U Date;K\xF6rper;User", {"Körper"}, "U"},  // Latin-1
    };
    for (const auto& c : cases) {
        Loaded l;
        QByteArray text = QByteArray(c.header) + "\n05.03.2012 14:22:51,3";
        for (std::size_t i = 0; i < c.names.size() + 1; ++i) text += ";1";
        l.Load(text + "\n");
        ASSERT_EQ(l.rec.ChannelCount(), int(c.names.size())) << c.header;
        for (std::size_t i = 0; i < c.names.size(); ++i) {
            EXPECT_EQ(l.ch(int(i)).Name, QString::fromUtf8(c.names[i])) << c.header;
            EXPECT_EQ(l.ch(int(i)).UnitCode, c.codes[i]) << c.header;
            EXPECT_EQ(l.ch(int(i)).Color, l.view.ChannelPalette[i]);
        }
        EXPECT_EQ(l.rec.SampleCount(), 1) << c.header;
    }
    Loaded l;
    l.Load("BBE;Date;X;Y;Z;User;Res\n05.03.2012 14:22:51,3;1;2;3\n");
    EXPECT_EQ(l.ch(0).UnitText, QStringLiteral("nT"));
    EXPECT_EQ(l.ch(2).UnitText, QStringLiteral("V/m"));
    l.Load("B;Date;X;Y;User\n05.03.2012 14:22:51,3;1;2\n");
    EXPECT_EQ(l.ch(1).UnitText, QString());
}

TEST(LogReader, DataLinesValuesMarksCommentsAudio) {
    Loaded l;
    kavtest::WriteFile(l.dir, QStringLiteral("0003.WAV"), Wave(8000));
    l.Load(kTwoChannels + Line("14:22:51,3", "1,5;<0,2;E") + Line("14:22:52,3", "2;3;Hallo Welt") +
           Line("14:22:53,3", "3;4;A0003.WAV") + Line("14:22:54,3", "4;5;A0004.WAV") +
           Line("14:22:55,3", "5 ; -6,25V/m ;\"  CZwei  Blanks \"") + Line("14:22:56,3", "6;7;#ignored") +
           Line("14:22:57,3", "7;8;A0003.WAV;CNotiz dazu"));
    ASSERT_TRUE(l.error.isEmpty()) << l.error.toStdString();
    ASSERT_EQ(l.rec.SampleCount(), 7);
    EXPECT_EQ(l.ch(0).Values()[0], 1.5f);
    EXPECT_EQ(l.ch(1).Values()[0], 0.2f);
    EXPECT_EQ(l.ch(1).Values()[4], -6.25f);
    for (int c = 0; c < 2; ++c) {
        EXPECT_EQ(l.ch(c).EventMarks()[0], 1);
        for (int j = 1; j < 7; ++j) EXPECT_EQ(l.ch(c).EventMarks()[std::size_t(j)], 0);
    }
    EXPECT_EQ(l.rec.TimeAxis[0], EncodeDateTime({2012, 3, 5, 14, 22, 51, 300}));
    ASSERT_EQ(l.rec.Comments.size(), 3);
    EXPECT_EQ(l.rec.Comments[0].Text(), QStringLiteral("Hallo Welt"));
    EXPECT_EQ(l.rec.Comments[0].SampleIndex, 1);
    EXPECT_EQ(l.rec.Comments[1].Text(), QStringLiteral("CZwei  Blanks"));
    EXPECT_EQ(l.rec.Comments[2].Text(), QStringLiteral("CNotiz dazu"));  // after an audio reference at its sample
    EXPECT_EQ(l.rec.Comments[2].SampleIndex, 6);
    ASSERT_EQ(l.rec.AudioComments.size(), 3);
    const TWaveFile& a = *l.rec.AudioComments[0];
    EXPECT_EQ(a.SampleIndex, 2);
    EXPECT_EQ(a.StartTime, l.rec.TimeAxis[2]);
    EXPECT_NEAR((a.EndTime - a.StartTime) * 86400, 1.0, 1e-6);
    // The missing 0004.WAV keeps its note, without sound, and is reported.
    const TWaveFile& missing = *l.rec.AudioComments[1];
    EXPECT_EQ(missing.SampleIndex, 3);
    EXPECT_EQ(missing.FileName, l.dir.filePath(QStringLiteral("0004.WAV")));
    EXPECT_FALSE(missing.HasSound);
    EXPECT_EQ(missing.EndTime, missing.StartTime);
    ASSERT_EQ(l.result.warnings.size(), 1);
    EXPECT_TRUE(l.result.warnings[0].contains(u": 0004.WAV\r\n")) << l.result.warnings[0].toStdString();
    EXPECT_EQ(l.rec.AudioComments[2]->SampleIndex, 6);
    EXPECT_FALSE(l.rec.Modified);
    EXPECT_EQ(l.view.ViewFrom, 0);
    EXPECT_EQ(l.view.ViewTo, 6);
}

// The limits are measured from sample 0 at 14:22:51,3 on 05.03.2012. 01.12.2014 lies 1001 days
// later, and 14:07:00,0 lies 15 minutes 51.3 seconds earlier. None of these lines is an error:
// what was read before them is kept.
TEST(LogReader, ReadingStopsQuietly) {
    // The second data line ends the reading; the directive behind it is never seen.
    const struct {
        const char* what;
        QByteArray line;
    } cases[] = {
        {"a day before", "04.03.2012 14:22:52,3;1;2\n"},
        {"more than 1000 days after", "01.12.2014 14:22:52,3;1;2\n"},
        {"15 minutes before", "05.03.2012 14:07:00,0;1;2\n"},
        {"no digit in front", "x5.03.2012 14:22:52,3;1;2\n"},
        {"too few fields", "05.03.2012 14:22:52,3;1\n"},
        {"directive with a blank", "# Kommentar\n"},
        {"unknown directive", "#X1\n"},
    };
    for (const auto& c : cases) {
        Loaded l;
        // A sample and a title follow the stopping line, so reading on would show as a second
        // sample or as the title "Titel".
        l.Load(kTwoChannels + Line("14:22:51,3", "1;2") + c.line + Line("14:22:53,3", "3;4") + "#TTitel\n");
        EXPECT_TRUE(l.error.isEmpty()) << c.what;
        EXPECT_EQ(l.rec.SampleCount(), 1) << c.what;
        EXPECT_EQ(l.rec.Title, QString()) << c.what;
    }
    // Lines without a comma are skipped; 14 minutes before sample 0 still counts.
    Loaded l;
    // 14:08:52,3 lies 13 minutes 59 seconds before sample 0 and is accepted, though the time runs
    // backwards. The blank line and the lone word have no comma and add no sample.
    l.Load(kTwoChannels + Line("14:22:51,3", "1;2") + "\n" + "irgendwas\r\n" + Line("14:08:52,3", "1;2") +
           Line("14:22:53,3", "3;4"));
    EXPECT_EQ(l.rec.SampleCount(), 3);
}

TEST(LogReader, Directives) {
    Loaded l;
    QByteArray text = kTwoChannels;
    for (int j = 0; j < 10; ++j) text += Line(QByteArray("14:22:5" + QByteArray::number(j) + ",0").constData(), "1;2");
    l.Load(text + "#C1 Y,Y,2,\" 3.50000000000000E+000\"\n#C7 Q,Q,1,5\n#R2 7\n#T Messung\n#K4 A Notiz\n#K99 A jenseits\n");
    ASSERT_TRUE(l.error.isEmpty()) << l.error.toStdString();
    EXPECT_EQ(l.view.ViewFrom, 2);
    EXPECT_EQ(l.view.ViewTo, 7);
    EXPECT_EQ(l.rec.Title, QStringLiteral(" Messung"));
    EXPECT_EQ(int(l.ch(1).Criterion.Kind), 2);
    EXPECT_EQ(l.ch(1).Criterion.Threshold, 3.5);
    ASSERT_EQ(l.rec.Comments.size(), 1);  // #K beyond the samples is ignored
    EXPECT_EQ(l.rec.Comments[0].Text(), QStringLiteral("A Notiz"));
    EXPECT_EQ(l.rec.Comments[0].SampleIndex, 4);

    // #R counts the samples read so far; an index outside is ignored.
    l.Load(kTwoChannels + Line("14:22:51,0", "1;2") + Line("14:22:52,0", "1;2") + "#R1 5\n" + Line("14:22:53,0", "1;2"));
    EXPECT_EQ(l.view.ViewFrom, 0);  // from 1 < to 0 after the first step: the whole recording
    EXPECT_EQ(l.view.ViewTo, 2);
    l.Load(kTwoChannels + Line("14:22:51,0", "1;2") + Line("14:22:52,0", "1;2") + Line("14:22:53,0", "1;2") + "#R1 2\n");
    EXPECT_EQ(l.view.ViewFrom, 1);
    EXPECT_EQ(l.view.ViewTo, 2);
}

TEST(LogReader, ReservedChannelsAreDropped) {
    Loaded l;
    QByteArray header = "BBBBBBBBBBBB Date";
    for (int i = 0; i < 12; ++i) header += ";" + QByteArray(i == 8 ? "Res1" : i == 9 ? "Res2" : "K" + QByteArray::number(i));
    QByteArray data = "05.03.2012 14:22:51,3";
    for (int i = 0; i < 12; ++i) data += ";" + QByteArray::number(i);
    l.Load(header + ";User\n" + data + "\n");
    ASSERT_EQ(l.rec.ChannelCount(), 10);
    EXPECT_EQ(l.ch(8).Name, QStringLiteral("K10"));  // the last channels moved into the freed places
    EXPECT_EQ(l.ch(9).Name, QStringLiteral("K11"));
    EXPECT_EQ(l.ch(9).Values()[0], 11.0f);
    EXPECT_FALSE(l.rec.Modified);

    // The reader alone keeps every column and leaves the view policy to its callers.
    TRecording raw;
    ASSERT_EQ(LoadFile(raw, l.rec.DocumentFileName).outcome, LoadOutcome::Loaded);
    ASSERT_EQ(raw.ChannelCount(), 12);
    EXPECT_EQ(raw.Channels[8]->Name, QStringLiteral("Res1"));
    EXPECT_FALSE(raw.Modified);
}

TEST(LogReader, ShortFileGrowsPastItsFirstGuess) {
    Loaded l;
    QByteArray text = "B Date;X;User\n";
    for (int j = 0; j < 4; ++j) text += "05.03.2012 14:22:5" + QByteArray::number(j) + ",3;" + QByteArray::number(j) + ";\n";
    // Pads the file to exactly 300 bytes with a blank line. Header and data take 14 + 4 * 25 = 114
    // bytes, so 185 blanks and the newline follow; with no comma in it the line adds no sample.
    text += QByteArray(300 - text.size() - 1, ' ') + "\n";
    ASSERT_EQ(text.size(), 300);
    l.Load(text);
    EXPECT_EQ(l.rec.SampleCount(), 4);
    EXPECT_EQ(l.ch(0).Values()[3], 3.0f);
}

TEST(LogReader, ErrorsCarryTheirContextAndDiscardTheRecording) {
    const struct {
        QByteArray text;
        QString message;
    } cases[] = {
        {kTwoChannels + Line("14:22:51,3", "1;2") + Line("14:22:52,3", "1;2") + "5.3.2012 14:22:53,3;1;2\n",
         QStringLiteral("\"5.\" is an invalid integer\r\n2\r\n5.3.2012 14:22:53,3;1;2")},
        {kTwoChannels + Line("14:22:51,3", "1;2") + "31.02.2012 14:22:53,3;1;2\r\n",
         QStringLiteral("\"31.02.2012\" is not a valid date\r\n1\r\n31.02.2012 14:22:53,3;1;2")},
        {kTwoChannels + Line("14:22:51,3", "1;2") + "#Cx Y\n", QStringLiteral("\"x\" is an invalid integer\r\n1\r\n#Cx Y")},
        {kTwoChannels + "#R1 zwei\n", QStringLiteral("\"zwei\" is an invalid integer\r\n0\r\n#R1 zwei")},
        {kTwoChannels + Line("14:22:51,3", "1;2") + "#C0 X,X,drei,1\n",
         QStringLiteral("\"drei\" is an invalid integer\r\n1\r\n#C0 X,X,drei,1")},
        {"BB Date;User\n", QStringLiteral("The header names no channel\r\nBB Date;User")},
    };
    for (const auto& c : cases) {
        Loaded l;
        l.Load(c.text);
        EXPECT_EQ(l.error, c.message);
        EXPECT_EQ(l.rec.ChannelCount(), 0);
        EXPECT_EQ(l.rec.SampleCount(), 0);
        EXPECT_EQ(l.view.ViewFrom, 0);
        EXPECT_EQ(l.view.ViewTo, -1);
        EXPECT_TRUE(l.rec.Comments.empty());
        EXPECT_TRUE(l.rec.Title.isEmpty());
    }
}

TEST(LogReader, InvalidFileLeavesTheRecordingAlone) {
    Loaded l;
    l.Load(kTwoChannels + Line("14:22:51,3", "1;2") + Line("14:22:52,3", "1;2") + "#TErste\n", QStringLiteral("a.txt"));
    const QString first = l.rec.DocumentFileName;
    // Three ways to have no header: an empty file, a first line without a semicolon, and 2 MiB
    // without a line break. The same Loaded is used throughout, so each round also shows that the
    // one before left the recording intact.
    for (const QByteArray& text : {QByteArray(), QByteArray("kein Semikolon\n1;2"), QByteArray(2 << 20, 'x')}) {
        l.Load(text, QStringLiteral("b.txt"));
        EXPECT_EQ(l.result.outcome, LoadOutcome::InvalidFile);
        EXPECT_EQ(l.result.message, QStringLiteral("Invalid file"));
        EXPECT_EQ(l.rec.ChannelCount(), 2);
        EXPECT_EQ(l.rec.SampleCount(), 2);
        EXPECT_EQ(l.rec.Title, QStringLiteral("Erste"));
        EXPECT_EQ(l.rec.DocumentFileName, first);
    }
    // Other names are handed on without reading.
    l.Load("x;y", QStringLiteral("punkte.4pm"));
    EXPECT_EQ(l.result.outcome, LoadOutcome::MultiPoint);
    EXPECT_EQ(l.rec.DocumentFileName, first);
    // A document takes over the file name but leaves the two samples of a.txt in place, whereas
    // the multi-point file above leaves the file name as it was.
    l.Load("x;y", QStringLiteral("dok.KRD"));
    EXPECT_EQ(l.result.outcome, LoadOutcome::Document);
    EXPECT_TRUE(l.rec.DocumentFileName.endsWith(u"dok.KRD"));
    EXPECT_EQ(l.rec.SampleCount(), 2);
    // Called directly, as Load would first write the file and then catch the exception.
    EXPECT_THROW(LoadFile(l.rec, l.dir.filePath(QStringLiteral("fehlt.txt"))), KavError);
    EXPECT_EQ(l.rec.SampleCount(), 2);
}

TEST(LogReader, ShownFlagsComeBackForTheSameChannelCount) {
    Loaded l;
    const QByteArray three = "BBB Date;X;Y;Z;User\n" + Line("14:22:51,3", "1;2;3") + Line("14:22:52,3", "1;2;3");
    l.Load(three);
    EXPECT_TRUE(l.view.ChannelShown[0]);
    EXPECT_FALSE(l.view.ChannelShown[1]);
    EXPECT_EQ(l.view.SelectedChannel, 0);
    l.view.ChannelShown = {};
    l.view.ChannelShown[1] = l.view.ChannelShown[2] = true;
    l.Load(three);
    EXPECT_FALSE(l.view.ChannelShown[0]);
    EXPECT_TRUE(l.view.ChannelShown[1]);
    EXPECT_TRUE(l.view.ChannelShown[2]);
    EXPECT_EQ(l.view.SelectedChannel, 2);
    l.Load(kTwoChannels + Line("14:22:51,3", "1;2") + Line("14:22:52,3", "3;4"));
    EXPECT_TRUE(l.view.ChannelShown[0]);
    EXPECT_FALSE(l.view.ChannelShown[1]);
    EXPECT_FALSE(l.view.ChannelShown[2]);
    EXPECT_EQ(l.view.SelectedChannel, 0);
    // Statistics of every channel for the graph's width.
    ASSERT_TRUE(l.stats.Valid(1));
    EXPECT_EQ(l.stats.Of(1)->Stats.Params.MarkSlots, 1);
    EXPECT_EQ(l.stats.Of(1)->Stats.Maximum, 4.0);
}

// Progress rises from 0 and reaches the window on its own thread, also when ranges are read on
// other threads.
TEST(LogReader, ProgressIsReported) {
    QTemporaryDir dir;
    QByteArray text = kTwoChannels;
    for (int j = 0; j < 12000; ++j) text += Line("14:22:51,3", "1;2");
    const QString path = kavtest::WriteFile(dir, QStringLiteral("p.txt"), text);
    for (const int ranges : {1, 3}) {
        SCOPED_TRACE(ranges);
        logparse::SetRangeSplitting(ranges, 100);
        TRecording rec;
        QString caption, line;
        std::vector<double> seen;
        bool elsewhere = false;
        const auto caller = std::this_thread::get_id();
        LoadProgress p;
        p.begin = [&](const QString& c, const QString& t) { caption = c, line = t; };
        // Runs on whichever thread calls it; the id is compared with the loading thread's, and
        // elsewhere stays true once a call has come from another.
        p.update = [&](double f) {
            seen.push_back(f);
            elsewhere = elsewhere || std::this_thread::get_id() != caller;
        };
        LoadFile(rec, path, p);
        // The setting outlasts the load, so it goes back to 0 before the checks: a failing ASSERT
        // leaves the test at once and would skip a reset placed further down.
        logparse::SetRangeSplitting(0, 0);
        EXPECT_EQ(rec.SampleCount(), 12000);
        EXPECT_EQ(caption, QStringLiteral("Loading"));
        EXPECT_EQ(line, QStringLiteral("Loading ") + path);
        ASSERT_GE(seen.size(), ranges == 1 ? 3u : 1u);
        EXPECT_EQ(seen.front(), 0.0);
        EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
        EXPECT_LE(seen.back(), 1.0);
        EXPECT_FALSE(elsewhere);
    }
}

TEST(LogReader, NastyFilesGiveAMessage) {
    Loaded l;
    // Binary garbage with semicolons and line breaks in it.
    std::mt19937 rng(3);
    QByteArray garbage(3 << 20, '\0');
    for (auto& c : garbage) c = char(rng() % 7 == 0 ? ';' : rng() % 50 == 0 ? '\n' : rng());
    l.Load(garbage);
    EXPECT_TRUE(l.result.outcome == LoadOutcome::InvalidFile || !l.error.isEmpty() || l.rec.ChannelCount() > 0);

    // 50 MB without a line break: no header.
    l.Load(QByteArray(50 << 20, ';'));
    EXPECT_EQ(l.result.outcome, LoadOutcome::InvalidFile);

    // A header, then a 20 MB data line of many fields.
    QByteArray longLine = kTwoChannels + "0" + QByteArray(20 << 20, ';');
    for (qsizetype i = kTwoChannels.size() + 1; i + 3 <= longLine.size(); i += 3) longLine[i] = '1', longLine[i + 1] = ',';
    l.Load(longLine);
    EXPECT_TRUE(l.error.startsWith(QStringLiteral("\"\" is an invalid integer\r\n0\r\n01,;1,;")))
        << l.error.left(80).toStdString();
    EXPECT_LT(l.error.size(), 1100);  // the line is shortened in the message

    // 200 channels.
    QByteArray wide = QByteArray(200, 'B') + " Date";
    for (int i = 0; i < 200; ++i) wide += ";K" + QByteArray::number(i);
    l.Load(wide + ";User\n");
    EXPECT_TRUE(l.error.startsWith(QStringLiteral("Too many channels: 200 (at most 128)\r\nBBBB")));
    EXPECT_EQ(l.rec.ChannelCount(), 0);
}

// The file is read in ranges on several cores; what it gives must not depend on the cut.
TEST(LogReader, RangesGiveWhatOneReadingGives) {
    QTemporaryDir dir;
    kavtest::WriteFile(dir, QStringLiteral("0001.WAV"), Wave(800));
    auto build = [](int stopAt, int errorAt) {
        QByteArray text = "BBE Date;X;Y;Z;User\n";
        for (int j = 0; j < 3000; ++j) {
            const int s = 14 * 3600 + j / 10;
            char t[16];
            std::snprintf(t, sizeof t, "%02d:%02d:%02d,%d", s / 3600, s / 60 % 60, s % 60, j % 10);
            const QByteArray time(t);
            if (j == stopAt) text += "# Ende\n";
            if (j == errorAt) text += "05.13.2012 " + time + ";1;2;3\n";
            if (j % 97 == 0) text += "kein Datum\n";  // skipped: the ranges behind move down
            if (j % 500 == 7) text += "#R" + QByteArray::number(j / 2) + " " + QByteArray::number(j) + "\n";
            text += "05.03.2012 " + time + ";" + QByteArray::number(j) + ",5;" + QByteArray::number(j % 13) + ";-" +
                    QByteArray::number(j % 7) + ",25;";
            if (j % 211 == 0) text += "CKommentar " + QByteArray::number(j);
            else if (j % 101 == 0) text += "E";
            else if (j == 1234) text += "A0001.WAV;CDazu";
            text += "\n";
        }
        return text + "#C2 Z,Z,1,\" 2.00000000000000E+000\"\n#TTitel\n";
    };
    struct Case {
        int stopAt, errorAt;
    };
    for (const Case c : {Case{-1, -1}, Case{1500, -1}, Case{100, 2500}, Case{-1, 2900}, Case{2990, -1}}) {
        const QString path = kavtest::WriteFile(dir, QStringLiteral("r.txt"), build(c.stopAt, c.errorAt));
        auto load = [&](int ranges, TRecording& rec) {
            logparse::SetRangeSplitting(ranges, 100);
            QString error;
            try {
                LoadFile(rec, path);
            } catch (const KavError& e) {
                error = e.message();
            }
            logparse::SetRangeSplitting(0, 0);
            return error;
        };
        TRecording one, four;
        const QString e1 = load(1, one), e4 = load(4, four);
        EXPECT_EQ(e1, e4);
        EXPECT_EQ(e1.isEmpty(), c.errorAt < 0 || (c.stopAt >= 0 && c.stopAt < c.errorAt));
        ASSERT_EQ(one.SampleCount(), four.SampleCount()) << c.stopAt;
        EXPECT_EQ(one.SampleCount(), c.errorAt >= 0 && e1.size() ? 0 : c.stopAt >= 0 ? c.stopAt : 3000);
        EXPECT_TRUE(one.TimeAxis == four.TimeAxis);
        for (int k = 0; k < one.ChannelCount(); ++k) {
            EXPECT_TRUE(one.Channels[std::size_t(k)]->Values() == four.Channels[std::size_t(k)]->Values());
            EXPECT_TRUE(one.Channels[std::size_t(k)]->EventMarks() == four.Channels[std::size_t(k)]->EventMarks());
            EXPECT_EQ(one.Channels[std::size_t(k)]->Criterion, four.Channels[std::size_t(k)]->Criterion);
        }
        ASSERT_EQ(one.Comments.size(), four.Comments.size());
        for (int k = 0; k < one.Comments.size(); ++k) {
            EXPECT_EQ(one.Comments[k].Text(), four.Comments[k].Text());
            EXPECT_EQ(one.Comments[k].SampleIndex, four.Comments[k].SampleIndex);
        }
        EXPECT_EQ(one.AudioComments.size(), four.AudioComments.size());
        EXPECT_EQ(one.SavedViewFrom, four.SavedViewFrom);
        EXPECT_EQ(one.SavedViewTo, four.SavedViewTo);
        EXPECT_EQ(one.Title, four.Title);
    }
}

// The figures the reader gathers while it places the ranges (minimum, maximum, the sum in sample
// order) stand for the statistics' first pass: the statistics come out bit for bit as computed
// from the samples, however the file is cut and where the reading stops, on values whose sum
// rounds, negative zeros and a flat channel.
TEST(LogReader, StatisticsFromTheReadFiguresAreBitIdentical) {
    QTemporaryDir dir;
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    auto field = [](double v) {
        char b[48];
        std::snprintf(b, sizeof b, "%.6f;", v);
        for (char* p = b; *p; ++p)
            if (*p == '.') *p = ',';
        return QByteArray(b);
    };
    QByteArray text = "BBBB Date;Big;Tiny;Zero;Flat;User\n";
    std::vector<float> big;
    for (int j = 0; j < 6000; ++j) {
        char t[24];
        std::snprintf(t, sizeof t, "05.03.2012 %02d:%02d:%02d,0;", j / 3600, j / 60 % 60, j % 60);
        const double b = j % 3 == 0 ? 12345678.9 * u(rng) : j % 3 == 1 ? 0.000123 * u(rng) : -1000 * u(rng);
        const double tiny = j % 500 == 0 ? 1e6 * u(rng) : 0.001 * u(rng);
        text += t + field(b) + field(tiny) + "-0,0;5,5;";
        text += j % 101 == 0 ? "E\n" : "\n";
        if (j % 250 == 0) text += "kein Datum\n";
        big.push_back(float(b));
    }
    // The data must be such that the order of summation shows in the result.
    double forward = 0, backward = 0;
    for (float x : big) forward += x;
    for (auto it = big.rbegin(); it != big.rend(); ++it) backward += *it;
    ASSERT_NE(forward, backward);

    auto bits = [](double d) { return std::bit_cast<std::uint64_t>(d); };
    for (const bool stop : {false, true}) {
        QByteArray file = text;
        if (stop) file.insert(file.indexOf("05.03.2012 01:06:40"), "# Ende\n");  // at sample 4000
        const QString path = kavtest::WriteFile(dir, QStringLiteral("s.txt"), file);
        for (const int ranges : {1, 3, 8}) {
            SCOPED_TRACE(testing::Message() << "ranges " << ranges << (stop ? ", stopped" : ""));
            logparse::SetRangeSplitting(ranges, 100);
            TRecording gathered, computed;
            LoadFile(gathered, path);
            LoadFile(computed, path);
            logparse::SetRangeSplitting(0, 0);
            ASSERT_EQ(gathered.SampleCount(), stop ? 4000 : 6000);
            for (auto& ch : gathered.Channels) EXPECT_TRUE(ch->HasReadSums());
            for (auto& ch : computed.Channels) ch->ValuesChanged();  // the figures no longer hold
            for (auto& ch : computed.Channels) EXPECT_FALSE(ch->HasReadSums());
            TViewState gatheredView, computedView;
            const TStatsCache gatheredCache, computedCache;
            const TViewStats gs = PrepareRecording(gathered, gatheredView, gatheredCache, ShownChannels{}, 500);
            const TViewStats cs = PrepareRecording(computed, computedView, computedCache, ShownChannels{}, 500);
            for (int k = 0; k < gathered.ChannelCount(); ++k) {
                SCOPED_TRACE(k);
                ASSERT_TRUE(gs.Of(k) && cs.Of(k));
                const TKanalstats& a = gs.Of(k)->Stats;
                const TKanalstats& b = cs.Of(k)->Stats;
                EXPECT_EQ(gs.Valid(k), cs.Valid(k));
                for (auto f : {&TKanalstats::Minimum, &TKanalstats::Maximum, &TKanalstats::Mean, &TKanalstats::StdDev,
                               &TKanalstats::Percentile95, &TKanalstats::BinWidth, &TKanalstats::EdgesPerHour,
                               &TKanalstats::MeanPeak})
                    EXPECT_EQ(bits(a.*f), bits(b.*f));
                EXPECT_EQ(a.Histogram, b.Histogram);
                EXPECT_EQ(a.EdgeMarks, b.EdgeMarks);
                EXPECT_EQ(bits(gathered.Channels[std::size_t(k)]->Criterion.Threshold),
                          bits(computed.Channels[std::size_t(k)]->Criterion.Threshold));
            }
            EXPECT_EQ(bits(gs.Of(2)->Stats.Mean), bits(-0.0));
        }
    }
}

// A reference names a file in the log's directory and nothing else (the others are named in one
// message); a file there that is no sound gives its message once and keeps its notes without
// sound, and the recording is read all the same.
TEST(LogReader, SoundReferencesStayInTheLogsDirectory) {
    QTemporaryDir top;
    kavtest::WriteFile(top, QStringLiteral("outside.wav"), Wave(800));
    ASSERT_TRUE(QDir(top.path()).mkpath(QStringLiteral("card/sub.wav")));
    kavtest::WriteFile(top, QStringLiteral("card/ok.wav"), Wave(800));
    kavtest::WriteFile(top, QStringLiteral("card/kaputt.wav"), "RIFF1234WAVx");
    const QByteArray text = kTwoChannels + Line("14:22:51,3", "1;2;A../outside.wav") +
                            Line("14:22:52,3", "1;2;A../../../../etc/passwd") + Line("14:22:53,3", "1;2;A..") +
                            Line("14:22:54,3", "1;2;Asub.wav") + Line("14:22:55,3", "1;2;A/etc/passwd") +
                            Line("14:22:56,3", "1;2;Akaputt.wav") + Line("14:22:57,3", "1;2;Akaputt.wav;Aok.wav") +
                            Line("14:22:58,3", "1;2;Aok.wav");
    const QString path = kavtest::WriteFile(top, QStringLiteral("card/log.txt"), text);
    TRecording rec;
    const LoadResult r = LoadFile(rec, path);
    EXPECT_EQ(rec.SampleCount(), 8);
    QStringList notes;
    for (const auto& w : rec.AudioComments)
        notes << QStringLiteral("%1 %2 %3").arg(w->SampleIndex).arg(QFileInfo(w->FileName).fileName()).arg(w->HasSound);
    // ok.wav after the broken one, and on its own; the folder and the broken file without sound.
    EXPECT_EQ(notes,
              (QStringList{QStringLiteral("3 sub.wav 0"), QStringLiteral("5 kaputt.wav 0"), QStringLiteral("6 kaputt.wav 0"),
                           QStringLiteral("6 ok.wav 1"), QStringLiteral("7 ok.wav 1")}));
    for (const auto& w : rec.AudioComments) EXPECT_EQ(QFileInfo(w->FileName).absolutePath(), QFileInfo(path).absolutePath());
    ASSERT_EQ(r.warnings.size(), 3) << r.warnings.join(u'\n').toStdString();
    EXPECT_EQ(r.warnings[0], QStringLiteral("Sound references that name no file in the log's folder were left out: "
                                            "../outside.wav, ../../../../etc/passwd, .., /etc/passwd"));
    EXPECT_TRUE(r.warnings[1].startsWith(
        QStringLiteral("\"%1\" is not a regular file\r\n3\r\n").arg(top.filePath(QStringLiteral("card/sub.wav")))))
        << r.warnings[1].toStdString();
    EXPECT_EQ(r.warnings[2],
              QStringLiteral("TRiffChunk.Create: Invalid File\r\n5\r\n05.03.2012 14:22:56,3;1;2;Akaputt.wav"));
}

// Many references on one line and many lines naming one file: read in time linear in the
// line, each file decoded once and its envelope held once.
TEST(LogReader, ManyReferencesShareOneDecodedSound) {
    Loaded l;
    kavtest::WriteFile(l.dir, QStringLiteral("Aa.wav"), Wave(20000));
    QByteArray refs;
    for (int i = 0; i < 20000; ++i) refs += "AAa.wav;";
    QByteArray text = kTwoChannels + Line("14:22:51,3", ("1;2;" + refs).constData());
    for (int i = 0; i < 2000; ++i) text += "05.03.2012 14:23:00,0;1;2;AAa.wav\n";
    l.Load(text);
    ASSERT_TRUE(l.error.isEmpty()) << l.error.toStdString();
    ASSERT_EQ(l.rec.AudioComments.size(), 22000);
    const TWaveFile& first = *l.rec.AudioComments.front();
    const TWaveFile& last = *l.rec.AudioComments.back();
    EXPECT_EQ(first.SampleIndex, 0);
    EXPECT_EQ(last.SampleIndex, 2000);
    EXPECT_EQ(first.Envelope.size(), 250u);
    // Equal begin pointers mean one shared block; equal contents alone would also come from 22000
    // separate copies.
    EXPECT_EQ(first.Envelope.begin(), last.Envelope.begin());  // one envelope for all
    EXPECT_EQ(last.StartTime, l.rec.TimeAxis[2000]);
    EXPECT_NEAR((last.EndTime - last.StartTime) * 86400, 2.5, 1e-4);
}

// Loader faults: a line over the limit after a data line (the message quoted freed memory), a
// header without data lines (no arrays to copy into), CR-only line ends (read as one line).
TEST(LogReader, LongLinesEmptyLogsAndCarriageReturns) {
    Loaded l;
    QByteArray huge = kTwoChannels + Line("14:22:51,3", "1;2");
    const qsizetype at = huge.size();
    huge.resize(at + (64 << 20) + 16, 'x');
    huge[at] = '9';
    l.Load(huge);
    EXPECT_TRUE(l.error.startsWith(QStringLiteral("Line too long (more than 67108864 bytes)\r\n1\r\n9xxx")))
        << l.error.left(80).toStdString();
    EXPECT_LT(l.error.size(), 1100);
    huge.clear();

    l.Load(kTwoChannels);
    EXPECT_TRUE(l.error.isEmpty());
    EXPECT_EQ(l.rec.ChannelCount(), 2);
    EXPECT_EQ(l.rec.SampleCount(), 0);
    EXPECT_EQ(l.result.warnings.size(), 1);
    EXPECT_TRUE(l.result.warnings.value(0).startsWith(QStringLiteral("No samples found")));

    for (const QByteArray& last : {QByteArray("\r"), QByteArray()}) {
        l.Load("BB Date;X;Y;User\r05.03.2012 14:22:51,3;1;2\r05.03.2012 14:22:52,3;3;4;CHallo Welt\r#TTitel" + last);
        ASSERT_TRUE(l.error.isEmpty()) << l.error.toStdString();
        ASSERT_EQ(l.rec.SampleCount(), 2);
        EXPECT_EQ(l.ch(1).Values()[1], 4.0f);
        ASSERT_EQ(l.rec.Comments.size(), 1);
        EXPECT_EQ(l.rec.Comments[0].Text(), QStringLiteral("CHallo Welt"));
        EXPECT_EQ(l.rec.Title, QStringLiteral("Titel"));
        // A CR ends the last line; without it the file may be cut off, which the user is told.
        EXPECT_EQ(l.result.warnings.size(), last.isEmpty() ? 1 : 0);
    }
}

// A card preallocated for the log and cut off by a power loss: complete lines, then a gigabyte of
// zeros without a line end (sparse here). Cutting it into ranges reads each byte at most once, so
// the refusal comes after reading about the longest line's bound, not the tail once per range.
TEST(LogReader, AZeroFilledTailIsRefused) {
    Loaded l;
    QByteArray text = kTwoChannels;
    for (int j = 0; j < 100; ++j) text += Line("14:22:51,3", "1;2");
    const QString path = kavtest::WriteFile(l.dir, QStringLiteral("card.txt"), text);
    QFile f(path);
    ASSERT_TRUE(f.resize(qint64(1) << 30));
    f.close();
    try {
        LoadFile(l.rec, path);
        ADD_FAILURE() << "loaded";
    } catch (const KavError& e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Line too long (more than 67108864 bytes)\r\n100\r\n")))
            << e.message().left(60).toStdString();
    }
    EXPECT_EQ(l.rec.SampleCount(), 0);
}

// A log whose last line has no line end (the analyser's battery died while logging): the user
// is told, and the last line counts as any other: with the time and every channel's value it is
// a sample (its trailing field is optional), with fewer fields it ends the reading.
TEST(LogReader, LastLineWithoutLineEnd) {
    QByteArray body = "BE Date;X;E;User\n";
    for (int j = 0; j < 40; ++j)
        body += "05.03.2012 14:22:" + QByteArray::number(10 + j) + ",0;1,5;" + QByteArray::number(j) + ",5;\n";
    const struct {
        const char* last;
        int samples;      // besides the 40 complete ones
        float lastValue;  // of channel E
        bool warned;
        const char* comment;
    } cases[] = {
        {"05.03.2012 14:23:00,0;15,20;24", 1, 24.0f, true, nullptr},
        {"05.03.2012 14:23:00,0;15,20;248,1", 1, 248.1f, true, nullptr},  // no trailing field
        {"05.03.2012 14:23:00,0;15,20;248,1;", 1, 248.1f, true, nullptr},
        {"05.03.2012 14:23:00,0;15,20;248,1;CHal", 1, 248.1f, true, "CHal"},
        {"05.03.2012 14:23:00,0;15", 0, 39.5f, true, nullptr},  // too few fields in any case
        {"05.03.2012 14:2", 0, 39.5f, true, nullptr},           // no comma: no data line
        {"05.03.2012 14:23:00,0;15,20;248,1\n", 1, 248.1f, false, nullptr},
        {"05.03.2012 14:23:00,0;15,20;248,1\r", 1, 248.1f, false, nullptr},
        {"05.03.2012 14:23:00,0;15,20;248,1\r\n", 1, 248.1f, false, nullptr},
    };
    for (const auto& c : cases) {
        for (int ranges : {1, 4}) {
            SCOPED_TRACE(std::string(c.last) + " in " + std::to_string(ranges) + " ranges");
            logparse::SetRangeSplitting(ranges, 100);
            Loaded l;
            l.Load(body + c.last);
            logparse::SetRangeSplitting(0, 0);
            ASSERT_TRUE(l.error.isEmpty()) << l.error.toStdString();
            ASSERT_EQ(l.rec.SampleCount(), 40 + c.samples);
            EXPECT_EQ(l.ch(1).Values().back(), c.lastValue);
            EXPECT_EQ(l.view.ViewTo, 39 + c.samples);
            const QString cut = QStringLiteral("The last line of \"%1\" has no line end; the file may be cut off")
                                    .arg(l.dir.filePath(QStringLiteral("log.txt")));
            EXPECT_EQ(l.result.warnings, c.warned ? QStringList{cut} : QStringList{});
            ASSERT_EQ(l.rec.Comments.size(), c.comment ? 1 : 0);
            if (c.comment) {
                EXPECT_EQ(l.rec.Comments[0].Text(), QString::fromLatin1(c.comment));
            }
        }
    }
}

// A clock set back while logging: the time axis is marked as not ascending.
TEST(LogReader, TimeAxisOrderIsNoted) {
    Loaded l;
    // Two equal times still count as ascending. In the second log the clock goes back by two
    // seconds: the sample is kept and the flag turns false.
    l.Load(kTwoChannels + Line("14:22:51,3", "1;2") + Line("14:22:52,3", "1;2") + Line("14:22:52,3", "1;2"));
    EXPECT_TRUE(l.rec.TimeAxisAscending);
    l.Load(kTwoChannels + Line("14:22:51,3", "1;2") + Line("14:22:52,3", "1;2") + Line("14:22:50,3", "1;2"));
    EXPECT_EQ(l.rec.SampleCount(), 3);
    EXPECT_FALSE(l.rec.TimeAxisAscending);
}
