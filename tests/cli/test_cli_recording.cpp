// kavsoft-cli info, stats and save, run as a program.
#include "tests/cli/clirun.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include <sys/stat.h>

using namespace clitest;

// Pins what info reports for the demo log; other tests rely on the same facts, such as the five
// comments and the one audio comment.
TEST(CliInfo, DemoRecording) {
    const Result r = Cli({QStringLiteral("info"), Demo()});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QJsonObject d = r.json();
    // The figures belong together: 3600 samples have 3599 steps, and from 11:40:14.0 to 12:10:13.5
    // are 1799.5 seconds, half a second a step. Without a stored view the whole recording is
    // shown, 0 to 3599.
    EXPECT_EQ(d[QStringLiteral("SampleCount")].toInt(), 3600);
    EXPECT_EQ(d[QStringLiteral("ViewFrom")].toInt(), 0);
    EXPECT_EQ(d[QStringLiteral("ViewTo")].toInt(), 3599);
    EXPECT_EQ(d[QStringLiteral("FirstTime")].toString(), QStringLiteral("2012-10-17T11:40:14.000"));
    EXPECT_EQ(d[QStringLiteral("LastTime")].toString(), QStringLiteral("2012-10-17T12:10:13.500"));
    EXPECT_TRUE(d[QStringLiteral("Title")].toString().startsWith(QStringLiteral("Wohnung Musterstraße")));
    const QJsonArray channels = d[QStringLiteral("Channels")].toArray();
    // Fatal, because the checks below pick channels by index up to 5 and would only compare
    // undefined values if some were missing.
    ASSERT_EQ(channels.size(), 6);
    const QJsonObject x = channels[0].toObject();
    EXPECT_EQ(x[QStringLiteral("Name")].toString(), QStringLiteral("X"));
    EXPECT_EQ(x[QStringLiteral("UnitCode")].toString(), QStringLiteral("B"));
    EXPECT_EQ(x[QStringLiteral("UnitText")].toString(), QStringLiteral("nT"));
    EXPECT_EQ(x[QStringLiteral("Color")].toString(), QStringLiteral("#ff0000"));
    EXPECT_FALSE(x[QStringLiteral("EventMarks")].toArray().isEmpty());
    EXPECT_EQ(channels[3].toObject()[QStringLiteral("DisplayName")].toString(), QStringLiteral("Total"));
    EXPECT_EQ(channels[5].toObject()[QStringLiteral("Name")].toString(), QStringLiteral("U Körper"));
    EXPECT_EQ(d[QStringLiteral("Comments")].toArray().size(), 5);
    const QJsonArray audio = d[QStringLiteral("AudioComments")].toArray();
    ASSERT_EQ(audio.size(), 1);
    EXPECT_EQ(audio[0].toObject()[QStringLiteral("FileName")].toString(), QStringLiteral("0001.WAV"));
    EXPECT_EQ(audio[0].toObject()[QStringLiteral("EnvelopeCells")].toInt(), 260);
}

// Reads two small logs with values chosen for edge cases; r and d are reused, so the checks after
// the second run concern saved.txt.
TEST(CliInfo, SamplesAndTheSmallFixtures) {
    Result r = Cli({QStringLiteral("info"), Data("header_example.txt"), QStringLiteral("--samples")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    QJsonObject d = r.json();
    EXPECT_EQ(d[QStringLiteral("SampleCount")].toInt(), 4);  // a day earlier ends the reading
    const QJsonObject y = d[QStringLiteral("Channels")].toArray()[1].toObject();
    // The inner parentheses keep the macro from splitting its arguments at the commas within the
    // braces. The value 0.2 is the telling one: a float 0.2 widened to double is about 0.200000003
    // and would not equal it, while 3, 4 and 5.125 are exact in both types.
    EXPECT_EQ(y[QStringLiteral("Values")].toArray(), (QJsonArray{0.2, 3, 4, 5.125}));  // floats in their shortest form
    EXPECT_EQ(y[QStringLiteral("EventMarks")].toArray(), QJsonArray{0});
    // The time axis has one entry per sample, so index 3 is the last of the four.
    EXPECT_EQ(d[QStringLiteral("TimeAxis")].toArray()[3].toString(), QStringLiteral("2012-03-05T14:22:54.300"));
    EXPECT_EQ(d[QStringLiteral("Comments")].toArray(),
              (QJsonArray{
                  QJsonObject{{QStringLiteral("SampleIndex"), 1}, {QStringLiteral("Text"), QStringLiteral("Hallo Welt")}}}));
    EXPECT_EQ(d[QStringLiteral("AudioComments")].toArray()[0].toObject()[QStringLiteral("EnvelopeCells")].toInt(), 10);

    r = Cli({QStringLiteral("info"), Data("saved.txt")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    d = r.json();
    // Both the leading blank and the line break of the title have to survive the reading.
    EXPECT_EQ(d[QStringLiteral("Title")].toString(), QStringLiteral(" Titel\nZweite Zeile"));
    // Here the view comes from the file: it starts at 1, not at the first sample as in the demo.
    EXPECT_EQ(d[QStringLiteral("ViewFrom")].toInt(), 1);
    EXPECT_EQ(d[QStringLiteral("ViewTo")].toInt(), 3);
    const QJsonArray ch = d[QStringLiteral("Channels")].toArray();
    EXPECT_EQ(ch[1].toObject()[QStringLiteral("Name")].toString(), QStringLiteral("Say \"hi\""));
    // The whole object is compared, so an additional key fails the test just as a wrong value
    // does.
    EXPECT_EQ(ch[1].toObject()[QStringLiteral("StatParams")].toObject(),
              (QJsonObject{{QStringLiteral("Kind"), 1}, {QStringLiteral("Threshold"), 0.25}}));
    QStringList comments;
    // Flattens each comment to its sample index, a colon and its text, so one list comparison
    // covers number, order and content. The text keeps its leading kind letter: "1:CZur Notiz" is
    // the text "CZur Notiz" at sample 1.
    for (const auto& c : d[QStringLiteral("Comments")].toArray())
        comments << QString::number(c.toObject()[QStringLiteral("SampleIndex")].toInt()) + u':' +
                        c.toObject()[QStringLiteral("Text")].toString();
    EXPECT_EQ(comments, (QStringList{QStringLiteral("1:CZur Notiz"), QStringLiteral("2:CEinsCZwei"),
                                     QStringLiteral("3:AAudio-Notiz")}));
    EXPECT_EQ(d[QStringLiteral("AudioComments")].toArray()[0].toObject()[QStringLiteral("SampleIndex")].toInt(), 1);
}

TEST(Cli, RefusedInputAndWrongUsage) {
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("out.txt"));
    // A log on a FIFO would be read several times: refused at once, not waited on.
    const QString fifo = dir.filePath(QStringLiteral("log.fifo"));
    // Nothing ever opens the FIFO for writing, so a program that simply opened it for reading
    // would block until its run timed out. mkfifo is a POSIX call and needs the path as encoded
    // bytes.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Usage errors give exit code 2, unusable input or output gives 1. The pair on not_a_log.txt
    // shows that --lang changes the message but not the code, and the bad_date.txt row checks a
    // message that runs over three lines.
    ExpectRefused({
        {{QStringLiteral("info"), fifo}, 1, "is not a regular file"},
        {{QStringLiteral("save"), fifo, out}, 1, "is not a regular file"},
        {{QStringLiteral("info"), Data("not_a_log.txt")}, 1, "Invalid file"},
        {{QStringLiteral("info"), Data("not_a_log.txt"), QStringLiteral("--lang"), QStringLiteral("de")},
         1,
         "Ungültige Datei"},
        {{QStringLiteral("info"), Data("bad_date.txt")}, 1, "\"5.\" is an invalid integer\n2\n5.3.2012 14:22:53,3;1;2"},
        {{QStringLiteral("info"), Data("missing.txt")}, 1, "Cannot open"},
        {{QStringLiteral("info"), QStringLiteral(KAV_EXAMPLES_DIR "/demo.4PM")},
         1,
         "multi-point file; read it with 'kavsoft-cli mp-info'"},
        {{QStringLiteral("info")}, 2, "expected 1 argument"},
        {{QStringLiteral("info"), Demo(), QStringLiteral("--bogus")}, 2, "bogus"},
        {{QStringLiteral("stats"), Demo(), QStringLiteral("--width"), QStringLiteral("abc")}, 2, "not a whole number"},
        {{QStringLiteral("stats"), Demo(), QStringLiteral("--kind"), QStringLiteral("7")}, 2, "--kind"},
        {{QStringLiteral("stats"), Demo(), QStringLiteral("--from"), QStringLiteral("10"), QStringLiteral("--to"),
          QStringLiteral("5")},
         1,
         "not within"},
        {{QStringLiteral("stats"), Demo(), QStringLiteral("--show"), QStringLiteral("0,x")}, 2, "--show"},
        {{QStringLiteral("stats"), Demo(), QStringLiteral("--show"), QStringLiteral("9")}, 1, "no channel 9"},
        {{QStringLiteral("save"), Demo()}, 2, "expected 2 argument"},
        {{QStringLiteral("save"), Data("bad_date.txt"), out}, 1, "invalid integer"},
        {{QStringLiteral("save"), Demo(), dir.filePath(QStringLiteral("x.krd"))}, 1, ".KRD"},
    });
    // QDir::Files leaves out FIFOs, which Qt lists under QDir::System, so log.fifo does not
    // disturb this check.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());  // no output was started
    EXPECT_EQ(Cli({QStringLiteral("info"), QStringLiteral("--help")}).code, 0);
}

// Takes the samples from info and works out minimum, maximum and mean of the view anew, then
// compares them with what stats prints for the same range.
TEST(CliStats, FiguresOfTheViewMatchTheSamples) {
    const Result s = Cli({QStringLiteral("info"), Demo(), QStringLiteral("--samples")});
    ASSERT_EQ(s.code, 0);
    const QJsonArray values = s.json()[QStringLiteral("Channels")].toArray()[2].toObject()[QStringLiteral("Values")].toArray();
    const Result r = Cli({QStringLiteral("stats"), Demo(), QStringLiteral("--from"), QStringLiteral("1000"),
                          QStringLiteral("--to"), QStringLiteral("1999"), QStringLiteral("--width"), QStringLiteral("400"),
                          QStringLiteral("--kind"), QStringLiteral("3"), QStringLiteral("--threshold"),
                          QStringLiteral("300")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QJsonArray channels = r.json()[QStringLiteral("Channels")].toArray();
    ASSERT_EQ(channels.size(), 6);
    const QJsonObject z = channels[2].toObject();
    EXPECT_TRUE(z[QStringLiteral("StatsValid")].toBool());
    const QJsonObject st = z[QStringLiteral("Stats")].toObject();
    // Both start values lie outside the range of float, whose largest value is about 3.4e38, so
    // the first sample replaces them.
    double mn = 1e300, mx = -1e300, sum = 0;
    for (int j = 1000; j <= 1999; ++j) {
        // JSON holds each sample in the shortest decimal form of a float. Going through float
        // gives back the exact sample value; without that, 0.2 would stay the double 0.2 and the
        // exact comparisons of minimum and maximum could fail.
        const double v = double(float(values[j].toDouble()));
        mn = std::min(mn, v), mx = std::max(mx, v), sum += v;
    }
    EXPECT_EQ(st[QStringLiteral("Minimum")].toDouble(), mn);
    EXPECT_EQ(st[QStringLiteral("Maximum")].toDouble(), mx);
    // The mean goes through many roundings, so it is compared to within a few units in the last
    // place, while minimum and maximum are samples themselves and must be equal.
    EXPECT_DOUBLE_EQ(st[QStringLiteral("Mean")].toDouble(), sum / 1000);
    const QJsonObject params = st[QStringLiteral("Params")].toObject();
    // The options come back in the result's parameters; the value given as --width appears there
    // as MarkSlots.
    EXPECT_EQ(params[QStringLiteral("FromIndex")].toInt(), 1000);
    EXPECT_EQ(params[QStringLiteral("ToIndex")].toInt(), 1999);
    EXPECT_EQ(params[QStringLiteral("MarkSlots")].toInt(), 400);
    EXPECT_EQ(params[QStringLiteral("Kind")].toInt(), 3);
    EXPECT_EQ(params[QStringLiteral("Threshold")].toDouble(), 300.0);
    // The kitchen's induction hob crosses 300 nT once on the way in.
    EXPECT_FALSE(st[QStringLiteral("EdgeMarks")].toArray().isEmpty());
    // Each sample of the view falls into one bin, so the bins add up to 1999 - 1000 + 1 = 1000.
    int histogram = 0;
    for (const auto& h : st[QStringLiteral("Histogram")].toArray()) histogram += h.toInt();
    EXPECT_EQ(histogram, 1000);
}

// Saves the demo, saves the result again, and then compares what info reads from the demo and from
// the first saved copy.
TEST(CliSave, RoundTripAndAtomicOutput) {
    QTemporaryDir dir;
    // The demo's audio comment names 0001.WAV. The copy lies beside the saved logs so that their
    // audio comment can be read like the demo's; it is also one of the three files counted at the
    // end.
    QFile::copy(QStringLiteral(KAV_EXAMPLES_DIR "/0001.WAV"), dir.filePath(QStringLiteral("0001.WAV")));
    const QString once = dir.filePath(QStringLiteral("once.txt")), twice = dir.filePath(QStringLiteral("twice.txt"));
    ASSERT_EQ(Cli({QStringLiteral("save"), Demo(), once}).code, 0);
    ASSERT_EQ(Cli({QStringLiteral("save"), once, twice}).code, 0);
    // The two saved files are compared, not the demo with its copy: the demo's own layout may
    // differ, but a saved log has to reproduce itself byte for byte.
    EXPECT_EQ(ReadAll(once), ReadAll(twice));

    // What the viewer shows comes back, event marks included.
    auto info = [](const QString& path) {
        QJsonObject d = Cli({QStringLiteral("info"), path, QStringLiteral("--samples")}).json();
        // The name differs between the two files by nature and would make the comparison fail.
        d.remove(QStringLiteral("DocumentFileName"));
        QJsonArray channels;
        // QJson objects and arrays are values: o and p are copies. Each changed copy has to be put
        // back, p into o, o into the new array and that into d, or the removal would be lost.
        for (const auto& c : d[QStringLiteral("Channels")].toArray()) {
            QJsonObject o = c.toObject();
            // The threshold is written with 15 significant digits: compared on its own.
            QJsonObject p = o[QStringLiteral("StatParams")].toObject();
            p.remove(QStringLiteral("Threshold"));
            o[QStringLiteral("StatParams")] = p;
            channels.append(o);
        }
        d[QStringLiteral("Channels")] = channels;
        return d;
    };
    const QJsonObject a = info(Demo()), b = info(once);
    // Checked apart from the comparison of the whole objects, which on a failure prints nothing
    // but false.
    EXPECT_EQ(a[QStringLiteral("SampleCount")], b[QStringLiteral("SampleCount")]);
    // Makes sure that there is an audio comment to compare; two objects that both lack it would be
    // equal too.
    EXPECT_EQ(a[QStringLiteral("AudioComments")].toArray().size(), 1);
    EXPECT_TRUE(a == b);
    const QJsonArray ca = Cli({QStringLiteral("info"), Demo()}).json()[QStringLiteral("Channels")].toArray();
    const QJsonArray cb = Cli({QStringLiteral("info"), once}).json()[QStringLiteral("Channels")].toArray();
    for (qsizetype k = 0; k < ca.size(); ++k) {
        const double ta = ca[k].toObject()[QStringLiteral("StatParams")].toObject()[QStringLiteral("Threshold")].toDouble();
        const double tb = cb[k].toObject()[QStringLiteral("StatParams")].toObject()[QStringLiteral("Threshold")].toDouble();
        // Rounding to 15 significant digits shifts a number by at most 5e-15 of its size, so 1e-14
        // leaves a margin. A threshold of 0 has no tolerance and must come back as 0.
        EXPECT_NEAR(ta, tb, std::abs(ta) * 1e-14);
    }

    // A refused input leaves an existing output alone.
    const QByteArray before = ReadAll(once);
    EXPECT_EQ(Cli({QStringLiteral("save"), Data("bad_date.txt"), once}).code, 1);
    EXPECT_EQ(ReadAll(once), before);
    // The three are 0001.WAV, once.txt and twice.txt; a temporary file left by one of the runs
    // would be a fourth.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 3);
}

// Qt reads arguments as UTF-8: a file name of other bytes is refused with a message that says
// so, rather than "No such file or directory" about a file that is there.
// A card written by another system can hold names that are not UTF-8: they open as they are,
// and only writing a new file of such a name (which Qt cannot name) is refused with a message.
TEST(Cli, FileNameThatIsNotUtf8IsReadAndNamedInMessages) {
    QTemporaryDir dir;
    // The bytes 0xff and 0xfe occur nowhere in UTF-8, so no QString stands for this name. The path
    // is therefore kept as bytes and the file is written with stdio instead of QFile.
    const QByteArray name = QFile::encodeName(dir.path()) + "/bad\xff\xfe.txt";
    FILE* f = std::fopen(name.constData(), "w");
    ASSERT_NE(f, nullptr);
    // A smallest log: the heading and two samples, which info has to report as a SampleCount of 2.
    std::fputs("BB Date;X;Y;User\n05.03.2012 14:22:51,3;1;2;\n05.03.2012 14:22:51,4;1;2;\n", f);
    std::fclose(f);
    // QProcess takes its arguments as QString and could not pass such names on. The script is
    // plain ASCII, and the shell's printf makes the bytes from octal: \377 is 0xff, \376 is 0xfe.
    // The argument after the script becomes $0, the program's path, and exec lets the program's
    // own exit code come back in place of the shell's.
    const auto run = [&](const QString& script) {
        QProcess p;
        p.setWorkingDirectory(dir.path());
        p.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script, QStringLiteral(KAV_CLI_PATH)});
        EXPECT_TRUE(p.waitForFinished(60000));
        // Both streams are joined, so the callers find a result or a message without caring where
        // it was printed.
        return std::make_pair(p.exitCode(), p.readAllStandardOutput() + p.readAllStandardError());
    };
    const auto [infoRc, infoOut] = run(QStringLiteral("exec \"$0\" info \"$(printf 'bad\\377\\376.txt')\""));
    EXPECT_EQ(infoRc, 0) << infoOut.constData();
    EXPECT_TRUE(infoOut.contains("\"SampleCount\": 2")) << infoOut.constData();
    // Here just the input has the odd name. The good.txt written by this run is the input of the
    // next one.
    const auto [saveRc, saveOut] = run(QStringLiteral("exec \"$0\" save \"$(printf 'bad\\377\\376.txt')\" good.txt"));
    EXPECT_EQ(saveRc, 0) << saveOut.constData();
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("good.txt"))));
    // Now the output has the odd name, which is refused; the message shows the byte as the four
    // characters \xff.
    const auto [badRc, badOut] = run(QStringLiteral("exec \"$0\" save good.txt \"$(printf 'out\\377.txt')\""));
    EXPECT_EQ(badRc, 1);
    EXPECT_TRUE(badOut.contains("out\\xff.txt\": the name is not UTF-8 text")) << badOut.constData();
    // The FIFO has to be made in the shell as well, for the same reason as the names above; the &&
    // keeps the program from running if that failed.
    const auto [fifoRc,
                fifoOut] = run(QStringLiteral("mkfifo \"$(printf 'f\\377')\" && exec \"$0\" info \"$(printf 'f\\377')\""));
    EXPECT_EQ(fifoRc, 1);
    EXPECT_TRUE(fifoOut.contains("\"f\\xff\" is not a regular file")) << fifoOut.constData();
    // QTemporaryDir cannot name these files to remove them.
    run(QStringLiteral("rm -f \"$(printf 'bad\\377\\376.txt')\" \"$(printf 'f\\377')\""));
}
