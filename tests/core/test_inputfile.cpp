// The readers open only regular files: a FIFO, a directory or a device is refused at once,
// never waited on; whole-file reads stop at their bound.
#include "core/base/inputfile.h"
#include "core/io/logreader.h"
#include "core/io/wavefile.h"
#include "tests/common/testutil.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using namespace kav;

namespace {

const QByteArray kLog = "BB Date;X;Y;User\n05.03.2012 14:22:51,3;1;2;\n05.03.2012 14:22:52,3;3;4;\n";

// The message of f, or "" when it did not throw. A reader that waits on a FIFO is woken by a
// writer that opens and closes it, so that the test fails instead of hanging.
QString ErrorOf(const std::function<void()>& f, const QString& fifo = {}) {
    auto run = std::async(std::launch::async, [&]() -> QString {
        try {
            f();
        } catch (const KavError& e) {
            return e.message();
        }
        return {};
    });
    if (run.wait_for(std::chrono::seconds(10)) == std::future_status::timeout) {
        while (run.wait_for(std::chrono::milliseconds(50)) == std::future_status::timeout) {
            const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) ::close(fd);
        }
        return QStringLiteral("waited for the FIFO");
    }
    return run.get();
}

}  // namespace

TEST(InputFile, SpecialFilesAreRefusedAtOnce) {
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("log.fifo"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString folder = dir.filePath(QStringLiteral("folder.txt"));
    ASSERT_TRUE(QDir().mkpath(folder));
    QStringList specials{fifo, folder};
    // A character device like /dev/null, where the system lets us make one (root).
    const QString device = dir.filePath(QStringLiteral("null.txt"));
    if (::mknod(QFile::encodeName(device).constData(), S_IFCHR | 0666, makedev(1, 3)) == 0) specials << device;

    for (const QString& path : specials) {
        const QString expected = QStringLiteral("\"%1\" is not a regular file").arg(path);
        EXPECT_EQ(ErrorOf([&] { ReadFileLimited(path, 1000, QStringLiteral("test file")); }, fifo), expected);
        EXPECT_EQ(ErrorOf([&] { ReadWaveFile(path, 0); }, fifo), expected);

        // The log reader refuses before it changes anything: the recording loaded before stays.
        TRecording rec;
        LoadFile(rec, kavtest::WriteFile(dir, QStringLiteral("old.txt"), kLog));
        EXPECT_EQ(ErrorOf([&] { LoadFile(rec, path); }, fifo), expected);
        EXPECT_EQ(rec.SampleCount(), 2);
        EXPECT_TRUE(rec.DocumentFileName.endsWith(u"old.txt"));
    }
}

// A sound file named by the log that is a FIFO is not read: a message, as for a damaged one, and
// the note stays without sound.
TEST(InputFile, SoundReferenceToAFifoIsLeftOutWithAMessage) {
    QTemporaryDir dir;
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("0003.WAV"))).constData(), 0600), 0);
    const QString log = kavtest::WriteFile(dir, QStringLiteral("log.txt"), kLog + "05.03.2012 14:22:53,3;5;6;A0003.WAV\n");
    TRecording rec;
    LoadResult r;
    EXPECT_EQ(ErrorOf([&] { r = LoadFile(rec, log); }, dir.filePath(QStringLiteral("0003.WAV"))), QString());
    EXPECT_EQ(rec.SampleCount(), 3);
    ASSERT_EQ(rec.AudioComments.size(), 1);
    EXPECT_FALSE(rec.AudioComments[0]->HasSound);
    ASSERT_EQ(r.warnings.size(), 1);
    EXPECT_TRUE(r.warnings[0].startsWith(
        QStringLiteral("\"%1\" is not a regular file\r\n2\r\n").arg(dir.filePath(QStringLiteral("0003.WAV")))))
        << r.warnings[0].toStdString();
}

TEST(InputFile, WholeFileReadsStopAtTheirBound) {
    QTemporaryDir dir;
    const QString ten = kavtest::WriteFile(dir, QStringLiteral("ten"), "0123456789");
    const QString link = dir.filePath(QStringLiteral("link"));
    ASSERT_TRUE(QFile::link(ten, link));
    EXPECT_EQ(ReadFileLimited(ten, 10, QStringLiteral("test file")), QByteArray("0123456789"));
    EXPECT_EQ(ReadFileLimited(link, 10, QStringLiteral("test file")), QByteArray("0123456789"));
    EXPECT_EQ(ErrorOf([&] { ReadFileLimited(ten, 9, QStringLiteral("a test file")); }),
              QStringLiteral("\"%1\" is larger than 9 bytes, too large for a test file").arg(ten));
    EXPECT_EQ(ErrorOf([&] { ReadFileLimited(dir.filePath(QStringLiteral("missing")), 9, QStringLiteral("test file")); }),
              QStringLiteral("Cannot open \"%1\": No such file or directory").arg(dir.filePath(QStringLiteral("missing"))));
}
