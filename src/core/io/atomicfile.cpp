#include "io/atomicfile.h"

#include "model/kavtypes.h"

#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace kav {

QString SystemErrorText(int err) { return QString::fromLocal8Bit(std::strerror(err)); }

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

TAtomicFile::TAtomicFile(const QString& fileName) : m_file(fileName), m_name(fileName) {
    // Unbuffered: every write reaches the system at once, so its refusal (and errno) is seen
    // where it happens rather than at a later flush that only knows "Unknown error".
    errno = 0;
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) Fail("Cannot create", errno);
}

TAtomicFile::~TAtomicFile() {
    if (m_file.isOpen()) m_file.cancelWriting();
}

int TAtomicFile::WriteSome(const char* data, qint64 size) {
    while (size > 0) {
        errno = 0;
        const qint64 n = m_file.write(data, size);
        if (n <= 0) return errno != 0 ? errno : EIO;
        // A short write (the disk filled up in between): the next write gets the reason.
        data += n;
        size -= n;
    }
    return 0;
}

void TAtomicFile::Write(const char* data, qint64 size) {
    if (const int err = WriteSome(data, size)) Fail("Cannot write", err);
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
    if (m_stream && m_stream->error != 0) Fail("Cannot write", m_stream->error);
}

void TAtomicFile::Commit(Sync sync) {
    CheckDevice();
    if (sync == Sync::Durable && ::fsync(m_file.handle()) != 0) Fail("Cannot write", errno);
    errno = 0;
    if (!m_file.commit()) Fail("Cannot write", errno);
    if (sync == Sync::Durable) {
        if (const int err = SyncDirectoryOf(m_name)) Fail("Cannot write", err);
    }
}

void TAtomicFile::Fail(const char* what, int err) {
    // The system's reason where the failing call left one (Qt's texts lose it: "Unknown error"
    // for a full disk, "Existing file ... is not writable" for a read-only file system).
    const QString why = err != 0 ? SystemErrorText(err) : m_file.errorString();
    if (m_file.isOpen()) m_file.cancelWriting();
    throw KavError(QStringLiteral("%1 \"%2\": %3").arg(QLatin1String(what), m_name, why));
}

void WriteFileAtomically(const QString& fileName, const QByteArray& bytes, TAtomicFile::Sync sync) {
    TAtomicFile f(fileName);
    f.Write(bytes);
    f.Commit(sync);
}

}  // namespace kav
