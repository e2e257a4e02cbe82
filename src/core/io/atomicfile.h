#pragma once
// Writing a file so that a failed or interrupted write leaves the previous file byte for byte:
// the content goes to a temporary file in the same directory, which replaces the target only
// when everything was written. Every file the program writes goes through here.

#include <QByteArray>
#include <QSaveFile>
#include <QString>

#include <string_view>

namespace kav {

// Errors throw KavError naming the file and the system's reason, e.g.
// 'Cannot write "/media/card/log.txt": No space left on device'.
class TAtomicFile {
public:
    // Creates the temporary file; throws 'Cannot create "name": reason'.
    explicit TAtomicFile(const QString& fileName);
    // Without Commit the temporary file is removed and the target stays as it was.
    ~TAtomicFile();
    TAtomicFile(const TAtomicFile&) = delete;
    TAtomicFile& operator=(const TAtomicFile&) = delete;

    // Writes all bytes (a short write is continued; the system's refusal throws).
    void Write(const char* data, qint64 size);
    void Write(std::string_view bytes) { Write(bytes.data(), qint64(bytes.size())); }
    void Write(const QByteArray& bytes) { Write(bytes.constData(), bytes.size()); }
    // Puts the file in place of the target; throws when that fails.
    void Commit();

    const QString& FileName() const { return m_name; }

private:
    [[noreturn]] void Fail(const char* what, int err);

    QSaveFile m_file;
    QString m_name;
};

// The whole content at once, atomically as above.
void WriteFileAtomically(const QString& fileName, const QByteArray& bytes);

// The system's text for an errno value ("No space left on device").
QString SystemErrorText(int err);

}  // namespace kav
