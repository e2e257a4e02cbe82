#include "tests/common/testutil.h"

#include <QFile>

#include <csignal>

#include <sys/resource.h>
#include <unistd.h>

namespace kavtest {

QString DataPath(const QString& name) { return QStringLiteral(KAV_TEST_DATA_DIR "/") + name; }

QString WriteFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(bytes);
    return path;
}

RefusedWrites::RefusedWrites(const QString& dir) : m_dir(dir), m_root(::geteuid() == 0) {
    QFile::setPermissions(m_dir, QFile::ReadOwner | QFile::ExeOwner);
    if (!m_root) return;
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    m_savedLimit = limit.rlim_cur;
    limit.rlim_cur = 40;
    ::signal(SIGXFSZ, SIG_IGN);
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

RefusedWrites::~RefusedWrites() {
    if (m_root) {
        rlimit limit{};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = rlim_t(m_savedLimit);
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    QFile::setPermissions(m_dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

}  // namespace kavtest
