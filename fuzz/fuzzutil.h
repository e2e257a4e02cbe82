#pragma once
// Helpers of the fuzz targets: a file per process for the parsers that read files.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <unistd.h>

namespace kavfuzz {

// A directory of this process's own under the temporary directory (removed at exit).
inline const QString& WorkDir() {
    static const QString dir = [] {
        const QString d = QDir::tempPath() + QStringLiteral("/kavfuzz-%1").arg(::getpid());
        QDir().mkpath(d);
        std::atexit([] { QDir(WorkDir()).removeRecursively(); });
        return d;
    }();
    return dir;
}

// Writes the input to a file named `name` in the work directory and returns its path.
inline QString InputFile(const uint8_t* data, size_t size, const QString& name) {
    const QString path = WorkDir() + u'/' + name;
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(reinterpret_cast<const char*>(data), qint64(size));
    return path;
}

}  // namespace kavfuzz
