#pragma once
// Small helpers shared by the test programs.

#include <QString>
#include <QTemporaryDir>

namespace kavtest {

// Path of a file under tests/data.
QString DataPath(const QString& name);
// Writes bytes to dir/name and returns the full path.
QString WriteFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes);

}  // namespace kavtest
