#pragma once
// Small helpers shared by the test programs.

#include <QString>
#include <QTemporaryDir>

namespace kavtest {

// Path of a file under tests/data.
QString DataPath(const QString& name);
// Writes bytes to dir/name and returns the full path.
QString WriteFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes);

// While it lives, writes into `dir` fail: the folder is read-only and, as root ignores that, the
// file size is limited to 40 bytes (SIGXFSZ ignored, so the write fails with "File too large").
class RefusedWrites {
public:
    explicit RefusedWrites(const QString& dir);
    ~RefusedWrites();
    RefusedWrites(const RefusedWrites&) = delete;
    RefusedWrites& operator=(const RefusedWrites&) = delete;

private:
    QString m_dir;
    bool m_root;
    unsigned long long m_savedLimit = 0;
};

}  // namespace kavtest
