#pragma once
// What reaches a command from outside and where its outputs go, in one place for every command:
// the texts of options decoded once (so that every writer gets Unicode text), text files read
// only when regular and bounded, and each output checked against the command's inputs before
// any work is done.

#include "core/ops/outputcheck.h"

#include <QCommandLineParser>
#include <QString>
#include <QStringList>

namespace kav::cli {

// The value of a text option (a name for the title page, a unit): UTF-8, else Latin-1, as the
// log reader reads its texts; empty when the option is not given.
QString TextOption(const QCommandLineParser& p, const QString& name);

// The text of a file an option names (--remarks): a regular file of at most maxBytes, decoded as
// TextOption decodes. Throws KavError naming the file ("FILE: cannot read the WHAT (reason)").
QString ReadTextFile(const QString& file, qint64 maxBytes, const QString& what);

// Throws UsageError (exit 2) when output is one of inputs (also through a link) or would replace
// a recording, a GPX track, a multi-point or a sound file by a file of another kind than
// `writes`. "-" and the standard output pass.
void CheckOutput(const QString& output, const QStringList& inputs, TFileContent writes = TFileContent::Other);

}  // namespace kav::cli
