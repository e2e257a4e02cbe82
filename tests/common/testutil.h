#pragma once
// Small helpers shared by the test programs.

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <ostream>

// Readable QStrings in test failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace kavtest {

// Path of a file under tests/data.
QString DataPath(const QString& name);
// Path of a file under examples/ (the demo recording, the multi-point files, the track).
QString ExamplePath(const char* name);
// Writes bytes to dir/name and returns the full path.
QString WriteFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes);
// The bytes of the file at path; empty when it cannot be read.
QByteArray ReadAll(const QString& path);
// A RIFF/WAVE file of 8-bit mono PCM with these samples at `rate` samples per second.
QByteArray WaveFile(const QByteArray& samples, int rate = 8000);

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
