#include "io/atomicfile.h"

#include "model/kavtypes.h"

#include <cerrno>
#include <cstring>

namespace kav {

QString SystemErrorText(int err) { return QString::fromLocal8Bit(std::strerror(err)); }

TAtomicFile::TAtomicFile(const QString& fileName) : m_file(fileName), m_name(fileName) {
    // Unbuffered: every write reaches the system at once, so its refusal (and errno) is seen
    // where it happens rather than at a later flush that only knows "Unknown error".
    errno = 0;
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) Fail("Cannot create", errno);
}

TAtomicFile::~TAtomicFile() {
    if (m_file.isOpen()) m_file.cancelWriting();
}

void TAtomicFile::Write(const char* data, qint64 size) {
    while (size > 0) {
        errno = 0;
        const qint64 n = m_file.write(data, size);
        if (n <= 0) Fail("Cannot write", errno);
        // A short write (the disk filled up in between): the next write gets the reason.
        data += n;
        size -= n;
    }
}

void TAtomicFile::Commit() {
    errno = 0;
    if (!m_file.commit()) Fail("Cannot write", errno);
}

void TAtomicFile::Fail(const char* what, int err) {
    // The system's reason where the failing call left one (Qt's texts lose it: "Unknown error"
    // for a full disk, "Existing file ... is not writable" for a read-only file system).
    const QString why = err != 0 ? SystemErrorText(err) : m_file.errorString();
    if (m_file.isOpen()) m_file.cancelWriting();
    throw KavError(QStringLiteral("%1 \"%2\": %3").arg(QLatin1String(what), m_name, why));
}

void WriteFileAtomically(const QString& fileName, const QByteArray& bytes) {
    TAtomicFile f(fileName);
    f.Write(bytes);
    f.Commit();
}

}  // namespace kav
