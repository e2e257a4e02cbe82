#include "core/base/atomicfile.h"

#include "core/base/filename.h"

#include "core/base/kavtypes.h"
#include "core/text/texts.h"

#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kav {

namespace {

// Bytes written between two hand-overs to the device.
constexpr qint64 kWritebackStep = qint64(8) << 20;

// strerror_r comes in two forms: the XSI one fills the buffer and returns 0, the GNU one returns
// the text (in the buffer or a constant). Null when there is none.
[[maybe_unused]] const char* ErrorTextOf(int result, const char* buffer) {
    return result == 0 || buffer[0] ? buffer : nullptr;
}
[[maybe_unused]] const char* ErrorTextOf(const char* result, const char*) { return result; }

}  // namespace

// strerror may share one buffer among threads, and the summary's workers report errors at once.
QString SystemErrorText(int err) {
    char buffer[256] = {};
    const char* text = ErrorTextOf(strerror_r(err, buffer, sizeof buffer), buffer);
    return text ? QString::fromLocal8Bit(text) : QString::number(err);
}

// The device handed to streaming writers. It never throws (its callers are Qt code); the first
// refusal is remembered with the system's reason and reported by Commit.
class TAtomicFile::Stream final : public QIODevice {
public:
    explicit Stream(TAtomicFile& owner) : m_owner(owner) { open(QIODevice::WriteOnly | QIODevice::Unbuffered); }
    bool isSequential() const override { return true; }

    int error = 0;  // errno of the first refusal (EIO where the system gave none)

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override {
        if (error != 0) return -1;
        error = m_owner.WriteSome(data, size);
        if (error == 0) return size;
        setErrorString(SystemErrorText(error));
        return -1;
    }

private:
    TAtomicFile& m_owner;
};

namespace {

// The descriptor N that a name of the form /proc/self/fd/N, /dev/fd/N or /proc/PID/fd/N (our
// own PID) names, followed through links (/dev/stdout); -1 for any other name.
int InheritedDescriptor(QByteArray path) {
    const QByteArray own = "/proc/" + QByteArray::number(qint64(::getpid())) + "/fd/";
    for (int hop = 0; hop < 40; ++hop) {
        for (const QByteArray& prefix : {QByteArray("/proc/self/fd/"), QByteArray("/dev/fd/"), own}) {
            if (!path.startsWith(prefix)) continue;
            bool ok = false;
            const int fd = path.mid(prefix.size()).toInt(&ok);
            return ok && fd >= 0 ? fd : -1;
        }
        char target[4096];
        const ssize_t n = ::readlink(path.constData(), target, sizeof target - 1);
        if (n <= 0) return -1;
        QByteArray next(target, qsizetype(n));
        if (!next.startsWith('/')) next = path.left(path.lastIndexOf('/') + 1) + next;
        path = next;
    }
    return -1;
}

// The system's rule for links in /tmp and the like, kept here as well: Qt reads a link's target
// itself and writes there, which the system's own check never sees. A link in a sticky folder
// that everybody may write to is followed only when it is ours or the folder owner's; elsewhere
// a link is the user's own and is written through, dangling or not.
bool IsForeignLinkInSharedFolder(const QByteArray& path) {
    struct stat link {};
    if (::lstat(path.constData(), &link) != 0 || !S_ISLNK(link.st_mode)) return false;
    const qsizetype slash = path.lastIndexOf('/');
    const QByteArray dir = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : path.left(slash);
    struct stat folder {};
    if (::stat(dir.constData(), &folder) != 0) return false;
    const bool shared = (folder.st_mode & S_ISVTX) && (folder.st_mode & S_IWOTH);
    return shared && link.st_uid != ::geteuid() && link.st_uid != folder.st_uid;
}

}  // namespace

TAtomicFile::TAtomicFile(const QString& fileName) : m_file(fileName), m_name(fileName) {
    // The temporary file and its rename go through Qt, which has no name for stray bytes.
    if (HasRawBytes(fileName)) throw KavError(Tr(TextId::FileCreateNotUtf8).arg(DisplayFileName(fileName)));
    const QByteArray path = QFile::encodeName(fileName);
    if (const int fd = InheritedDescriptor(path); fd >= 0) {
        // Written where the descriptor points, at its offset and in its mode (a shell's ">>").
        m_fd = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
        if (m_fd < 0) Fail(Tr(TextId::FileCannotCreate), errno);
        return;
    }
    if (IsForeignLinkInSharedFolder(path)) throw KavError(Tr(TextId::FileCreateForeignLink).arg(m_name));
    struct stat st {};
    if (::stat(path.constData(), &st) == 0 && !S_ISREG(st.st_mode)) {
        OpenDirect(path, st.st_mode);
        return;
    }
    // Unbuffered: every write reaches the system at once, so its refusal (and errno) is seen
    // where it happens rather than at a later flush that only knows "Unknown error".
    errno = 0;
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) Fail(Tr(TextId::FileCannotCreate), errno);
}

void TAtomicFile::OpenDirect(const QByteArray& path, unsigned mode) {
    if (S_ISDIR(mode)) Fail(Tr(TextId::FileCannotCreate), EISDIR);
    // Replacing a disk would be no export; a socket cannot be opened as a file.
    if (!S_ISFIFO(mode) && !S_ISCHR(mode)) throw KavError(Tr(TextId::FileCreateNotRegular).arg(m_name));
    // A FIFO waits here for its reader, as any program writing into one does.
    do m_fd = ::open(path.constData(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    while (m_fd < 0 && errno == EINTR);
    if (m_fd < 0) Fail(Tr(TextId::FileCannotCreate), errno);
}

void TAtomicFile::CloseDirect() {
    if (m_fd < 0) return;
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0 && errno == EIO) Fail(Tr(TextId::FileCannotWrite), EIO);
}

TAtomicFile::~TAtomicFile() {
    if (m_file.isOpen()) m_file.cancelWriting();
    if (m_fd >= 0) ::close(m_fd);
}

int TAtomicFile::WriteSome(const char* data, qint64 size) {
    if (m_fd >= 0) {
        while (size > 0) {
            const ssize_t n = ::write(m_fd, data, std::size_t(size));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return n < 0 ? errno : EIO;
            data += n;
            size -= n;
        }
        return 0;
    }
    while (size > 0) {
        errno = 0;
        const qint64 n = m_file.write(data, size);
        if (n <= 0) return errno != 0 ? errno : EIO;
        // A short write (the disk filled up in between): the next write gets the reason.
        data += n;
        size -= n;
        m_written += n;
    }
#if defined(__linux__)
    // What was written goes to the device while the rest is made: the sync at the commit (the
    // save file syncs the data itself) then finds little left, instead of all of it on one thread.
    if (m_written - m_writebackFrom >= kWritebackStep) {
        ::sync_file_range(m_file.handle(), m_writebackFrom, m_written - m_writebackFrom, SYNC_FILE_RANGE_WRITE);
        m_writebackFrom = m_written;
    }
#endif
    return 0;
}

void TAtomicFile::Write(const char* data, qint64 size) {
    if (const int err = WriteSome(data, size)) Fail(Tr(TextId::FileCannotWrite), err);
}

QIODevice& TAtomicFile::Device() {
    if (!m_stream) m_stream = std::make_unique<Stream>(*this);
    return *m_stream;
}

namespace {

// The rename of a saved file lasts only once its directory entry reached the device too.
int SyncDirectoryOf(const QString& fileName) {
    const QByteArray dir = QFile::encodeName(QFileInfo(fileName).absolutePath());
    const int fd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return 0;
    const int rc = ::fsync(fd);
    const int err = errno;
    ::close(fd);
    // File systems that cannot sync a directory say so (EINVAL); only a device error counts.
    return rc != 0 && err == EIO ? err : 0;
}

}  // namespace

void TAtomicFile::CheckDevice() {
    if (m_stream && m_stream->error != 0) Fail(Tr(TextId::FileCannotWrite), m_stream->error);
}

void TAtomicFile::Commit(Sync sync) {
    CheckDevice();
    if (m_fd >= 0) {
        // Pipes and terminals cannot be synced (EINVAL); only a device error counts.
        if (sync == Sync::Durable && ::fsync(m_fd) != 0 && errno == EIO) Fail(Tr(TextId::FileCannotWrite), EIO);
        CloseDirect();
        return;
    }
    if (sync == Sync::Durable && ::fsync(m_file.handle()) != 0) Fail(Tr(TextId::FileCannotWrite), errno);
    errno = 0;
    if (!m_file.commit()) Fail(Tr(TextId::FileCannotWrite), errno);
    if (sync == Sync::Durable) {
        if (const int err = SyncDirectoryOf(m_name)) Fail(Tr(TextId::FileCannotWrite), err);
    }
}

void TAtomicFile::Fail(const QString& message, int err) {
    // The system's reason where the failing call left one (Qt's texts lose it: "Unknown error"
    // for a full disk, "Existing file ... is not writable" for a read-only file system).
    const QString why = err != 0 ? SystemErrorText(err) : m_file.errorString();
    if (m_file.isOpen()) m_file.cancelWriting();
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    throw KavError(message.arg(m_name, why));
}

void WriteFileAtomically(const QString& fileName, const QByteArray& bytes, TAtomicFile::Sync sync) {
    TAtomicFile f(fileName);
    f.Write(bytes);
    f.Commit(sync);
}

}  // namespace kav
