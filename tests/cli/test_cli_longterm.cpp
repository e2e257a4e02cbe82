// kavsoft-cli stats --window and summary --window against a recomputation in Python from the
// figures' definitions, on three nights with gaps, a clock set back and a day in between.
#include "tests/cli/clirun.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

using namespace clitest;

namespace {

const char kPython[] = "/usr/bin/python3";

// By the source folder, not __FILE__: ccache's base directory makes __FILE__ relative.
QString ReferenceScript() { return QStringLiteral(KAV_TEST_DATA_DIR "/../cli/longterm_reference.py"); }

QString Num(double v, int decimals) { return QString::number(v, 'f', decimals).replace(u'.', u','); }

// Three nights one minute apart: the first with a 41-minute gap and a single missing sample (a
// step of exactly twice the median interval, no gap), the second on half minutes with one sample
// half a second after another and its end past the window, the third with the clock set back an
// hour at 03:00; half an hour at noon in between. X in nT with zeros, a negative value and
// spikes; F in Hz (no levels); E in V/m. Event marks and comments now and then.
QByteArray ThreeNights() {
    QByteArray out = "BfE Date;X;F;E;User\n";
    int i = 0;
    const auto line = [&](const QDateTime& t) {
        double x = 12 + 8 * std::sin(i / 37.0) + (i % 211 == 0 ? 450 : 0) + (i % 503 == 0 ? 900 : 0);
        if (i % 401 == 0) x = -3.5;
        if (i % 307 == 0) x = 0;
        const double f = 50 + 0.01 * (i % 7);
        const double e = 0.2 + 0.05 * (i % 40) + (i % 97 == 0 ? 12 : 0);
        QString trail = i % 53 == 0 ? QStringLiteral("E") : i % 500 == 0 ? QStringLiteral("Cmark") : QString();
        out += (t.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss,")) + QString::number(t.time().msec() / 100) + u';' +
                Num(x, 2) + u';' + Num(f, 2) + u';' + Num(e, 3) + u';' + trail + u'\n')
                   .toUtf8();
        ++i;
    };
    const auto span = [&](QDateTime from, const QDateTime& to, auto skip) {
        for (QDateTime t = from; t <= to; t = t.addSecs(60))
            if (!skip(t)) line(t);
    };
    const auto at = [](const char* s) { return QDateTime::fromString(QString::fromLatin1(s), Qt::ISODate); };
    const auto none = [](const QDateTime&) { return false; };
    span(at("2024-10-24T21:00:00"), at("2024-10-25T07:30:00"), [&](const QDateTime& t) {
        return (t >= at("2024-10-25T01:00:00") && t < at("2024-10-25T01:40:00")) || t == at("2024-10-25T03:00:00");
    });
    span(at("2024-10-25T12:00:00"), at("2024-10-25T12:30:00"), none);
    span(at("2024-10-25T21:30:30"), at("2024-10-26T02:00:30"), none);
    line(at("2024-10-26T02:00:31"));
    span(at("2024-10-26T02:01:30"), at("2024-10-26T06:10:30"), none);
    span(at("2024-10-26T22:10:00"), at("2024-10-27T03:00:00"), none);
    span(at("2024-10-27T02:00:00"), at("2024-10-27T07:00:00"), none);
    return out;
}

QJsonObject Reference(const QString& log, const QString& window, const QString& levels) {
    QProcess p;
    p.start(QString::fromLatin1(kPython), {ReferenceScript(), log, window, levels});
    EXPECT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

// Every figure of the reference is in the program's object with the same value.
void ExpectSameFigures(const QJsonObject& ours, const QJsonObject& ref, const std::string& where) {
    for (auto it = ref.begin(); it != ref.end(); ++it) {
        const std::string key = where + "." + it.key().toStdString();
        ASSERT_TRUE(ours.contains(it.key())) << key;
        const QJsonValue a = ours[it.key()], b = it.value();
        if (b.isObject()) {
            ASSERT_EQ(a.toObject().keys(), b.toObject().keys()) << key;
            ExpectSameFigures(a.toObject(), b.toObject(), key);
        } else if (b.isArray()) {
            ASSERT_EQ(a.toArray().size(), b.toArray().size()) << key;
            for (qsizetype k = 0; k < b.toArray().size(); ++k)
                EXPECT_NEAR(a.toArray()[k].toDouble(), b.toArray()[k].toDouble(), 1e-12) << key << "[" << k << "]";
        } else if (b.isDouble()) {
            EXPECT_NEAR(a.toDouble(), b.toDouble(), 1e-9 * std::max(1.0, std::fabs(b.toDouble()))) << key;
        } else {
            EXPECT_EQ(a, b) << key;
        }
    }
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
        const char* window;
        int nights;
    } cases[] = {{"22:00-06:00", 3}, {"12:10-24:00", 3}, {"00:00-24:00", 4}};
    for (const Case& c : cases) {
        const QString window = QString::fromLatin1(c.window);
        const Result r = Cli({QStringLiteral("stats"), log, QStringLiteral("--window"), window, QStringLiteral("--per-night"),
                              QStringLiteral("--levels"), levels},
                             {}, {QStringLiteral("TZ=UTC")});
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        const QJsonObject ours = r.json();
        EXPECT_EQ(ours[QStringLiteral("Window")].toObject()[QStringLiteral("From")].toString(), window.left(5));
        const QJsonArray ourChannels = ours[QStringLiteral("Channels")].toArray();
        const QJsonArray refChannels = Reference(log, window, levels)[QStringLiteral("Channels")].toArray();
        ASSERT_EQ(ourChannels.size(), 3);
        ASSERT_EQ(refChannels.size(), 3);
        for (qsizetype ch = 0; ch < 3; ++ch) {
            const QJsonObject a = ourChannels[ch].toObject(), b = refChannels[ch].toObject();
            const std::string where = std::string(c.window) + " " + b[QStringLiteral("Name")].toString().toStdString();
            EXPECT_EQ(a[QStringLiteral("Name")], b[QStringLiteral("Name")]);
            const QJsonArray na = a[QStringLiteral("Nights")].toArray(), nb = b[QStringLiteral("Nights")].toArray();
            ASSERT_EQ(na.size(), c.nights) << where;
            ASSERT_EQ(nb.size(), c.nights) << where;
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
    for (qsizetype i = 0; i < 3; ++i)
        EXPECT_EQ(rows[i].toObject()[QStringLiteral("Window")], stats[i].toObject()[QStringLiteral("All")]) << i;
    const QList<QByteArray> lines = ReadAll(csv).split('\n');
    EXPECT_TRUE(lines[0].contains("WindowMedian"));
    EXPECT_EQ(lines[1].count(';'), lines[0].count(';'));
}

TEST(CliLongTerm, WrongWindowsAreWrongUsage) {
    ExpectRefused({
        {{QStringLiteral("stats"), Demo(), QStringLiteral("--window"), QStringLiteral("22-06")}, 2, "not a daily window"},
        {{QStringLiteral("stats"), Demo(), QStringLiteral("--window"), QStringLiteral("06:00-06:00")}, 2, "not a daily window"},
        {{QStringLiteral("stats"), Demo(), QStringLiteral("--window"), QStringLiteral("24:00-06:00")}, 2, "not a daily window"},
        {{QStringLiteral("stats"), Demo(), QStringLiteral("--window"), QStringLiteral("22:00-06:60")}, 2, "not a daily window"},
        {{QStringLiteral("stats"), Demo(), QStringLiteral("--per-night")}, 2, "needs --window"},
        {{QStringLiteral("stats"), Demo(), QStringLiteral("--window"), QStringLiteral("22:00-06:00"), QStringLiteral("--levels"),
          QStringLiteral("1,x")},
         2, "not a number"},
        {{QStringLiteral("stats"), Demo(), QStringLiteral("--window"), QStringLiteral("22:00-06:00"), QStringLiteral("--from"),
          QStringLiteral("3")},
         2, "does not apply"},
        {{QStringLiteral("summary"), Demo(), QStringLiteral("--levels"), QStringLiteral("1")}, 2, "needs --window"},
    });
}
