// The atomic writer replaces only a regular file; anything else is written to or refused, never
// replaced by a regular file.
#include "core/base/atomicfile.h"
#include "core/base/kavtypes.h"
#include "tests/common/testutil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <future>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using namespace kav;

namespace {

mode_t TypeOf(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & S_IFMT) : 0;
}

}  // namespace

TEST(AtomicFile, DevicesAndFifosAreWrittenNotReplaced) {
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("out.fifo"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    auto reader = std::async(std::launch::async, [&] {
        QFile f(fifo);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("cannot open");
    });
    WriteFileAtomically(fifo, "through the FIFO\n");
    EXPECT_EQ(reader.get(), QByteArray("through the FIFO\n"));
    EXPECT_EQ(TypeOf(fifo), mode_t(S_IFIFO));

    // A node of /dev/null, where the system lets us make one (root): never on the real one.
    const QString null = dir.filePath(QStringLiteral("mynull"));
    if (::mknod(QFile::encodeName(null).constData(), S_IFCHR | 0666, makedev(1, 3)) == 0) {
        WriteFileAtomically(null, QByteArray(100000, 'x'), TAtomicFile::Sync::Durable);
        EXPECT_EQ(TypeOf(null), mode_t(S_IFCHR));
    }

    const QString folder = dir.filePath(QStringLiteral("folder"));
    ASSERT_TRUE(QDir().mkpath(folder));
    try {
        WriteFileAtomically(folder, "x");
        ADD_FAILURE() << "a directory was written";
    } catch (const KavError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Cannot create \"%1\": Is a directory").arg(folder));
    }
    EXPECT_EQ(TypeOf(folder), mode_t(S_IFDIR));
    QStringList left = QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    left.removeAll(QStringLiteral("mynull"));
    EXPECT_EQ(left, (QStringList{QStringLiteral("folder"), QStringLiteral("out.fifo")})) << "no temporary file is left";
}

// A link to a regular file stays a link; the file it names gets the new content.
TEST(AtomicFile, LinkToARegularFileIsWrittenThrough) {
    QTemporaryDir dir;
    const QString target = kavtest::WriteFile(dir, QStringLiteral("target.txt"), "old\n");
    const QString link = dir.filePath(QStringLiteral("link.txt"));
    ASSERT_TRUE(QFile::link(target, link));
    WriteFileAtomically(link, "new\n");
    EXPECT_EQ(TypeOf(link), mode_t(S_IFLNK));
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("new\n"));
}

// In a folder everybody may write to (/tmp), another user's link is not followed, to a file of
// another folder or to none (a planted link would have the program overwrite or create a file
// there); the user's own link still is.
TEST(AtomicFile, AnotherUsersLinkInASharedFolderIsNotFollowed) {
    QTemporaryDir dir;
    const QString shared = dir.filePath(QStringLiteral("shared"));
    ASSERT_TRUE(QDir().mkdir(shared));
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
    const QString victim = kavtest::WriteFile(dir, QStringLiteral("victim.txt"), "mine\n");
    const QString absent = dir.filePath(QStringLiteral("created.txt"));
    const QString planted = shared + QStringLiteral("/planted.csv"), dangling = shared + QStringLiteral("/dangling.csv");
    ASSERT_TRUE(QFile::link(victim, planted));
    ASSERT_TRUE(QFile::link(absent, dangling));
    const uid_t other = ::geteuid() == 65534 ? 65533 : 65534;
    if (::lchown(QFile::encodeName(planted).constData(), other, gid_t(-1)) != 0 ||
        ::lchown(QFile::encodeName(dangling).constData(), other, gid_t(-1)) != 0)
        GTEST_SKIP() << "a link cannot be given to another user here (not root)";
    for (const QString& link : {planted, dangling}) {
        try {
            WriteFileAtomically(link, "new\n");
            ADD_FAILURE() << "followed " << link.toStdString();
        } catch (const KavError& e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("another user's link"))) << e.message().toStdString();
        }
    }
    QFile f(victim);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("mine\n"));
    EXPECT_FALSE(QFileInfo::exists(absent));
    const QString own = shared + QStringLiteral("/own.csv");
    ASSERT_TRUE(QFile::link(absent, own));
    WriteFileAtomically(own, "new\n");
    EXPECT_TRUE(QFileInfo::exists(absent));
}

// /dev/fd/N (and /dev/stdout, a link to one) is the descriptor the program holds: written at its
// offset and in its mode, so that a shell's ">>" appends and its file is not replaced.
TEST(AtomicFile, DescriptorNamesWriteToTheOpenDescriptor) {
    QTemporaryDir dir;
    const QString path = kavtest::WriteFile(dir, QStringLiteral("log"), "old\n");
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND);
    ASSERT_GE(fd, 0);
    struct stat before {};
    ::fstat(fd, &before);
    WriteFileAtomically(QStringLiteral("/dev/fd/%1").arg(fd), "new\n");
    struct stat after {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the file was replaced";
    ::close(fd);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("old\nnew\n"));
}

// The system's reasons are taken on the summary's workers at once: every thread gets the text of
// its own code, the codes the system knows and those it does not ("Unknown error 5003") alike.
TEST(AtomicFile, SystemErrorTextsOnManyThreadsAtOnce) {
    constexpr int kThreads = 8;
    auto codeOf = [](int t) { return t % 2 ? 5000 + t : (t % 4 ? ENOSPC : EACCES); };
    QString expected[kThreads];
    for (int t = 0; t < kThreads; ++t) expected[t] = kav::SystemErrorText(codeOf(t));
    EXPECT_TRUE(expected[1].contains(QStringLiteral("5001"))) << expected[1].toStdString();
    EXPECT_NE(expected[0], expected[2]);
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 2000; ++i)
                if (kav::SystemErrorText(codeOf(t)) != expected[t]) ++wrong;
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(wrong.load(), 0);
}
