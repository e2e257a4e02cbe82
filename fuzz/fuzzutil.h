#pragma once
// Helpers of the fuzz targets: a file per process for the parsers that read files.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <unistd.h>

namespace kavfuzz {

// A directory of this process's own (removed at exit), in memory where the system offers one: a
// file rewritten on a disk thousands of times a second costs more than the parser it feeds.
inline const QString& WorkDir() {
    static const QString dir = [] {
        const QString base = ::access("/dev/shm", W_OK) == 0 ? QStringLiteral("/dev/shm") : QDir::tempPath();
        const QString d = base + QStringLiteral("/kavfuzz-%1").arg(::getpid());
        QDir().mkpath(d);
        std::atexit([] { QDir(WorkDir()).removeRecursively(); });
        return d;
    }();
    return dir;
}

// Writes the input to a file named `name` in the work directory and returns its path. The old
// file is removed rather than truncated: ext4 flushes a file truncated and written again when it
// is closed (20 ms an input on a busy disk, where the parsing takes microseconds).
inline QString InputFile(const uint8_t* data, size_t size, const QString& name) {
    const QString path = WorkDir() + u'/' + name;
    QFile::remove(path);
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write(reinterpret_cast<const char*>(data), qint64(size));
    return path;
}

}  // namespace kavfuzz
