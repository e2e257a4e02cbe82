#pragma once
// The save dialogs' check before anything is written: a file the window reads is never its
// output, and a recording, a GPX track, a multi-point or a sound file is never replaced by a file
// of another kind (a default name or a slip in the dialog would otherwise overwrite it).

#include "core/ops/outputcheck.h"

#include <QString>
#include <QStringList>

class QWidget;

namespace kav {

// True when path may be written; otherwise shows why (through Prompts()) and returns false.
bool OutputAllowed(QWidget* owner, const QString& path, const QStringList& inputs = {},
                   TFileContent writes = TFileContent::Other);

}  // namespace kav
