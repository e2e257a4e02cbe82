#pragma once
// Help ▸ Manual: the installed manual (Markdown) in a window of its own.

#include <QString>
#include <QStringList>

class QWidget;

namespace kav {

// Where the manual is looked for, in order: beside the program's installation
// (../share/doc/kavsoft), the system's data folders, then the source tree of a development build.
QStringList ManualCandidates();
// The first candidate that exists; empty when none does.
QString ManualPath();

// Shows the manual in a window (one per program, raised when open again); a message names the
// places looked at when it is not installed.
void ShowManual(QWidget* owner);

}  // namespace kav
