#pragma once
// Running the built kavsoft-cli from the tests.

#include "testutil.h"

#include <QByteArray>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <gtest/gtest.h>

#include <initializer_list>

namespace clitest {

struct Result {
    int code = -1;
    QByteArray out, err;
    QJsonObject json() const { return QJsonDocument::fromJson(out).object(); }
};

// Runs the program with the English messages and the C number format, in `dir` when one is given.
inline Result Cli(const QStringList& args, const QString& dir = {}) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    env.remove(QStringLiteral("LC_ALL"));
    env.remove(QStringLiteral("LC_MESSAGES"));
    p.setProcessEnvironment(env);
    if (!dir.isEmpty()) p.setWorkingDirectory(dir);
    p.start(QStringLiteral(KAV_CLI_PATH), args);
    p.waitForFinished(120000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(), p.readAllStandardError()};
}

inline QString Data(const char* name) { return kavtest::DataPath(QStringLiteral("io/") + QLatin1String(name)); }
inline QString Demo() { return QStringLiteral(KAV_EXAMPLES_DIR "/demo.txt"); }
inline QString DemoGpx() { return QStringLiteral(KAV_EXAMPLES_DIR "/demo.gpx"); }

// A run the program must refuse: its exit status and a piece of its message on standard error.
struct Refused {
    QStringList args;
    int code;
    const char* err;
};

// Every case exits with its status, says its piece of message and prints nothing on standard output.
inline void ExpectRefused(std::initializer_list<Refused> cases) {
    for (const Refused& c : cases) {
        const Result r = Cli(c.args);
        EXPECT_EQ(r.code, c.code) << c.args.join(u' ').toStdString();
        EXPECT_TRUE(QString::fromUtf8(r.err).contains(QString::fromUtf8(c.err)))
            << c.args.join(u' ').toStdString() << "\n" << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty());
    }
}

inline QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace clitest
