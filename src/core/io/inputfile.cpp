/*
 * Reads a whole file into memory up to a size limit, after checking by path that it is a regular
 * file; failures are thrown as KavError naming the file.
 */
#include "io/inputfile.h"

#include "io/atomicfile.h"
#include "model/kavtypes.h"

#include <QFile>

#include <cerrno>
#include <sys/stat.h>

namespace kav {

void RequireRegularFile(const QString& fileName) {
    struct stat st {};
    // stat follows symbolic links, so a link to a regular file passes.
    if (::stat(QFile::encodeName(fileName).constData(), &st) != 0)
        throw KavError(QStringLiteral("Cannot open \"%1\": %2").arg(fileName, SystemErrorText(errno)));
    if (!S_ISREG(st.st_mode)) throw KavError(QStringLiteral("\"%1\" is not a regular file").arg(fileName));
}

QByteArray ReadFileLimited(const QString& fileName, qint64 maxBytes, const QString& what) {
    // Comes before the open because opening a FIFO for reading would block until a writer appears.
    RequireRegularFile(fileName);
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        throw KavError(QStringLiteral("Cannot open \"%1\": %2").arg(fileName, f.errorString()));
    // A file that grows while we read is still bounded: never more than maxBytes + 1.
    QByteArray bytes = f.read(maxBytes + 1);
    if (f.error() != QFileDevice::NoError)
        throw KavError(QStringLiteral("Cannot read \"%1\": %2").arg(fileName, f.errorString()));
    // Exactly maxBytes passes; the one extra byte requested above reveals a longer file.
    if (bytes.size() > maxBytes) {
        // Whole megabytes, rounded down: 1572864 gives 1, while a limit under 1048576 gives 0 and
        // is reported in bytes.
        const qint64 mb = maxBytes >> 20;
        throw KavError(mb > 0 ? QStringLiteral("\"%1\" is larger than %2 MB, too large for a %3").arg(fileName).arg(mb).arg(what)
                              : QStringLiteral("\"%1\" is larger than %2 bytes, too large for a %3").arg(fileName).arg(maxBytes).arg(what));
    }
    return bytes;
}

}  // namespace kav
