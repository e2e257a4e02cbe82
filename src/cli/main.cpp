// kavsoft-cli: the recording, drawing and export functions of the program, headless.
#include "core/text/texts.h"
#include "cli/cli.h"
#include "core/base/atomicfile.h"
#include "core/base/filename.h"

#include <QGuiApplication>

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <QIODevice>
#include <QTextStream>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Standard output written straight to the descriptor, keeping the system's reason when a write
// fails (a full disk, a closed pipe): output that did not arrive is a failure, not a success
// with truncated JSON.
class StandardOutput : public QIODevice {
public:
    int Errno() const { return m_errno; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override {
        qint64 done = 0;
        while (done < size && m_errno == 0) {
            const ssize_t n = ::write(STDOUT_FILENO, data + done, std::size_t(size - done));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) m_errno = n < 0 ? errno : EIO;
            else done += n;
        }
        return m_errno == 0 ? done : -1;
    }

private:
    int m_errno = 0;
};

}  // namespace

int main(int argc, char** argv) {
    // Drawing needs a platform plugin but never a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Without a session (cron, ssh, CI) Qt would warn on every run that the runtime directory is
    // missing; give it the private directory it would fall back to, so that scripts see only our
    // own messages on standard error.
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        const QByteArray dir = QDir::tempPath().toLocal8Bit() + "/runtime-" + QByteArray::number(uint(getuid()));
        struct stat st {};
        if (::mkdir(dir.constData(), 0700) == 0 || (::stat(dir.constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
                                                    st.st_uid == getuid() && (st.st_mode & 0777) == 0700))
            qputenv("XDG_RUNTIME_DIR", dir);
    }
    QGuiApplication app(argc, argv);
    // Qt reads arguments as UTF-8 and turns other bytes into U+FFFD, which names no file; the
    // raw bytes keep a file name that is not UTF-8 openable.
    QStringList args;
    for (int i = 1; i < argc; ++i) args << kav::FileNameFromBytes(QByteArray(argv[i]));
    StandardOutput stdoutDevice;
    stdoutDevice.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    QTextStream out(&stdoutDevice);
    QTextStream err(stderr);
    int rc = kav::cli::Main(args, out, err);
    out.flush();
    if (out.status() != QTextStream::Ok || stdoutDevice.Errno() != 0) {
        const int e = stdoutDevice.Errno();
        err << "kavsoft-cli: "
            << kav::Tr(kav::TextId::CliCannotWriteStdout).arg(e ? kav::SystemErrorText(e) : kav::Tr(kav::TextId::CliWriteError))
            << "\n";
        rc = kav::cli::ExitFailed;
    }
    err.flush();
    return rc;
}
