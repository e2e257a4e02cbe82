// The spreadsheet workbook of `export OUT.xlsx`, read back by real consumers: Python's openpyxl
// (typed values, date-times, fills, the chart) and xlsx2csv.
#include "tests/cli/clirun.h"

#include "core/io/logwriter.h"

#include <QJsonArray>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <cstdint>

#include <signal.h>

#include <gtest/gtest.h>

using clitest::Cli;

namespace {

// Debian's Python, where python3-openpyxl installs (another python3 may come first on PATH).
QString Python() {
    return QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                             : QStringLiteral("python3");
}

bool HasOpenpyxl() {
    QProcess p;
    p.start(Python(), {QStringLiteral("-c"), QStringLiteral("import openpyxl")});
    return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// What openpyxl reads: the header, the row count, per value column whether every cell is a number
// with the logged digits, whether every time is a date-time, the fills met and the charts.
const char* const kReader = R"(
import json, sys, openpyxl, datetime
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb["Values"]
rows = list(ws.iter_rows(values_only=False))
head = [c.value for c in rows[0]]
def logged(v):
    d = 3 if v < 10 else 2 if v < 100 else 1 if v < 1000 else 0
    return round(v, d) == v or abs(round(v, d) - v) < 1e-9 * max(1, abs(v))
out = {"head": head, "rows": len(rows) - 1, "frozen": ws.freeze_panes,
       "times": all(isinstance(r[0].value, datetime.datetime) for r in rows[1:]),
       "first_time": rows[1][0].value.isoformat(timespec="milliseconds"),
       "numbers": all(isinstance(c.value, (int, float)) and logged(c.value) for r in rows[1:] for c in r[1:-1] if c.value is not None),
       "fills": sorted({c.fill.fgColor.rgb for r in rows[1:] for c in r[1:-1] if c.fill and c.fill.fill_type == "solid"}),
       "comments": [r[-1].value for r in rows[1:] if r[-1].value],
       "values": [[c.value for c in r[1:-1]] for r in rows[1:4]],
       "charts": [len(wb.chartsheets)]}
print(json.dumps(out))
)";

}  // namespace

TEST(CliXlsx, RoundedValuesAsLogged) {
    struct Case {
        float v;
        double expected;
    };
    // A converted channel's float noise goes; the digits are those Save writes.
    const Case cases[] = {{0.78690004f, 0.787}, {1.2509999f, 1.251}, {12.345f, 12.35}, {123.75f, 123.8},
                          {1234.5f, 1235},      {-0.0004f, -0.0},    {-2.5f, -2.5}};
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(kav::RoundAsLogged(c.v), c.expected) << c.v;
}

TEST(CliXlsx, DemoWorkbookHasTypedValuesLevelsCommentsAndAChart) {
    QTemporaryDir dir;
    const QString xlsx = dir.filePath(QStringLiteral("demo.xlsx"));
    const clitest::Result r = Cli(
        {QStringLiteral("export"), clitest::Demo(), xlsx, QStringLiteral("--show"), QStringLiteral("0,1,2")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const clitest::Result csv = Cli({QStringLiteral("export"), clitest::Demo(), QStringLiteral("-"), QStringLiteral("--show"),
                                     QStringLiteral("0,1,2"), QStringLiteral("--decimal"), QStringLiteral("point")});
    const QList<QByteArray> csvLines = csv.out.split('\n');
    ASSERT_GT(csvLines.size(), 10);

    if (!HasOpenpyxl()) GTEST_SKIP() << "python3-openpyxl is not installed";
    QProcess py;
    py.start(Python(), {QStringLiteral("-c"), QString::fromUtf8(kReader), xlsx});
    ASSERT_TRUE(py.waitForFinished(120000));
    ASSERT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
    const QJsonObject o = QJsonDocument::fromJson(py.readAllStandardOutput()).object();
    const QJsonArray head = o.value("head").toArray();
    ASSERT_EQ(head.size(), 5);
    EXPECT_EQ(head[0].toString(), "Time");
    EXPECT_EQ(head[1].toString(), "X [nT]");
    EXPECT_EQ(head[4].toString(), "Comment");
    EXPECT_EQ(o.value("rows").toInt(), csvLines.size() - 2);  // header and the last line end
    EXPECT_EQ(o.value("frozen").toString(), "A2");
    EXPECT_TRUE(o.value("times").toBool());
    EXPECT_EQ(o.value("first_time").toString() + "", QString::fromUtf8(csvLines[1].split(';')[0]).replace('T', 'T'));
    EXPECT_TRUE(o.value("numbers").toBool());
    // The demo reaches more than one evaluation level.
    EXPECT_GE(o.value("fills").toArray().size(), 2);
    EXPECT_GE(o.value("comments").toArray().size(), 5);
    EXPECT_EQ(o.value("charts").toArray()[0].toInt(), 1);
    // The first values are the numbers of the CSV, both rounded as a log holds them.
    const QList<QByteArray> first = csvLines[1].trimmed().split(';');
    const QJsonArray firstRow = o.value("values").toArray()[0].toArray();
    for (int k = 0; k < 3; ++k) EXPECT_EQ(firstRow[k].toDouble(), first[k + 1].toDouble()) << k;

    // xlsx2csv reads the same number of rows.
    if (QStandardPaths::findExecutable(QStringLiteral("xlsx2csv")).isEmpty()) return;
    QProcess x2c;
    x2c.start(QStringLiteral("xlsx2csv"), {xlsx});
    ASSERT_TRUE(x2c.waitForFinished(120000));
    EXPECT_EQ(x2c.exitCode(), 0);
    EXPECT_EQ(x2c.readAllStandardOutput().count('\n'), o.value("rows").toInt() + 1);
}

TEST(CliXlsx, UnwritableTargetsAndUnknownPeriodsAreRefusedAndKeepTheOldFile) {
    QTemporaryDir dir;
    const QString xlsx = dir.filePath(QStringLiteral("old.xlsx"));
    QFile f(xlsx);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("old");
    f.close();
    const clitest::Result r = Cli({QStringLiteral("export"), clitest::Demo(), dir.path() + QStringLiteral("/no/such.xlsx")});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("no/such.xlsx")) << r.err.toStdString();
    EXPECT_EQ(clitest::ReadAll(xlsx), QByteArray("old"));
    const clitest::Result bad = Cli(
        {QStringLiteral("export"), clitest::Demo(), xlsx, QStringLiteral("--aggregate"), QStringLiteral("2min")});
    EXPECT_EQ(bad.code, 2);
    EXPECT_TRUE(bad.err.contains("1s|10s|1min|10min|1h")) << bad.err.toStdString();
    EXPECT_EQ(clitest::ReadAll(xlsx), QByteArray("old"));
}

// A workbook export killed at any moment leaves the old file or the complete workbook and no
// scratch file: not beside the target, not in TMPDIR (the workbook is written straight into the
// atomic writer's unnamed file).
TEST(CliXlsx, KilledExportLeavesNoScratchFile) {
    QTemporaryDir dir, tmp, runtime;
    const QString xlsx = dir.filePath(QStringLiteral("values.xlsx"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TMPDIR"), tmp.path());
    // Qt's own runtime folder would otherwise be made in TMPDIR.
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    for (int run = 0; run < 6; ++run) {
        {
            QFile f(xlsx);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("old");
        }
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(KAV_CLI_PATH),
                {QStringLiteral("export"), clitest::Demo(), xlsx, QStringLiteral("--show"), QStringLiteral("all")});
        ASSERT_TRUE(p.waitForStarted());
        // Any moment of the run will do: right at the start, while loading, while writing, after.
        QThread::msleep(std::uint64_t(run * 15));
        ::kill(pid_t(p.processId()), SIGKILL);
        p.waitForFinished(120000);
        const QByteArray now = clitest::ReadAll(xlsx);
        EXPECT_TRUE(now == "old" || now.startsWith("PK")) << run << ": " << now.size() << " bytes";
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
                  QStringList{QStringLiteral("values.xlsx")})
            << run;
        EXPECT_TRUE(QDir(tmp.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden).isEmpty()) << run;
    }
}
