// kavsoft-cli: time texts across daylight-saving changes, a log cut off in its last line, and the
// edge criterion that info reports after the load's statistics.
#include "tests/cli/clirun.h"

#include <QJsonArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ctime>

using namespace clitest;

namespace {

// The program runs in the machine's zone Europe/Berlin while it lives.
class BerlinZone {
public:
    BerlinZone() : m_had(qEnvironmentVariableIsSet("TZ")), m_old(qgetenv("TZ")) {
        qputenv("TZ", "Europe/Berlin");
        tzset();
    }
    ~BerlinZone() {
        if (m_had) qputenv("TZ", m_old);
        else qunsetenv("TZ");
        tzset();
    }

private:
    bool m_had;
    QByteArray m_old;
};

}  // namespace

// The analyser's clock knows no daylight saving: the hour that Berlin skips in spring and the one
// it has twice in autumn print as the log holds them.
TEST(CliDates, DaylightSavingHoursPrintAsStored) {
    const BerlinZone zone;
    QTemporaryDir dir;
    const QString spring = kavtest::WriteFile(dir, QStringLiteral("dst.txt"),
                                              "BE Date;X;E;User\n"
                                              "25.03.2012 02:29:59,0;1,0;2,0;\n"
                                              "25.03.2012 02:30:00,0;1,5;2,5;\n"
                                              "25.03.2012 03:30:00,0;1,7;2,7;\n");
    const QString autumn = kavtest::WriteFile(dir, QStringLiteral("autumn.txt"),
                                              "BE Date;X;E;User\n"
                                              "28.10.2012 02:30:00,0;1,0;2,0;\n"
                                              "28.10.2012 02:59:59,5;1,5;2,5;\n");
    Result r = Cli({QStringLiteral("info"), spring, QStringLiteral("--samples")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.json()[QStringLiteral("FirstTime")].toString(), QStringLiteral("2012-03-25T02:29:59.000"));
    EXPECT_EQ(r.json()[QStringLiteral("TimeAxis")].toArray(),
              (QJsonArray{QStringLiteral("2012-03-25T02:29:59.000"), QStringLiteral("2012-03-25T02:30:00.000"),
                          QStringLiteral("2012-03-25T03:30:00.000")}));

    const QString csv = dir.filePath(QStringLiteral("s.csv"));
    r = Cli({QStringLiteral("summary"), spring, autumn, QStringLiteral("--json"), QStringLiteral("--csv"), csv});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QJsonArray files = r.json()[QStringLiteral("Files")].toArray();
    ASSERT_EQ(files.size(), 2);
    EXPECT_EQ(files[0].toObject()[QStringLiteral("FirstTime")].toString(), QStringLiteral("2012-03-25T02:29:59.000"));
    EXPECT_EQ(files[1].toObject()[QStringLiteral("FirstTime")].toString(), QStringLiteral("2012-10-28T02:30:00.000"));
    EXPECT_EQ(files[1].toObject()[QStringLiteral("LastTime")].toString(), QStringLiteral("2012-10-28T02:59:59.500"));
    const QByteArray table = ReadAll(csv);
    EXPECT_TRUE(table.contains("2012-03-25 02:29:59")) << table.toStdString();
    EXPECT_TRUE(table.contains("2012-10-28 02:30:00")) << table.toStdString();

    r = Cli({QStringLiteral("summary"), spring});
    EXPECT_TRUE(r.out.contains("\t2012-03-25T02:29:59.000\t2012-03-25T03:30:00.000\t")) << r.out.toStdString();
}

// The demo log cut off inside a value of its line 1797 (a battery that died while logging): a
// line with every value is a sample, whatever its line end, and standard error says that the file
// may be cut off; cut inside its values, the line is left out.
TEST(CliDates, LogCutInsideItsLastLine) {
    QByteArray demo = ReadAll(Demo());
    const qsizetype at = demo.indexOf(";15,20;248,1;");
    ASSERT_GT(at, 0);
    QTemporaryDir dir;
    const QString cut = kavtest::WriteFile(dir, QStringLiteral("cut.txt"), demo.left(at + qsizetype(strlen(";15,20;24"))));
    const Result r = Cli({QStringLiteral("info"), cut, QStringLiteral("--samples")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("The last line of \"" + cut.toUtf8() + "\" has no line end; the file may be cut off"))
        << r.err.toStdString();
    const QJsonObject d = r.json();
    EXPECT_EQ(d[QStringLiteral("SampleCount")].toInt(), 1796);
    const QJsonArray body = d[QStringLiteral("Channels")].toArray()[5].toObject()[QStringLiteral("Values")].toArray();
    ASSERT_EQ(body.size(), 1796);
    EXPECT_EQ(body.last().toDouble(), 24.0);

    const QString fewer = kavtest::WriteFile(dir, QStringLiteral("fewer.txt"), demo.left(at + qsizetype(strlen(";15,2"))));
    const Result f = Cli({QStringLiteral("info"), fewer});
    ASSERT_EQ(f.code, 0) << f.err.toStdString();
    EXPECT_EQ(f.json()[QStringLiteral("SampleCount")].toInt(), 1795);

    // The whole demo ends with its line end: no word about it.
    EXPECT_TRUE(Cli({QStringLiteral("info"), Demo()}).err.isEmpty());
}

// info reports each channel's edge criterion as the load's statistics leave it: an automatic one
// carries the threshold computed for the view, the same that stats reports for that view.
TEST(CliDates, InfoReportsTheCriterionAfterTheLoadsStatistics) {
    const Result info = Cli({QStringLiteral("info"), Demo()});
    const Result stats = Cli({QStringLiteral("stats"), Demo(), QStringLiteral("--width"), QStringLiteral("1000")});
    ASSERT_EQ(info.code, 0) << info.err.toStdString();
    ASSERT_EQ(stats.code, 0) << stats.err.toStdString();
    const QJsonArray a = info.json()[QStringLiteral("Channels")].toArray();
    const QJsonArray b = stats.json()[QStringLiteral("Channels")].toArray();
    ASSERT_EQ(a.size(), b.size());
    for (qsizetype i = 0; i < a.size(); ++i) {
        const QJsonObject p = a[i].toObject()[QStringLiteral("StatParams")].toObject();
        const QJsonObject s = b[i].toObject()[QStringLiteral("Stats")].toObject();
        SCOPED_TRACE(i);
        EXPECT_EQ(p[QStringLiteral("Kind")].toInt(), 3);
        EXPECT_GE(p[QStringLiteral("Threshold")].toDouble(), 0.0);
        EXPECT_EQ(p[QStringLiteral("Kind")],
                  b[i].toObject()[QStringLiteral("StatParams")].toObject()[QStringLiteral("Kind")]);
        EXPECT_DOUBLE_EQ(p[QStringLiteral("Threshold")].toDouble(),
                         s[QStringLiteral("Mean")].toDouble() + s[QStringLiteral("StdDev")].toDouble());
    }
}
