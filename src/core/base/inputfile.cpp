#include "core/base/inputfile.h"

#include "core/base/atomicfile.h"
#include "core/base/filename.h"
#include "core/base/kavtypes.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kav {
namespace {

[[noreturn]] void ThrowCannotOpen(const QString& fileName, int err) {
    throw KavError(QStringLiteral("Cannot open \"%1\": %2").arg(DisplayFileName(fileName), SystemErrorText(err)));
}

[[noreturn]] void ThrowNotRegular(const QString& fileName) {
    throw KavError(QStringLiteral("\"%1\" is not a regular file").arg(DisplayFileName(fileName)));
}

}  // namespace

void RequireRegularFile(const QString& fileName) {
    struct stat st {};
    if (::stat(FileNameBytes(fileName).constData(), &st) != 0) ThrowCannotOpen(fileName, errno);
    if (!S_ISREG(st.st_mode)) ThrowNotRegular(fileName);
}

void OpenRegularFile(QFile& f, const QString& fileName) {
    // Checked by name first, so that no device is even opened (opening some has side effects);
    // then checked again on the descriptor, which is what will be read.
    RequireRegularFile(fileName);
    const QByteArray path = FileNameBytes(fileName);
    int fd = -1;
    do fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) ThrowCannotOpen(fileName, errno);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        ThrowNotRegular(fileName);
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    f.setObjectName(fileName);
    if (!f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throw KavError(QStringLiteral("Cannot open \"%1\": %2").arg(fileName, f.errorString()));
    }
}

QByteArray ReadFileLimited(const QString& fileName, qint64 maxBytes, const QString& what) {
    QFile f;
    OpenRegularFile(f, fileName);
    // A file that grows while we read is still bounded: never more than maxBytes + 1.
    QByteArray bytes = f.read(maxBytes + 1);
    if (f.error() != QFileDevice::NoError)
        throw KavError(QStringLiteral("Cannot read \"%1\": %2").arg(fileName, f.errorString()));
    if (bytes.size() > maxBytes) {
        const qint64 mb = maxBytes >> 20;
        throw KavError(mb > 0 ? QStringLiteral("\"%1\" is larger than %2 MB, too large for a %3").arg(fileName).arg(mb).arg(what)
                              : QStringLiteral("\"%1\" is larger than %2 bytes, too large for a %3").arg(fileName).arg(maxBytes).arg(what));
    }
    return bytes;
}

}  // namespace kav
