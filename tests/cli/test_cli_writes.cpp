// kavsoft-cli's outputs when writing fails: a full disk, a read-only directory, a full standard
// output, a run killed in the middle of a save.
#include "tests/cli/clirun.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <random>

#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using namespace clitest;

namespace {

// A device log of n samples with three channels (about 50 bytes per line).
QByteArray BigLog(int n) {
    QByteArray text = "BBE Date;X;Y;Z;User\n";
    text.reserve(qsizetype(n) * 52 + 64);
    char line[96];
    for (int i = 0; i < n; ++i) {
        const int s = i % 86400;
        const int len = std::snprintf(line, sizeof line, "%02d.03.2012 %02d:%02d:%02d,0;%d,%03d;%d,5;0,%03d;\n",
                                      5 + i / 86400, s / 3600, s / 60 % 60, s % 60, i % 997, i % 1000, i % 13, i % 1000);
        text.append(line, len);
    }
    return text;
}

void Put(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// An address-space limit (KB) that kavsoft-cli works within, with twice the room it needs beyond
// the demo's 80 MB for the streamed JSON and track of a 300 000-line log (105 MB at 1 or 15
// cores), but far less than whole documents of them need (about 400 MB).
constexpr int kOomLimitKb = 200 * 1024;

QStringList FilesIn(const QString& dir) { return QDir(dir).entryList(QDir::Files | QDir::Hidden); }

// A small file system of its own, where the system allows mounting one (root in a container
// usually may); the tests that need it are skipped otherwise.
class SmallDisk {
public:
    explicit SmallDisk(const char* size) {
        m_path = m_dir.filePath(QStringLiteral("disk"));
        QDir().mkpath(m_path);
        const QByteArray opts = QByteArray("size=") + size;
        m_mounted = ::mount("tmpfs", m_path.toLocal8Bit().constData(), "tmpfs", 0, opts.constData()) == 0;
    }
    ~SmallDisk() {
        if (m_mounted) ::umount(m_path.toLocal8Bit().constData());
    }
    bool mounted() const { return m_mounted; }
    QString file(const char* name) const { return m_path + u'/' + QLatin1String(name); }
    const QString& path() const { return m_path; }
    bool makeReadOnly() {
        return ::mount("tmpfs", m_path.toLocal8Bit().constData(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }

private:
    QTemporaryDir m_dir;
    QString m_path;
    bool m_mounted = false;
};

}  // namespace

TEST(CliWrites, FullStandardOutputFails) {
    if (!QFile::exists(QStringLiteral("/dev/full"))) GTEST_SKIP() << "no /dev/full";
    for (const QStringList& args :
         {QStringList{QStringLiteral("info"), Demo(), QStringLiteral("--samples")},
          QStringList{QStringLiteral("stats"), Demo()}, QStringList{QStringLiteral("histogram-data"), Demo()}}) {
        QProcess p;
        p.setStandardOutputFile(QStringLiteral("/dev/full"));
        p.start(QStringLiteral(KAV_CLI_PATH), args);
        ASSERT_TRUE(p.waitForFinished(120000));
        EXPECT_EQ(p.exitCode(), 1) << args.join(u' ').toStdString();
        EXPECT_TRUE(p.readAllStandardError().contains("cannot write to standard output: No space left on device"));
    }
}

// A full disk and a read-only directory: the message names the file and the system's reason,
// the old file stays byte for byte, no temporary file is left.
TEST(CliWrites, FullDiskAndReadOnlyDirectory) {
    SmallDisk disk("256k");
    if (!disk.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
    QTemporaryDir dir;
    const QString big = kavtest::WriteFile(dir, QStringLiteral("big.txt"), BigLog(20000));  // about 1 MB
    const QString out = disk.file("out.txt");
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("the old file\n");
    f.close();
    // The demo's sound file is there already: the save has only its log to write.
    Put(disk.file("0001.WAV"), ReadAll(QStringLiteral(KAV_EXAMPLES_DIR "/0001.WAV")));

    Result r = Cli({QStringLiteral("save"), big, out});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(QString::fromUtf8(r.err).trimmed(), QStringLiteral("Cannot write \"%1\": No space left on device").arg(out));
    EXPECT_EQ(ReadAll(out), QByteArray("the old file\n"));
    EXPECT_EQ(FilesIn(disk.path()), (QStringList{QStringLiteral("0001.WAV"), QStringLiteral("out.txt")}));

    // The KML export fails while its placemarks are being written (its warning about the track
    // comes first on standard error).
    r = Cli({QStringLiteral("kml"), big, DemoGpx(), out});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(QString::fromUtf8(r.err).trimmed().section(u'\n', -1),
              QStringLiteral("Cannot write \"%1\": No space left on device").arg(out));
    EXPECT_EQ(ReadAll(out), QByteArray("the old file\n"));
    EXPECT_EQ(FilesIn(disk.path()), (QStringList{QStringLiteral("0001.WAV"), QStringLiteral("out.txt")}));

    // A picture onto the nearly full disk.
    QFile filler(disk.file("filler"));
    ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
    filler.write(QByteArray(240 << 10, 'f'));
    filler.close();
    r = Cli({QStringLiteral("graph"), Demo(), disk.file("g.png"), QStringLiteral("--show"), QStringLiteral("all")});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(QString::fromUtf8(r.err).trimmed(),
              QStringLiteral("Cannot write \"%1\": No space left on device").arg(disk.file("g.png")));
    EXPECT_EQ(FilesIn(disk.path()),
              (QStringList{QStringLiteral("0001.WAV"), QStringLiteral("filler"), QStringLiteral("out.txt")}));

    ASSERT_TRUE(disk.makeReadOnly());
    r = Cli({QStringLiteral("save"), Demo(), out});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(QString::fromUtf8(r.err).trimmed().toStdString(),
              QStringLiteral("Cannot create \"%1\": Read-only file system").arg(out).toStdString());
    EXPECT_EQ(ReadAll(out), QByteArray("the old file\n"));
}

// Without a disk to fill: a file size limit cuts the write short the same way (the kernel
// refuses further bytes with "File too large").
TEST(CliWrites, ShortWriteGivesTheReason) {
    QTemporaryDir dir;
    const QString big = kavtest::WriteFile(dir, QStringLiteral("big.txt"), BigLog(20000));
    const QString out = kavtest::WriteFile(dir, QStringLiteral("out.txt"), "the old file\n");
    QProcess p;
    p.start(QStringLiteral("/bin/sh"),
            {QStringLiteral("-c"), QStringLiteral("trap '' XFSZ; ulimit -f 64; exec \"$0\" save \"$1\" \"$2\""),
             QStringLiteral(KAV_CLI_PATH), big, out});
    ASSERT_TRUE(p.waitForFinished(120000));
    EXPECT_EQ(p.exitCode(), 1);
    EXPECT_EQ(QString::fromUtf8(p.readAllStandardError()).trimmed(),
              QStringLiteral("Cannot write \"%1\": File too large").arg(out));
    EXPECT_EQ(ReadAll(out), QByteArray("the old file\n"));
    EXPECT_EQ(FilesIn(dir.path()), (QStringList{QStringLiteral("big.txt"), QStringLiteral("out.txt")}));
}

// A save and a spreadsheet export killed at random moments leave either the old file or the whole
// new one.
TEST(CliWrites, KilledWriteLeavesOldOrNew) {
    QTemporaryDir dir;
    const QString big = kavtest::WriteFile(dir, QStringLiteral("big.txt"), BigLog(400000));  // about 20 MB
    const QByteArray old = "the old file\n";
    std::mt19937 rng(13);
    for (const char* command : {"save", "export"}) {
        const QString reference = dir.filePath(QStringLiteral("reference"));
        QFile::remove(reference);  // a recording, which the export would not replace
        QElapsedTimer clock;
        clock.start();
        ASSERT_EQ(Cli({QLatin1String(command), big, reference}).code, 0);
        const qint64 full = std::max<qint64>(clock.elapsed(), 50);
        const QByteArray complete = ReadAll(reference);
        const QString out = dir.filePath(QStringLiteral("out"));

        int oldSeen = 0, newSeen = 0;
        for (int run = 0; run < 8; ++run) {
            kavtest::WriteFile(dir, QStringLiteral("out"), old);
            QProcess p;
            p.start(QStringLiteral(KAV_CLI_PATH), {QLatin1String(command), big, out});
            ASSERT_TRUE(p.waitForStarted());
            // Most kills fall into the run, a few after it.
            QThread::msleep(std::uniform_int_distribution<qint64>(0, full * 5 / 4)(rng));
            ::kill(pid_t(p.processId()), SIGKILL);
            p.waitForFinished(120000);
            const QByteArray now = ReadAll(out);
            EXPECT_TRUE(now == old || now == complete) << command << " run " << run << ": " << now.size() << " bytes";
            (now == old ? oldSeen : newSeen)++;
        }
        RecordProperty(std::string(command) + "_old", oldSeen);
        RecordProperty(std::string(command) + "_new", newSeen);
    }
}

// Every command that writes a file, onto a full disk and into a read-only file system: the file's
// name and the system's reason, exit 1, the old file byte for byte, no temporary file left.
TEST(CliWrites, EveryWriterKeepsTheOldFile) {
    SmallDisk disk("1m");
    if (!disk.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
    const QString s = QStringLiteral("summary");
    const std::vector<std::pair<QString, QStringList>> writers = {
        {QStringLiteral("saved.txt"), {QStringLiteral("save"), Demo()}},
        {QStringLiteral("converted.txt"), {QStringLiteral("convert"), Demo(), {}, QStringLiteral("--nt-mg")}},
        {QStringLiteral("graph.svg"), {QStringLiteral("graph"), Demo()}},
        {QStringLiteral("values.csv"), {QStringLiteral("export"), Demo()}},
        {QStringLiteral("track.kml"), {QStringLiteral("kml"), Demo(), DemoGpx()}},
        {QStringLiteral("report.pdf"), {QStringLiteral("report"), Demo()}},
        {QStringLiteral("CONFIG.KAV"), {QStringLiteral("config")}},
        {QStringLiteral("summary.csv"), {s, Demo(), QStringLiteral("--csv")}},
    };
    // The output goes in place of the empty argument, or last.
    auto argsFor = [&](const std::pair<QString, QStringList>& w) {
        QStringList args = w.second;
        const qsizetype gap = args.indexOf(QString());
        if (gap >= 0) args[gap] = disk.file(qPrintable(w.first));
        else args << disk.file(qPrintable(w.first));
        return args;
    };
    QStringList names;
    for (const auto& w : writers) {
        Put(disk.file(qPrintable(w.first)), "old " + w.first.toUtf8() + '\n');
        names << w.first;
    }
    // The demo's sound file is there already: the saves have only their logs to write.
    Put(disk.file("0001.WAV"), ReadAll(QStringLiteral(KAV_EXAMPLES_DIR "/0001.WAV")));
    names << QStringLiteral("0001.WAV");
    // Fill the disk to the last block.
    QFile filler(disk.file("filler"));
    ASSERT_TRUE(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    const QByteArray block(4096, 'f');
    while (filler.write(block) == block.size()) {
    }
    filler.close();
    names << QStringLiteral("filler");
    names.sort();

    // Every writer refused with `message "file": reason`, the old file kept.
    auto expectRefused = [&](const char* message, const char* reason) {
        for (const auto& w : writers) {
            const Result r = Cli(argsFor(w));
            EXPECT_EQ(r.code, 1) << w.first.toStdString();
            EXPECT_EQ(QString::fromUtf8(r.err).trimmed().toStdString(),
                      QStringLiteral("%1 \"%2\": %3")
                          .arg(QLatin1String(message), disk.file(qPrintable(w.first)), QLatin1String(reason))
                          .toStdString());
            EXPECT_EQ(ReadAll(disk.file(qPrintable(w.first))), "old " + w.first.toUtf8() + '\n');
        }
    };
    expectRefused("Cannot write", "No space left on device");
    QStringList left = FilesIn(disk.path());
    left.sort();
    EXPECT_EQ(left, names);

    ASSERT_TRUE(disk.makeReadOnly());
    expectRefused("Cannot create", "Read-only file system");
}

// An output that is not a regular file is written to and stays what it is: a device node (never
// the real /dev/null: a node of it in the test's folder, where the system lets us make one) and
// a FIFO with a reader. "-" is standard output.
TEST(CliWrites, DevicesFifosAndStandardOutputAreWrittenNotReplaced) {
    QTemporaryDir dir;
    auto typeOf = [](const QString& path) {
        struct stat st {};
        return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & S_IFMT) : 0;
    };
    const QString null = dir.filePath(QStringLiteral("mynull"));
    if (::mknod(QFile::encodeName(null).constData(), S_IFCHR | 0666, makedev(1, 3)) == 0) {
        const Result r = Cli({QStringLiteral("save"), Demo(), null});
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
        EXPECT_EQ(typeOf(null), mode_t(S_IFCHR));
    }

    const QString fifo = dir.filePath(QStringLiteral("out.fifo"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QProcess reader;
    const QString got = dir.filePath(QStringLiteral("got.csv"));
    reader.setStandardOutputFile(got);
    reader.start(QStringLiteral("cat"), {fifo});
    ASSERT_TRUE(reader.waitForStarted());
    const Result r = Cli({QStringLiteral("export"), Demo(), fifo});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    if (!reader.waitForFinished(10000)) reader.kill();
    EXPECT_EQ(typeOf(fifo), mode_t(S_IFIFO));
    ASSERT_EQ(Cli({QStringLiteral("export"), Demo(), dir.filePath(QStringLiteral("values.csv"))}).code, 0);
    EXPECT_EQ(ReadAll(got), ReadAll(dir.filePath(QStringLiteral("values.csv"))));

    // "-": the bytes the file would get, on standard output; no file "-" appears.
    const QString saved = dir.filePath(QStringLiteral("saved.txt"));
    const QString converted = dir.filePath(QStringLiteral("converted.txt"));
    const QString values = dir.filePath(QStringLiteral("values.csv"));
    const QString rows = dir.filePath(QStringLiteral("rows.csv"));
    const QString dash = QStringLiteral("-");
    const std::pair<QStringList, QStringList> runs[] = {
        {{QStringLiteral("save"), Demo(), saved}, {QStringLiteral("save"), Demo(), dash}},
        {{QStringLiteral("convert"), Demo(), converted, QStringLiteral("--nt-mg")},
         {QStringLiteral("convert"), Demo(), dash, QStringLiteral("--nt-mg")}},
        {{QStringLiteral("export"), Demo(), values}, {QStringLiteral("export"), Demo(), dash}},
        {{QStringLiteral("summary"), Demo(), QStringLiteral("--csv"), rows},
         {QStringLiteral("summary"), Demo(), QStringLiteral("--csv"), dash}},
    };
    for (const auto& [toFile, toStdout] : runs) {
        ASSERT_EQ(Cli(toFile).code, 0) << toFile.join(u' ').toStdString();
        const Result s = Cli(toStdout, dir.path());
        EXPECT_EQ(s.code, 0) << s.err.toStdString();
        const QString file = toFile.contains(saved)       ? saved
                             : toFile.contains(converted) ? converted
                             : toFile.contains(values)    ? values
                                                          : rows;
        EXPECT_EQ(s.out, ReadAll(file)) << toStdout.join(u' ').toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(dash)));
    ExpectRefused({{{QStringLiteral("summary"), Demo(), QStringLiteral("--csv"), dash, QStringLiteral("--json")},
                    2,
                    "standard output"}});
}

// Running out of memory is a message and exit 1, never an abort; the output file stays as it was.
// The address space is limited in a subshell; the log is big enough that its JSON cannot fit.
// The JSON and KML outputs are written while they are produced: under an address-space limit that
// a whole document of this log would exceed (they once ran out of memory here), both complete.
TEST(CliWrites, LongOutputsRunWithinAMemoryLimit) {
    QTemporaryDir dir;
    const int lines = 300000;
    const QString big = kavtest::WriteFile(dir, QStringLiteral("big.txt"), BigLog(lines));
    const QString out = kavtest::WriteFile(dir, QStringLiteral("out.kml"), "the old file\n");
    auto limited = [&](const QStringList& args) {
        QProcess p;
        // The limit counts address space, and glibc reserves 64 MB of it for each thread that
        // happens to allocate while another does: one arena keeps that the same on any core count.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("MALLOC_ARENA_MAX"), QStringLiteral("1"));
        p.setProcessEnvironment(env);
        QStringList all{QStringLiteral("-c"), QStringLiteral("ulimit -v %1; exec \"$@\"").arg(kOomLimitKb),
                        QStringLiteral("sh"), QStringLiteral(KAV_CLI_PATH)};
        p.start(QStringLiteral("/bin/sh"), all + args);
        EXPECT_TRUE(p.waitForFinished(120000));
        return Result{p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
                      p.readAllStandardError()};
    };
    // (A sanitizer build reserves far more address space and cannot run under any such limit.)
    const Result small = limited({QStringLiteral("info"), Demo()});
    if (small.code != 0) GTEST_SKIP() << "kavsoft-cli does not run within the limit here: " << small.err.toStdString();

    const Result json = limited({QStringLiteral("info"), big, QStringLiteral("--samples")});
    EXPECT_EQ(json.code, 0) << json.err.toStdString();
    EXPECT_EQ(json.json()[QStringLiteral("TimeAxis")].toArray().size(), lines);

    const Result kml = limited({QStringLiteral("kml"), big, DemoGpx(), out, QStringLiteral("--step"), QStringLiteral("1")});
    EXPECT_EQ(kml.code, 0) << kml.err.toStdString();
    const QByteArray written = ReadAll(out);
    EXPECT_TRUE(written.endsWith("</kml>\n")) << written.right(200).toStdString();
    EXPECT_EQ(written.count("<LineString>"), 3 * 10) << "each channel's 300000 points in 10 placemarks";
}
