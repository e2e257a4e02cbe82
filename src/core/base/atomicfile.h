#pragma once
// Writing a file so that a failed or interrupted write leaves the previous file byte for byte:
// the content goes to a temporary file in the same directory, which replaces the target only
// when everything was written. Every file the program writes goes through here.

#include <QByteArray>
#include <QIODevice>
#include <QSaveFile>
#include <QString>

#include <memory>
#include <string_view>

namespace kav {

// Errors throw KavError naming the file and the system's reason, e.g.
// 'Cannot write "/media/card/log.txt": No space left on device'.
//
// Only a regular file (or a missing one) is replaced, a link to one through the link. Any other
// existing target is never replaced: a FIFO or a character device (/dev/null, a terminal) is
// written to directly, as is a descriptor the program already holds (/dev/stdout, /dev/fd/N);
// a directory, a block device or a socket is refused.
class TAtomicFile {
public:
    // Creates the temporary file (or opens the target that is written directly); throws
    // 'Cannot create "name": reason'.
    explicit TAtomicFile(const QString& fileName);
    // Without Commit the temporary file is removed and the target stays as it was.
    ~TAtomicFile();
    TAtomicFile(const TAtomicFile&) = delete;
    TAtomicFile& operator=(const TAtomicFile&) = delete;

    // Writes all bytes (a short write is continued; the system's refusal throws).
    void Write(const char* data, qint64 size);
    void Write(std::string_view bytes) { Write(bytes.data(), qint64(bytes.size())); }
    void Write(const QByteArray& bytes) { Write(bytes.constData(), bytes.size()); }
    // For writers that stream into a QIODevice (the PDF writer, the CSV export): writes through
    // it go the same way as Write; the first refusal is kept and thrown by Commit.
    QIODevice& Device();
    // Throws the file's message when a write through Device() was refused.
    void CheckDevice();

    enum class Sync { No, Durable };
    // Puts the file in place of the target; throws when that fails. Durable also waits until the
    // content and the renamed entry reached the device (a card that may be pulled at once).
    void Commit(Sync sync = Sync::No);

    const QString& FileName() const { return m_name; }
    // True when the target is written directly (not a regular file): what was written stays.
    bool IsDirect() const { return m_fd >= 0; }

private:
    class Stream;
    [[noreturn]] void Fail(const QString& message, int err);
    // 0, or the errno of the refusal (EIO where the system left none).
    int WriteSome(const char* data, qint64 size);
    void OpenDirect(const QByteArray& path, unsigned mode);
    void CloseDirect();

    QSaveFile m_file;
    QString m_name;
    int m_fd = -1;               // the target itself, when it is written directly
    qint64 m_written = 0;        // bytes in the temporary file
    qint64 m_writebackFrom = 0;  // where the bytes not yet handed to the device begin
    std::unique_ptr<Stream> m_stream;
};

// The whole content at once, atomically as above.
void WriteFileAtomically(const QString& fileName, const QByteArray& bytes, TAtomicFile::Sync sync = TAtomicFile::Sync::No);

// The system's text for an errno value ("No space left on device").
QString SystemErrorText(int err);

}  // namespace kav
