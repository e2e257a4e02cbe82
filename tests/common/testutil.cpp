/*
 * Gives the tests their input files and a way to make writing fail. Paths are joined to folders
 * fixed at compile time, and files are written and read back as plain bytes. The guard that makes
 * writes fail changes a folder's permissions and, as root, also a limit of the whole process, so
 * files outside that folder are affected while it lives.
 */
#include "tests/common/testutil.h"

#include <QFile>

#include <csignal>
#include <cstdint>

#include <sys/resource.h>
#include <unistd.h>

namespace kavtest {

QString DataPath(const QString& name) { return QStringLiteral(KAV_TEST_DATA_DIR "/") + name; }

QString ExamplePath(const char* name) { return QStringLiteral(KAV_EXAMPLES_DIR "/") + QString::fromUtf8(name); }

QString WriteFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(bytes);
    return path;
}

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The RIFF size 36 + n counts what follows it: 4 bytes for WAVE, 24 for the format chunk, 8 for
// the data header, then the samples.
QByteArray WaveFile(const QByteArray& samples, int rate) {
    auto le16 = [](std::uint16_t v) {
        QByteArray b;
        b += char(v & 0xff);
        b += char(v >> 8);
        return b;
    };
    auto le32 = [](std::uint32_t v) {
        QByteArray b;
        for (int k = 0; k < 4; ++k) b += char((v >> (8 * k)) & 0xff);
        return b;
    };
    const auto n = std::uint32_t(samples.size());
    // PCM, one channel, `rate` samples and bytes per second, one byte per sample of 8 bits.
    return "RIFF" + le32(36 + n) + "WAVEfmt " + le32(16) + le16(1) + le16(1) + le32(std::uint32_t(rate)) +
           le32(std::uint32_t(rate)) + le16(1) + le16(8) + "data" + le32(n) + samples;
}

// Only the soft limit is lowered, so the destructor may raise it again. The signal is ignored
// before the limit applies, since by default it ends the process.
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
