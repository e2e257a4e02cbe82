#include "testutil.h"

#include <QFile>

namespace kavtest {

QString DataPath(const QString& name) { return QStringLiteral(KAV_TEST_DATA_DIR "/") + name; }

QString WriteFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(bytes);
    return path;
}

}  // namespace kavtest
