// kavsoft-cli stats --window and summary --window against a recomputation in Python from the
// figures' definitions, on three nights with gaps, a clock set back and a day in between.
#include "tests/cli/clirun.h"

#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QJsonArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

using namespace clitest;

namespace {

// Builds a recording with known irregularities, runs the evaluation commands on it and compares
// their JSON, tables, pictures and reports with figures obtained another way. The window
// statistics are checked against a Python script that reads the same log. Later tests use those
// statistics in turn as the reference for the summary and the workbook. Comparisons of two files
// use copies scaled by a known factor, so the expected reduction follows from the factor alone.
// The tests share no state, as each writes its files to its own temporary folder; those that need
// Python are skipped where it is not installed.
const char kPython[] = "/usr/bin/python3";

// By the source folder, not __FILE__: ccache's base directory makes __FILE__ relative.
QString ReferenceScript() { return QStringLiteral(KAV_TEST_DATA_DIR "/../cli/longterm_reference.py"); }

// The comma is free to serve as the decimal sign because the log separates its fields with
// semicolons.
QString Num(double v, int decimals) { return QString::number(v, 'f', decimals).replace(u'.', u','); }

// Three nights one minute apart: the first with a 41-minute gap and a single missing sample (a
// step of exactly twice the median interval, no gap), the second on half minutes with one sample
// half a second after another and its end past the window, the third with the clock set back an
// hour at 03:00; half an hour at noon in between. X in nT with zeros, a negative value and
// spikes; F in Hz (no levels); E in V/m. Event marks and comments now and then.
QByteArray ThreeNights() {
    QByteArray out = "BfE Date;X;F;E;User\n";
    // Counts the lines written over all spans and is never reset, so the pattern of spikes, zeros
    // and marks runs on from night to night. A skipped minute does not advance it.
    int i = 0;
    const auto line = [&](const QDateTime& t) {
        double x = 12 + 8 * std::sin(i / 37.0) + (i % 211 == 0 ? 450 : 0) + (i % 503 == 0 ? 900 : 0);
        if (i % 401 == 0) x = -3.5;
        if (i % 307 == 0) x = 0;
        const double f = 50 + 0.01 * (i % 7);
        // Runs from 0.2 to 2.15 in steps of 0.05, with 12 added at each multiple of 97.
        const double e = 0.2 + 0.05 * (i % 40) + (i % 97 == 0 ? 12 : 0);
        QString trail = i % 53 == 0 ? QStringLiteral("E") : i % 500 == 0 ? QStringLiteral("Cmark") : QString();
        out += (t.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss,")) + QString::number(t.time().msec() / 100) + u';' +
                Num(x, 2) + u';' + Num(f, 2) + u';' + Num(e, 3) + u';' + trail + u'\n')
                   .toUtf8();
        ++i;
    };
    // Both ends are included, so a span from 12:00 to 12:30 writes 31 lines. The skip predicate
    // drops single minutes without shifting the ones after them.
    const auto span = [&](QDateTime from, const QDateTime& to, auto skip) {
        for (QDateTime t = from; t <= to; t = t.addSecs(60))
            if (!skip(t)) line(t);
    };
    const auto at = [](const char* s) { return QDateTime::fromString(QString::fromLatin1(s), Qt::ISODate); };
    const auto none = [](const QDateTime&) { return false; };
    // The first condition drops the 40 samples from 01:00 to 01:39, which leaves 41 minutes
    // between 00:59 and 01:40. The second drops one sample and leaves a step of two minutes.
    span(at("2024-10-24T21:00:00"), at("2024-10-25T07:30:00"), [&](const QDateTime& t) {
        return (t >= at("2024-10-25T01:00:00") && t < at("2024-10-25T01:40:00")) || t == at("2024-10-25T03:00:00");
    });
    span(at("2024-10-25T12:00:00"), at("2024-10-25T12:30:00"), none);
    span(at("2024-10-25T21:30:30"), at("2024-10-26T02:00:30"), none);
    // Comes one second after the last sample of the span above, and the next follows 59 seconds
    // later, so the night holds two steps that differ from the usual minute.
    line(at("2024-10-26T02:00:31"));
    span(at("2024-10-26T02:01:30"), at("2024-10-26T06:10:30"), none);
    // This span ends with a sample at 03:00 and the next begins at 02:00, so time runs backwards
    // once in the file and the minutes from 02:00 to 03:00 occur twice.
    span(at("2024-10-26T22:10:00"), at("2024-10-27T03:00:00"), none);
    span(at("2024-10-27T02:00:00"), at("2024-10-27T07:00:00"), none);
    return out;
}

// Uses EXPECT because ASSERT cannot be used in a function that returns a value. If the script
// fails, its output does not parse and an empty object comes back, which the callers notice by the
// number of channels.
QJsonObject Reference(const QString& log, const QString& window, const QString& levels) {
    QProcess p;
    p.start(QString::fromLatin1(kPython), {ReferenceScript(), log, window, levels});
    EXPECT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

// Every figure of the reference is in the program's object with the same value.
void ExpectSameFigures(const QJsonObject& ours, const QJsonObject& ref, const std::string& where) {
    // The loop goes over the keys of the reference, so at the top level the program may report
    // further figures without failing. An ASSERT leaves only the current level of the recursion;
    // the caller goes on with its next key.
    for (auto it = ref.begin(); it != ref.end(); ++it) {
        const std::string key = where + "." + it.key().toStdString();
        ASSERT_TRUE(ours.contains(it.key())) << key;
        const QJsonValue a = ours[it.key()], b = it.value();
        if (b.isObject()) {
            // Nested objects must have the same keys on both sides, which is stricter than the
            // check at the top level.
            ASSERT_EQ(a.toObject().keys(), b.toObject().keys()) << key;
            ExpectSameFigures(a.toObject(), b.toObject(), key);
        } else if (b.isArray()) {
            // The sizes must agree before the elements are compared by index.
            ASSERT_EQ(a.toArray().size(), b.toArray().size()) << key;
            for (qsizetype k = 0; k < b.toArray().size(); ++k)
                EXPECT_NEAR(a.toArray()[k].toDouble(), b.toArray()[k].toDouble(), 1e-12) << key << "[" << k << "]";
        } else if (b.isDouble()) {
            // The tolerance is relative for large figures and absolute below 1: a value of 500 may
            // differ by 5e-7, a value of 0.2 by 1e-9.
            EXPECT_NEAR(a.toDouble(), b.toDouble(), 1e-9 * std::max(1.0, std::fabs(b.toDouble()))) << key;
        } else {
            // Texts, booleans and null have no tolerance and must be equal.
            EXPECT_EQ(a, b) << key;
        }
    }
    // These two keys appear only under some conditions, so their absence from the reference has to
    // be matched as well; the loop above would not see a surplus one.
    for (const char* optional : {"ClockChange", "ShareByLevel"})
        EXPECT_EQ(ours.contains(QLatin1String(optional)), ref.contains(QLatin1String(optional))) << where << " " << optional;
}

}  // namespace

TEST(CliLongTerm, WindowFiguresAgreeWithAnIndependentRecomputation) {
    if (!QFileInfo::exists(QString::fromLatin1(kPython))) GTEST_SKIP() << "no " << kPython;
    QTemporaryDir dir;
    const QString log = kavtest::WriteFile(dir, QStringLiteral("nights.txt"), ThreeNights());
    const QString levels = QStringLiteral("0.25,150");
    struct Case {
        // The expected count is the number of windows that hold samples. From 22:00 to 06:00 the
        // half hour at noon belongs to none, from 12:10 to 24:00 the last morning drops out, and
        // the full day counts each of the four dates from 24 to 27 October.
        const char* window;
        int nights;
    } cases[] = {{"22:00-06:00", 3}, {"12:10-24:00", 3}, {"00:00-24:00", 4}};
    for (const Case& c : cases) {
        const QString window = QString::fromLatin1(c.window);
        const Result r = Cli({QStringLiteral("stats"), log, QStringLiteral("--window"), window,
                              QStringLiteral("--per-night"), QStringLiteral("--levels"), levels},
                             {}, {QStringLiteral("TZ=UTC")});
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        const QJsonObject ours = r.json();
        EXPECT_EQ(ours[QStringLiteral("Window")].toObject()[QStringLiteral("From")].toString(), window.left(5));
        const QJsonArray ourChannels = ours[QStringLiteral("Channels")].toArray();
        const QJsonArray refChannels = Reference(log, window, levels)[QStringLiteral("Channels")].toArray();
        // The loop below indexes both arrays up to 2, so the sizes are settled first.
        ASSERT_EQ(ourChannels.size(), 3);
        ASSERT_EQ(refChannels.size(), 3);
        for (qsizetype ch = 0; ch < 3; ++ch) {
            const QJsonObject a = ourChannels[ch].toObject(), b = refChannels[ch].toObject();
            const std::string where = std::string(c.window) + " " + b[QStringLiteral("Name")].toString().toStdString();
            EXPECT_EQ(a[QStringLiteral("Name")], b[QStringLiteral("Name")]);
            const QJsonArray na = a[QStringLiteral("Nights")].toArray(), nb = b[QStringLiteral("Nights")].toArray();
            ASSERT_EQ(na.size(), c.nights) << where;
            ASSERT_EQ(nb.size(), c.nights) << where;
            // Nights are paired by position, so both sides have to list them in the same order.
            for (qsizetype n = 0; n < na.size(); ++n)
                ExpectSameFigures(na[n].toObject(), nb[n].toObject(), where + " night " + std::to_string(n));
            ExpectSameFigures(a[QStringLiteral("All")].toObject(), b[QStringLiteral("All")].toObject(), where + " all");
        }
    }
    // The sleep window's third night is the one with the clock set back; the first night's gap
    // is left out of its hours (it spans 21:59.. 05:59 less the 40 missing minutes).
    const Result r = Cli({QStringLiteral("stats"), log, QStringLiteral("--window"), QStringLiteral("22:00-06:00"),
                          QStringLiteral("--per-night"), QStringLiteral("--show"), QStringLiteral("0")});
    const QJsonArray nights = r.json()[QStringLiteral("Channels")].toArray()[0].toObject()[QStringLiteral("Nights")].toArray();
    ASSERT_EQ(nights.size(), 3);
    EXPECT_FALSE(nights[0].toObject().contains(QStringLiteral("ClockChange")));
    EXPECT_TRUE(nights[2].toObject()[QStringLiteral("ClockChange")].toBool());
    EXPECT_EQ(nights[0].toObject()[QStringLiteral("Date")].toString(), QStringLiteral("2024-10-24"));
    // The window has 480 minutes and 40 are missing, which leaves 440 or 7.33 hours. The single
    // sample missing at 03:00 takes nothing off, because a step of twice the interval still counts
    // as recorded time.
    EXPECT_NEAR(nights[0].toObject()[QStringLiteral("Hours")].toDouble(), 8 - 40 / 60.0, 1e-9);
    // 22:10..06:00 with the hour from 02:00 twice and the sample at 03:00 before the step.
    EXPECT_NEAR(nights[2].toObject()[QStringLiteral("Hours")].toDouble(), 8 - 10 / 60.0 + 1 + 1 / 60.0, 1e-9);
}

TEST(CliLongTerm, SummaryAddsTheWindowToEveryRow) {
    QTemporaryDir dir;
    const QString log = kavtest::WriteFile(dir, QStringLiteral("nights.txt"), ThreeNights());
    const Result s = Cli({QStringLiteral("stats"), log, QStringLiteral("--window"), QStringLiteral("22:00-06:00")});
    ASSERT_EQ(s.code, 0) << s.err.toStdString();
    const QJsonArray stats = s.json()[QStringLiteral("Channels")].toArray();
    const QString csv = dir.filePath(QStringLiteral("rows.csv"));
    const Result r = Cli({QStringLiteral("summary"), log, QStringLiteral("--window"), QStringLiteral("22:00-06:00"),
                          QStringLiteral("--json"), QStringLiteral("--csv"), csv});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QJsonArray rows = r.json()[QStringLiteral("Files")].toArray()[0].toObject()[QStringLiteral("Channels")].toArray();
    ASSERT_EQ(rows.size(), 3);
    // Both objects come from the same program, so they are compared whole and without tolerance.
    for (qsizetype i = 0; i < 3; ++i)
        EXPECT_EQ(rows[i].toObject()[QStringLiteral("Window")], stats[i].toObject()[QStringLiteral("All")]) << i;
    const QList<QByteArray> lines = ReadAll(csv).split('\n');
    EXPECT_TRUE(lines[0].contains("WindowMedian"));
    // An equal number of separators shows that the window columns were added to the data rows as
    // well as to the header.
    EXPECT_EQ(lines[1].count(';'), lines[0].count(';'));
}

TEST(CliLongTerm, WrongWindowsAreWrongUsage) {
    // The first four are a window without minutes, one of no length, 24:00 as a start though it is
    // accepted as an end, and a minute of 60. The others are options that need a window, a level
    // that is no number, and a sample range that cannot be combined with a window.
    ExpectRefused({
        {{QStringLiteral("stats"), Demo(), QStringLiteral("--window"), QStringLiteral("22-06")}, 2, "not a daily window"},
        {{QStringLiteral("stats"), Demo(), QStringLiteral("--window"), QStringLiteral("06:00-06:00")},
         2,
         "not a daily window"},
        {{QStringLiteral("stats"), Demo(), QStringLiteral("--window"), QStringLiteral("24:00-06:00")},
         2,
         "not a daily window"},
        {{QStringLiteral("stats"), Demo(), QStringLiteral("--window"), QStringLiteral("22:00-06:60")},
         2,
         "not a daily window"},
        {{QStringLiteral("stats"), Demo(), QStringLiteral("--per-night")}, 2, "needs --window"},
        {{QStringLiteral("stats"), Demo(), QStringLiteral("--window"), QStringLiteral("22:00-06:00"),
          QStringLiteral("--levels"), QStringLiteral("1,x")},
         2,
         "not a number"},
        {{QStringLiteral("stats"), Demo(), QStringLiteral("--window"), QStringLiteral("22:00-06:00"),
          QStringLiteral("--from"), QStringLiteral("3")},
         2,
         "does not apply"},
        {{QStringLiteral("summary"), Demo(), QStringLiteral("--levels"), QStringLiteral("1")}, 2, "needs --window"},
    });
}

TEST(CliLongTerm, HeatmapWritesEachPictureFormatAndRefusesWrongOptions) {
    QTemporaryDir dir;
    const QString log = kavtest::WriteFile(dir, QStringLiteral("nights.txt"), ThreeNights());
    for (const char* name : {"week.png", "week.svg", "week.pdf"}) {
        const QString out = dir.filePath(QString::fromLatin1(name));
        // Channels are counted from 0, so 2 is E, the last of the three.
        const Result r = Cli({QStringLiteral("heatmap"), log, out, QStringLiteral("--channel"), QStringLiteral("2"),
                              QStringLiteral("--value"), QStringLiteral("mean")});
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        EXPECT_GT(QFileInfo(out).size(), 1000) << name;
    }
    const QImage img(dir.filePath(QStringLiteral("week.png")));
    // More than 48 pixels, so that each of the four dates can have a row at least 12 pixels high.
    EXPECT_GT(img.height(), 4 * 12);  // four days
    const QString png = dir.filePath(QStringLiteral("x.png"));
    ExpectRefused({
        {{QStringLiteral("heatmap"), log, png, QStringLiteral("--value"), QStringLiteral("median")}, 2, "max or mean"},
        {{QStringLiteral("heatmap"), log, dir.filePath(QStringLiteral("x.bmp"))}, 2, "PNG, SVG or PDF"},
        {{QStringLiteral("heatmap"), log, png, QStringLiteral("--channel"), QStringLiteral("7")}, 1, "no channel 7"},
        {{QStringLiteral("heatmap"), log, png, QStringLiteral("--width"), QStringLiteral("0")}, 2, "between 1 and"},
    });
    // None of the refused commands above may have created the picture it was given.
    EXPECT_FALSE(QFileInfo::exists(png));
}

namespace {

// A copy of a log (or multi-point file) whose values are `factor` times the original's: the
// numeric fields from `firstValue` on of every line but the header and the directives.
QByteArray Damped(const QString& path, double factor, int firstValue) {
    QByteArray out;
    const QList<QByteArray> lines = ReadAll(path).split('\n');
    for (qsizetype n = 0; n < lines.size(); ++n) {
        QList<QByteArray> f = lines[n].split(';');
        // The header and lines that start with # are copied as they are, since a number in them is
        // not a measured value.
        if (n > 0 && !lines[n].startsWith('#'))
            for (qsizetype i = firstValue; i < f.size(); ++i) {
                bool ok = false;
                // The replacement works on a copy, because the field must keep its own text when
                // it turns out not to be a number, as with a comment or an empty field.
                const double v = QByteArray(f[i]).replace(',', '.').toDouble(&ok);
                // Nine significant digits are enough to carry a float through text and back, so
                // the scaling adds no visible rounding of its own.
                if (ok) f[i] = QByteArray::number(v * factor, 'g', 9).replace('.', ',');
            }
        out += f.join(';');
        // The split leaves a last piece after the final line break, so the break is added only
        // between pieces and the copy ends just as the original does.
        if (n + 1 < lines.size()) out += '\n';
    }
    return out;
}

}  // namespace

// The demo against a copy damped to 60 %: every figure falls by 40 % (the percentile, an estimate
// from bins of another width, by about that).
TEST(CliLongTerm, CompareGivesTheReductionTheCopyWasMadeWith) {
    QTemporaryDir dir;
    // Fields count from 0, so starting at 1 leaves the time stamp alone.
    const QString after = kavtest::WriteFile(dir, QStringLiteral("after.txt"), Damped(Demo(), 0.6, 1));
    const QString picture = dir.filePath(QStringLiteral("both.png"));
    const Result r = Cli({QStringLiteral("compare"), Demo(), after, QStringLiteral("--picture"), picture});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QJsonObject o = r.json();
    EXPECT_EQ(o[QStringLiteral("Align")].toString(), QStringLiteral("start"));
    EXPECT_TRUE(o[QStringLiteral("Unpaired")].toArray().isEmpty());
    const QJsonArray channels = o[QStringLiteral("Channels")].toArray();
    ASSERT_EQ(channels.size(), 6);
    for (const QJsonValue& v : channels) {
        const QJsonObject c = v.toObject();
        const QJsonObject red = c[QStringLiteral("Reduction")].toObject();
        const std::string name = c[QStringLiteral("Name")].toString().toStdString();
        // The reduction is in percent of the value before: 100 * (1 - 0.6) = 40.
        for (const char* key : {"Maximum", "Mean", "Median"})
            EXPECT_NEAR(red[QLatin1String(key)].toDouble(), 40, 0.01) << name << " " << key;
        EXPECT_NEAR(red[QStringLiteral("Percentile95")].toDouble(), 40, 1) << name;
        const double p95 = c[QStringLiteral("Before")].toObject()[QStringLiteral("Percentile95")].toDouble();
        // The same estimate seen from the values themselves: for 100 before, anything from 59 to
        // 61 after is accepted.
        EXPECT_NEAR(c[QStringLiteral("After")].toObject()[QStringLiteral("Percentile95")].toDouble(), 0.6 * p95, 0.01 * p95);
    }
    // Total (3D): 589 nT (above level 2) before, 353 nT after.
    EXPECT_EQ(channels[3].toObject()[QStringLiteral("ClassBefore")].toInt(), 3);
    // The damped maximum is 0.6 * 589 = 353, which puts the channel one class lower.
    EXPECT_EQ(channels[3].toObject()[QStringLiteral("ClassAfter")].toInt(), 2);
    const QImage img(picture);
    EXPECT_EQ(img.size(), QSize(1432, 740));

    // A recording compared with itself by its nights: no reduction; a channel of another name
    // finds no partner.
    QByteArray renamed = ThreeNights();
    // The pattern occurs only in the header, so the data of both files stay identical and just the
    // last channel gets another name.
    renamed.replace("Date;X;F;E", "Date;X;F;E2");
    const QString log = kavtest::WriteFile(dir, QStringLiteral("nights.txt"), ThreeNights());
    const QString log2 = kavtest::WriteFile(dir, QStringLiteral("nights2.txt"), renamed);
    const Result w = Cli({QStringLiteral("compare"), log, log2, QStringLiteral("--align"), QStringLiteral("window"),
                          QStringLiteral("21:00-07:00")});
    ASSERT_EQ(w.code, 0) << w.err.toStdString();
    EXPECT_EQ(w.json()[QStringLiteral("Window")].toObject()[QStringLiteral("From")].toString(), QStringLiteral("21:00"));
    const QJsonArray wc = w.json()[QStringLiteral("Channels")].toArray();
    ASSERT_EQ(wc.size(), 2);
    // Identical input must give exactly 0, so there is no tolerance here.
    EXPECT_EQ(wc[0].toObject()[QStringLiteral("Reduction")].toObject()[QStringLiteral("Mean")].toDouble(), 0);
    EXPECT_EQ(wc[0].toObject()[QStringLiteral("Before")], wc[0].toObject()[QStringLiteral("After")]);
    EXPECT_TRUE(wc[1].toObject()[QStringLiteral("ClassBefore")].isNull());  // Hz has no levels
    // The list names the channel left over from the first file, then the one from the second.
    EXPECT_EQ(w.json()[QStringLiteral("Unpaired")].toArray(), QJsonArray({QStringLiteral("E"), QStringLiteral("E2")}));
}

TEST(CliLongTerm, CompareByTimeOfDayTakesTheHoursBothHold) {
    QTemporaryDir dir;
    // The demo runs 11:40..12:10; a copy moved by two days and 20 minutes holds 12:00..12:30: only
    // the hour 12 is in both.
    QByteArray moved = ReadAll(Demo());
    // Each call moves one block of ten minutes by changing the leading digits. The new date also
    // protects the result: without it, lines moved from 11:4 to 12:0 would be caught again by the
    // third replacement.
    moved.replace("17.10.2012 11:4", "19.10.2012 12:0")
        .replace("17.10.2012 11:5", "19.10.2012 12:1")
        .replace("17.10.2012 12:0", "19.10.2012 12:2")
        .replace("17.10.2012 12:1", "19.10.2012 12:3");
    const QString after = kavtest::WriteFile(dir, QStringLiteral("moved.txt"), moved);
    const Result r = Cli({QStringLiteral("compare"), Demo(), after, QStringLiteral("--align"), QStringLiteral("time-of-day"),
                          QStringLiteral("--show"), QStringLiteral("0")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QJsonArray c = r.json()[QStringLiteral("Channels")].toArray();
    ASSERT_EQ(c.size(), 1);
    // Before: the demo's samples from 12:00 on (its last ten minutes); after: all of the copy.
    const Result s = Cli({QStringLiteral("stats"), Demo(), QStringLiteral("--from"), QStringLiteral("2372"),
                          QStringLiteral("--to"), QStringLiteral("3599"), QStringLiteral("--show"), QStringLiteral("0")});
    const QJsonObject st = s.json()[QStringLiteral("Channels")].toArray()[0].toObject()[QStringLiteral("Stats")].toObject();
    // The extremes depend only on which samples were taken, so they show that the first half
    // hour's part before 12:00 was left out.
    EXPECT_EQ(c[0].toObject()[QStringLiteral("Before")].toObject()[QStringLiteral("Maximum")],
              st[QStringLiteral("Maximum")]);
    EXPECT_EQ(c[0].toObject()[QStringLiteral("Before")].toObject()[QStringLiteral("Minimum")],
              st[QStringLiteral("Minimum")]);
}

TEST(CliLongTerm, CompareMultiPointFilesPerQuantityAndPoint) {
    QTemporaryDir dir;
    const QString demo = QStringLiteral(KAV_EXAMPLES_DIR "/demo.9PM");
    // The first two fields of each line are kept, so the scaling starts at the third. A factor of
    // 0.25 means a reduction of 75 % at each point.
    const QString after = kavtest::WriteFile(dir, QStringLiteral("after.9PM"), Damped(demo, 0.25, 2));
    const Result r = Cli({QStringLiteral("compare"), demo, after});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QJsonArray q = r.json()[QStringLiteral("Quantities")].toArray();
    ASSERT_EQ(q.size(), 6);
    for (const QJsonValue& v : q) {
        const QJsonArray points = v.toObject()[QStringLiteral("Points")].toArray();
        ASSERT_EQ(points.size(), 9);
        // The tolerance is far tighter than for recordings, as each point is compared by its own
        // value and not by an estimated percentile.
        for (const QJsonValue& pt : points) EXPECT_NEAR(pt.toObject()[QStringLiteral("Reduction")].toDouble(), 75, 1e-6);
    }
    // Points are numbered from 1, although the array is indexed from 0.
    EXPECT_EQ(q[0].toObject()[QStringLiteral("Points")].toArray()[0].toObject()[QStringLiteral("Point")].toInt(), 1);

    ExpectRefused({
        {{QStringLiteral("compare"), demo, Demo()}, 2, "not one of each"},
        {{QStringLiteral("compare"), Demo(), Demo(), QStringLiteral("--align"), QStringLiteral("sideways")},
         2,
         "--align must be"},
        {{QStringLiteral("compare"), Demo(), Demo(), QStringLiteral("--align"), QStringLiteral("window"),
          QStringLiteral("9-5")},
         2,
         "not a daily window"},
        {{QStringLiteral("compare"), Demo()}, 2, "BEFORE and AFTER"},
        {{QStringLiteral("compare"), Demo(), Demo(), QStringLiteral("--picture"), dir.filePath(QStringLiteral("x.gif"))},
         2,
         "PNG, SVG or PDF"},
    });
}

TEST(CliLongTerm, ReportWithTheNightsAndABeforeAfterSection) {
    QTemporaryDir dir;
    const QString log = kavtest::WriteFile(dir, QStringLiteral("nights.txt"), ThreeNights());
    // The report is about the log itself, so the file to compare with has to be the louder one:
    // doubled values before give the 50.0 % looked for below.
    const QString before = kavtest::WriteFile(dir, QStringLiteral("before.txt"), Damped(log, 2, 1));
    const QString out = dir.filePath(QStringLiteral("report.html"));
    const Result r = Cli({QStringLiteral("report"), log, out, QStringLiteral("--compare"), before,
                          QStringLiteral("--compare-align"), QStringLiteral("window"), QStringLiteral("--long-term-window"),
                          QStringLiteral("21:00-07:00")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QString html = QString::fromUtf8(ReadAll(out));
    // The heading joins the two times with an en dash, not with the hyphen of the option, so the
    // texts are decoded as UTF-8.
    for (const char* part :
         {"Long-term evaluation 21:00–07:00", "Hours of the day", "Before / after", "before.txt", "50.0 %"})
        EXPECT_TRUE(html.contains(QString::fromUtf8(part))) << part;
    // Writes over the first report, so the check that follows reads the shortened one.
    const Result s = Cli({QStringLiteral("report"), log, out, QStringLiteral("--sections"), QStringLiteral("graph")});
    ASSERT_EQ(s.code, 0) << s.err.toStdString();
    EXPECT_FALSE(QString::fromUtf8(ReadAll(out)).contains(QStringLiteral("Hours of the day")));
    // The file x.4PM is never created: the missing --mp is reported as wrong usage without any
    // complaint about the file.
    ExpectRefused({
        {{QStringLiteral("report"), log, out, QStringLiteral("--compare-align"), QStringLiteral("sideways")},
         2,
         "--compare-align"},
        {{QStringLiteral("report"), log, out, QStringLiteral("--long-term-window"), QStringLiteral("7-9")},
         2,
         "not a daily window"},
        {{QStringLiteral("report"), log, out, QStringLiteral("--compare"), dir.filePath(QStringLiteral("x.4PM"))},
         2,
         "first --mp"},
    });
}

// The workbook of a recording over more than a day has a sheet of its nights, read back by
// openpyxl: the figures over all nights are those of stats --window.
TEST(CliLongTerm, WorkbookSheetOfTheNights) {
    if (!QFileInfo::exists(QString::fromLatin1(kPython))) GTEST_SKIP() << "no " << kPython;
    QTemporaryDir dir;
    const QString log = kavtest::WriteFile(dir, QStringLiteral("nights.txt"), ThreeNights());
    const QString xlsx = dir.filePath(QStringLiteral("nights.xlsx"));
    const Result r = Cli({QStringLiteral("export"), log, xlsx, QStringLiteral("--show"), QStringLiteral("0,2")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    QProcess py;
    // Prints the sheet as one JSON array per row. default=str turns cells that JSON cannot hold,
    // such as dates, into text.
    py.start(
        QString::fromLatin1(kPython),
        {QStringLiteral("-c"),
         QStringLiteral("import json, sys, openpyxl\n"
                        "wb = openpyxl.load_workbook(sys.argv[1])\n"
                        "ws = wb['Nights']\n"
                        "print(json.dumps([[c for c in row] for row in ws.iter_rows(values_only=True)], default=str))\n"),
         xlsx});
    ASSERT_TRUE(py.waitForFinished(60000));
    // Only a missing module skips the test. After any other error, such as a workbook without the
    // sheet, there are no rows and the size check below fails.
    if (py.exitCode() != 0 && py.readAllStandardError().contains("No module named")) GTEST_SKIP() << "no openpyxl";
    const QJsonArray rows = QJsonDocument::fromJson(py.readAllStandardOutput()).array();
    ASSERT_GT(rows.size(), 10);
    // The export was given no window, so this also fixes 22:00 to 06:00 as the one the sheet uses
    // by default.
    const Result s = Cli({QStringLiteral("stats"), log, QStringLiteral("--window"), QStringLiteral("22:00-06:00"),
                          QStringLiteral("--show"), QStringLiteral("0,2")});
    const QJsonArray channels = s.json()[QStringLiteral("Channels")].toArray();
    // Title, blank, then per channel a header, three nights and the row over all nights.
    EXPECT_EQ(rows[2].toArray()[0].toString(), QStringLiteral("X [nT]"));
    EXPECT_EQ(rows[2].toArray()[8].toString(), QStringLiteral("Median nT"));
    for (int c = 0; c < 2; ++c) {
        // A channel takes five rows and the next begins six further on. The headers are therefore
        // at rows 2 and 8, and the rows over all nights at 6 and 12.
        const QJsonArray all = rows[2 + c * 6 + 4].toArray();
        const QJsonObject ref = channels[c].toObject()[QStringLiteral("All")].toObject();
        EXPECT_EQ(all[0].toString(), QStringLiteral("All nights"));
        // Equality to within a few units in the last place requires the cells to hold the
        // unrounded figures.
        EXPECT_DOUBLE_EQ(all[3].toDouble(), ref[QStringLiteral("Hours")].toDouble()) << c;
        EXPECT_DOUBLE_EQ(all[8].toDouble(), ref[QStringLiteral("Median")].toDouble()) << c;
        EXPECT_DOUBLE_EQ(all[10].toDouble(), ref[QStringLiteral("Percentile95")].toDouble()) << c;
    }
    // A recording of one afternoon has no such sheet.
    const QString demo = dir.filePath(QStringLiteral("demo.xlsx"));
    // This export has no --show, so the sheet is missing because of the short recording and not
    // because of a choice of channels.
    ASSERT_EQ(Cli({QStringLiteral("export"), Demo(), demo}).code, 0);
    QProcess names;
    names.start(QString::fromLatin1(kPython),
                {QStringLiteral("-c"),
                 QStringLiteral("import sys, openpyxl\nprint(openpyxl.load_workbook(sys.argv[1]).sheetnames)"), demo});
    ASSERT_TRUE(names.waitForFinished(60000));
    EXPECT_FALSE(names.readAllStandardOutput().contains("Nights"));
}
