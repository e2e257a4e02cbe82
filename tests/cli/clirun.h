#pragma once
// Running the built kavsoft-cli from the tests.

#include "tests/common/testutil.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <gtest/gtest.h>

#include <initializer_list>

namespace clitest {

// A command-line argument from UTF-8 text.
inline QString S(const char* s) { return QString::fromUtf8(s); }

struct Result {
    int code = -1;
    QByteArray out, err;
    QJsonObject json() const { return QJsonDocument::fromJson(out).object(); }
};

// Runs the program with the English messages and the C number format, in `dir` when one is given.
// The user's configuration folder is an empty one unless `env` names another (NAME=VALUE items).
// With `cpus` (such as "0" or "0,1") the program runs on those CPUs only (taskset), so its thread
// budget is theirs.
inline Result Cli(const QStringList& args, const QString& dir = {}, const QStringList& extraEnv = {},
                  const QString& cpus = {}) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    env.remove(QStringLiteral("LC_ALL"));
    env.remove(QStringLiteral("LC_MESSAGES"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), QDir::tempPath() + QStringLiteral("/kavsoft-tests-no-config"));
    for (const QString& item : extraEnv) env.insert(item.section(u'=', 0, 0), item.section(u'=', 1));
    p.setProcessEnvironment(env);
    if (!dir.isEmpty()) p.setWorkingDirectory(dir);
    if (cpus.isEmpty()) p.start(QStringLiteral(KAV_CLI_PATH), args);
    else p.start(QStringLiteral("taskset"), QStringList{QStringLiteral("-c"), cpus, QStringLiteral(KAV_CLI_PATH)} + args);
    if (!p.waitForFinished(120000)) {
        // A run that hangs is a failure, never a success with no output.
        p.kill();
        p.waitForFinished();
        ADD_FAILURE() << "kavsoft-cli did not finish in 120 s: " << args.join(u' ').toStdString();
        return {-2, p.readAllStandardOutput(), p.readAllStandardError()};
    }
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
        EXPECT_TRUE(QString::fromUtf8(r.err).contains(QString::fromUtf8(c.err))) << c.args.join(u' ').toStdString() << "\n"
                                                                                 << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty());
    }
}

using kavtest::ReadAll;

}  // namespace clitest
