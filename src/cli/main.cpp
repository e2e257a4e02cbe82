// kavsoft-cli: the recording, drawing and export functions of the program, headless.
#include "cli.h"

#include <QGuiApplication>

#include <QByteArray>
#include <QDir>

#include <sys/stat.h>
#include <unistd.h>

int main(int argc, char** argv) {
    // Drawing needs a platform plugin but never a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Without a session (cron, ssh, CI) Qt would warn on every run that the runtime directory is
    // missing; give it the private directory it would fall back to, so that scripts see only our
    // own messages on standard error.
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        const QByteArray dir = QDir::tempPath().toLocal8Bit() + "/runtime-" + QByteArray::number(uint(getuid()));
        struct stat st {};
        if (::mkdir(dir.constData(), 0700) == 0 ||
            (::stat(dir.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid() &&
             (st.st_mode & 0777) == 0700))
            qputenv("XDG_RUNTIME_DIR", dir);
    }
    QGuiApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    QTextStream out(stdout);
    QTextStream err(stderr);
    const int rc = kav::cli::Main(args, out, err);
    out.flush();
    err.flush();
    return rc;
}
