#include "core/base/inputfile.h"

#include "core/base/atomicfile.h"
#include "core/base/filename.h"
#include "core/base/kavtypes.h"
#include "core/text/texts.h"

#include <QFile>

#include <algorithm>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kav {
namespace {

[[noreturn]] void ThrowCannotOpen(const QString& fileName, int err) {
    throw KavError(Tr(TextId::FileCannotOpen).arg(DisplayFileName(fileName), SystemErrorText(err)));
}

[[noreturn]] void ThrowNotRegular(const QString& fileName) {
    throw KavError(Tr(TextId::FileNotRegular).arg(DisplayFileName(fileName)));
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
        throw KavError(Tr(TextId::FileCannotOpen).arg(fileName, f.errorString()));
    }
}

QByteArray ReadFileLimited(const QString& fileName, qint64 maxBytes, const QString& what) {
    QFile f;
    OpenRegularFile(f, fileName);
    // Read in steps sized by the file, not by the limit (a read of maxBytes + 1 reserves that much
    // address space for a file of a few kB); a file that grows meanwhile is still bounded.
    QByteArray bytes;
    for (;;) {
        const qint64 room = maxBytes + 1 - bytes.size();
        if (room <= 0) break;
        const qint64 want = std::min(room, std::max<qint64>(f.size() - bytes.size() + 1, 64 * 1024));
        const qsizetype had = bytes.size();
        bytes.resize(had + qsizetype(want));
        const qint64 got = f.read(bytes.data() + had, want);
        bytes.resize(had + qsizetype(std::max<qint64>(got, 0)));
        if (got <= 0) break;
    }
    if (f.error() != QFileDevice::NoError) throw KavError(Tr(TextId::FileCannotRead).arg(fileName, f.errorString()));
    if (bytes.size() > maxBytes) {
        const qint64 mb = maxBytes >> 20;
        throw KavError(mb > 0 ? Tr(TextId::FileTooLargeMb).arg(fileName).arg(mb).arg(what)
                              : Tr(TextId::FileTooLargeBytes).arg(fileName).arg(maxBytes).arg(what));
    }
    return bytes;
}

}  // namespace kav
