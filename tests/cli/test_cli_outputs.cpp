// The JSON and KML outputs are written while they are produced; their bytes are those the
// commands wrote when each document was built whole in memory (QJsonDocument, a KML node list).
// The expected results were made by that earlier build: files under data/outputs, and for the
// larger outputs of the demo recording their SHA-256. Means, deviations and the criteria taken
// from them were written again when the sums went to blocks: only their last digit or two moved.
// The KML files were made again when the positions came to follow the five-point curve and the
// heights the values as logged (every coordinate within 6e-6 degrees of the earlier ones, every
// height the same float). The summaries' class shares were made again when a value on a level
// came to count in the class above it.
#include "tests/cli/clirun.h"

#include <QCryptographicHash>
#include <QDir>
#include <QTemporaryDir>

#include <sched.h>

#include <cstdint>
#include <cstdio>

using namespace clitest;

namespace {

struct Expected {
    QStringList args;
    const char* dir;     // working directory: "io" (tests/data/io) or "examples"
    const char* file;    // expected bytes in data/outputs, or
    const char* sha256;  // their hash
    const char* kmlOut;  // the KML file the command writes (its bytes are compared, not stdout)
};

QString DirOf(const char* which) {
    return QLatin1String(which) == QLatin1String("examples") ? QStringLiteral(KAV_EXAMPLES_DIR)
                                                             : kavtest::DataPath(QStringLiteral("io"));
}

}  // namespace

TEST(CliOutputs, SameBytesAsTheWholeDocumentWriters) {
    QTemporaryDir tmp;
    const QString kml = tmp.filePath(QStringLiteral("out.kml"));
    const QString demo = QStringLiteral("../../../examples/demo.txt");
    const Expected cases[] = {
        {{QStringLiteral("info"), QStringLiteral("outputs.txt")}, "io", "info_outputs.json", nullptr, nullptr},
        {{QStringLiteral("info"), QStringLiteral("outputs.txt"), QStringLiteral("--samples")},
         "io",
         "info_samples_outputs.json",
         nullptr,
         nullptr},
        {{QStringLiteral("stats"), QStringLiteral("outputs.txt"), QStringLiteral("--all")},
         "io",
         "stats_all_outputs.json",
         nullptr,
         nullptr},
        {{QStringLiteral("summary"), QStringLiteral("--json"), QStringLiteral("outputs.txt"), demo,
          QStringLiteral("bad_date.txt"), QStringLiteral("header_example.txt")},
         "io",
         "summary.json",
         nullptr,
         nullptr},
        {{QStringLiteral("mp-info"), QStringLiteral("mixed.9PM")}, "examples", "mp_mixed9.json", nullptr, nullptr},
        {{QStringLiteral("mp-info"), QStringLiteral("demo.9PM")},
         "examples",
         nullptr,
         "f10d8dddebf5a7dda2b8fd82cbb239ba70efd817879bb460eabc602ed011d1e3",
         nullptr},
        {{QStringLiteral("info"), QStringLiteral("demo.txt"), QStringLiteral("--samples")},
         "examples",
         nullptr,
         "e54ac00ab5f4225eb88cb9ce7f09cfb66f3734431231e08d3e173b999e535aa8",
         nullptr},
        {{QStringLiteral("stats"), QStringLiteral("demo.txt"), QStringLiteral("--all")},
         "examples",
         nullptr,
         "946c52517e04498c677e7480325b650734715dc331c450b44822c8c0a1a45521",
         nullptr},
        {{QStringLiteral("kml"), QStringLiteral("outputs.txt"), QStringLiteral("outputs.gpx"), kml},
         "io",
         "outputs.kml",
         nullptr,
         "kml"},
        {{QStringLiteral("kml"), QStringLiteral("outputs.txt"), QStringLiteral("outputs.gpx"), kml,
          QStringLiteral("--value"), QStringLiteral("avg"), QStringLiteral("--step"), QStringLiteral("1"),
          QStringLiteral("--scaling"), QStringLiteral("10"), QStringLiteral("--channels"), QStringLiteral("shown"),
          QStringLiteral("--show"), QStringLiteral("1,2")},
         "io",
         "outputs_avg.kml",
         nullptr,
         "kml"},
        {{QStringLiteral("kml"), QStringLiteral("demo.txt"), QStringLiteral("demo.gpx"), kml},
         "examples",
         nullptr,
         "b1dcaac41bfd7bfdf12ec2a7266eaafd3ce968eb65f5df2f435fcf2043685bcb",
         "kml"},
    };
    for (const Expected& c : cases) {
        const std::string what = c.args.join(u' ').toStdString();
        QFile::remove(kml);
        const Result r = Cli(c.args, DirOf(c.dir));
        // summary exits 1 for its unreadable file; everything else succeeds.
        EXPECT_EQ(r.code, c.args[0] == u"summary" ? 1 : 0) << what << "\n" << r.err.toStdString();
        const QByteArray got = c.kmlOut ? ReadAll(kml) : r.out;
        if (c.file) {
            const QByteArray expected = ReadAll(kavtest::DataPath(QStringLiteral("outputs/") + QLatin1String(c.file)));
            ASSERT_FALSE(expected.isEmpty()) << c.file;
            EXPECT_EQ(got, expected) << what;
        } else {
            EXPECT_EQ(QCryptographicHash::hash(got, QCryptographicHash::Sha256).toHex(), QByteArray(c.sha256))
                << what << " (" << got.size() << " bytes)";
        }
    }
}

namespace {

// A log of `lines` lines that spans many output blocks: values of every size and sign the device
// writes, event marks, comments with quotes, formula starts, non-ASCII text and a line break mark,
// the day changing at midnight; and a track over its whole span, a point every 10 s.
void WriteLargeLog(const QString& log, const QString& gpx, int lines) {
    std::uint64_t state = 0x9e3779b97f4a7c15ULL;
    auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    QByteArray text = "BBBBEU Date;X;Y;Z;3D;E;U;User\r\n";
    text.reserve(qsizetype(lines) * 64);
    const qint64 start = (23 * 3600 + 10 * 60) * 10;  // 23:10:00.0, tenths of a second
    char buf[160];
    for (int i = 0; i < lines; ++i) {
        const qint64 t = start + i;
        const int day = 17 + int(t / 864000), tenths = int(t % 864000);
        int n = std::snprintf(buf, sizeof buf, "%02d.10.2012 %02d:%02d:%02d,%d", day, tenths / 36000, tenths / 600 % 60,
                              tenths / 10 % 60, tenths % 10);
        for (int c = 0; c < 6; ++c) {
            const std::uint64_t r = next();
            const int scale = int(r % 4);  // 3, 2, 1 or 0 decimals as the size asks
            const long v = long((r >> 8) % 100000);
            const bool neg = c == 4 && (r >> 40) % 7 == 0;
            static const int kDecimals[] = {3, 2, 1, 0};
            const int d = kDecimals[scale];
            const long whole = scale == 0 ? v % 10000 / 1000 : scale == 1 ? v % 100000 / 1000 : scale == 2 ? v / 100 : v;
            const long frac = v % (d == 3 ? 1000 : d == 2 ? 100 : 10);
            n += d ? std::snprintf(buf + n, sizeof buf - std::size_t(n), ";%s%ld,%0*ld", neg ? "-" : "", whole, d, frac)
                   : std::snprintf(buf + n, sizeof buf - std::size_t(n), ";%s%ld", neg ? "-" : "", whole);
        }
        buf[n++] = ';';
        text.append(buf, n);
        if (i % 997 == 5)
            text.append("Messpunkt " + QByteArray::number(i) +
                        " \"K\xc3\xbc"
                        "che\"; =A1");
        else if (i % 1009 == 7) text.append("=SUM(A1)\xe2\x80\xa8zweite Zeile");
        else if (i % 101 == 3) text.append("E");
        text.append("\r\n");
    }
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(text), text.size());
    f.close();
    QByteArray track = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gpx version=\"1.1\" creator=\"test\"><trk><trkseg>\n";
    for (int k = 0; k <= lines / 100 + 1; ++k) {
        const qint64 s = start / 10 + 10 * k;
        const int day = 17 + int(s / 86400), sec = int(s % 86400);
        std::snprintf(buf, sizeof buf,
                      "<trkpt lat=\"%.7f\" lon=\"%.7f\"><ele>%d.%d</ele><time>2012-10-%02dT%02d:%02d:%02dZ</time></trkpt>\n",
                      48.1 + 0.00001 * k, 11.5 + 0.00002 * (k % 500), 500 + k % 37, k % 10, day, sec / 3600, sec / 60 % 60,
                      sec % 60);
        track.append(buf);
    }
    track.append("</trkseg></trk></gpx>\n");
    QFile g(gpx);
    ASSERT_TRUE(g.open(QIODevice::WriteOnly));
    ASSERT_EQ(g.write(track), track.size());
}

QByteArray Sha256(const QByteArray& bytes) { return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex(); }

// One member of a zip file, through Python's zipfile (the workbook's sheet without the zip's dates).
QByteArray ZipMember(const QString& zip, const QString& member) {
    QProcess py;
    py.start(QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                               : QStringLiteral("python3"),
             {QStringLiteral("-c"),
              QStringLiteral("import sys, zipfile; sys.stdout.buffer.write(zipfile.ZipFile(sys.argv[1]).read(sys.argv[2]))"),
              zip, member});
    if (!py.waitForFinished(120000) || py.exitCode() != 0) return {};
    return py.readAllStandardOutput();
}

}  // namespace

// The long outputs are written in blocks on several threads: a log of many blocks keeps the bytes
// its outputs had when they were written on one thread, at any thread count. (The KML hashes were
// made again for the five-point positions and the heights as logged.)
TEST(CliOutputs, LongOutputsKeepTheirBytes) {
    QTemporaryDir tmp;
    // Names relative to the folder the commands run in: some outputs carry them.
    const QString log = QStringLiteral("long.txt"), gpx = QStringLiteral("long.gpx"), out = QStringLiteral("out");
    WriteLargeLog(tmp.filePath(log), tmp.filePath(gpx), 300000);
    ASSERT_TRUE(QFile::copy(clitest::Demo(), tmp.filePath(QStringLiteral("demo.txt"))));
    struct Case {
        QStringList args;
        const char* sha256;
        const char* file;    // the output file whose bytes are hashed (else standard output)
        const char* member;  // of that zip file
    };
    const QString demo = QStringLiteral("demo.txt");
    const Case cases[] = {
        {{"kml", log, gpx, out + ".kml"}, "3749c285401c5618abc2df3cd14f5698880eb88622723452ab35ecccce1e5673", ".kml", nullptr},
        {{"kml", log, gpx, out + ".kml", "--value", "avg", "--step", "1", "--channels", "all"},
         "316b1311be49d2f1cfee14816d880f63695e6e0dcecba2aacd2f648139244592",
         ".kml",
         nullptr},
        {{"info", log, "--samples"}, "ca1930f3dac276d32df10d7b3ce0c944e11bcf42cdd25cd7e960f480e35cff37", nullptr, nullptr},
        {{"stats", log, "--all", "--show", "all"},
         "0cbc137cc3ee788ee73972b4288c241371fa51f22146f37323a104cd42e3a1b6",
         nullptr,
         nullptr},
        {{"summary", "--json", log, demo},
         "0c19082745eea55a8d8e032e79a1f7b645cfb746464b1206177fad1f4926e105",
         nullptr,
         nullptr},
        {{"export", log, out + ".csv", "--all-samples"},
         "c9642a063bec0d0bd9c9143b21e2e393ed442a1d1a42e282036a10e6322499bc",
         ".csv",
         nullptr},
        {{"export", log, out + ".csv", "--all-samples", "--separator", "comma", "--decimal", "point", "--time", "local",
          "--bom"},
         "490757a813e6e54cd5f6e698f0e4c6eb565a6ccf946531bf7afb9ab84e8a6ed0",
         ".csv",
         nullptr},
        {{"value-table", log, "--show", "all", "--source", "comment", "--value", "avg"},
         "ca10b52d18d6c14982067081698acfca576e4864a539b2a828c1eae234259313",
         nullptr,
         nullptr},
        {{"export", log, out + ".xlsx", "--show", "0,3,5", "--all-samples"},
         "53475a3971c8deca0c4fb8b3da174dc21fd30afedcca7c0ca9623321ce9d8a6a",
         ".xlsx",
         "xl/worksheets/sheet1.xml"},
    };
    // One CPU, two, and all the process may use.
    cpu_set_t mask;
    ASSERT_EQ(sched_getaffinity(0, sizeof mask, &mask), 0);
    QStringList allowed;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &mask)) allowed << QString::number(cpu);
    QStringList pins = {allowed.first(), QString()};
    if (allowed.size() > 2) pins.insert(1, allowed[0] + u',' + allowed[1]);
    for (const QString& cpus : pins) {
        SCOPED_TRACE(cpus.isEmpty() ? std::string("all CPUs") : cpus.toStdString());
        for (const Case& c : cases) {
            const std::string what = c.args.join(u' ').toStdString();
            const QString file = c.file ? tmp.filePath(out + QLatin1String(c.file)) : QString();
            if (!file.isEmpty()) QFile::remove(file);
            const clitest::Result r = clitest::Cli(c.args, tmp.path(), {}, cpus);
            ASSERT_EQ(r.code, 0) << what << "\n" << r.err.toStdString();
            const QByteArray got = !c.file    ? r.out
                                   : c.member ? ZipMember(file, QLatin1String(c.member))
                                              : clitest::ReadAll(file);
            ASSERT_FALSE(got.isEmpty()) << what;
            EXPECT_EQ(Sha256(got).toStdString(), std::string(c.sha256)) << what << " (" << got.size() << " bytes)";
        }
    }
}
